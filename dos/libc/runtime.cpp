// runtime: what the compiler calls on its own in a freestanding 32-bit build: 64-bit division
// (Debian's 32-bit libgcc has it, but built with endbr32, which a 386 cannot run) and the
// guards of C++.
#include <cstdint>

namespace {

// Shift and subtract, one quotient bit at a time.
uint64_t divide(uint64_t numerator, uint64_t denominator, uint64_t *remainder)
{
    if (denominator == 0) {
        // As the hardware does for a 32-bit division by zero.
        asm volatile("divl %0" : : "r"(0U), "a"(0U), "d"(0U));
    }
    uint64_t quotient = 0;
    uint64_t rest = 0;
    for (int bit = 63; bit >= 0; bit--) {
        rest = (rest << 1) | ((numerator >> bit) & 1);
        if (rest >= denominator) {
            rest -= denominator;
            quotient |= static_cast<uint64_t>(1) << bit;
        }
    }
    *remainder = rest;
    return quotient;
}

}   // namespace

extern "C" {

uint64_t __udivdi3(uint64_t a, uint64_t b)
{
    uint64_t r;
    return divide(a, b, &r);
}

uint64_t __udivmoddi4(uint64_t a, uint64_t b, uint64_t *remainder)
{
    uint64_t r;
    uint64_t q = divide(a, b, &r);
    if (remainder)
        *remainder = r;
    return q;
}

uint64_t __umoddi3(uint64_t a, uint64_t b)
{
    uint64_t r;
    divide(a, b, &r);
    return r;
}

int64_t __divdi3(int64_t a, int64_t b)
{
    uint64_t ua = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    uint64_t ub = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    uint64_t r;
    uint64_t q = divide(ua, ub, &r);
    return (a < 0) != (b < 0) ? static_cast<int64_t>(0 - q) : static_cast<int64_t>(q);
}

int64_t __moddi3(int64_t a, int64_t b)
{
    uint64_t ua = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    uint64_t ub = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    uint64_t r;
    divide(ua, ub, &r);
    return a < 0 ? static_cast<int64_t>(0 - r) : static_cast<int64_t>(r);
}

// One thread, no exceptions: a guard is a byte that says the object is built.
int __cxa_guard_acquire(uint64_t *guard) { return *reinterpret_cast<uint8_t *>(guard) == 0; }
void __cxa_guard_release(uint64_t *guard) { *reinterpret_cast<uint8_t *>(guard) = 1; }
void __cxa_guard_abort(uint64_t *) {}
void __cxa_pure_virtual() {}
int __cxa_atexit(void (*)(void *), void *, void *) { return 0; }
void *__dso_handle;
}
