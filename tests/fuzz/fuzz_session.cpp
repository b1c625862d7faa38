// fuzz_session: libFuzzer target of a whole session: DATABASE.TXT, BRIVANE.INI and an input script,
// the launcher run in process on the headless machine.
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
    fuzz::session(data, size);
    return 0;
}
