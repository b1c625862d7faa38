// bench_dos: BRIVANE.EXE in DOSBox on the generated 234-game collection at fixed cycles values,
// a session for each kind of frame (column scrolls, row moves, letter jumps, the pane): its
// start-up time, the retraces it caught and its worst frames, as the program times them
// (BRIVANE_FRAMES), in instructions and the lowest cycles value that keeps them.
//   bench_dos [CYCLES...]   (default 40000 20000 10000 6000 3000)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "collection_gen.h"

namespace {

namespace fs = std::filesystem;

// Started, the menu is up well within eight seconds even at 10000 cycles; the report's window
// opens five seconds after the first frame, before the first key. KEYS are the session's.
constexpr const char *SESSION = R"sh(
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt 2>/dev/null &
server=$!
i=0
while ! grep -q '[0-9]' display.txt 2>/dev/null && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done
export DISPLAY=":$(tr -d '\n' <display.txt).0"
HOME=. SDL_AUDIODRIVER=dummy timeout 200 dosbox -conf dosbox.conf >/dev/null 2>&1 &
dosbox=$!
window=$(timeout 30 xdotool search --sync --class dosbox | head -n 1)
sleep 8
for k in $KEYS Escape; do
    xdotool windowfocus "$window" 2>/dev/null
    xdotool keydown "$k" sleep 0.12 keyup "$k" sleep 0.5
done
wait $dosbox
kill $server
)sh";

// A session of one kind of frame; each ends with the Escape that leaves, whose fade-out is
// among its frames. The opening (fade-in and reveal) is in every session.
struct session_kind {
    const char *name;
    const char *keys;
};

constexpr session_kind KINDS[] = {
    {"column scroll", "Right Right Right Right Right Right Right Right Right Right Right Right"},
    {"row move", "Down Down Down Down Up Up Up Up Down Down Up Up"},
    {"letter jump", "a b c d e f g h i j k l"},
    {"pane open and close", "Shift_L Escape Shift_L Escape Shift_L Escape Shift_L Escape"},
};

// A worst frame's timer clocks as instructions and as the lowest cycles value that keeps it:
// DOSBox runs `cycles` instructions a millisecond, the timer 1,193.182 clocks, and a frame
// lasts 14.268 ms. Nothing for other lines.
std::string worst_frame_figures(const std::string &line, const std::string &cycles)
{
    const size_t at = line.find("worst frame ");
    if (at == std::string::npos)
        return "";
    const double clocks = std::strtod(line.c_str() + at + 12, nullptr);
    const double instructions = clocks * std::strtod(cycles.c_str(), nullptr) / 1193.182;
    char text[96];
    std::snprintf(text, sizeof text, " (%.0f k instructions, kept from %.0f cycles)",
                  instructions / 1000, instructions / 14.268);
    return text;
}

std::string run(const fs::path &root, const std::string &database, const std::string &cycles,
                const char *keys)
{
    fs::path dir = root / ("cycles-" + cycles);
    fs::remove_all(dir);
    fs::create_directories(dir / "c");
    fs::copy_file(BRIVANE_EXE_PATH, dir / "c" / "BRIVANE.EXE");
    fs::copy_file(BRIVANE_FONT_PATH, dir / "c" / "VEVA12.CHR");
    std::ofstream(dir / "c" / "DATABASE.TXT", std::ios::binary) << database;
    std::ofstream(dir / "dosbox.conf")
        << "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncputype=386\n"
        << "cycles=fixed " << cycles << "\n[autoexec]\nmount c \"" << (dir / "c").string()
        << "\"\nc:\nSET BRIVANE_FRAMES=FRAMES.TXT\nBRIVANE -WITHINBATCH > OUT.TXT\nexit\n";
    std::ofstream(dir / "session.sh") << SESSION;
    std::string command =
        "cd '" + dir.string() + "' && KEYS='" + keys + "' timeout 300 sh session.sh";
    if (std::system(command.c_str()) != 0)
        return "the session did not end";
    std::ifstream report(dir / "c" / "FRAMES.TXT");
    std::string line, text;
    while (std::getline(report, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        text += (text.empty() ? "" : ", ") + line + worst_frame_figures(line, cycles);
    }
    return text.empty() ? "no report" : text;
}

}   // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> cycles;
    for (int i = 1; i < argc; i++)
        cycles.push_back(argv[i]);
    if (cycles.empty())
        cycles = {"40000", "20000", "10000", "6000", "3000"};
    fs::path root = fs::temp_directory_path() / "brivane-bench-dos";
    std::string database = collection_database_generate();
    std::printf("BRIVANE.EXE in DOSBox (core=normal, cputype=386), %d games; a catch within one "
                "or two of the retraces that passed is every frame. A frame's work is timed "
                "from a caught retrace to the start of the next wait, in timer clocks\n",
                COLLECTION_GAMES);
    for (const std::string &c : cycles) {
        std::printf("cycles %s\n", c.c_str());
        for (const session_kind &kind : KINDS)
            std::printf("  %-20s %s\n", kind.name, run(root, database, c, kind.keys).c_str());
    }
    fs::remove_all(root);
    return 0;
}
