// machine: the virtual PC's bus: ports to devices, the video window, CPU interrupt flag and
// interrupt delivery, the BIOS and DOS services, and the frame handed to the host at retrace.
//
// Port map (each access costs CLOCK_PORT_ACCESS_US of virtual time):
//   0x20-0x21   interrupt controller (pic)
//   0x60, 0x64  keyboard controller (kbc)
//   0x201       game port (gameport)
//   0x388-0x389 AdLib (opl2)
//   0x3B0-0x3DF VGA (vga); a read of 0x3DA that finds a new retrace ends the frame
//   others      open bus: reads 0xFF, writes dropped
//
// A program that reads 0x3DA twice in a row outside the retrace, with no other access to a
// port or video memory between, is spinning until the next one; the clock then moves
// straight to it. Nothing the program can see changes (no other
// port is touched meanwhile and interrupts come only at retrace), but a frame costs a few
// port reads instead of fourteen thousand.
//
// The machine keeps account of the processor time of its own work at the frames: computing
// the sound (opl2_take) and scanning out the pictures a host asks for. Two reads of the
// process's CPU clock around each; the bus itself (port dispatch, the devices' registers,
// stores to and loads from video memory) runs inside the program's time and is not counted.
#include "machine.h"

#include <sys/stat.h>
#include <time.h>

#include <array>

#include "clock.h"
#include "gameport.h"
#include "kbc.h"
#include "pic.h"

namespace {

constexpr uint8_t OPEN_BUS = 0xFF;
constexpr uint16_t INPUT_STATUS_1 = 0x3DA;
constexpr uint8_t INPUT_STATUS_RETRACE = 0x08;
constexpr uint8_t KEYBOARD_VECTOR = 0x09;

struct machine_state {
    machine_config config;
    std::vector<machine_call> calls;
    std::array<pc_interrupt_handler, 256> vectors{};
    bool interrupts_enabled = true;
    bool in_interrupt = false;
    bool in_frame = false;   // the host's frame handler is running
    uint32_t last_frame = 0;
    uint32_t vram_stores = 0;
    uint32_t port_accesses = 0;
    bool spinning = false;   // the last access was a read of 0x3DA outside a retrace
    machine_frame_handler frame_handler;
    // The VGA keeps the pictures and scans out only what changed; the machine numbers the
    // changes of the picture it gave out.
    bool picture_given = false;     // a picture was given out since power-on
    uint64_t picture_content = 0;   // its content number (vga_picture_current)
    uint64_t picture_serial = 0;    // distinct pictures given out since power-on
    uint64_t scan_outs = 0;         // pictures scanned out for machine_frame_picture
    uint64_t frame_writes = 0;      // vga_write_count() at the last retrace
    std::vector<int16_t> samples;
    std::vector<opl2_write> opl_writes;
    uint64_t own_cpu_ns = 0;   // the sound and scan-out since power-on
};

// At namespace scope, so that the bus reaches it without a guard: every emulated store and
// port access goes through it.
machine_state the_machine;

inline machine_state &state() { return the_machine; }

uint64_t cpu_now_ns()
{
    if (!state().config.cpu_accounting)
        return 0;
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

void record(machine_call_kind kind, uint16_t argument)
{
    state().calls.push_back({kind, argument});
}

// The BIOS's own keyboard handler: takes the byte and acknowledges; there is no type-ahead
// buffer because nothing reads one.
void bios_keyboard_handler()
{
    pc_port_read(KBC_PORT_DATA);
    pc_port_write(PIC_PORT_COMMAND, 0x20);
}

void frame_end(uint32_t number)
{
    machine_state &s = state();
    s.last_frame = number;
    s.samples.clear();
    s.opl_writes.clear();
    uint64_t start = cpu_now_ns();
    opl2_take(&s.samples, &s.opl_writes);
    s.own_cpu_ns += cpu_now_ns() - start;
    const uint64_t writes = vga_write_count();
    const bool written = writes != s.frame_writes;
    s.frame_writes = writes;
    if (s.frame_handler) {
        machine_frame frame{number,        &s.samples,      &s.opl_writes,
                            s.vram_stores, s.port_accesses, written};
        // What the host queues now is delivered once it has returned.
        s.in_frame = true;
        s.frame_handler(frame);
        s.in_frame = false;
    }
    s.vram_stores = 0;
    s.port_accesses = 0;
    machine_interrupts_service();
}

bool in_range(uint16_t port, uint16_t first, uint16_t last)
{
    return port >= first && port <= last;
}

}   // namespace

uint8_t pc_port_read(uint16_t port)
{
    machine_state &s = state();
    clock_advance(CLOCK_PORT_ACCESS_US);
    s.port_accesses++;
    bool was_spinning = s.spinning;
    s.spinning = false;
    if (port == PIC_PORT_COMMAND || port == PIC_PORT_DATA)
        return pic_port_read(port);
    if (port == KBC_PORT_DATA || port == KBC_PORT_STATUS)
        return kbc_port_read(port);
    if (port == GAMEPORT_PORT)
        return gameport_port_read(port);
    if (port == OPL2_PORT_ADDRESS || port == OPL2_PORT_DATA)
        return opl2_port_read(port);
    if (in_range(port, VGA_PORT_FIRST, VGA_PORT_LAST)) {
        uint8_t value = vga_port_read(port);
        if (port != INPUT_STATUS_1)
            return value;
        if (value & INPUT_STATUS_RETRACE) {
            uint32_t frame = clock_retrace_frame();
            if (frame > s.last_frame)
                frame_end(frame);
        } else if (was_spinning) {
            clock_advance(clock_next_retrace_start() - 1 - clock_now());
        } else {
            s.spinning = true;
        }
        return value;
    }
    return OPEN_BUS;
}

void pc_port_write(uint16_t port, uint8_t value)
{
    machine_state &s = state();
    clock_advance(CLOCK_PORT_ACCESS_US);
    s.port_accesses++;
    s.spinning = false;
    if (port == PIC_PORT_COMMAND || port == PIC_PORT_DATA) {
        pic_port_write(port, value);
        machine_interrupts_service();
    } else if (port == KBC_PORT_DATA || port == KBC_PORT_STATUS) {
        kbc_port_write(port, value);
    } else if (port == GAMEPORT_PORT) {
        gameport_port_write(port, value);
    } else if (port == OPL2_PORT_ADDRESS || port == OPL2_PORT_DATA) {
        opl2_port_write(port, value);
    } else if (in_range(port, VGA_PORT_FIRST, VGA_PORT_LAST)) {
        vga_port_write(port, value);
    }
}

void pc_video_store(uint16_t offset, uint8_t value)
{
    machine_state &s = state();
    s.vram_stores++;
    s.spinning = false;
    vga_memory_store(offset, value);
}

uint8_t pc_video_load(uint16_t offset)
{
    state().spinning = false;
    return vga_memory_load(offset);
}

void pc_interrupts_disable() { state().interrupts_enabled = false; }

void pc_interrupts_enable()
{
    state().interrupts_enabled = true;
    machine_interrupts_service();
}

void pc_bios_set_video_mode(uint8_t mode)
{
    record(MACHINE_CALL_BIOS_SET_VIDEO_MODE, mode);
    vga_bios_set_mode(mode);
}

int16_t pc_bios_joystick(uint16_t subfunction, pc_joystick_registers *out)
{
    record(MACHINE_CALL_BIOS_JOYSTICK, subfunction);
    return gameport_bios_joystick(subfunction, out);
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

const char *pc_dos_program_path() { return state().config.program_path.c_str(); }

// Asked by name, without opening: opening a pipe for reading waits for a writer. A link counts
// as what it points to; a name that stat cannot reach is no device (opening it fails too).
int16_t pc_dos_name_is_device(const char *name)
{
    struct stat st;
    if (stat(name, &st) != 0)
        return 0;
    return S_ISREG(st.st_mode) ? 0 : 1;
}

void machine_power_on(const machine_config &config)
{
    machine_state &s = state();
    s = machine_state{};
    s.config = config;
    s.vectors[KEYBOARD_VECTOR] = bios_keyboard_handler;
    clock_reset();
    pic_reset();
    kbc_reset();
    gameport_reset();
    gameport_set_connected(config.joystick);
    opl2_reset(config.adlib, config.sound);
    vga_reset();
}

void machine_reset() { machine_power_on(machine_config{}); }

machine_frame machine_frame_remainder()
{
    machine_state &s = state();
    s.samples.clear();
    s.opl_writes.clear();
    uint64_t start = cpu_now_ns();
    opl2_take(&s.samples, &s.opl_writes);
    s.own_cpu_ns += cpu_now_ns() - start;
    machine_frame frame{s.last_frame + 1, &s.samples, &s.opl_writes, s.vram_stores,
                        s.port_accesses};
    s.vram_stores = 0;
    s.port_accesses = 0;
    return frame;
}

void machine_set_frame_handler(machine_frame_handler handler)
{
    state().frame_handler = std::move(handler);
}

void machine_queue_scan_bytes(const uint8_t *bytes, size_t count)
{
    kbc_queue(bytes, count);
    machine_interrupts_service();
}

void machine_set_joystick_connected(bool connected) { gameport_set_connected(connected); }
void machine_set_joystick_axis(int axis, int16_t value) { gameport_set_axis(axis, value); }
void machine_set_joystick_button(int button, bool down) { gameport_set_button(button, down); }

const vga_picture &machine_frame_picture()
{
    machine_state &s = state();
    uint64_t start = cpu_now_ns();
    const uint64_t scans = vga_scan_out_count();
    uint64_t content = 0;
    const vga_picture &picture = vga_picture_current(&content);
    s.scan_outs += vga_scan_out_count() - scans;
    if (!s.picture_given || content != s.picture_content)
        s.picture_serial++;
    s.own_cpu_ns += cpu_now_ns() - start;
    s.picture_given = true;
    s.picture_content = content;
    return picture;
}

uint64_t machine_frame_picture_serial()
{
    machine_frame_picture();
    return state().picture_serial;
}

uint64_t machine_scan_outs() { return state().scan_outs; }

const std::vector<machine_call> &machine_calls() { return state().calls; }
bool machine_interrupts_enabled() { return state().interrupts_enabled; }
uint64_t machine_time_us() { return clock_now(); }
double machine_cpu_seconds() { return static_cast<double>(state().own_cpu_ns) * 1e-9; }

// The CPU takes one interrupt at a time: the handler runs with interrupts off and cannot be
// interrupted itself, and the flag comes back on as the handler returns. A request raised
// meanwhile (the next byte from the keyboard) is taken right after.
void machine_interrupts_service()
{
    machine_state &s = state();
    if (!s.interrupts_enabled || s.in_interrupt || s.in_frame)
        return;
    for (int vector = pic_acknowledge(); vector >= 0; vector = pic_acknowledge()) {
        pc_interrupt_handler handler = s.vectors[static_cast<uint8_t>(vector)];
        s.in_interrupt = true;
        s.interrupts_enabled = false;
        if (handler)
            handler();
        s.in_interrupt = false;
        s.interrupts_enabled = true;
    }
}
