// support: what the tests share: a fresh machine and heap hook per test, captured standard
// output, scratch directories and files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Resets the process-wide state (the virtual PC, the allocation hook) around every test.
class fresh_state : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Captures what is written to standard output (the C stream and file descriptor 1) while it
// lives; text() ends the capture and gives the bytes.
class stdout_capture {
public:
    stdout_capture();
    ~stdout_capture();
    std::string text();

private:
    int saved_fd;
    std::string path;
    bool done = false;
};

// A new empty directory that is removed with everything in it when the object goes, unless
// it is kept (for a test run by hand whose files are there to be looked at).
class scratch_directory {
public:
    scratch_directory();
    ~scratch_directory();
    scratch_directory(const scratch_directory &) = delete;
    scratch_directory &operator=(const scratch_directory &) = delete;
    const std::string &path() const { return dir; }
    void keep() { kept = true; }
    // Writes a file of the given bytes under the directory and gives its path.
    std::string write(const std::string &name, const std::string &bytes) const;

private:
    std::string dir;
    bool kept = false;
};

std::string file_read(const std::string &path);

// The names of the entries of directory dir, sorted.
std::vector<std::string> names_in(const std::string &dir);

// A PNG file decoded to 8-bit red, green and blue; width and height 0 when it cannot be read.
struct png_picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    // The colour at (x, y) as 0xRRGGBB.
    uint32_t at(int x, int y) const;
};

png_picture png_read(const std::string &path);

// Writes width x height pixels of 8-bit red, green and blue, rows top to bottom, as a PNG file.
// False when it cannot be written.
bool png_write(const std::string &path, int width, int height, const uint8_t *rgb);

// The DAC's 6-bit components as the monitor shows them in 8 bits, as 0xRRGGBB.
uint32_t shown(uint32_t r6, uint32_t g6, uint32_t b6);

// What a command run through the shell left: its exit code (-1 when a signal ended it) and
// what it wrote to standard output and standard error.
struct command_result {
    int status;
    std::string out;
    std::string err;
};

// Runs command (shell syntax, already quoted) in directory dir, whose files stdout and stderr
// receive the two streams.
command_result command_run(const scratch_directory &dir, const std::string &command);

// Files under the scratch directory, path -> contents, with the folders they need.
void files_make(const scratch_directory &dir, const std::map<std::string, std::string> &files);

// Runs body in a child process that has given up root (as the user nobody), since root writes
// through a read-only bit. Gives body's exit code, or -1 when the child cannot give up root.
int run_without_root(const std::function<int()> &body);
