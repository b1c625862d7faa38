// vga: the virtual PC's VGA: registers, four 64 KiB planes, the DAC, and scan-out of what the
// monitor shows. Ports 0x3B0 to 0x3DF; the window at segment 0xA000.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t VGA_PORT_FIRST = 0x3B0;
constexpr uint16_t VGA_PORT_LAST = 0x3DF;

// What the monitor shows: 320 x 200 in the 256-colour modes, 640 x 400 (80 x 25 cells of
// 8 x 16) in text mode; three bytes per pixel, red, green, blue, rows top to bottom.
struct vga_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The register files, for inspection by tests and hosts.
enum vga_register_file {
    VGA_SEQUENCER,
    VGA_GRAPHICS,
    VGA_CRTC,
    VGA_ATTRIBUTE,
    VGA_MISC_OUTPUT,   // index ignored
};

// Power-on state: BIOS mode 3 with the standard 16-colour palette in the DAC.
void vga_reset();

// Port access in VGA_PORT_FIRST .. VGA_PORT_LAST; reading input status 1 (0x3DA) gives the
// retrace bit from the clock and resets the attribute controller's flip-flop.
uint8_t vga_port_read(uint16_t port);
void vga_port_write(uint16_t port, uint8_t value);

// CPU access to the window at segment 0xA000 (offset 0 to 0xFFFF), through the write mode,
// map mask, bit mask, latches, read mode and chain-4 addressing.
void vga_memory_store(uint16_t offset, uint8_t value);
uint8_t vga_memory_load(uint16_t offset);

// INT 10h, AH=0: sets the registers (and clears memory) as a VGA BIOS does for mode 0x13
// and mode 3; any other mode is ignored.
void vga_bios_set_mode(uint8_t mode);

// Scans out the current frame from memory and registers, always.
void vga_scan_out(vga_picture *out);

// The picture vga_scan_out would give now, scanned out only as far as a register that shows,
// the DAC or the video memory it shows has changed since a picture kept from an earlier call:
// the pictures of the last two register states are kept (a program that shows two pages in
// turn scans out neither again while neither changes), and a store into one makes again the
// rows that showed what it changed. *content, unless content is null, numbers what it shows:
// the previous call's number when the pixels are the previous call's, another when they differ.
// Valid until the next call or vga_reset. Cannot fail.
const vga_picture &vga_picture_current(uint64_t *content);

// How many pictures were scanned out since power-on, by vga_scan_out or, whole or in part, by
// vga_picture_current.
uint64_t vga_scan_out_count();

// Writes text to the 80 x 25 text screen as the BIOS teletype does (CR, LF, backspace,
// scrolling at the bottom). The host's way to show what the program prints.
void vga_text_write(const char *text, size_t length);

// Inspection: a register's value, a DAC entry (6-bit components), a byte of a plane.
uint8_t vga_register(vga_register_file file, uint8_t index);
void vga_dac_entry(uint8_t index, uint8_t rgb[3]);
uint8_t vga_plane_byte(int plane, uint16_t offset);
// The four latches, plane 0 in the low byte.
uint32_t vga_latches();

// How many writes that can change the picture (video memory stores, VGA port writes, mode sets,
// text) happened since power-on; the same count means the same picture.
uint64_t vga_write_count();
