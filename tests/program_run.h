// program_run: the launcher run once in this process, as a host calls it, with what it prints
// sent to a file; for the benchmark and the soak.
#pragma once

#include <unistd.h>

#include <cstdio>

#include "app/main.h"

// Runs brivane_main with "C:\BRIVANE.EXE -WITHINBATCH", its standard output written to
// output_file for the run, and gives its exit code.
inline int program_run_with_output_to(const char *output_file)
{
    std::fflush(stdout);
    int saved = dup(1);
    std::FILE *printed = std::fopen(output_file, "wb");
    if (printed)
        dup2(fileno(printed), 1);
    char path[] = "C:\\BRIVANE.EXE";
    char switch_[] = "-WITHINBATCH";
    char *argv[] = {path, switch_, nullptr};
    int code = brivane_main(2, argv);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (printed)
        std::fclose(printed);
    return code;
}
