// assertion: the contract check every module uses. Each source file names itself before its
// includes, in the DOS program's form: #define BRIVANE_SOURCE_PATH "SRC/MAIN" (or "LLIST/LLIST").
#pragma once

#include <cstdint>

// Runs the hook, if one is set, so that the report can be read (the program puts the text
// screen back), then prints "Assertion failure:" with the path, line, expression and function
// (null for none) on standard output and ends the program with exit code 255. Never returns.
[[noreturn]] void brivane_assertion_failure(const char *expression, const char *function,
                                            const char *path, int16_t line);

// Sets what runs before the report, or null for nothing. The program sets it once at start.
using brivane_assertion_hook = void (*)();
void brivane_assertion_hook_set(brivane_assertion_hook hook);

#define BRIVANE_ASSERT(e)                                                                          \
    do {                                                                                           \
        if (!(e))                                                                                  \
            brivane_assertion_failure(#e, __func__, BRIVANE_SOURCE_PATH,                           \
                                      static_cast<int16_t>(__LINE__));                             \
    } while (0)
