// bench_collection: the time one scan takes to make a made-up collection of 7,666 game folders
// (the size of the best-known curated DOS collection) into a tree of menus, and that the tree
// holds: every game in exactly one sub-menu besides Favourites, none over a grid, and
// check --strict --root passing on the root and every sub-menu.
//   bench_collection [COUNT] [--tool BRIVANE-TOOL] [--keep]
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "big_collection.h"

namespace {

namespace fs = std::filesystem;

// Runs command in dir under a time limit; gives its exit code.
int run_in(const fs::path &dir, const std::string &command)
{
    const std::string line = "cd '" + dir.string() + "' && timeout 300 " + command;
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_all(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}   // namespace

int main(int argc, char **argv)
{
    int count = 7666;
    std::string tool = BRIVANE_TOOL_PATH;
    bool keep = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--tool") == 0 && i + 1 < argc)
            tool = argv[++i];
        else if (std::strcmp(argv[i], "--keep") == 0)
            keep = true;
        else
            count = std::atoi(argv[i]);
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-collection-XXXXXX";
    if (!mkdtemp(templ.data())) {
        std::perror("bench_collection: mkdtemp");
        return 1;
    }
    const fs::path root = templ;
    const auto made_at = std::chrono::steady_clock::now();
    const big_collection::made m = big_collection::collection_make(root, count);
    fs::copy_file(BRIVANE_FONT_PATH, root / "VEVA12.CHR");
    const double making =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - made_at).count();
    std::printf("bench_collection: %d game folders, %d pictures, %d favourites made in %.2f s "
                "in %s\n",
                m.games, m.pictures, m.favourites, making, root.c_str());
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    const int scanned = run_in(root, "'" + tool + "' scan GAMES --into DATABASE.TXT --split");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("bench_collection: scan --split took %.2f s (exit code %d)\n", seconds, scanned);

    // Every sub-menu's games, by the folders their CD lines change to.
    std::map<std::string, int> placed;
    size_t submenus = 0, largest = 0;
    bool ok = scanned == 0;
    for (const auto &d : fs::directory_iterator(root / "MENUS")) {
        const std::string bytes = read_all(d.path() / "DATABASE.TXT");
        const bool favourites = bytes.find("--- split: favourites") != std::string::npos;
        std::map<std::string, int> own;   // Play and Setup change to the same folder
        for (size_t at = bytes.find("\nCD \\GAMES\\"); at != std::string::npos;
             at = bytes.find("\nCD \\GAMES\\", at + 1))
            own[bytes.substr(at + 1, bytes.find_first_of("\r\n", at + 1) - at - 1)]++;
        for (const auto &[folder, n] : own) {
            if (!favourites)
                placed[folder]++;
        }
        const size_t games = own.size();
        submenus++;
        largest = std::max(largest, games);
    }
    int twice = 0;
    for (const auto &[folder, n] : placed)
        twice += n > 1;
    const bool all_placed = static_cast<int>(placed.size()) == m.games && twice == 0;
    std::printf("bench_collection: %zu sub-menus, the largest with %zu games; %zu of %d games "
                "placed%s\n",
                submenus, largest, placed.size(), m.games,
                all_placed ? ", each once" : ": NOT each once");
    ok = ok && all_placed && largest <= 234;
    const int checked =
        run_in(root, "'" + tool + "' check --strict --root . DATABASE.TXT >check.out 2>check.err");
    std::printf("bench_collection: check --strict --root . exit code %d\n", checked);
    ok = ok && checked == 0;
    if (!keep)
        fs::remove_all(root);
    return ok ? 0 : 1;
}
