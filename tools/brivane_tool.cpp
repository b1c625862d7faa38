// brivane-tool: what people who make collections run beside the launcher.
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <exception>
#include <new>

#include "tool.h"

namespace {

// Picks a command by the first argument, runs it and turns its result into the exit status. main
// installs the terminate handler first, so that it covers all that follows, then answers a missing
// argument or a call for help itself. Any other word is looked up in COMMANDS, and the function
// found there gets the arguments that remain. Its result goes through tool_standard_output_finish
// on the way out. A bad_alloc that reaches main gives status 1, and a missing or unknown command
// gives 2.
constexpr const char *USAGE =
    "usage: brivane-tool COMMAND [ARGUMENTS]\n"
    "\n"
    "Tools for brivane collections.\n"
    "\n"
    "commands:\n"
    "  scan DIR [--into FILE] [--pictures PICDIR] [--dry-run] [--import FILE]...\n"
    "       [--no-import] [--split [genre]]\n"
    "                 make DATABASE.TXT blocks for the game folders in DIR: names,\n"
    "                 Play and Setup actions and pictures, taking what other\n"
    "                 front-ends' files say of them; --into adds them to FILE\n"
    "                 (one grid shows 234 games; --split makes sub-menus of more)\n"
    "  check [FILE] [--root DIR] [--strict]\n"
    "                 read a DATABASE.TXT (default: DATABASE.TXT here) exactly as the\n"
    "                 launcher does, show where each game lands on the grid and warn of\n"
    "                 what the launcher would not say (with --root: programs not there)\n"
    "  font TTF PIXELS OUT.CHR [--preview OUT.png]\n"
    "                 make the launcher's bitmap font from a TrueType font, and\n"
    "                 optionally a picture of text drawn with it\n"
    "  tile IMAGE [--mode raw|columns|rows|best] [--no-dither] [--into FILE GAME]\n"
    "                 make a game's 76 x 36 tile picture from a PNG, JPEG or GIF (not\n"
    "                 BMP) and print its ---GRAPHIC--- section for DATABASE.TXT, or\n"
    "                 put it into the game GAME of FILE\n"
    "  untile FILE GAME OUT.png [--scale N]\n"
    "                 write the tile picture of a game of a DATABASE.TXT to a PNG\n"
    "  sheet [FILE] OUT.png [--scale N] [--font FILE]\n"
    "                 write the whole grid of a DATABASE.TXT to a PNG as the menu\n"
    "                 draws its tiles, the pictures it makes from names included\n"
    "\n"
    "brivane-tool COMMAND --help tells more about a command.\n";

struct tool_command {
    const char *name;
    int (*run)(int argc, char **argv);
};

// A new command needs a row here and its lines in USAGE, as neither is made from the other. Names
// must match exactly, case included.
constexpr tool_command COMMANDS[] = {
    {"scan", tool_scan}, {"check", tool_check},   {"font", tool_font},
    {"tile", tool_tile}, {"untile", tool_untile}, {"sheet", tool_sheet},
};

// An allocation that fails inside a library call that may not throw (std::filesystem's
// error_code overloads) ends in std::terminate, at times with no exception left to name.
[[noreturn]] void terminate_report()
{
    const char *why = "stopped by an error inside the C++ library (out of memory?)";
    try {
        // Rethrowing is the way to learn the type of the current exception. With none, or one of
        // another type, the general text in why stays.
        if (std::exception_ptr e = std::current_exception())
            std::rethrow_exception(e);
    } catch (const std::bad_alloc &) {
        why = "out of memory";
    } catch (...) {
    }
    // _Exit need not flush stdio buffers, so output already printed could be lost without this.
    std::fflush(stdout);
    std::fprintf(stderr, "brivane-tool: %s\n", why);
    std::_Exit(1);
}

}   // namespace

int main(int argc, char **argv)
{
    std::set_terminate(terminate_report);
    if (argc < 2) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 ||
        std::strcmp(argv[1], "help") == 0) {
        std::fputs(USAGE, stdout);
        return tool_standard_output_finish(0);
    }
    for (const tool_command &c : COMMANDS) {
        if (std::strcmp(argv[1], c.name) != 0)
            continue;
        // The commands hold their data in std containers; out of memory ends one there, before
        // anything is put in place (every file is written whole at the end, or not at all).
        try {
            // The command sees only its own arguments: for "check FILE --strict" argc is 4, so it
            // gets 2, with argv[0] being FILE.
            return tool_standard_output_finish(c.run(argc - 2, argv + 2));
        } catch (const std::bad_alloc &) {
            std::fflush(stdout);
            std::fprintf(stderr, "brivane-tool %s: out of memory\n", c.name);
            return 1;
        }
    }
    // Reached only when no name matched, since a match returns from both the try and the catch.
    std::fprintf(stderr, "brivane-tool: no command '%s'\n\n%s", argv[1], USAGE);
    return 2;
}
