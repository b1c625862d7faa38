// oplog: the program's writes to the AdLib card on a real PC. With BRIVANE_OPL set in the DOS
// environment the exit writes them into the file it names as the virtual PC's opl.txt does,
// "<frame> <register> <value>", the frame counted in retraces the program caught.
#pragma once

#include <cstdint>

// Reads the variable from the environment at segment environment.
void oplog_startup(uint16_t environment);

// Every write the program makes to the card's address (0x388) or data (0x389) port.
void oplog_port_write(uint16_t port, uint8_t value);

// Whether port is one of the card's two.
inline bool oplog_port_watched(uint16_t port) { return port == 0x388 || port == 0x389; }

// Writes the log when one was asked for. For atexit.
void oplog_report();
