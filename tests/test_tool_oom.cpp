// Tests of brivane-tool out of memory: each command on a small collection, with every
// allocation failing in turn (the program's, through its allocation layer, and the tool's own
// std:: ones, through operator new): each run ends with a message and exit code 1, or as the
// run without a failure ended, and no file is left half written.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "memory.h"
#include "support.h"

int brivane_tool_main(int argc, char **argv);

namespace {

// operator new counts its calls while armed and throws at call fail_at (0: never).
bool armed = false;
unsigned long calls = 0;
unsigned long fail_at = 0;

void *allocate(size_t size)
{
    if (armed && ++calls == fail_at)
        throw std::bad_alloc();
    void *p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}

}   // namespace

void *operator new(size_t size) { return allocate(size); }
void *operator new[](size_t size) { return allocate(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept
{
    try {
        return allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](size_t size, const std::nothrow_t &t) noexcept
{
    return operator new(size, t);
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }

namespace {

enum failing { FAIL_NONE, FAIL_PROGRAM, FAIL_TOOL };

struct outcome {
    int status = -1;   // the exit code, or -1 when a signal ended the child
    std::string out;
    std::string err;
    unsigned long tool_calls = 0;               // operator new calls the command made
    std::map<std::string, std::string> files;   // the directory's files afterwards
};

std::map<std::string, std::string> files_of(const std::string &dir)
{
    std::map<std::string, std::string> files;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[std::filesystem::relative(e.path(), dir).string()] = file_read(e.path());
    return files;
}

// Runs brivane-tool's main with words in a fresh copy of the collection (made by lay_out),
// in a child process, the n-th allocation of the kind failing.
outcome run(const std::function<void(const scratch_directory &)> &lay_out,
            const std::vector<std::string> &words, failing kind, unsigned long n)
{
    scratch_directory dir;
    lay_out(dir);
    const std::string out_path =
        dir.path() + "/../" + std::filesystem::path(dir.path()).filename().string() + ".out";
    const std::string err_path = out_path + ".err";
    const std::string calls_path = out_path + ".calls";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(dir.path().c_str()) != 0)
            _exit(100);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<std::string> copy = words;
        copy.insert(copy.begin(), "brivane-tool");
        std::vector<char *> argv;
        for (std::string &w : copy)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        if (kind == FAIL_PROGRAM)
            memory_fail_allocation(n);
        fail_at = kind == FAIL_TOOL ? n : 0;
        calls = 0;
        armed = true;
        const int code = brivane_tool_main(static_cast<int>(copy.size()), argv.data());
        armed = false;
        std::fflush(nullptr);
        if (FILE *f = std::fopen(calls_path.c_str(), "w")) {
            std::fprintf(f, "%lu", calls);
            std::fclose(f);
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    outcome o;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = file_read(out_path);
    o.err = file_read(err_path);
    if (WIFSIGNALED(status))
        o.err += "ended by signal " + std::to_string(WTERMSIG(status));
    o.tool_calls = std::strtoul(file_read(calls_path).c_str(), nullptr, 10);
    o.files = files_of(dir.path());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    std::remove(calls_path.c_str());
    return o;
}

constexpr const char *DATABASE = "Alpha\r\n---SLOT--- A1\r\n---ACTION--- Play\r\nA.EXE\r\n"
                                 "---ENDGAME---\r\nBeta\r\n---ACTION--- Play\r\nB.EXE\r\n"
                                 "---ENDGAME---\r\n";

// The first game of the sample collection, which has a picture.
std::string game_with_picture()
{
    const std::string sample = file_read(BRIVANE_SOURCE_DIR "/examples/collection/DATABASE.TXT");
    const size_t start = sample.find("Moonlit Hills");
    const std::string end = "---ENDGAME---\r\n";
    const size_t stop = sample.find(end, start);
    EXPECT_NE(stop, std::string::npos);
    return sample.substr(start, stop + end.size() - start);
}

void collection(const scratch_directory &dir)
{
    static const std::string database = DATABASE + game_with_picture();
    dir.write("DATABASE.TXT", database);
    dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
    std::vector<uint8_t> rgb(40 * 20 * 3);
    for (size_t i = 0; i < rgb.size(); i++)
        rgb[i] = static_cast<uint8_t>(i * 7);
    png_write(dir.path() + "/pic.png", 40, 20, rgb.data());
    std::filesystem::create_directories(dir.path() + "/GAMES/KEEN");
    dir.write("GAMES/KEEN/KEEN.EXE", "MZ");
    dir.write("GAMES/KEEN/SETUP.EXE", "MZ");
    dir.write("GAMES/KEEN/FILE_ID.DIZ", "Commander Keen\r\n");
    std::filesystem::copy_file(dir.path() + "/pic.png", dir.path() + "/GAMES/KEEN/KEEN.PNG");
}

// The n to fail: every one up to EVERY, then evenly spaced so that a command is run at most
// about EVERY + SPREAD times.
constexpr unsigned long EVERY = 400;
constexpr unsigned long SPREAD = 200;

std::vector<unsigned long> failures_to_try(unsigned long count)
{
    std::vector<unsigned long> n;
    for (unsigned long i = 1; i <= std::min(count, EVERY); i++)
        n.push_back(i);
    if (count > EVERY) {
        const unsigned long step = std::max(1ul, (count - EVERY) / SPREAD);
        for (unsigned long i = EVERY + step; i <= count; i += step)
            n.push_back(i);
    }
    return n;
}

}   // namespace

struct command_case {
    const char *name;   // the test's name
    std::vector<std::string> words;
};

const command_case COMMANDS[] = {
    {"check", {"check"}},
    {"tile", {"tile", "pic.png"}},
    {"tile_into", {"tile", "pic.png", "--into", "DATABASE.TXT", "Alpha"}},
    {"untile", {"untile", "DATABASE.TXT", "Moonlit Hills", "moon.png"}},
    {"sheet", {"sheet", "DATABASE.TXT", "sheet.png"}},
    {"font", {"font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "8", "small.chr"}},
    {"scan_dry_run", {"scan", "GAMES", "--dry-run"}},
    {"scan_into", {"scan", "GAMES", "--into", "DATABASE.TXT"}},
};

void PrintTo(const command_case &c, std::ostream *os) { *os << c.name; }

class tool_out_of_memory : public ::testing::TestWithParam<command_case> {};

TEST_P(tool_out_of_memory, ends_with_a_message_and_leaves_no_half_written_file)
{
    const std::vector<std::string> &words = GetParam().words;
    std::string line;
    for (const std::string &w : words)
        line += w + " ";
    const outcome whole = run(collection, words, FAIL_NONE, 0);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::map<std::string, std::string> before = [] {
        scratch_directory d;
        collection(d);
        return files_of(d.path());
    }();
    // The program's allocations have no count of their own: each fails in turn until a few
    // runs in a row end as the whole run did (beyond the last, or failures survived).
    unsigned long program_failures = 0;
    for (unsigned long n = 1, unharmed = 0; n < 10000 && unharmed < 5; n++) {
        const outcome o = run(collection, words, FAIL_PROGRAM, n);
        if (o.status == 0 && o.out == whole.out && o.files == whole.files) {
            unharmed++;
            continue;
        }
        unharmed = 0;
        program_failures++;
        ASSERT_NE(o.status, -1) << "allocation " << n << " of the program: " << o.err;
        EXPECT_NE(o.status, 0) << "allocation " << n << ": " << o.out;
        EXPECT_FALSE(o.err.empty()) << "allocation " << n << " of the program";
        EXPECT_EQ(o.files, before) << "allocation " << n << " of the program";
    }
    unsigned long tool_tried = 0;
    for (unsigned long n : failures_to_try(whole.tool_calls)) {
        const outcome o = run(collection, words, FAIL_TOOL, n);
        tool_tried++;
        ASSERT_NE(o.status, -1) << "allocation " << n << " of the tool: " << o.err;
        if (o.status == 0) {
            EXPECT_EQ(o.out, whole.out) << "allocation " << n << " of the tool";
            EXPECT_EQ(o.files, whole.files) << "allocation " << n << " of the tool";
            continue;
        }
        EXPECT_NE(o.err.find("brivane-tool"), std::string::npos)
            << "allocation " << n << " of the tool: " << o.err;
        EXPECT_EQ(o.files, before) << "allocation " << n << " of the tool";
    }
    std::printf("%s: %lu allocations of the program failed in turn, %lu of the tool's %lu\n",
                line.c_str(), program_failures, tool_tried, whole.tool_calls);
}

INSTANTIATE_TEST_SUITE_P(commands, tool_out_of_memory, ::testing::ValuesIn(COMMANDS),
                         [](const ::testing::TestParamInfo<command_case> &i) {
                             return std::string(i.param.name);
                         });
