// assertion: the program's report of a broken contract, in text mode, with exit code 255.
#include "assertion.h"

#include <cstdio>
#include <cstdlib>

#include "video.h"

// The screen may be in the menu's graphics mode, so text mode comes first to make the
// report readable. The normal exit flushes and closes open files; the palette is not put
// back and the settings are not written.
void brivane_assertion_failure(const char *expression, const char *function, const char *path,
                               int16_t line)
{
    video_mode_text();
    std::printf("Assertion failure:\r\n%s (%d) %s%s%s%s\r\n", path, line, expression,
                function ? " : " : "", function ? function : "", function ? "()" : "");
    std::exit(-1);
}
