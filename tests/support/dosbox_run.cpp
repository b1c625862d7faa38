// dosbox_run: DOSBox on a scratch directory, through the session script beside this file.
#include "dosbox_run.h"

#include <cstdlib>
#include <fstream>

namespace {

bool tool_installed(const char *tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The script's own waits are bounded; this bounds the whole, Xvfb and the copies included.
constexpr int SCRIPT_SECONDS_BEYOND = 30;

}   // namespace

// DOSBox 0.74 needs the explicit exit at the end: a killed DOSBox loses its writes.
command_result dosbox_run(const scratch_directory &scratch, const dosbox_options &options)
{
    std::ofstream(scratch.path() + "/dosbox.conf")
        << "[sdl]\noutput=surface\nfullscreen=false\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\n"
        << "cputype=386\ncycles=" << options.cycles << "\n"
        << options.sections << "[autoexec]\nmount c \"" << scratch.path() << "/c\"\nc:\n"
        << options.autoexec << "exit\n";
    std::string command = "timeout " + std::to_string(DOSBOX_SECONDS + SCRIPT_SECONDS_BEYOND) +
                          " sh '" BRIVANE_DOSBOX_SCRIPT "' " + std::to_string(DOSBOX_SECONDS);
    if (options.full_drive)
        command += " --full-drive";
    if (!options.keys.empty())
        command += " " + options.keys;
    return command_run(scratch, command);
}

bool dosbox_installed() { return tool_installed("dosbox"); }

bool dosbox_keys_possible()
{
    return dosbox_installed() && tool_installed("Xvfb") && tool_installed("xdotool") &&
           tool_installed("xwd");
}

bool dosbox_full_drive_possible()
{
    scratch_directory probe;
    return command_run(probe, "mkdir m && timeout 10 unshare -rm sh -c "
                              "'mount -t tmpfs -o size=64k tmpfs m'")
               .status == 0;
}
