// fuzz_scan: libFuzzer target of scan on a folder of games made from the input.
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
    fuzz::scan(data, size);
    return 0;
}
