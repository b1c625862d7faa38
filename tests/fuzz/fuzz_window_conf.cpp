// fuzz_window_conf: libFuzzer target of the reader of window.conf, the window the user left.
#include <cstdio>

#include "targets.h"

// The readers report on standard output; libFuzzer's own report goes to standard error.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::window_conf(data, size);
    return 0;
}
