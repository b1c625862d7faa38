// regular_file: files from strangers opened for reading only when they are regular files, so
// that a pipe or a device under a file's name cannot hang the tool.
#pragma once

#include <cstdio>
#include <string>

// Opens the regular file at path for reading, without waiting on what is no regular file (a
// FIFO with no writer, a device): looked at before and, on the opened descriptor, after
// opening. The stream belongs to the caller. Null with the reason in *error.
std::FILE *tool_regular_file_open(const std::string &path, std::string *error);
