// fuzz_libc_heap: libFuzzer target checking the DOS library's heap under random allocations,
// releases and resizes.
#include <cstdio>
#include <cstdlib>

#include "libc_targets.h"

// A difference is a finding: it is printed and the run stops as at a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string found = libc_fuzz::heap(data, size);
    if (!found.empty()) {
        std::fprintf(stderr, "difference: %s\n", found.c_str());
        std::abort();
    }
    return 0;
}
