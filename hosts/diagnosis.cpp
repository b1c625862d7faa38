// diagnosis: what the host adds on standard error, after the program's own messages, when a run
// stops on a file or a path it cannot use: which file, in which directory, and why.
#include "diagnosis.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

#include "installed.h"

namespace {

// The program's own words for the two ways out that a missing or bad file causes.
constexpr const char *INITIALISATION_ERROR = "Initialisation error.";
constexpr const char *DATABASE_ERROR = "Error gathering items from database.";
constexpr int EXIT_OTHERWISE = 1;

constexpr const char *DATABASE_FILE = "DATABASE.TXT";
constexpr const char *FONT_FILE = "VEVA12.CHR";
constexpr const char *SETTINGS_FILE = "BRIVANE.INI";

std::string line(const std::string &text) { return "brivane: " + text + "\n"; }

// Another entry of the directory whose name is name in another case; empty when none.
std::string other_case(const char *name)
{
    std::string found;
    DIR *dir = opendir(".");
    if (!dir)
        return found;
    while (dirent *e = readdir(dir)) {
        if (strcasecmp(e->d_name, name) == 0 && std::strcmp(e->d_name, name) != 0) {
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Why the file name in the current directory cannot be read, as a sentence about it; empty
// when it opens for reading. hint follows the words for a missing file.
std::string file_problem(const std::string &directory, const char *name, const std::string &hint)
{
    const std::string where = std::string(name) + " in " + directory;
    struct stat st {};
    if (stat(name, &st) != 0) {
        if (errno != ENOENT)
            return where + " cannot be read: " + std::strerror(errno);
        const std::string other = other_case(name);
        if (!other.empty())
            return std::string(name) + " is missing in " + directory + "; " + other +
                   " is there, but the menu opens its files by their upper-case DOS names: "
                   "rename it to " +
                   name;
        return std::string(name) + " is missing in " + directory + hint;
    }
    if (!S_ISREG(st.st_mode))
        return where + " is not a file";
    std::FILE *f = std::fopen(name, "rb");
    if (!f)
        return where + " cannot be read: " + std::strerror(errno);
    std::fclose(f);
    return "";
}

bool drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Why the program refuses dos_path as its own, by the rule its batch epilogue follows: a drive
// letter, a colon, a backslash, and a directory a batch file's CD line can hold. Empty when
// the path is one it takes.
std::string dos_path_problem(const std::string &dos_path)
{
    size_t start = dos_path.find_first_not_of(" \t\r\n");
    const std::string path = start == std::string::npos ? "" : dos_path.substr(start);
    if (path.size() < 2 || !drive_letter(path[0]) || path[1] != ':')
        return "it does not start with a drive letter and a colon";
    const size_t last = path.rfind('\\');
    if (last == std::string::npos || last < 2)
        return "it has no backslash before the program's name";
    for (size_t i = 2; i < last; i++) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c == 0x7F || std::strchr("|<>&^", c))
            return "its directory holds a character that would change what a batch file's "
                   "CD line does (a control character, |, <, >, & or ^)";
    }
    return "";
}

bool printed_has(const std::string &printed, const char *message)
{
    return printed.find(message) != std::string::npos;
}

}   // namespace

diagnosis_before diagnosis_take()
{
    diagnosis_before before;
    std::error_code ec;
    before.directory = std::filesystem::current_path(ec).string();
    struct stat st {};
    // A missing BRIVANE.INI is no fault: the menu writes it at the end.
    if (stat(SETTINGS_FILE, &st) == 0 || errno != ENOENT) {
        before.settings = file_problem(before.directory, SETTINGS_FILE, "");
        if (!before.settings.empty())
            before.settings += "; the menu ran with its default settings";
    } else if (std::string other = other_case(SETTINGS_FILE); !other.empty())
        before.settings = other + " in " + before.directory +
                          " is not read: the menu reads and writes BRIVANE.INI, in upper case";
    return before;
}

std::string diagnosis_explain(const diagnosis_before &before, const std::string &printed,
                              int exit_code, const std::string &dos_path)
{
    std::string out;
    const std::string &dir = before.directory;
    if (exit_code == EXIT_OTHERWISE && printed_has(printed, INITIALISATION_ERROR)) {
        const std::string path = dos_path_problem(dos_path);
        const std::string font = file_problem(
            dir, FONT_FILE, " (the menu's font: copy it there from " + installed_font() + ")");
        if (!path.empty())
            out += line("the DOS path '" + dos_path + "' (BRIVANE_DOS_PATH) was refused: " + path +
                        "; give one such as C:\\GAMES\\BRIVANE.EXE");
        if (!font.empty())
            out += line(font);
        if (path.empty() && font.empty())
            out += line(std::string(FONT_FILE) + " in " + dir +
                        " could not be loaded: it is not a font the menu can use (make one with "
                        "brivane-tool font, or copy " +
                        installed_font() + ")");
    }
    if (exit_code == EXIT_OTHERWISE && printed_has(printed, DATABASE_ERROR)) {
        const std::string database =
            file_problem(dir, DATABASE_FILE,
                         " (the list of the collection's games: see " + installed_readme() + ")");
        if (!database.empty())
            out += line(database);
    }
    if (!before.settings.empty())
        out += line(before.settings);
    return out;
}
