// opl_log: the AdLib register writes a run logs (the launcher's capture/opl.txt, BRIVANE.EXE's
// BRIVANE_OPL file): lines of a frame number, a register and a value.
#pragma once

#include <string>
#include <vector>

// The writes in bursts, one for each frame that had any, each as "reg=value " for every write
// in order: what each sound effect (and the card's detection and release) sent, whatever
// frame its key came in. Reading stops at the first line that is not three words.
std::vector<std::string> opl_bursts(const std::string &log);

// The frame of each burst, in order.
std::vector<int> opl_burst_frames(const std::string &log);
