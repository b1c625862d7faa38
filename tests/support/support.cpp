// support: what the tests share: a fresh machine and heap hook per test, captured standard
// output, scratch directories and files.
#include "support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine.h"
#include "memory.h"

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
    std::fflush(stdout);
    saved_fd = dup(1);
    dup2(fd, 1);
    close(fd);
}

std::string stdout_capture::text()
{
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
    text();
    std::remove(path.c_str());
}

scratch_directory::scratch_directory()
{
    char name[] = "/tmp/brivane-test-XXXXXX";
    dir = mkdtemp(name);
}

scratch_directory::~scratch_directory() { std::filesystem::remove_all(dir); }

std::string scratch_directory::write(const std::string &name, const std::string &bytes) const
{
    std::string p = dir + "/" + name;
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p;
}

std::string file_read(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

command_result command_run(const scratch_directory &dir, const std::string &command)
{
    std::string line = "cd '" + dir.path() + "' && " + command + " >stdout 2>stderr";
    int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_read(dir.path() + "/stdout"),
            file_read(dir.path() + "/stderr")};
}
