// Tests that replay the committed fuzz corpora: every input that once found a fault, and the
// seeds, go through the same target bodies the libFuzzer programs run, here under the
// ordinary sanitizer build.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"
#include "targets.h"

namespace {

using target_body = void (*)(const uint8_t *, size_t);

struct target {
    const char *name;   // the directory of its corpus
    target_body body;
};

const target TARGETS[] = {
    {"database", fuzz::database}, {"settings", fuzz::settings},
    {"filechr", fuzz::filechr},   {"b64read", fuzz::b64read},
    {"script", fuzz::script},     {"session", fuzz::session},
    {"image", fuzz::image},       {"scan", fuzz::scan},
    {"import", fuzz::import},     {"window_conf", fuzz::window_conf},
};

std::vector<std::string> corpus_files(const char *name)
{
    std::vector<std::string> files;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(BRIVANE_FUZZ_CORPUS_DIR) + "/" + name))
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}   // namespace

class fuzz_replay : public fresh_state {};

TEST_F(fuzz_replay, every_committed_input_of_every_reader_runs_without_a_sanitizer_report)
{
    for (const target &t : TARGETS) {
        const std::vector<std::string> files = corpus_files(t.name);
        EXPECT_FALSE(files.empty()) << t.name;
        for (const std::string &path : files) {
            SCOPED_TRACE(path);
            const std::string bytes = file_read(path);
            // The readers report on standard output; their words are not what is tested.
            stdout_capture quiet;
            t.body(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        }
    }
}
