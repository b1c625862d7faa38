// font: (being written) makes an empty file for now.
#include <cstdio>

#include "tool.h"

int tool_font(int argc, char **argv)
{
    std::FILE *f = argc == 3 ? std::fopen(argv[2], "wb") : nullptr;
    if (f)
        std::fclose(f);
    return f ? 0 : 2;
}
