// BRIVANE.EXE in real DOSBox beside the launcher on the virtual PC: the same files, messages,
// errorlevels, pictures and sound for the same database and keys, the RUNBVANE.BAT loop and the
// loader's own cases. Keys come through xdotool on an Xvfb of each session's own.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string EXE = BRIVANE_DOS_EXE_PATH;
const std::string FAULT = BRIVANE_DOS_FAULT_PATH;
const std::string LAUNCHER = BRIVANE_LAUNCHER_PATH;
const std::string FONT = BRIVANE_FONT_PATH;
const std::string COLLECTION = BRIVANE_SOURCE_DIR "/examples/collection";

// Generous for a loaded machine; each bounds one whole DOSBox or launcher run.
constexpr int DOSBOX_SECONDS = 90;
constexpr int LAUNCHER_SECONDS = 60;

bool installed(const char *tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The errorlevel after the program, from the files the autoexec's IF ERRORLEVEL lines fill:
// DOSBox makes each redirect's file, but only a true IF writes into it.
constexpr int LEVELS[] = {0, 1, 2, 3, 255};

std::string errorlevel_lines(const std::string &command)
{
    std::string lines = command + "\n";
    for (int level : LEVELS)
        lines += "IF ERRORLEVEL " + std::to_string(level) + " ECHO " + std::to_string(level) +
                 " > EL" + std::to_string(level) + ".TXT\n";
    return lines;
}

int errorlevel_read(const std::string &dir)
{
    int found = -1;
    for (int level : LEVELS) {
        std::string path = dir + "/EL" + std::to_string(level) + ".TXT";
        if (fs::exists(path) && fs::file_size(path) > 0)
            found = level;
    }
    return found;
}

// A DOS directory in a scratch directory: the collection's database (or the given one), the
// font and BRIVANE.EXE, mounted as C:.
struct dos_directory {
    scratch_directory scratch;
    std::string dos = scratch.path() + "/c";

    explicit dos_directory(const std::string &database = "")
    {
        fs::create_directory(dos);
        fs::copy_file(EXE, dos + "/BRIVANE.EXE");
        fs::copy_file(FONT, dos + "/VEVA12.CHR");
        if (database.empty())
            fs::copy_file(COLLECTION + "/DATABASE.TXT", dos + "/DATABASE.TXT");
        else
            std::ofstream(dos + "/DATABASE.TXT", std::ios::binary) << database;
    }

    void write(const std::string &name, const std::string &bytes) const
    {
        std::ofstream(dos + "/" + name, std::ios::binary) << bytes;
    }

    std::string read(const std::string &name) const
    {
        return fs::exists(dos + "/" + name) ? file_read(dos + "/" + name) : "(none)";
    }

    // Writes dosbox.conf with these autoexec lines (and sections), on DOSBox's 386, which
    // refuses the 486's instructions. DOSBox 0.74 needs the explicit exit at the end: a killed
    // DOSBox loses its writes.
    void config(const std::string &autoexec, const std::string &cycles = "max",
                const std::string &sections = "") const
    {
        std::ofstream(scratch.path() + "/dosbox.conf")
            << "[sdl]\noutput=surface\nfullscreen=false\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\n"
            << "cputype=386\ncycles=" << cycles << "\n"
            << sections << "[autoexec]\nmount c \"" << dos << "\"\nc:\n"
            << autoexec << "exit\n";
    }

    // DOSBox without a display: for runs that need no keys.
    command_result run_headless() const
    {
        return command_run(scratch, "HOME=. SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout " +
                                        std::to_string(DOSBOX_SECONDS) +
                                        " dosbox -conf dosbox.conf");
    }

    // DOSBox on an Xvfb of its own, with keys: each word of keys is an xdotool key name,
    // "menu" to wait until the window shows the menu, file:NAME until C:\NAME exists, "pause"
    // for two seconds, or "shot" for an xwd of the window into window.xwd. A key is held for
    // 120 ms, long enough for the menu's once-a-frame look at its table, and keys are half a
    // second apart.
    command_result run_with_keys(const std::string &keys) const
    {
        std::string script = R"sh(
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display.txt 2>xvfb.err &
server=$!
i=0
while ! grep -q '[0-9]' display.txt 2>/dev/null && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done
export DISPLAY=":$(tr -d '\n' <display.txt).0"
HOME=. SDL_AUDIODRIVER=dummy timeout SECONDS dosbox -conf dosbox.conf >dosbox.out 2>&1 &
dosbox=$!
window=$(timeout 30 xdotool search --sync --class dosbox | head -n 1)
# The menu is on the screen when row 300 of the window holds the blue of its background
# (#1133AA) faded in, a colour no text attribute makes (their blues have no green, their
# cyans much): xwd's header gives where the row starts and the bits a pixel (bytes blue,
# green, red in that order).
menu_shown() {
    xwd -silent -id "$window" >shot.xwd 2>/dev/null || return 1
    set -- $(od -An -tu4 --endian=big -N100 shot.xwd)
    [ $# -ge 20 ] || return 1
    offset=$(($1 + ${20} * 12 + 300 * ${13}))
    od -An -tu1 -v -j "$offset" -N "${13}" shot.xwd |
        awk -v step=$((${12} / 8 * 8)) '{ for (i = 1; i <= NF; i++) v[n++] = $i }
            END { for (i = 0; i + 2 < n; i += step)
                      if (v[i] > 150 && v[i + 1] > 30 && v[i + 1] < 110 && v[i + 2] < 60) {
                          found = 1; exit }
                  exit !found }'
}
until_menu() {
    i=0
    while [ $i -lt 1200 ]; do
        menu_shown && return 0
        kill -0 $dosbox 2>/dev/null || return 1
        sleep 0.05; i=$((i+1))
    done
    return 1
}
until_file() {
    i=0
    while [ $i -lt 1200 ]; do
        [ -e "c/$1" ] && return 0
        kill -0 $dosbox 2>/dev/null || return 1
        sleep 0.05; i=$((i+1))
    done
    return 1
}
key() {
    xdotool windowfocus "$window" 2>/dev/null
    xdotool keydown "$1" sleep 0.12 keyup "$1" sleep 0.5
}
for k in KEYS; do
    case $k in
        menu) until_menu || echo "no menu" >&2 ;;
        file:*) until_file "${k#file:}" || echo "no ${k#file:}" >&2 ;;
        pause) sleep 2 ;;
        shot) xwd -silent -id "$window" >window.xwd ;;
        *) key "$k" ;;
    esac
done
wait $dosbox
kill $server
wait $server 2>/dev/null
true
)sh";
        script.replace(script.find("SECONDS"), 7, std::to_string(DOSBOX_SECONDS));
        script.replace(script.find("KEYS"), 4, keys);
        std::ofstream(scratch.path() + "/session.sh") << script;
        return command_run(scratch,
                           "timeout " + std::to_string(DOSBOX_SECONDS + 30) + " sh session.sh");
    }
};

// The launcher on the virtual PC in a directory like the DOS one, with an input script;
// capture names the capture directory, directory one made there before the run.
struct virtual_run {
    scratch_directory dir;
    command_result result;

    virtual_run(const std::string &database, const std::string &script,
                const std::string &arguments, const std::string &existing_batch, bool font = true,
                const std::string &capture = "", const std::string &directory = "")
    {
        if (!directory.empty())
            fs::create_directory(dir.path() + "/" + directory);
        if (font)
            fs::copy_file(FONT, dir.path() + "/VEVA12.CHR");
        if (database.empty())
            fs::copy_file(COLLECTION + "/DATABASE.TXT", dir.path() + "/DATABASE.TXT");
        else
            dir.write("DATABASE.TXT", database);
        if (!existing_batch.empty())
            dir.write("VANERUN.BAT", existing_batch);
        dir.write("keys.txt", script);
        std::string capture_setting = capture.empty() ? "" : "BRIVANE_CAPTURE=" + capture + " ";
        result = command_run(
            dir, capture_setting + "BRIVANE_HOST=headless BRIVANE_INPUT=keys.txt timeout " +
                     std::to_string(LAUNCHER_SECONDS) + " '" + LAUNCHER + "' " + arguments);
    }

    std::string read(const std::string &name) const
    {
        return fs::exists(dir.path() + "/" + name) ? file_read(dir.path() + "/" + name) : "(none)";
    }
};

class dos_build : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!installed("dosbox"))
            GTEST_SKIP() << "DOSBox is not installed (apt-get install dosbox)";
    }
};

class dos_build_keys : public dos_build {
protected:
    void SetUp() override
    {
        dos_build::SetUp();
        if (!installed("Xvfb") || !installed("xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (apt-get install xvfb xdotool)";
    }
};

// Without the keys the menu's loop needs, every way out before it: the same bytes on standard
// output (DOS's redirected to a file) and the same errorlevel.
TEST_F(dos_build, the_ways_out_before_the_menu_print_and_end_as_on_the_virtual_pc)
{
    struct row {
        const char *what;
        const char *arguments;
        const char *database;   // "" for the sample collection's
        bool font;
    };
    const row rows[] = {
        {"no switch", "", "", true},
        {"a switch in lower case", "-withinbatch", "", true},
        {"no font", "-WITHINBATCH", "", false},
        {"a game with two slots", "-WITHINBATCH", "Game\r\n---SLOT--- A1\r\n---SLOT--- B1\r\n",
         true},
        {"an action before any game", "-WITHINBATCH", "---ACTION--- Play\r\nGAME.EXE\r\n", true},
        {"an empty database", "-WITHINBATCH", "\r\n", true},
    };
    for (const row &r : rows) {
        dos_directory dos(r.database);
        if (!r.font)
            fs::remove(dos.dos + "/VEVA12.CHR");
        dos.config(errorlevel_lines(std::string("BRIVANE ") + r.arguments + " > OUT.TXT"));
        dos.run_headless();
        virtual_run pc(r.database, "", r.arguments, "", r.font);
        EXPECT_EQ(dos.read("OUT.TXT"), pc.result.out) << r.what;
        EXPECT_EQ(errorlevel_read(dos.dos), pc.result.status) << r.what;
        EXPECT_EQ(dos.read("VANERUN.BAT"), "(none)") << r.what;
    }
}

// The loader's own program in place of the menu: a CPU exception gives a report on the text
// screen and errorlevel 255, like a failed assertion.
TEST_F(dos_build, a_cpu_exception_is_reported_and_ends_with_errorlevel_255)
{
    struct row {
        const char *what;
        const char *report;
    };
    const row rows[] = {
        {"DIVIDE", "Exception 0 (divide error) at 0008:"},
        {"OPCODE", "Exception 6 (invalid opcode) at 0008:"},
        {"PROTECTION", "Exception 13 (general protection fault) at 0008:"},
    };
    for (const row &r : rows) {
        dos_directory dos;
        fs::copy_file(FAULT, dos.dos + "/FAULT.EXE");
        dos.config(errorlevel_lines(std::string("FAULT ") + r.what + " > OUT.TXT"));
        dos.run_headless();
        std::string out = dos.read("OUT.TXT");
        std::string first = std::string("fault ") + r.what + "\r\n";
        EXPECT_EQ(out.substr(0, first.size()), first) << r.what;
        EXPECT_EQ(out.find(r.report), first.size()) << out;
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n") << out;
        EXPECT_EQ(errorlevel_read(dos.dos), 255) << r.what;
    }
}

// Without HIMEM the loader takes the memory above 1 MB that INT 15h AH=88h reports (so the
// image runs at another address than XMS gives it); with too little it says so and ends with
// errorlevel 1, running nothing.
TEST_F(dos_build, the_loader_takes_memory_without_himem_and_refuses_too_little)
{
    dos_directory dos;
    fs::copy_file(FAULT, dos.dos + "/FAULT.EXE");
    dos.config(errorlevel_lines("FAULT DIVIDE > OUT.TXT"), "max", "[dos]\nxms=false\nems=false\n");
    dos.run_headless();
    EXPECT_NE(dos.read("OUT.TXT").find("Exception 0 (divide error) at 0008:00100"),
              std::string::npos)
        << dos.read("OUT.TXT");
    EXPECT_EQ(errorlevel_read(dos.dos), 255);

    dos_directory small;
    small.config(errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"), "max",
                 "[dosbox]\nmemsize=1\n");
    small.run_headless();
    EXPECT_EQ(
        small.read("OUT.TXT"),
        "BRIVANE needs at least 800 KB of extended memory (through HIMEM, or above 1 MB).\r\n");
    EXPECT_EQ(errorlevel_read(small.dos), 1);
    EXPECT_EQ(small.read("BRIVANE.INI"), "(none)");
}

// The C library as BRIVANE.EXE has it, 32 bits wide: long's limits in and out, a number too
// large for long cut to its limit as the system's library does, the 64-bit division the
// runtime brings along, and a heap that merges its blocks again.
TEST_F(dos_build, the_32_bit_library_formats_scans_divides_and_merges_its_heap)
{
    dos_directory dos;
    fs::copy_file(FAULT, dos.dos + "/FAULT.EXE");
    dos.config(errorlevel_lines("FAULT LIBRARY > OUT.TXT"));
    dos.run_headless();
    EXPECT_EQ(dos.read("OUT.TXT"), "fault LIBRARY\r\n"
                                   "-2147483648|2147483647|4294967295|-005|BEEF\r\n"
                                   "1 2147483647\r\n"
                                   "1 -2147483648\r\n"
                                   "1311768458 281411114\r\n"
                                   "heap whole\r\n");
    EXPECT_EQ(errorlevel_read(dos.dos), 0);
}

// The xdotool name of each key the rows below use, and its name in an input script.
std::string script_name(const std::string &key)
{
    if (key == "Right" || key == "Left" || key == "Up" || key == "Down")
        return "NUM_" + std::string(key == "Right"  ? "RIGHT"
                                    : key == "Left" ? "LEFT"
                                    : key == "Up"   ? "UP"
                                                    : "DOWN");
    if (key == "Return")
        return "RETURN";
    if (key == "Escape")
        return "ESC";
    if (key == "Shift_L")
        return "LSHIFT";
    std::string upper = key;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// One tap a key, from frame 120 (the menu is shown by then) and 35 frames (half a second)
// apart, as the keys reach DOSBox.
std::string script_of(const std::string &keys)
{
    std::istringstream words(keys);
    std::string script;
    int frame = 120;
    for (std::string key; words >> key; frame += 35)
        script += std::to_string(frame) + " tap " + script_name(key) + "\n";
    return script;
}

TEST_F(dos_build_keys, the_same_keys_write_the_same_batch_file_and_settings_as_on_the_virtual_pc)
{
    struct row {
        const char *what;
        const char *keys;
    };
    const row rows[] = {
        {"moves, then Enter starts the first action", "Right Down Down Return"},
        {"the actions pane, its second action", "Left Up Shift_L Down Return"},
        {"a letter jumps to its first game", "t Return"},
        {"Esc leaves, the old batch file stays", "Right Escape"},
    };
    const std::string old_batch = "REM an older VANERUN.BAT\r\n";
    for (const row &r : rows) {
        dos_directory dos;
        dos.write("VANERUN.BAT", old_batch);
        dos.config(errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"));
        command_result session = dos.run_with_keys(std::string("menu ") + r.keys);
        EXPECT_EQ(session.err, "") << r.what;
        virtual_run pc("", script_of(r.keys), "-WITHINBATCH", old_batch);
        ASSERT_NE(pc.read("VANERUN.BAT"), "(none)") << r.what;
        EXPECT_EQ(dos.read("VANERUN.BAT"), pc.read("VANERUN.BAT")) << r.what;
        EXPECT_EQ(dos.read("BRIVANE.INI"), pc.read("BRIVANE.INI")) << r.what;
        EXPECT_EQ(dos.read("OUT.TXT"), pc.result.out) << r.what;
        EXPECT_EQ(errorlevel_read(dos.dos), pc.result.status) << r.what;
    }
}

// A VANERUN.BAT that cannot be written (here a directory of that name) gives the same message,
// errorlevel and settings on both, and the menu ends at once.
TEST_F(dos_build_keys, a_batch_file_that_cannot_be_written_ends_as_on_the_virtual_pc)
{
    dos_directory dos;
    fs::create_directory(dos.dos + "/VANERUN.BAT");
    dos.config(errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"));
    command_result session = dos.run_with_keys("menu Return");
    EXPECT_EQ(session.err, "");
    virtual_run pc("", script_of("Return"), "-WITHINBATCH", "", true, "", "VANERUN.BAT");
    EXPECT_NE(pc.result.out.find("Couldn't write to VANERUN.BAT"), std::string::npos)
        << pc.result.out;
    EXPECT_EQ(dos.read("OUT.TXT"), pc.result.out);
    EXPECT_EQ(dos.read("BRIVANE.INI"), pc.read("BRIVANE.INI"));
    EXPECT_EQ(errorlevel_read(dos.dos), pc.result.status);
}

// An xwd file of a TrueColor window in Z format, 24 or 32 bits a pixel, least significant
// byte first (blue, green, red): its pixels as 0xRRGGBB; width 0 when it is none.
struct window_picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

window_picture xwd_read(const std::string &bytes)
{
    window_picture picture;
    auto field = [&](int index) {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v = v << 8 | static_cast<uint8_t>(bytes[static_cast<size_t>(index) * 4 + i]);
        return v;
    };
    // Field numbers of the header, big-endian 32-bit words.
    constexpr int XWD_HEADER_SIZE = 0, XWD_WIDTH = 4, XWD_HEIGHT = 5, XWD_BYTE_ORDER = 7,
                  XWD_BITS_PER_PIXEL = 11, XWD_BYTES_PER_LINE = 12, XWD_COLOURS = 19;
    if (bytes.size() < 100 || field(XWD_BYTE_ORDER) != 0 ||
        (field(XWD_BITS_PER_PIXEL) != 24 && field(XWD_BITS_PER_PIXEL) != 32))
        return picture;
    size_t start = field(XWD_HEADER_SIZE) + field(XWD_COLOURS) * 12;
    size_t line = field(XWD_BYTES_PER_LINE), step = field(XWD_BITS_PER_PIXEL) / 8;
    int width = static_cast<int>(field(XWD_WIDTH)), height = static_cast<int>(field(XWD_HEIGHT));
    if (bytes.size() < start + line * height)
        return picture;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const auto *p = reinterpret_cast<const uint8_t *>(&bytes[start + y * line + x * step]);
            picture.pixels.push_back(static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]));
        }
    picture.width = width;
    picture.height = height;
    return picture;
}

// A colour as the 5-6-5 surface DOSBox presents through keeps it: emulators widen the DAC's
// six bits to eight in slightly different ways, and this depth drops the difference.
uint32_t at_565(uint32_t rgb)
{
    return (rgb >> 19 & 0x1F) << 11 | (rgb >> 10 & 0x3F) << 5 | (rgb >> 3 & 0x1F);
}

// The pixels of the virtual PC's 320 x 200 shot that differ at that depth from the window,
// which shows each of them as two by two.
int pixels_differing(const window_picture &dos, const png_picture &pc)
{
    int differing = 0;
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++)
            differing += at_565(dos.at(2 * x, 2 * y)) != at_565(pc.at(x, y)) ? 1 : 0;
    return differing;
}

// The settled menu after a few keys, as DOSBox's own VGA shows it, equals the virtual PC's shot
// of the same screen; the cursor blinks, so one of a run of shots must match.
TEST_F(dos_build_keys, the_settled_menu_looks_as_on_the_virtual_pc)
{
    struct row {
        const char *what;
        const char *keys;
    };
    const row rows[] = {
        {"the actions pane open", "Right Down Shift_L"},
        {"the grid scrolled to the right", "Right Right Right Right Right Right"},
        {"a letter's first game", "t"},
    };
    for (const row &r : rows) {
        dos_directory dos;
        dos.config(errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"));
        command_result session =
            dos.run_with_keys(std::string("menu ") + r.keys + " pause shot Escape Escape");
        ASSERT_EQ(session.err, "") << r.what;
        window_picture window = xwd_read(file_read(dos.scratch.path() + "/window.xwd"));
        ASSERT_GE(window.width, 640) << r.what;
        ASSERT_GE(window.height, 400) << r.what;
        // A run of shots well after the last key, when everything has come to rest.
        constexpr int SHOTS = 12;
        std::string script = script_of(r.keys);
        constexpr int FIRST_SHOT = 450;
        for (int i = 0; i < SHOTS; i++)
            script += std::to_string(FIRST_SHOT + 4 * i) + " shot s" + std::to_string(i) + ".png\n";
        script += "520 tap ESC\n550 tap ESC\n";
        virtual_run pc("", script, "-WITHINBATCH", "", true, "capture");
        int fewest = 320 * 200;
        for (int i = 0; i < SHOTS; i++) {
            png_picture shot = png_read(pc.dir.path() + "/capture/s" + std::to_string(i) + ".png");
            ASSERT_EQ(shot.width, 320) << r.what << ": " << pc.result.err;
            fewest = std::min(fewest, pixels_differing(window, shot));
        }
        EXPECT_EQ(fewest, 0) << r.what;
    }
}

// A WAV file of 16-bit PCM: its first channel and its rate; no samples when it is none.
struct sound {
    int rate = 0;
    std::vector<int> samples;
};

sound wav_read(const std::string &bytes)
{
    sound s;
    auto number = [&](size_t at, int size) {
        uint32_t v = 0;
        for (int i = size - 1; i >= 0; i--)
            v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return s;
    int channels = 0, bits = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        std::string id = bytes.substr(at, 4);
        size_t size = number(at + 4, 4);
        if (id == "fmt " && at + 24 <= bytes.size()) {
            channels = static_cast<int>(number(at + 10, 2));
            s.rate = static_cast<int>(number(at + 12, 4));
            bits = static_cast<int>(number(at + 22, 2));
        } else if (id == "data" && channels > 0 && bits == 16) {
            size_t end = std::min(bytes.size(), at + 8 + size);
            for (size_t i = at + 8; i + 2 * channels <= end; i += 2 * channels)
                s.samples.push_back(static_cast<int16_t>(number(i, 2)));
        }
        at += 8 + size + (size & 1);
    }
    return s;
}

// One sound effect: where it starts (seconds) and its pitch (Hz).
struct blip {
    double start;
    double pitch;
};

// The pitch of 50 ms from at: the first lag (for 200 to 3000 Hz) whose autocorrelation comes
// within 80% of the strongest, refined by a parabola through its neighbours.
double pitch_at(const sound &s, size_t at)
{
    const size_t length = static_cast<size_t>(s.rate) / 20;
    const int low = s.rate / 3000, high = s.rate / 200;
    if (at + length + high > s.samples.size())
        return 0;
    std::vector<double> r;
    for (int lag = low; lag < high; lag++) {
        double sum = 0;
        for (size_t i = 0; i < length; i++)
            sum += static_cast<double>(s.samples[at + i]) * s.samples[at + i + lag];
        r.push_back(sum);
    }
    double strongest = *std::max_element(r.begin(), r.end());
    for (size_t k = 1; k + 1 < r.size(); k++) {
        if (r[k] > 0.8 * strongest && r[k] >= r[k - 1] && r[k] >= r[k + 1]) {
            double offset = 0.5 * (r[k - 1] - r[k + 1]) / (r[k - 1] - 2 * r[k] + r[k + 1]);
            return s.rate / (low + static_cast<double>(k) + offset);
        }
    }
    return 0;
}

// The blips of a recording: sound above a tenth of its loudest 5 ms, after 40 ms of quiet.
std::vector<blip> blips_find(const sound &s)
{
    const size_t window = static_cast<size_t>(s.rate) / 200;
    std::vector<int> peaks;
    for (size_t i = 0; i + window <= s.samples.size(); i += window) {
        int peak = 0;
        for (size_t k = i; k < i + window; k++)
            peak = std::max(peak, std::abs(s.samples[k]));
        peaks.push_back(peak);
    }
    int loudest = peaks.empty() ? 0 : *std::max_element(peaks.begin(), peaks.end());
    std::vector<blip> found;
    int quiet = 8;
    for (size_t w = 0; w < peaks.size(); w++) {
        bool loud = peaks[w] * 10 > loudest;
        if (loud && quiet >= 8) {
            size_t at = w * window + static_cast<size_t>(s.rate) / 100;
            found.push_back({static_cast<double>(w * window) / s.rate, pitch_at(s, at)});
        }
        quiet = loud ? 0 : quiet + 1;
    }
    return found;
}

// The register writes of an opl.txt in bursts, one a frame that had any: what each sound
// effect (and the card's detection and release) sent, whatever frame the key came in.
std::vector<std::string> opl_bursts(const std::string &log)
{
    std::vector<std::string> bursts;
    std::istringstream lines(log);
    std::string frame, previous_frame, reg, value;
    while (lines >> frame >> reg >> value) {
        if (bursts.empty() || frame != previous_frame)
            bursts.emplace_back();
        bursts.back() += reg + "=" + value + " ";
        previous_frame = frame;
    }
    return bursts;
}

// The frames of an opl.txt's bursts, in order.
std::vector<int> opl_burst_frames(const std::string &log)
{
    std::vector<int> frames;
    std::istringstream lines(log);
    std::string reg, value;
    int frame;
    while (lines >> frame >> reg >> value)
        if (frames.empty() || frame != frames.back())
            frames.push_back(frame);
    return frames;
}

// The start-up effect and the effects of a move, a move and Esc, recorded by DOSBox's own wave
// capture (Ctrl+F6, before the program starts), sound like the virtual PC's audio.wav: the same
// blips in the same order, each within 1% of its pitch, and the keys' blips as many frames
// apart. The virtual PC takes each key in the frame the DOS program did (BRIVANE_OPL gives
// those frames: both count from the first retrace). The start-up blip comes before the first
// frame, as long before it as loading takes, so the spacing counts from the first key's.
TEST_F(dos_build_keys, the_sound_effects_have_the_pitches_and_spacing_of_the_virtual_pc)
{
    dos_directory dos;
    dos.config("PAUSE\nSET BRIVANE_OPL=OPL.TXT\n" +
                   errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"),
               "max", "[dosbox]\ncaptures=capture\n[mixer]\nrate=44100\n");
    fs::create_directory(dos.scratch.path() + "/capture");
    command_result session = dos.run_with_keys("pause ctrl+F6 Return menu Right Down Escape");
    ASSERT_EQ(session.err, "");
    std::string recording;
    for (const auto &entry : fs::directory_iterator(dos.scratch.path() + "/capture"))
        recording = entry.path().string();
    ASSERT_FALSE(recording.empty()) << "DOSBox recorded nothing";
    std::vector<blip> heard = blips_find(wav_read(file_read(recording)));
    // Start-up, three keys, the release at the end.
    std::vector<int> key_frames = opl_burst_frames(dos.read("OPL.TXT"));
    ASSERT_EQ(key_frames.size(), 5u) << dos.read("OPL.TXT");

    const char *names[] = {"NUM_RIGHT", "NUM_DOWN", "ESC"};
    std::string script;
    for (int i = 0; i < 3; i++)
        script += std::to_string(key_frames[i + 1]) + " tap " + names[i] + "\n";
    virtual_run pc("", script, "-WITHINBATCH", "", true, "capture");
    std::vector<blip> expected =
        blips_find(wav_read(file_read(pc.dir.path() + "/capture/audio.wav")));
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_EQ(heard.size(), expected.size());
    constexpr double FRAMES_PER_SECOND = 70.086;
    for (size_t i = 0; i < heard.size(); i++) {
        EXPECT_NEAR(heard[i].pitch, expected[i].pitch, expected[i].pitch / 100) << "blip " << i;
        if (i < 1)
            continue;
        EXPECT_NEAR((heard[i].start - heard[1].start) * FRAMES_PER_SECOND,
                    (expected[i].start - expected[1].start) * FRAMES_PER_SECOND, 1.0)
            << "blip " << i;
    }
}

// The AdLib card gets the same writes from BRIVANE.EXE in DOSBox as from the launcher on the
// virtual PC: its detection and the start-up effect, one effect for each key, and the release.
TEST_F(dos_build_keys, the_sound_card_gets_the_same_writes_as_on_the_virtual_pc)
{
    const char *keys = "Right Down Escape";
    dos_directory dos;
    dos.config("SET BRIVANE_OPL=OPL.TXT\n" + errorlevel_lines("BRIVANE -WITHINBATCH > OUT.TXT"));
    command_result session = dos.run_with_keys(std::string("menu ") + keys);
    ASSERT_EQ(session.err, "");
    virtual_run pc("", script_of(keys), "-WITHINBATCH", "", true, "capture");
    std::vector<std::string> expected = opl_bursts(pc.read("capture/opl.txt"));
    ASSERT_EQ(expected.size(), 5u) << pc.read("capture/opl.txt");
    EXPECT_EQ(opl_bursts(dos.read("OPL.TXT")), expected);
}

// Keys that arrive while the CPU is in real mode for a BIOS call reach the program's handler
// all the same, each once and in order, downs and ups alike.
TEST_F(dos_build_keys, keys_during_real_mode_calls_reach_the_program_in_order)
{
    dos_directory dos;
    fs::copy_file(FAULT, dos.dos + "/FAULT.EXE");
    dos.config(errorlevel_lines("FAULT KEYS > OUT.TXT"));
    command_result session = dos.run_with_keys("file:KEYS.TXT a b Shift_L Escape");
    EXPECT_EQ(session.err, "");
    EXPECT_EQ(dos.read("KEYS.TXT"), "1E\r\n9E\r\n30\r\nB0\r\n2A\r\nAA\r\n01\r\n81\r\n");
    EXPECT_EQ(errorlevel_read(dos.dos), 0);
}

// The loop a user runs: RUNBVANE.BAT starts the menu, Enter runs a sample DOS program through
// VANERUN.BAT, the menu comes back on its own, and Esc there ends the batch file.
TEST_F(dos_build_keys, runbvane_runs_a_sample_program_and_comes_back_to_the_menu)
{
    const std::string database =
        "Harbour Lights\r\n---SLOT--- A1\r\n---ACTION--- Play\r\n"
        "CD \\GAMES\\HARBOUR\r\nHARBOUR.COM /ONCE\r\nECHO ran>>\\RAN.TXT\r\n";
    dos_directory dos(database);
    fs::copy_file(COLLECTION + "/RUNBVANE.BAT", dos.dos + "/RUNBVANE.BAT");
    fs::create_directories(dos.dos + "/GAMES/HARBOUR");
    fs::copy_file(BRIVANE_DOS_COLLECTION "/GAMES/HARBOUR/HARBOUR.COM",
                  dos.dos + "/GAMES/HARBOUR/HARBOUR.COM");
    dos.config("CALL RUNBVANE.BAT\n" + errorlevel_lines("REM"));
    command_result session = dos.run_with_keys("menu Return file:RAN.TXT menu Escape");
    EXPECT_EQ(session.err, "");
    EXPECT_EQ(dos.read("RAN.TXT"), "ran\r\n");
    EXPECT_EQ(
        dos.read("VANERUN.BAT"),
        "CD \\GAMES\\HARBOUR\r\nHARBOUR.COM /ONCE\r\nECHO ran>>\\RAN.TXT\r\nC:\r\nCD C:\\\r\n");
    EXPECT_EQ(errorlevel_read(dos.dos), 1);
}

}   // namespace
