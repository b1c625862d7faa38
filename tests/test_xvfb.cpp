// The launcher in a window on an X server of the test's own (Xvfb): the menu on the screen as
// xwd sees it, keys sent with xdotool moving the cursor, Esc ending the run.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "xwd_read.h"

extern char **environ;

namespace {

using clock_type = std::chrono::steady_clock;

// Time limits, generous for a loaded machine running the sanitizer build; every wait has one.
constexpr int SERVER_START_SECONDS = 20;
constexpr int SERVER_END_SECONDS = 5;
constexpr int TOOL_SECONDS = 20;
constexpr int WINDOW_SECONDS = 30;
constexpr int MENU_SECONDS = 30;
constexpr int KEY_SECONDS = 15;
constexpr int LAUNCHER_END_SECONDS = 30;
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(20);

// A screen with room for the window at BRIVANE_SCALE 2, 640 x 480, which the picture fills.
constexpr const char *SCREEN = "1024x768x24";
constexpr const char *SCALE = "2";
constexpr int WINDOW_WIDTH = 640;
constexpr int WINDOW_HEIGHT = 480;
constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;
constexpr int STATUS_BAR_EDGE_ROW = 185;   // the bar: its edge line and 14 rows below it

// Xvfb writes the display number it took to this descriptor of its own.
constexpr int DISPLAY_FD = 3;
constexpr size_t DISPLAY_NUMBER_LENGTH_MOST = 16;

void poll_pause() { std::this_thread::sleep_for(POLL_INTERVAL); }

// The executable of that name on PATH; empty when there is none.
std::string tool_find(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// This process's environment without the variables whose names start with one of the
// prefixes, and with the assignments added.
std::vector<std::string> environment_with(const std::vector<std::string> &dropped,
                                          const std::vector<std::string> &added)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        std::string entry = *e;
        bool drop = false;
        for (const std::string &prefix : dropped)
            drop = drop || entry.rfind(prefix, 0) == 0;
        if (!drop)
            env.push_back(entry);
    }
    env.insert(env.end(), added.begin(), added.end());
    return env;
}

// A child process, killed when the object goes if it still runs; a child that starts others
// of its own (a wrapper) can be given a process group, which is killed with it.
class child_process {
public:
    // Starts argv[0] (a path) in dir with env, its standard output and error into the files
    // out and err; pass_fd, when not -1, becomes the child's DISPLAY_FD.
    child_process(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                  const std::string &dir, const std::string &out, const std::string &err,
                  int pass_fd = -1, bool own_group = false)
        : group(own_group)
    {
        // All the child needs is made before the fork: after it, only system calls.
        std::vector<char *> args, envp;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string &e : env)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        pid = fork();
        // Both sides set the group, so that it is there whichever runs first.
        if (pid > 0 && group)
            setpgid(pid, pid);
        if (pid != 0)
            return;
        if (group)
            setpgid(0, 0);
        int in_fd = open("/dev/null", O_RDONLY);
        int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 ||
            dup2(err_fd, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        if (pass_fd >= 0) {
            // dup2 onto itself would keep close-on-exec.
            if (pass_fd == DISPLAY_FD ? fcntl(pass_fd, F_SETFD, 0) < 0
                                      : dup2(pass_fd, DISPLAY_FD) < 0)
                _exit(127);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }

    ~child_process() { stop(0); }

    pid_t id() const { return pid; }

    child_process(const child_process &) = delete;
    child_process &operator=(const child_process &) = delete;

    // Waits up to seconds for the child to end: true with its wait status in *status when it
    // did.
    bool wait(int seconds, int *status)
    {
        const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
        while (pid > 0) {
            pid_t r = waitpid(pid, status, WNOHANG);
            if (r == pid) {
                pid = -1;
                return true;
            }
            if (r < 0 || clock_type::now() >= deadline)
                return false;
            poll_pause();
        }
        return false;
    }

    // Ends the child: SIGTERM and up to grace_seconds to go, then SIGKILL.
    void stop(int grace_seconds)
    {
        if (pid <= 0)
            return;
        int status = 0;
        if (grace_seconds > 0) {
            kill(group ? -pid : pid, SIGTERM);
            if (wait(grace_seconds, &status))
                return;
        }
        kill(group ? -pid : pid, SIGKILL);
        waitpid(pid, &status, 0);
        pid = -1;
    }

private:
    pid_t pid = -1;
    bool group = false;
};

// What a tool run left: whether it ended within its time, its exit code (-1 when it did not
// end by itself) and its standard output.
struct tool_result {
    bool ended = false;
    int status = -1;
    std::string out;
};

tool_result tool_run(const scratch_directory &work, const std::vector<std::string> &argv,
                     const std::vector<std::string> &env, int seconds = TOOL_SECONDS)
{
    const std::string out = work.path() + "/tool.out";
    tool_result r;
    {
        child_process tool(argv, env, work.path(), out, work.path() + "/tool.err");
        int status = 0;
        r.ended = tool.wait(seconds, &status);
        if (r.ended && WIFEXITED(status))
            r.status = WEXITSTATUS(status);
    }
    r.out = file_read(out);
    return r;
}

// An Xvfb of the test's own on the first free display number, which it chooses itself, so
// that tests running side by side do not meet. Stopped when the object goes.
class x_server {
public:
    x_server(const std::string &xvfb, const scratch_directory &work)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        server = std::make_unique<child_process>(
            std::vector<std::string>{xvfb, "-displayfd", std::to_string(DISPLAY_FD), "-screen", "0",
                                     SCREEN, "-nolisten", "tcp"},
            environment_with({}, {}), work.path(), "/dev/null", work.path() + "/xvfb.err", fds[1]);
        close(fds[1]);
        // The number comes as a line once the server takes clients.
        const auto deadline = clock_type::now() + std::chrono::seconds(SERVER_START_SECONDS);
        std::string number;
        while (number.size() < DISPLAY_NUMBER_LENGTH_MOST && clock_type::now() < deadline) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(POLL_INTERVAL.count())) <= 0)
                continue;
            char c = 0;
            if (read(fds[0], &c, 1) != 1)
                break;
            if (c == '\n') {
                display = ":" + number;
                break;
            }
            number += c;
        }
        close(fds[0]);
    }

    ~x_server()
    {
        if (server)
            server->stop(SERVER_END_SECONDS);
    }

    std::string display;   // ":N"; empty when the server did not come up

private:
    std::unique_ptr<child_process> server;
};

// A screenshot: the screen's pixels as 0xRRGGBB, as the support's reader gives them.
using screen_shot = xwd_picture;

// Where a window lies on the screen.
struct placement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The placement in the output of `xdotool getwindowgeometry --shell`.
placement placement_parse(const std::string &text)
{
    placement p;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (name == "X")
            p.x = value;
        else if (name == "Y")
            p.y = value;
        else if (name == "WIDTH")
            p.width = value;
        else if (name == "HEIGHT")
            p.height = value;
    }
    return p;
}

// The colour on the screen at the centre of the picture's pixel (px, py), in a window the
// picture fills.
uint32_t picture_at(const screen_shot &shot, const placement &w, int px, int py)
{
    return shot.at(w.x + (2 * px + 1) * w.width / (2 * PICTURE_WIDTH),
                   w.y + (2 * py + 1) * w.height / (2 * PICTURE_HEIGHT));
}

// The menu as the default theme draws it, at full brightness with the status bar grown to its
// height: the checkerboard of #1133AA and #2255BB at the top left, the bar's edge line
// #44AAEE on its first row and not above.
bool menu_shown(const screen_shot &shot, const placement &w)
{
    const uint32_t edge = shown(18, 45, 63);
    return picture_at(shot, w, 0, 0) == shown(0, 9, 42) &&
           picture_at(shot, w, 1, 0) == shown(9, 18, 42) &&
           picture_at(shot, w, 0, 1) == shown(9, 18, 42) &&
           picture_at(shot, w, 5, STATUS_BAR_EDGE_ROW) == edge &&
           picture_at(shot, w, 5, STATUS_BAR_EDGE_ROW - 1) != edge;
}

// The screen's pixels under the status bar's message: the window's width, from the row
// below the edge line to the bottom.
std::vector<uint32_t> status_bar(const screen_shot &shot, const placement &w)
{
    std::vector<uint32_t> pixels;
    const int top =
        w.y + ((STATUS_BAR_EDGE_ROW + 1) * w.height + PICTURE_HEIGHT - 1) / PICTURE_HEIGHT;
    for (int y = top; y < w.y + w.height; y++)
        for (int x = w.x; x < w.x + w.width; x++)
            pixels.push_back(shot.at(x, y));
    return pixels;
}

// Three games side by side in the first row, without pictures.
std::string three_games()
{
    std::string text;
    const char *names[] = {"Alpha", "Bravo Quest", "Charlie"};
    const char *slots[] = {"A1", "B1", "C1"};
    for (int i = 0; i < 3; i++)
        text += std::string(names[i]) + "\r\n---SLOT--- " + slots[i] +
                "\r\n---ACTION--- Play\r\nPLAY.EXE\r\n---ENDGAME---\r\n";
    return text;
}

}   // namespace

TEST(xvfb_window, the_menu_shows_keys_move_its_cursor_and_escape_ends_with_1)
{
    const std::string xvfb = tool_find("Xvfb");
    const std::string xdotool = tool_find("xdotool");
    const std::string xwd = tool_find("xwd");
    if (xvfb.empty() || xdotool.empty() || xwd.empty())
        GTEST_SKIP() << "needs Xvfb, xdotool and xwd on PATH; missing:"
                     << (xvfb.empty() ? " Xvfb" : "") << (xdotool.empty() ? " xdotool" : "")
                     << (xwd.empty() ? " xwd" : "");

    scratch_directory work;
    scratch_directory games;
    games.write("DATABASE.TXT", three_games());
    games.write("VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
    games.write("VANERUN.BAT", "OLD\r\n");

    x_server server(xvfb, work);
    ASSERT_FALSE(server.display.empty())
        << "Xvfb gave no display number: " << file_read(work.path() + "/xvfb.err");
    const std::vector<std::string> x_env =
        environment_with({"DISPLAY="}, {"DISPLAY=" + server.display});

    // BRIVANE_HOST: the window, whatever the test's own environment says of a display.
    // XDG_CONFIG_HOME: the window's remembered size goes to the scratch directory.
    // BRIVANE_SCALE: a window of a known size, 640 x 480, on the test's screen.
    // SDL_AUDIODRIVER: a driver that is not there, to meet the menu's one line about it.
    // SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION: SDL's software drawing keeps Mesa out of
    // the run: the GL driver leaves blocks that LeakSanitizer cannot name once SDL has unloaded
    // it (the window host's own scaling is tested on SDL's dummy driver).
    const char *lsan = std::getenv("LSAN_OPTIONS");
    child_process launcher(
        {BRIVANE_LAUNCHER_PATH, "-WITHINBATCH"},
        environment_with({"DISPLAY=", "WAYLAND_DISPLAY=", "BRIVANE_", "SDL_",
                          "LSAN_OPTIONS=", "XDG_CONFIG_HOME="},
                         {"DISPLAY=" + server.display, "BRIVANE_HOST=window",
                          "XDG_CONFIG_HOME=" + work.path(), std::string("BRIVANE_SCALE=") + SCALE,
                          "SDL_AUDIODRIVER=no-such-driver", "SDL_RENDER_DRIVER=software",
                          "SDL_FRAMEBUFFER_ACCELERATION=0",
                          std::string("LSAN_OPTIONS=") + (lsan ? std::string(lsan) + ":" : "") +
                              "suppressions=" BRIVANE_LSAN_SUPPRESSIONS}),
        games.path(), work.path() + "/launcher.out", work.path() + "/launcher.err");
    auto launcher_said = [&] {
        return "launcher's stderr: " + file_read(work.path() + "/launcher.err");
    };

    tool_result found =
        tool_run(work, {xdotool, "search", "--sync", "--name", "^brivane$"}, x_env, WINDOW_SECONDS);
    ASSERT_TRUE(found.ended && found.status == 0)
        << "no window within the time; " << launcher_said();
    const std::string window = found.out.substr(0, found.out.find('\n'));
    tool_result geometry = tool_run(work, {xdotool, "getwindowgeometry", "--shell", window}, x_env);
    ASSERT_EQ(geometry.status, 0);
    const placement w = placement_parse(geometry.out);
    ASSERT_EQ(w.width, WINDOW_WIDTH) << geometry.out;
    ASSERT_EQ(w.height, WINDOW_HEIGHT) << geometry.out;

    const std::string shot_path = work.path() + "/screen.xwd";
    auto screenshot = [&](screen_shot *shot) {
        tool_result r = tool_run(
            work, {xwd, "-root", "-silent", "-display", server.display, "-out", shot_path}, x_env);
        ASSERT_EQ(r.status, 0) << "xwd failed";
        std::string why;
        *shot = xwd_read(file_read(shot_path), &why);
        ASSERT_GT(shot->width, 0) << why;
        ASSERT_TRUE(w.x >= 0 && w.y >= 0 && w.x + w.width <= shot->width &&
                    w.y + w.height <= shot->height)
            << "the window is not all on the screen";
    };

    screen_shot shot;
    auto deadline = clock_type::now() + std::chrono::seconds(MENU_SECONDS);
    do {
        ASSERT_NO_FATAL_FAILURE(screenshot(&shot));
        if (menu_shown(shot, w))
            break;
        poll_pause();
    } while (clock_type::now() < deadline);
    ASSERT_TRUE(menu_shown(shot, w)) << "the window never showed the menu; " << launcher_said();
    const std::vector<uint32_t> welcome = status_bar(shot, w);

    // Right moves the cursor to the next game, whose name the status bar then shows.
    ASSERT_EQ(tool_run(work, {xdotool, "key", "--window", window, "Right"}, x_env).status, 0);
    deadline = clock_type::now() + std::chrono::seconds(KEY_SECONDS);
    do {
        poll_pause();
        ASSERT_NO_FATAL_FAILURE(screenshot(&shot));
    } while (status_bar(shot, w) == welcome && clock_type::now() < deadline);
    EXPECT_NE(status_bar(shot, w), welcome) << "the status bar did not change after Right";
    EXPECT_TRUE(menu_shown(shot, w));

    // Alt+Enter's Return would launch the game under the cursor; it must not reach the menu.
    ASSERT_EQ(tool_run(work, {xdotool, "key", "--window", window, "alt+Return"}, x_env).status, 0);
    ASSERT_EQ(tool_run(work, {xdotool, "key", "--window", window, "Escape"}, x_env).status, 0);
    int status = 0;
    ASSERT_TRUE(launcher.wait(LAUNCHER_END_SECONDS, &status))
        << "the launcher did not end after Esc; " << launcher_said();
    ASSERT_TRUE(WIFEXITED(status)) << launcher_said();
    EXPECT_EQ(WEXITSTATUS(status), 1) << launcher_said();
    // Under the sanitizers a report also ends the run with 1: the report itself is looked for.
    const std::string said = file_read(work.path() + "/launcher.err");
    EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
    EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
    // Without a sound device: one line of ours, nothing of the libraries'.
    EXPECT_EQ(said.rfind("brivane: no sound: no sound device could be opened\n", 0), 0u) << said;
    EXPECT_EQ(said.find("ALSA"), std::string::npos) << said;
    EXPECT_EQ(file_read(games.path() + "/VANERUN.BAT"), "OLD\r\n");
}

namespace {

// The desktop loop's time limits: DOSBox coming up with its window, the game's start and its
// short time going by, and the menu's window back once the game has ended.
constexpr int DOSBOX_WINDOW_SECONDS = 60;
constexpr int GAME_SECONDS = 30;
constexpr int MENU_BACK_SECONDS = 30;

// Three games side by side: Alpha, and Bravo and Charlie, which run until the file HOLD.TXT is
// gone, leaving a file as they start and one as they end: Bravo by its action's own lines,
// Charlie through CALL CHARLIE.BAT, its action going on after the call.
std::string holding_games()
{
    return "Alpha\r\n---SLOT--- A1\r\n---ACTION--- Play\r\nECHO played>ALPHA.TXT\r\n"
           "---ENDGAME---\r\n"
           "Bravo\r\n---SLOT--- B1\r\n---ACTION--- Play\r\nCD \\GAMES\r\nECHO started>BRAVO.RUN\r\n"
           ":HOLD\r\nIF EXIST HOLD.TXT GOTO HOLD\r\nECHO played>BRAVO.TXT\r\n---ENDGAME---\r\n"
           "Charlie\r\n---SLOT--- C1\r\n---ACTION--- Play\r\nCD \\GAMES\r\nCALL CHARLIE.BAT\r\n"
           "ECHO played>CHARLIE.TXT\r\n---ENDGAME---\r\n";
}

constexpr const char *CHARLIE_BAT = "ECHO started>CHARLIE.RUN\r\n:HOLD\r\n"
                                    "IF EXIST HOLD.TXT GOTO HOLD\r\n";

}   // namespace

// The whole loop on the desktop as a user meets it, runbvane installed beside the launcher and
// started in the collection: the menu in its window, Enter, the game in DOSBox for longer than
// the short time, the menu's window back with the cursor where it was, twice, then Esc. Only
// the display, the sound driver and the home and scratch directories are the test's own.
TEST(xvfb_desktop, a_chosen_game_runs_in_dosbox_and_the_menu_comes_back_where_it_was)
{
    const std::string xvfb = tool_find("Xvfb");
    const std::string xdotool = tool_find("xdotool");
    const std::string xwd = tool_find("xwd");
    const std::string dosbox = tool_find("dosbox");
    if (xvfb.empty() || xdotool.empty() || xwd.empty() || dosbox.empty())
        GTEST_SKIP() << "needs Xvfb, xdotool, xwd and dosbox on PATH";

    scratch_directory work;
    const std::string bin = work.path() + "/bin", home = work.path() + "/home",
                      tmp = work.path() + "/tmp", games = work.path() + "/games";
    for (const std::string &dir : {bin, home, tmp, games + "/GAMES"})
        std::filesystem::create_directories(dir);
    std::filesystem::copy_file(BRIVANE_SOURCE_DIR "/hosts/runbvane", bin + "/runbvane");
    std::filesystem::create_symlink(BRIVANE_LAUNCHER_PATH, bin + "/brivane");
    work.write("games/DATABASE.TXT", holding_games());
    work.write("games/VEVA12.CHR", file_read(BRIVANE_FONT_PATH));
    work.write("games/GAMES/CHARLIE.BAT", CHARLIE_BAT);

    x_server server(xvfb, work);
    ASSERT_FALSE(server.display.empty())
        << "Xvfb gave no display number: " << file_read(work.path() + "/xvfb.err");
    const std::vector<std::string> x_env =
        environment_with({"DISPLAY="}, {"DISPLAY=" + server.display});

    // Settings and scratch under the test's home and temporary directory; a sound driver that
    // is not there, as on a machine without sound, for the menu and DOSBox. The leak check is the
    // sanitizers' own setting, not the user's: the GL driver the window's renderer loads leaves
    // blocks that LeakSanitizer cannot name.
    const char *asan = std::getenv("ASAN_OPTIONS");
    child_process runbvane(
        {bin + "/runbvane"},
        environment_with({"DISPLAY=", "WAYLAND_DISPLAY=", "BRIVANE_", "SDL_", "XDG_",
                          "HOME=", "TMPDIR=", "ASAN_OPTIONS="},
                         {"DISPLAY=" + server.display, "HOME=" + home, "TMPDIR=" + tmp,
                          "SDL_AUDIODRIVER=no-such-driver",
                          std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                              "detect_leaks=0"}),
        games, work.path() + "/runbvane.out", work.path() + "/runbvane.err", -1, true);
    auto runbvane_said = [&] {
        return "runbvane's stderr: " + file_read(work.path() + "/runbvane.err") +
               "\nits stdout: " + file_read(work.path() + "/runbvane.out") +
               "\nVANERUN.BAT: " + file_read(games + "/VANERUN.BAT") + "\nits processes:\n" +
               tool_run(work,
                        {"/bin/ps", "-o", "pid,stat,etime,wchan:24,args", "-g",
                         std::to_string(runbvane.id())},
                        {})
                   .out;
    };

    // The first window of that name, polled every POLL_INTERVAL (xdotool's own --sync waits
    // half a second between looks); empty when none came within the time.
    auto window_find = [&](const std::string &name, int seconds) {
        const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
        do {
            tool_result found = tool_run(work, {xdotool, "search", "--name", name}, x_env);
            if (found.ended && found.status == 0 && !found.out.empty())
                return found.out.substr(0, found.out.find('\n'));
            poll_pause();
        } while (clock_type::now() < deadline);
        return std::string();
    };
    auto window_gone = [&](const std::string &name, int seconds) {
        const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
        do {
            tool_result found = tool_run(work, {xdotool, "search", "--name", name}, x_env);
            if (found.ended && found.out.empty())
                return true;
            poll_pause();
        } while (clock_type::now() < deadline);
        return false;
    };
    const std::string shot_path = work.path() + "/screen.xwd";
    auto screenshot = [&](screen_shot *shot) {
        tool_result r = tool_run(
            work, {xwd, "-root", "-silent", "-display", server.display, "-out", shot_path}, x_env);
        ASSERT_EQ(r.status, 0) << "xwd failed";
        std::string why;
        *shot = xwd_read(file_read(shot_path), &why);
        ASSERT_GT(shot->width, 0) << why;
    };
    // The menu's window once it shows the menu at full brightness.
    std::string window;
    placement w;
    clock_type::time_point window_seen;
    auto menu_wait = [&](int seconds) {
        const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
        window = window_find("^brivane$", seconds);
        ASSERT_FALSE(window.empty()) << "no menu window within the time; " << runbvane_said();
        window_seen = clock_type::now();
        tool_result geometry =
            tool_run(work, {xdotool, "getwindowgeometry", "--shell", window}, x_env);
        ASSERT_EQ(geometry.status, 0);
        w = placement_parse(geometry.out);
        screen_shot shot;
        do {
            ASSERT_NO_FATAL_FAILURE(screenshot(&shot));
            ASSERT_TRUE(w.width > 0 && w.x >= 0 && w.y >= 0 && w.x + w.width <= shot.width &&
                        w.y + w.height <= shot.height)
                << "the window is not all on the screen";
            if (menu_shown(shot, w))
                return;
            poll_pause();
        } while (clock_type::now() < deadline);
        FAIL() << "the window never showed the menu; " << runbvane_said();
    };
    // The status bar once it has changed from before and holds still; *bar is left as it was
    // when it did not within the time.
    auto bar_wait = [&](const std::vector<uint32_t> &before, std::vector<uint32_t> *bar) {
        const auto deadline = clock_type::now() + std::chrono::seconds(KEY_SECONDS);
        std::vector<uint32_t> last;
        do {
            poll_pause();
            screen_shot shot;
            ASSERT_NO_FATAL_FAILURE(screenshot(&shot));
            std::vector<uint32_t> now = status_bar(shot, w);
            if (now != before && now == last) {
                *bar = now;
                return;
            }
            last = now;
        } while (clock_type::now() < deadline);
    };
    // A key as a user strikes it: down until what it does is seen, then up (the menu repeats
    // nothing held; the window may be gone by then). The menu looks at its keys once a frame,
    // so a tap shorter than a frame may pass between two looks.
    auto key_down = [&](const char *name) {
        ASSERT_EQ(tool_run(work, {xdotool, "keydown", "--window", window, name}, x_env).status, 0);
    };
    auto key_up = [&](const char *name) {
        tool_run(work, {xdotool, "keyup", "--window", window, name}, x_env);
    };
    auto file_wait = [&](const std::string &path, bool there, int seconds) {
        const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
        while (std::filesystem::exists(path) != there && clock_type::now() < deadline)
            poll_pause();
        return std::filesystem::exists(path) == there;
    };
    auto cursor_kept = [&](int column) {
        const std::string ini = file_read(games + "/BRIVANE.INI");
        return ini.find("\nscrolling_screen.cursor_slot_x=" + std::to_string(column) + "\r\n") !=
                   std::string::npos ||
               ini.find("\nscrolling_screen.cursor_slot_x=" + std::to_string(column) + "\n") !=
                   std::string::npos;
    };

    ASSERT_NO_FATAL_FAILURE(menu_wait(MENU_SECONDS));
    screen_shot first;
    ASSERT_NO_FATAL_FAILURE(screenshot(&first));
    const std::vector<uint32_t> welcome = status_bar(first, w);

    struct round {
        const char *started;   // under GAMES/, as the game starts
        const char *played;    // under GAMES/, as it ends
        int column;            // of the cursor, which stays there
    } rounds[] = {{"BRAVO.RUN", "BRAVO.TXT", 1}, {"CHARLIE.RUN", "CHARLIE.TXT", 2}};
    std::vector<std::vector<uint32_t>> names;   // the status bar naming each round's game
    for (const round &r : rounds) {
        SCOPED_TRACE(r.started);
        // Right from the game of the round before (the first time from Alpha): had the cursor
        // not stayed there, Right would name that game again.
        ASSERT_NO_FATAL_FAILURE(key_down("Right"));
        std::vector<uint32_t> name;
        ASSERT_NO_FATAL_FAILURE(bar_wait(welcome, &name));
        key_up("Right");
        ASSERT_FALSE(name.empty()) << "the status bar did not change after Right";
        for (const std::vector<uint32_t> &before : names)
            ASSERT_NE(name, before) << "Right did not move on from the game played before";
        names.push_back(name);

        work.write("games/GAMES/HOLD.TXT", "");
        ASSERT_NO_FATAL_FAILURE(key_down("Return"));
        ASSERT_TRUE(window_gone("^brivane$", KEY_SECONDS))
            << "the menu's window stayed after Enter; " << runbvane_said();
        key_up("Return");
        ASSERT_FALSE(window_find("^DOSBox", DOSBOX_WINDOW_SECONDS).empty())
            << "no DOSBox window; " << runbvane_said();
        ASSERT_TRUE(file_wait(games + "/GAMES/" + r.started, true, GAME_SECONDS))
            << "the game did not start; " << runbvane_said();
        // Past runbvane's short time, told by its file on DOSBox's drive Y: going, the game is
        // let end; an earlier end would keep DOSBox open on the short game's notice.
        const std::vector<std::string> scratch = names_in(tmp);
        ASSERT_EQ(scratch.size(), 1u);
        ASSERT_TRUE(file_wait(tmp + "/" + scratch[0] + "/QUICK", false, GAME_SECONDS));
        const auto ended = clock_type::now();
        std::filesystem::remove(games + "/GAMES/HOLD.TXT");

        ASSERT_NO_FATAL_FAILURE(menu_wait(MENU_BACK_SECONDS));
        const auto back = clock_type::now();
        auto ms = [&](clock_type::time_point t) {
            return static_cast<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(t - ended).count());
        };
        std::printf("after the game's end: the menu's window %lld ms, the menu shown %lld ms\n",
                    ms(window_seen), ms(back));
        EXPECT_TRUE(window_find("^DOSBox", 0).empty()) << "DOSBox is still there";
        EXPECT_EQ(file_read(games + "/GAMES/" + r.played), "played\r\n");
        EXPECT_TRUE(cursor_kept(r.column)) << file_read(games + "/BRIVANE.INI");
    }
    EXPECT_FALSE(std::filesystem::exists(games + "/ALPHA.TXT"));

    // Left from Charlie names Bravo.
    ASSERT_NO_FATAL_FAILURE(key_down("Left"));
    std::vector<uint32_t> name;
    ASSERT_NO_FATAL_FAILURE(bar_wait(welcome, &name));
    key_up("Left");
    EXPECT_EQ(name, names[0]) << "Left did not go back to Bravo";
    ASSERT_NO_FATAL_FAILURE(key_down("Escape"));
    int status = 0;
    ASSERT_TRUE(runbvane.wait(LAUNCHER_END_SECONDS, &status))
        << "runbvane did not end after Esc; " << runbvane_said();
    key_up("Escape");
    ASSERT_TRUE(WIFEXITED(status)) << runbvane_said();
    EXPECT_EQ(WEXITSTATUS(status), 1) << runbvane_said();
    EXPECT_TRUE(cursor_kept(1)) << file_read(games + "/BRIVANE.INI");
    // Three menus, one line about the sound.
    const std::string said = file_read(work.path() + "/runbvane.err");
    const std::string no_sound = "brivane: no sound: no sound device could be opened\n";
    EXPECT_EQ(said.rfind(no_sound, 0), 0u) << said;
    EXPECT_EQ(said.find("no sound", no_sound.size()), std::string::npos) << said;
    EXPECT_EQ(said.find("runbvane:"), std::string::npos) << said;
    EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
    EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
}
