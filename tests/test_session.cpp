// Whole sessions of the launcher on the headless host, judged by what the user sees and gets:
// start-up, a launch from the grid and from the pane, leaving, every way out with its message
// and exit code, fading off, the letter search, the grid's edges, the calibration, the stick's
// quieting and the saved cursor slot.
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace {

constexpr const char *ONE_GAME = "Alpha\r\n"
                                 "---ACTION--- Play\r\n"
                                 "CD \\GAMES\\ALPHA\r\n"
                                 "ALPHA.EXE\r\n"
                                 "---ACTION--- Setup\r\n"
                                 "SETUP.EXE\r\n"
                                 "---ENDGAME---\r\n";

// A collection directory with the program's font, in which the launcher runs headless with an
// input script.
struct collection {
    scratch_directory dir;

    collection() { dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH)); }

    command_result run(const std::string &script, const std::string &arguments = "-WITHINBATCH",
                       const std::string &environment = "")
    {
        dir.write("script.txt", script);
        return command_run(dir, "env -u BRIVANE_CAPTURE -u BRIVANE_DOS_PATH BRIVANE_HOST=headless "
                                "BRIVANE_INPUT=script.txt " +
                                    environment + " '" + BRIVANE_LAUNCHER_PATH "' " + arguments);
    }

    std::string file(const std::string &name) { return file_read(dir.path() + "/" + name); }
    bool exists(const std::string &name)
    {
        struct stat st;
        return stat((dir.path() + "/" + name).c_str(), &st) == 0;
    }
};

class session_test : public ::testing::Test, public collection {};

// With BRIVANE_CAPTURE=capture the shots, opl.txt and frames.tsv land in capture/.
constexpr const char *CAPTURE = "BRIVANE_CAPTURE=capture";

// A game in a declared slot with one action of one line.
std::string game(const std::string &name, const std::string &slot, const std::string &line)
{
    return name + "\r\n---SLOT--- " + slot + "\r\n---ACTION--- Play\r\n" + line +
           "\r\n---ENDGAME---\r\n";
}

// A BRIVANE.INI of the given lines in group "brivane".
std::string settings(const std::string &lines) { return "[brivane]\r\n" + lines; }

// The value of key in a BRIVANE.INI the program wrote, or "(none)".
std::string setting(const std::string &ini, const std::string &key)
{
    size_t at = ini.find("\n" + key + "=");
    if (at == std::string::npos)
        return "(none)";
    at += key.size() + 2;
    return ini.substr(at, ini.find('\r', at) - at);
}

std::string cursor_slot(const std::string &ini)
{
    return setting(ini, "scrolling_screen.cursor_slot_x") + "," +
           setting(ini, "scrolling_screen.cursor_slot_y");
}

constexpr const char *CALIBRATION_KEYS[] = {"gamepad_calibration_x_l", "gamepad_calibration_x_c",
                                            "gamepad_calibration_x_r", "gamepad_calibration_y_t",
                                            "gamepad_calibration_y_c", "gamepad_calibration_y_b"};

// The six calibration values of a BRIVANE.INI, joined by commas.
std::string calibration(const std::string &ini)
{
    std::string values;
    for (const char *key : CALIBRATION_KEYS)
        values += (values.empty() ? "" : ",") + setting(ini, key);
    return values;
}

using effects = std::vector<std::pair<int, int>>;

// The sound effects in opl.txt as (frame, effect): an effect shows as the low byte of its
// frequency number, 700 - 50 * effect, written to register 0xA0.
effects effects_played(const std::string &opl)
{
    effects played;
    std::istringstream lines(opl);
    int frame = 0;
    std::string reg, value;
    while (lines >> frame >> reg >> value) {
        for (int effect = 0; effect <= 5 && reg == "A0"; effect++) {
            if (std::stoi(value, nullptr, 16) == ((700 - 50 * effect) & 0xFF))
                played.push_back({frame, effect});
        }
    }
    return played;
}

// The scripts below tap at multiples of 10 frames and the program answers within a frame or
// two, so rounding an effect's frame down to tens files it under the tap that caused it (the
// start-up sound under 0).
effects effects_by_tap(const std::string &opl)
{
    effects played = effects_played(opl);
    for (std::pair<int, int> &p : played)
        p.first = p.first / 10 * 10;
    return played;
}

// The number of the last frame in frames.tsv.
int frame_last(const std::string &frames)
{
    std::istringstream lines(frames);
    std::string line, last;
    while (std::getline(lines, line))
        if (!line.empty())
            last = line;
    return std::atoi(last.c_str());
}

// One tap per word of keys, 10 frames apart from frame 40 on, then Esc.
std::string taps_then_escape(const std::string &keys)
{
    std::istringstream words(keys);
    std::string script, key;
    int frame = 40;
    while (words >> key) {
        script += std::to_string(frame) + " tap " + key + "\n";
        frame += 10;
    }
    return script + std::to_string(frame) + " tap ESC\n";
}

}   // namespace

TEST_F(session_test, enter_on_a_game_writes_its_first_action_and_ends_with_0)
{
    dir.write("DATABASE.TXT", ONE_GAME);
    command_result r = run("60 tap RETURN\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(file("VANERUN.BAT"), "CD \\GAMES\\ALPHA\r\nALPHA.EXE\r\nC:\r\nCD C:\\\r\n");
    EXPECT_NE(file("BRIVANE.INI").find("[brivane]\r\n"), std::string::npos);
}

TEST_F(session_test, the_epilogue_returns_to_the_programs_directory)
{
    dir.write("DATABASE.TXT", ONE_GAME);
    command_result r =
        run("60 tap RETURN\n", "-WITHINBATCH", "'BRIVANE_DOS_PATH=D:\\MENUS\\DOS\\BRIVANE.EXE'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(file("VANERUN.BAT"), "CD \\GAMES\\ALPHA\r\nALPHA.EXE\r\nD:\r\nCD D:\\MENUS\\DOS\r\n");
}

TEST_F(session_test, escape_from_the_grid_ends_with_1_and_the_banner_and_leaves_vanerun_alone)
{
    dir.write("DATABASE.TXT", ONE_GAME);
    dir.write("VANERUN.BAT", "OLD\r\n");
    command_result r = run("60 tap ESC\n80 shot banner.png\n", "-WITHINBATCH", CAPTURE);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("brivane"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "\r\n\r\n");   // the banner ends with a blank line
    EXPECT_EQ(file("VANERUN.BAT"), "OLD\r\n");
    EXPECT_TRUE(exists("BRIVANE.INI"));

    // The banner is on the text screen as it fades in: ink on its two lines of 16 scan lines,
    // nothing below but the cursor (8 by 2 pixels) on the line after the blank one.
    png_picture shot = png_read(dir.path() + "/capture/banner.png");
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 400);
    int ink_above = 0, ink_below = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            if (shot.at(x, y) != shown(0, 0, 0))
                (y < 32 ? ink_above : ink_below)++;
    EXPECT_GT(ink_above, 500);
    EXPECT_LE(ink_below, 16);
}

TEST_F(session_test, each_way_out_before_the_menu_gives_its_message_and_exit_code_1)
{
    struct way_out {
        const char *database;   // null: no DATABASE.TXT
        const char *arguments;
        const char *environment;
        bool font;
        const char *message;   // the last line printed
    };
    const way_out cases[] = {
        {ONE_GAME, "", "", true, "Consult that file for usage and customisation instructions.\r\n"},
        {ONE_GAME, "-withinbatch", "", true,
         "Consult that file for usage and customisation instructions.\r\n"},
        {ONE_GAME, "-WITHINBATCH", "BRIVANE_DOS_PATH=BRIVANE.EXE", true,
         "Initialisation error.\r\n"},
        {ONE_GAME, "-WITHINBATCH", "", false, "Initialisation error.\r\n"},
        {nullptr, "-WITHINBATCH", "", true, "Error gathering items from database.\r\n"},
        {"G\r\n---SLOT--- a1\r\n", "-WITHINBATCH", "", true,
         "Error gathering items from database.\r\n"},
    };
    for (const way_out &c : cases) {
        std::remove((dir.path() + "/DATABASE.TXT").c_str());
        std::remove((dir.path() + "/VEVA12.CHR").c_str());
        if (c.database)
            dir.write("DATABASE.TXT", c.database);
        if (c.font)
            dir.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
        command_result r = run("", c.arguments, c.environment);
        EXPECT_EQ(r.status, 1) << c.arguments << " " << c.environment;
        std::string tail =
            r.out.substr(r.out.size() - std::min(r.out.size(), std::string(c.message).size()));
        EXPECT_EQ(tail, c.message) << r.out;
        EXPECT_FALSE(exists("VANERUN.BAT"));
        EXPECT_FALSE(exists("BRIVANE.INI"));
    }
    // The reader's own message comes first.
    dir.write("DATABASE.TXT", "G\r\n---SLOT--- a1\r\n");
    EXPECT_EQ(run("").out.rfind("Unexpected text near: ---SLOT---a1. Please check syntax.\r\n", 0),
              0u);
}

TEST_F(session_test, a_vanerun_that_cannot_be_written_is_reported_with_exit_code_1)
{
    dir.write("DATABASE.TXT", ONE_GAME);
    mkdir((dir.path() + "/VANERUN.BAT").c_str(), 0755);
    command_result r = run("60 tap RETURN\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Error: Couldn't write to VANERUN.BAT. Is it read-only?\r\n"),
              std::string::npos)
        << r.out;
}

TEST_F(session_test, the_pane_launches_the_highlighted_action_and_its_last_entry_closes_it)
{
    struct pane_case {
        const char *script;
        int status;
        const char *vanerun;   // null: none written
        effects heard;         // 2 opens, 0 moves the pane cursor, 1 launches, 3 closes
    };
    const pane_case cases[] = {
        {"40 tap LSHIFT\n60 tap NUM_DOWN\n70 tap RETURN\n",
         0,
         "SETUP.EXE\r\nC:\r\nCD C:\\\r\n",
         {{0, 4}, {40, 2}, {60, 0}, {70, 1}}},
        // Down past the closing entry stays on it, silently.
        {"40 tap LSHIFT\n60 tap NUM_DOWN\n70 tap NUM_DOWN\n80 tap NUM_DOWN\n90 tap RETURN\n"
         "110 tap ESC\n",
         1,
         nullptr,
         {{0, 4}, {40, 2}, {60, 0}, {70, 0}, {90, 3}, {110, 5}}},
    };
    for (const pane_case &c : cases) {
        collection session;
        session.dir.write("DATABASE.TXT", ONE_GAME);
        command_result r = session.run(c.script, "-WITHINBATCH", CAPTURE);
        EXPECT_EQ(r.status, c.status) << c.script;
        if (c.vanerun)
            EXPECT_EQ(session.file("VANERUN.BAT"), c.vanerun);
        else
            EXPECT_FALSE(session.exists("VANERUN.BAT"));
        EXPECT_EQ(effects_by_tap(session.file("capture/opl.txt")), c.heard) << c.script;
    }
}

TEST_F(session_test, without_fading_the_menu_shows_in_full_colour_at_once_and_leaves_at_once)
{
    struct fading_case {
        const char *fading_enabled;
        bool menu_at_frame_5;
        int frames_after_leaving;   // from the frame that plays the leaving sound to the last
    };
    // A shot shows the screen at its retrace, before that frame's work. Without fading the
    // loop's first frame blacks the text screen out and sets the menu's mode (which waits for
    // a retrace of its own), the second is already running and computes the menu's palette,
    // the third writes it: the shot at frame 5 shows it. With fading the text screen is still
    // darkening then. Leaving takes one frame to the black text screen and one to bring it
    // back, against ten and ten with fading.
    const fading_case cases[] = {{"0", true, 2}, {"1", false, 20}};
    for (const fading_case &c : cases) {
        collection session;
        session.dir.write("DATABASE.TXT", ONE_GAME);
        session.dir.write("BRIVANE.INI",
                          settings(std::string("fading_enabled=") + c.fading_enabled + "\r\n"));
        command_result r = session.run("5 shot early.png\n40 tap ESC\n", "-WITHINBATCH", CAPTURE);
        EXPECT_EQ(r.status, 1);
        png_picture shot = png_read(session.dir.path() + "/capture/early.png");
        ASSERT_GT(shot.width, 0);
        // The checkerboard of the default theme: #1133AA and #2255BB.
        bool menu = shot.width == 320 && shot.at(0, 0) == shown(0, 9, 42) &&
                    shot.at(1, 0) == shown(9, 18, 42);
        EXPECT_EQ(menu, c.menu_at_frame_5) << "fading_enabled=" << c.fading_enabled;
        effects played = effects_played(session.file("capture/opl.txt"));
        ASSERT_FALSE(played.empty());
        EXPECT_EQ(played.back().second, 5);
        EXPECT_EQ(frame_last(session.file("capture/frames.tsv")) - played.back().first,
                  c.frames_after_leaving)
            << "fading_enabled=" << c.fading_enabled;
    }
}

// Five games on a grid of three columns and two rows; C2 is vacant.
const std::string LETTERS = game("Alpha", "A1", "A.EXE") + game("Bravo", "A2", "B.EXE") +
                            game("Charlie", "B1", "C.EXE") + game("beta", "B2", "D.EXE") +
                            game("8 Ball", "C1", "E.EXE");

TEST_F(session_test, a_letter_moves_the_cursor_to_the_next_game_with_that_initial)
{
    struct letter_case {
        const char *keys;
        const char *slot;   // saved at exit, "column,row"
    };
    // The search walks down each column, then on to the next, and wraps.
    const letter_case cases[] = {
        {"B", "0,1"},     {"B B", "1,1"},     // case does not matter
        {"B B B", "0,1"},                     // wraps to the first column
        {"C A", "0,0"},   {"B Z", "0,1"},     // no game: the cursor stays
        {"8", "2,0"},     {"NUM_8", "2,0"},   // the keypad's 8 is a digit, not a direction
    };
    for (const letter_case &c : cases) {
        collection session;
        session.dir.write("DATABASE.TXT", LETTERS);
        command_result r = session.run(taps_then_escape(c.keys));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(cursor_slot(session.file("BRIVANE.INI")), c.slot) << c.keys;
    }
}

TEST_F(session_test, the_cursor_stops_at_the_grid_edges_without_a_sound)
{
    dir.write("DATABASE.TXT", game("Alpha", "A1", "A.EXE") + game("Bravo", "A2", "B.EXE") +
                                  game("Charlie", "B1", "C.EXE") + game("Delta", "B2", "D.EXE"));
    command_result r =
        run(taps_then_escape("NUM_LEFT NUM_UP NUM_RIGHT NUM_RIGHT NUM_DOWN NUM_DOWN"),
            "-WITHINBATCH", CAPTURE);
    EXPECT_EQ(r.status, 1);
    // Only the first right (frame 60) and the first down (frame 80) move the cursor.
    EXPECT_EQ(effects_by_tap(file("capture/opl.txt")),
              (effects{{0, 4}, {60, 0}, {80, 0}, {100, 5}}));
    EXPECT_EQ(cursor_slot(file("BRIVANE.INI")), "1,1");
}

TEST_F(session_test, calibration_through_the_game_port_is_saved_and_escape_forgets_it)
{
    struct calibration_case {
        const char *settings;
        const char *script;
        int saved[6];   // x left, centre, right; y top, centre, bottom
    };
    // The game port reads about 28 at full left or top, 348 centred and 668 at full right or
    // bottom. The stick starts off centre, so a centre taken at the first step would show.
    const calibration_case cases[] = {
        {"gamepad_enabled=1\r\n",
         "40 axis 0 -16384\n40 axis 1 16384\n40 tap F3\n"
         "50 button 0 down\n51 button 0 up\n"                                     // centre
         "55 axis 0 -32768\n55 axis 1 -32768\n60 tap RETURN\n"                    // top left
         "65 axis 0 32767\n65 axis 1 32767\n70 button 0 down\n71 button 0 up\n"   // bottom right
         "75 axis 0 0\n75 axis 1 0\n80 tap RETURN\n"                              // centre again
         "90 button 0 down\n91 button 0 up\n"                                     // accept
         "100 tap ESC\n",
         {28, 348, 668, 28, 348, 668}},
        // Esc during the calibration sets all six to 0, the ones measured before it too; the
        // second Esc leaves from the grid.
        {"gamepad_enabled=1\r\ngamepad_calibration_x_l=1\r\ngamepad_calibration_x_c=2\r\n"
         "gamepad_calibration_x_r=3\r\ngamepad_calibration_y_t=4\r\n"
         "gamepad_calibration_y_c=5\r\ngamepad_calibration_y_b=6\r\n",
         "40 tap F3\n50 tap RETURN\n55 axis 0 -32768\n55 axis 1 -32768\n60 tap RETURN\n"
         "70 tap ESC\n80 tap ESC\n",
         {0, 0, 0, 0, 0, 0}},
    };
    for (const calibration_case &c : cases) {
        collection session;
        session.dir.write("DATABASE.TXT", ONE_GAME);
        session.dir.write("BRIVANE.INI", settings(c.settings));
        command_result r = session.run(c.script, "-WITHINBATCH", "BRIVANE_JOYSTICK=1");
        EXPECT_EQ(r.status, 1);
        std::string ini = session.file("BRIVANE.INI");
        for (int i = 0; i < 6; i++)
            EXPECT_NEAR(std::stol(setting(ini, CALIBRATION_KEYS[i])), c.saved[i], 4)
                << CALIBRATION_KEYS[i] << " after " << c.script;
    }
}

TEST_F(session_test, f2_with_a_usable_calibration_turns_the_sticks_directions_off)
{
    struct quiet_case {
        const char *gamepad_enabled;
        const char *calibration;   // as written into BRIVANE.INI
        std::string script;
        const char *launched;   // the first line of VANERUN.BAT: which game was chosen
        const char *saved;
    };
    const char *usable = "28,348,668,28,348,668";
    const std::string stick_right = "50 axis 0 32767\n60 axis 0 0\n";
    const std::string button = "70 button 0 down\n71 button 0 up\n";
    const quiet_case cases[] = {
        // The stick moves the cursor to Bravo ...
        {"1", usable, stick_right + button, "B.EXE", usable},
        // ... but not after F2, whose zeros are saved; the button still works.
        {"1", usable, "40 tap F2\n" + stick_right + button, "A.EXE", "0,0,0,0,0,0"},
        // With X's ends equal the calibration is not usable: F2 does nothing.
        {"1", "100,348,100,28,348,668", "40 tap F2\n" + stick_right + button, "A.EXE",
         "100,348,100,28,348,668"},
        // Without the joystick F2 does nothing and the values go back as they were read.
        {"0", usable, "40 tap F2\n" + stick_right + "70 tap RETURN\n", "A.EXE", usable},
    };
    for (const quiet_case &c : cases) {
        collection session;
        session.dir.write("DATABASE.TXT",
                          game("Alpha", "A1", "A.EXE") + game("Bravo", "B1", "B.EXE"));
        std::string lines = std::string("gamepad_enabled=") + c.gamepad_enabled + "\r\n";
        std::istringstream values(c.calibration);
        std::string value;
        for (const char *key : CALIBRATION_KEYS) {
            std::getline(values, value, ',');
            lines += std::string(key) + "=" + value + "\r\n";
        }
        session.dir.write("BRIVANE.INI", settings(lines));
        command_result r = session.run(c.script, "-WITHINBATCH", "BRIVANE_JOYSTICK=1");
        EXPECT_EQ(r.status, 0) << c.script;
        std::string vanerun = session.file("VANERUN.BAT");
        EXPECT_EQ(vanerun.substr(0, vanerun.find('\r')), c.launched) << c.script;
        EXPECT_EQ(calibration(session.file("BRIVANE.INI")), c.saved) << c.script;
    }
}

TEST_F(session_test, the_saved_cursor_slot_is_restored_inside_the_grid)
{
    struct slot_case {
        const char *x, *y;      // in BRIVANE.INI
        const char *launched;   // what Enter launches at once; null: a vacant slot, then Esc
        const char *saved;
    };
    // Games in A1, C2 and E3: a grid of five columns and three rows.
    const slot_case cases[] = {
        {"40", "12", "E.EXE", "4,2"},
        {"2", "1", "C.EXE", "2,1"},
        {"-3", "-1", "A.EXE", "0,0"},
        {"-3", "1", nullptr, "0,1"},
    };
    for (const slot_case &c : cases) {
        collection session;
        session.dir.write("DATABASE.TXT", game("Alpha", "A1", "A.EXE") +
                                              game("Charlie", "C2", "C.EXE") +
                                              game("Echo", "E3", "E.EXE"));
        session.dir.write("BRIVANE.INI",
                          settings(std::string("scrolling_screen.cursor_slot_x=") + c.x +
                                   "\r\nscrolling_screen.cursor_slot_y=" + c.y + "\r\n"));
        command_result r = session.run("40 tap RETURN\n50 tap ESC\n");
        std::string where = std::string(c.x) + "," + c.y;
        if (c.launched) {
            EXPECT_EQ(r.status, 0) << where;
            EXPECT_EQ(session.file("VANERUN.BAT"),
                      std::string(c.launched) + "\r\nC:\r\nCD C:\\\r\n")
                << where;
        } else {
            EXPECT_EQ(r.status, 1) << where;
            EXPECT_FALSE(session.exists("VANERUN.BAT")) << where;
        }
        EXPECT_EQ(cursor_slot(session.file("BRIVANE.INI")), c.saved) << where;
    }
}
