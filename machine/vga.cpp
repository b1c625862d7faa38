// vga: (being written) a VGA that answers nothing yet.
#include "vga.h"

void vga_reset() {}
uint8_t vga_port_read(uint16_t) { return 0xFF; }
void vga_port_write(uint16_t, uint8_t) {}
void vga_memory_store(uint16_t, uint8_t) {}
uint8_t vga_memory_load(uint16_t) { return 0xFF; }
void vga_bios_set_mode(uint8_t) {}
void vga_scan_out(vga_picture *out)
{
    out->width = 320;
    out->height = 200;
    out->rgb.assign(320 * 200 * 3, 0);
}
void vga_text_write(const char *, size_t) {}
uint8_t vga_register(vga_register_file, uint8_t) { return 0; }
void vga_dac_entry(uint8_t, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0; }
uint8_t vga_plane_byte(int, uint16_t) { return 0; }
uint32_t vga_latches() { return 0; }
