// support: what the tests share: a fresh machine and heap hook per test, captured standard
// output, scratch directories and files.
#include "support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine.h"
#include "memory.h"

// The PNG reader and writer are single-header libraries; their own code is not held to our
// warnings. Static, so that a test with its own copy links beside them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include "picture_write.h"

void fresh_state::SetUp()
{
    machine_reset();
    memory_fail_allocation(0);
}

void fresh_state::TearDown() { memory_fail_allocation(0); }

stdout_capture::stdout_capture()
{
    char name[] = "/tmp/brivane-stdout-XXXXXX";
    int fd = mkstemp(name);
    path = name;
    // Text still in the C buffer was printed before the capture, so it must leave through the old
    // descriptor before the swap.
    std::fflush(stdout);
    saved_fd = dup(1);
    dup2(fd, 1);
    close(fd);
}

std::string stdout_capture::text()
{
    // Runs once: the flush must come before descriptor 1 is put back, or the last buffered text
    // would miss the file. Later calls only read the file again.
    if (!done) {
        std::fflush(stdout);
        dup2(saved_fd, 1);
        close(saved_fd);
        done = true;
    }
    std::string bytes = file_read(path);
    return bytes;
}

stdout_capture::~stdout_capture()
{
    // Called for its side effect: it restores standard output when the test never asked for the
    // text.
    text();
    std::remove(path.c_str());
}

scratch_directory::scratch_directory()
{
    char name[] = "/tmp/brivane-test-XXXXXX";
    dir = mkdtemp(name);
}

scratch_directory::~scratch_directory()
{
    if (!kept)
        std::filesystem::remove_all(dir);
}

std::string scratch_directory::write(const std::string &name, const std::string &bytes) const
{
    std::string p = dir + "/" + name;
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p;
}

std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // The directory iterator promises no order, so sorting is what lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string file_read(const std::string &path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

uint32_t png_picture::at(int x, int y) const
{
    // Rows lie one after another, three bytes a pixel: with width 320, (2, 1) starts at byte 966.
    // The caller must keep x and y inside the picture.
    const uint8_t *p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

png_picture png_read(const std::string &path)
{
    png_picture picture;
    int channels = 0;
    unsigned char *pixels = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (pixels) {
        picture.rgb.assign(pixels, pixels + picture.width * picture.height * 3);
        stbi_image_free(pixels);
    } else {
        picture.width = picture.height = 0;
    }
    return picture;
}

uint32_t shown(uint32_t r6, uint32_t g6, uint32_t b6)
{
    // The top two bits are repeated at the bottom so that the range is filled: 63 becomes 252 | 3
    // = 255, and 32 becomes 130.
    auto eight = [](uint32_t v) { return (v << 2) | (v >> 4); };
    return eight(r6) << 16 | eight(g6) << 8 | eight(b6);
}

command_result command_run(const scratch_directory &dir, const std::string &command)
{
    std::string line = "cd '" + dir.path() + "' && " + command + " >stdout 2>stderr";
    int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_read(dir.path() + "/stdout"),
            file_read(dir.path() + "/stderr")};
}

bool png_write(const std::string &path, int width, int height, const uint8_t *rgb)
{
    return picture_file_write(path, PICTURE_PNG, width, height, rgb);
}

int run_without_root(const std::function<int()> &body)
{
    constexpr int NO_USER_TO_BECOME = 253;
    constexpr uid_t NOBODY = 65534;
    // Buffered output would otherwise be copied into the child and could be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. A
        // process that is not root runs body as it is.
        if (geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            _exit(NO_USER_TO_BECOME);
        // _exit skips the exit handlers and stream flushing inherited from the parent, so body
        // must flush what it writes. Only the low eight bits of its result survive: 256 arrives as
        // 0.
        _exit(body());
    }
    int status = 0;
    // 253 is reserved for the failed change of user, so body must not return it.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == NO_USER_TO_BECOME)
        return -1;
    return WEXITSTATUS(status);
}

void files_make(const scratch_directory &dir, const std::map<std::string, std::string> &files)
{
    for (const auto &[path, bytes] : files) {
        // write creates no folders, so the parent must exist first; one that is already there is
        // no error.
        std::filesystem::create_directories(
            std::filesystem::path(dir.path() + "/" + path).parent_path());
        dir.write(path, bytes);
    }
}
