// assertion: the contract check every module uses, reported by the program's own routine.
// BRIVANE_ASSERT(e) names the module by its source path in the form SRC/MAIN or LLIST/LLIST.
#pragma once

#include <cstdint>

// Sets text mode, prints "Assertion failure:" with the path, line, expression and function
// (null for none) on standard output and ends the program with exit code 255. Never returns.
[[noreturn]] void brivane_assertion_failure(const char *expression, const char *function,
                                            const char *path, int16_t line);

// The module's name as assertions report it: the file's directory and its name without the
// extension, in upper case, so .../libs/llist/llist.cpp gives LLIST/LLIST.
struct brivane_source_path {
    char text[32];
};

constexpr brivane_source_path brivane_source_path_from_file(const char *file)
{
    int end = 0;
    while (file[end] != '\0')
        end++;
    int slashes = 0;
    int start = end;
    while (start > 0 && slashes < 2) {
        if (file[start - 1] == '/' || file[start - 1] == '\\')
            slashes++;
        if (slashes < 2)
            start--;
    }
    brivane_source_path p{};
    int n = 0;
    for (int i = start; i < end && file[i] != '.' && n < static_cast<int>(sizeof p.text) - 1; i++) {
        char c = file[i];
        if (c == '\\')
            c = '/';
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        p.text[n++] = c;
    }
    return p;
}

#define BRIVANE_ASSERT(e)                                                                  \
    do {                                                                                   \
        if (!(e)) {                                                                        \
            static constexpr brivane_source_path brivane_assert_path_ =                    \
                brivane_source_path_from_file(__FILE__);                                   \
            brivane_assertion_failure(#e, __func__, brivane_assert_path_.text,             \
                                      static_cast<int16_t>(__LINE__));                     \
        }                                                                                  \
    } while (0)
