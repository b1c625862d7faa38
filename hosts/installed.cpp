// installed: where the files that come with the launcher are (its README and the menu's font),
// found from the launcher's own place, so that a message can name them by their paths.
#include "installed.h"

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The installation's root as the launcher's place says: the directory above its bin/ (an
// installation moved elsewhere, or installed with --prefix, is found as well as the one the
// build was configured for). Empty when the process cannot tell its own path.
fs::path root_of_launcher()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty())
        return {};
    return self.parent_path().parent_path();
}

// relative below the launcher's root when a file is there, else fallback.
std::string found_or(const char *relative, const std::string &fallback)
{
    const fs::path root = root_of_launcher();
    std::error_code ec;
    if (!root.empty() && fs::is_regular_file(root / relative, ec))
        return (root / relative).lexically_normal().string();
    return fallback;
}

}   // namespace

std::string installed_readme()
{
    std::error_code ec;
    const std::string configured = BRIVANE_DOC_DIR_FULL "/README.md";
    const std::string source = BRIVANE_SOURCE_README;
    const bool build_tree = fs::is_regular_file(source, ec) &&
                            fs::equivalent(root_of_launcher(), BRIVANE_BUILD_DIR, ec);
    return found_or(BRIVANE_DOC_DIR "/README.md", build_tree ? source : configured);
}

std::string installed_font()
{
    return found_or(BRIVANE_DATA_DIR "/brivane/VEVA12.CHR",
                    BRIVANE_DATA_DIR_FULL "/brivane/VEVA12.CHR");
}
