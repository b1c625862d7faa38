// machine: the smallest virtual PC: open ports, an empty video window, recorded BIOS and DOS calls.
//
// Register map: none yet. Every port reads 0xFF, as an open ISA bus does, and writes are
// dropped; video memory stores nothing and loads read 0xFF. The BIOS has no joystick service
// (carry set). The interrupt vector table holds 256 plain function pointers.
#include "machine.h"

#include <array>

namespace {

constexpr uint8_t OPEN_BUS = 0xFF;
constexpr const char *DEFAULT_PROGRAM_PATH = "C:\\BRIVANE.EXE";

struct machine_state {
    std::vector<machine_call> calls;
    std::array<pc_interrupt_handler, 256> vectors{};
    bool interrupts_enabled = true;
    std::string program_path = DEFAULT_PROGRAM_PATH;
};

machine_state &state()
{
    static machine_state s;
    return s;
}

void record(machine_call_kind kind, uint16_t argument)
{
    state().calls.push_back({kind, argument});
}

} // namespace

uint8_t pc_port_read(uint16_t) { return OPEN_BUS; }
void pc_port_write(uint16_t, uint8_t) {}
void pc_video_store(uint16_t, uint8_t) {}
uint8_t pc_video_load(uint16_t) { return OPEN_BUS; }
void pc_interrupts_disable() { state().interrupts_enabled = false; }
void pc_interrupts_enable() { state().interrupts_enabled = true; }

void pc_bios_set_video_mode(uint8_t mode)
{
    record(MACHINE_CALL_BIOS_SET_VIDEO_MODE, mode);
}

int16_t pc_bios_joystick(uint16_t subfunction, pc_joystick_registers *)
{
    record(MACHINE_CALL_BIOS_JOYSTICK, subfunction);
    return 1;
}

pc_interrupt_handler pc_dos_get_vector(uint8_t vector)
{
    record(MACHINE_CALL_DOS_GET_VECTOR, vector);
    return state().vectors[vector];
}

void pc_dos_set_vector(uint8_t vector, pc_interrupt_handler handler)
{
    record(MACHINE_CALL_DOS_SET_VECTOR, vector);
    state().vectors[vector] = handler;
}

const char *pc_dos_program_path() { return state().program_path.c_str(); }

void machine_reset() { state() = machine_state{}; }
const std::vector<machine_call> &machine_calls() { return state().calls; }
void machine_set_program_path(const std::string &path) { state().program_path = path; }
bool machine_interrupts_enabled() { return state().interrupts_enabled; }
