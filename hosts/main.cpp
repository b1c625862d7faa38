// main: the launcher as a process: the host is chosen and set up from the environment, then
// the program runs once on the virtual PC.
#include <cstdio>
#include <string>

#include "host.h"

int brivane_main(int argc, char **argv);

int main(int argc, char **argv)
{
    host_settings settings;
    std::string error;
    if (!host_settings_from_environment(&settings, &error)) {
        std::fprintf(stderr, "brivane: %s\n", error.c_str());
        return 2;
    }
    return host_run(settings, argc, argv, brivane_main);
}
