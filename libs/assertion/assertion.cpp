// assertion: the report of a broken contract, with exit code 255.
#include "assertion.h"

#include <cstdio>
#include <cstdlib>

namespace {

brivane_assertion_hook report_hook = nullptr;

}   // namespace

// Sets the hook run before every report, replacing any earlier one; null runs nothing.
void brivane_assertion_hook_set(brivane_assertion_hook hook) { report_hook = hook; }

// The screen may be in the menu's graphics mode, so the hook (text mode) comes first to make
// the report readable. The normal exit flushes and closes open files; the palette is not put
// back and the settings are not written.
void brivane_assertion_failure(const char *expression, const char *function, const char *path,
                               int16_t line)
{
    if (report_hook)
        report_hook();
    std::printf("Assertion failure:\r\n%s (%d) %s%s%s%s\r\n", path, line, expression,
                function ? " : " : "", function ? function : "", function ? "()" : "");
    std::exit(-1);
}
