// tool: the commands of brivane-tool, each a function of its arguments that returns the exit code.
#pragma once

// check [FILE]: reads a database as the launcher does and lists where its games stand.
int tool_check(int argc, char **argv);
int tool_font(int argc, char **argv);
// tile IMAGE [--mode MODE] [--no-dither]: prints an image as a tile picture's ---GRAPHIC---
// section.
int tool_tile(int argc, char **argv);
// untile FILE GAME OUT.png [--scale N]: writes a game's tile picture to a PNG.
int tool_untile(int argc, char **argv);
