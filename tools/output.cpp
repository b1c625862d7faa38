// output: how the tool's commands write their files: whole, or not at all, and PNG pictures.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// The PNG writer is a single-header library; its own code is not held to our warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "tool.h"

namespace {

void png_append(void *context, void *data, int size)
{
    auto *bytes = static_cast<std::vector<uint8_t> *>(context);
    const auto *p = static_cast<const uint8_t *>(data);
    bytes->insert(bytes->end(), p, p + size);
}

}   // namespace

// Writes bytes to path through a new file beside it that is renamed over path at the end, so
// that a failure at any point leaves what was at path untouched and no temporary file behind.
bool tool_file_write_replacing(const std::string &path, const std::vector<uint8_t> &bytes,
                               std::string *error)
{
    std::string temporary = path + ".tmp" + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    int saved = errno;
    bool written = done == bytes.size();
    if (close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        saved = errno;
    }
    if (!written) {
        unlink(temporary.c_str());
        *error = "cannot write " + path + ": " + std::strerror(saved);
    }
    return written;
}

bool tool_png_encode(int width, int height, const uint8_t *rgb, std::vector<uint8_t> *png)
{
    png->clear();
    return stbi_write_png_to_func(png_append, png, width, height, 3, rgb, width * 3) != 0;
}
