// tool: the commands of brivane-tool, each a function of its arguments that returns the exit code.
#pragma once

// check [FILE]: reads a database as the launcher does and lists where its games stand.
int tool_check(int argc, char **argv);
int tool_font(int argc, char **argv);
