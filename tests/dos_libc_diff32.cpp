// dos_libc_diff32: the DOS library's cores built for 32-bit x86, as in BRIVANE.EXE (long of 32
// bits), held to the host's 32-bit C library by the fuzz targets' bodies: the committed corpora
// and a fixed series of generated inputs. Prints each difference and exits with 1 when there
// was any; test_dos_libc_diff runs it.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "libc_targets.h"

namespace {

struct target {
    std::string name;
    std::string (*body)(const uint8_t *, size_t);
};

const target TARGETS[] = {
    {"libc_format", libc_fuzz::format},   {"libc_scan", libc_fuzz::scan},
    {"libc_convert", libc_fuzz::convert}, {"libc_string", libc_fuzz::string},
    {"libc_heap", libc_fuzz::heap},
};

// Generated inputs a target: enough to reach every conversion and its limits many times over,
// few enough for a fraction of a second.
constexpr int GENERATED = 2500;

// Texts that reach the 32-bit limits, spliced into some generated inputs.
const char *const EDGES[] = {"2147483647", "2147483648",  "-2147483648", "-2147483649",
                             "4294967295", "4294967296",  "99999999999", "0x7fffffff",
                             "0xffffffff", "0x100000000", "-0x80000000", "037777777777",
                             "9-+",        "+-9"};

}   // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dos_libc_diff32 CORPUS_DIRECTORY\n");
        return 2;
    }
    int differences = 0;
    auto check = [&](const target &t, const std::string &what, const std::string &bytes) {
        std::string found = t.body(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        if (!found.empty()) {
            std::printf("%s %s: %s\n", t.name.c_str(), what.c_str(), found.c_str());
            differences++;
        }
    };
    std::mt19937 random(32);
    for (const target &t : TARGETS) {
        // The corpus of the target and of its 32-bit build, where there is one.
        for (const std::string suffix : {"", "32"}) {
            std::filesystem::path dir = std::filesystem::path(argv[1]) / (t.name + suffix);
            if (!std::filesystem::is_directory(dir))
                continue;
            for (const auto &entry : std::filesystem::directory_iterator(dir)) {
                std::ifstream in(entry.path(), std::ios::binary);
                std::string bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
                check(t, entry.path().filename().string(), bytes);
            }
        }
        for (int i = 0; i < GENERATED; i++) {
            std::string bytes(random() % 160 + 8, '\0');
            for (char &c : bytes)
                c = static_cast<char>(random());
            if (i % 2) {
                const std::string edge = EDGES[random() % std::size(EDGES)];
                bytes.replace(random() % bytes.size(), 0, edge);
            }
            check(t, "generated " + std::to_string(i), bytes);
        }
    }
    std::printf("%d difference(s)\n", differences);
    return differences ? 1 : 0;
}
