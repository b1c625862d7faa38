// fuzz_filechr: libFuzzer target of the CHR font loader, with measuring and word-wrapping in a font
// that loads.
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
    fuzz::filechr(data, size);
    return 0;
}
