// tool: the commands of brivane-tool, each a function of its arguments that returns the exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// check [FILE]: reads a database as the launcher does and lists where its games stand.
int tool_check(int argc, char **argv);
// font TTF PIXELS OUT.CHR [--preview OUT.png]: makes a CHR font from a TrueType font.
int tool_font(int argc, char **argv);
// tile IMAGE [--mode MODE] [--no-dither]: prints an image as a tile picture's ---GRAPHIC---
// section.
int tool_tile(int argc, char **argv);
// untile FILE GAME OUT.png [--scale N]: writes a game's tile picture to a PNG.
int tool_untile(int argc, char **argv);
// sheet [FILE] OUT.png [--scale N] [--font FILE]: writes the grid as the menu draws it to a PNG.
int tool_sheet(int argc, char **argv);

// Writes bytes to path through a new file beside it that is renamed over path at the end, so
// that a failure at any point leaves what was at path untouched and no temporary file behind.
// False with the reason in *error.
bool tool_file_write_replacing(const std::string &path, const std::vector<uint8_t> &bytes,
                               std::string *error);

// A --scale value: a whole number from 1 to maximum into *out; false (and *out untouched) for
// anything else.
bool tool_scale_parse(const char *text, long maximum, long *out);

// The 8-bit red, green and blue the monitor shows for a 3-3-2 colour of the launcher's palette.
void tool_colour332_shown(uint8_t colour, uint8_t rgb[3]);

// The PNG file of width x height pixels of 8-bit red, green and blue, rows top to bottom, into
// *png. False when the encoder fails.
bool tool_png_encode(int width, int height, const uint8_t *rgb, std::vector<uint8_t> *png);
