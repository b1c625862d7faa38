// fuzz_libc_format: libFuzzer target holding the DOS library's printf's conversions to the host's C
// library.
#include <cstdio>
#include <cstdlib>

#include "libc_targets.h"

// A difference is a finding: it is printed and the run stops as at a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string found = libc_fuzz::format(data, size);
    if (!found.empty()) {
        std::fprintf(stderr, "difference: %s\n", found.c_str());
        std::abort();
    }
    return 0;
}
