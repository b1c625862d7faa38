// oplog: AdLib register writes by frame, kept in memory until the exit.
#include "oplog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frames.h"

namespace {

// Records the AdLib register writes in a fixed array and writes them out as text at exit.
// oplog_startup looks for the variable in the DOS environment; while log_path is empty, the other
// two functions do nothing.
constexpr uint16_t OPL_ADDRESS = 0x388;
constexpr uint16_t OPL_DATA = 0x389;
constexpr const char VARIABLE[] = "BRIVANE_OPL=";
// A session of a few dozen effects; later writes are dropped, and the log says so.
constexpr int WRITE_LIMIT = 8192;

struct write_entry {
    uint32_t frame;
    uint8_t reg;
    uint8_t value;
};

char log_path[80];
// Taken from the heap only when a log is asked for: 64 KB the menu needs otherwise.
write_entry *writes;
int write_count;
bool dropped;
uint8_t address;

}   // namespace

void oplog_startup(uint16_t environment)
{
    const char *p = reinterpret_cast<const char *>(static_cast<uint32_t>(environment) << 4);
    while (*p) {
        if (std::strncmp(p, VARIABLE, sizeof VARIABLE - 1) == 0) {
            std::strncpy(log_path, p + sizeof VARIABLE - 1, sizeof log_path - 1);
            writes = static_cast<write_entry *>(std::malloc(WRITE_LIMIT * sizeof *writes));
            return;
        }
        p += std::strlen(p) + 1;
    }
}

void oplog_port_write(uint16_t port, uint8_t value)
{
    if (!log_path[0])
        return;
    if (port == OPL_ADDRESS) {
        address = value;
    } else if (port == OPL_DATA) {
        if (!writes || write_count == WRITE_LIMIT) {
            dropped = true;
            return;
        }
        writes[write_count++] = {frames_caught(), address, value};
    }
}

void oplog_report()
{
    if (!log_path[0])
        return;
    FILE *file = std::fopen(log_path, "wb");
    if (!file)
        return;
    for (int i = 0; i < write_count; i++)
        std::fprintf(file, "%lu %02X %02X\n", static_cast<unsigned long>(writes[i].frame),
                     writes[i].reg, writes[i].value);
    if (!writes)
        std::fprintf(file, "# no memory for the log, every write dropped\n");
    else if (dropped)
        std::fprintf(file, "# more writes than %d, the rest dropped\n", WRITE_LIMIT);
    std::fclose(file);
}
