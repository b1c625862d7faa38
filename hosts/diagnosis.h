// diagnosis: what the host adds on standard error, after the program's own messages, when a run
// stops on a file or a path it cannot use: which file, in which directory, and why.
#pragma once

#include <string>

// What the host looks at before the program runs, since the program may rewrite it.
struct diagnosis_before {
    std::string directory;   // the current directory, absolute
    std::string settings;    // why BRIVANE.INI cannot be read; empty when it can or is absent
};

// Looks at the current directory before the run. Cannot fail: what it cannot find out it leaves
// empty.
diagnosis_before diagnosis_take();

// The lines (each "brivane: ...\n") that explain a run that printed `printed` and ended with
// exit_code, on a machine that gave the program dos_path as its path; empty when there is
// nothing to add. The program's messages say what failed; these say what to do about it.
std::string diagnosis_explain(const diagnosis_before &before, const std::string &printed,
                              int exit_code, const std::string &dos_path);
