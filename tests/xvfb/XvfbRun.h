// What the runs of the program under Xvfb share: the program's folder beside a copy of the
// sample, the shell command that runs a script on an X server of its own, and the screenshots the
// script takes of the X screen with `import`.
#pragma once
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace xvfb
{
// Copies the sample into dir/Datas and the program into dir/inst/bin (it finds its data at its
// own folder + "../../Datas"), with config.ini holding options ("KEY=VALUE\r\n" lines) after
// "[OPTION]".
inline void PrepareGame(const test::TempDir& dir, const char* sample, const char* bin, const std::string& options)
{
    std::filesystem::copy(sample, dir / "Datas", std::filesystem::copy_options::recursive);
    test::MakeDirs(dir / "inst/bin");
    std::filesystem::copy(std::string(bin) + "/game", dir / "inst/bin/game");
    // The sample's own screen, as its config.ini has it: 1024 x 768.
    test::WriteFile(dir / "inst/bin/config.ini", "[OPTION]\r\nbScreenResolution=2\r\n" + options);
}

// PrepareGame with the sample and the programs of the build (the tests' environment names them);
// false when it does not.
inline bool PrepareSampleGame(const test::TempDir& dir, const std::string& options)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    const char* bin = std::getenv("ALDANE_BIN_DIR");
    if (!sample || !bin)
        return false;
    PrepareGame(dir, sample, bin, options);
    return true;
}

// The command that runs the shell script on an X server of its own (tests/support/with-xvfb.sh:
// a display that no other run can be given) with a 1280 x 1024 screen (room for the game's
// 1024 x 768 window), with the real X display (not the tests' offscreen driver) and no sound; the
// script finds the server's process in $XVFB_PID. Under the sanitizer builds, the leaks that the
// system's session-bus library keeps to the end of the process by design (SDL's X11 input method
// loads it) are not the program's.
inline std::string Command(const std::string& script)
{
    const char* source = std::getenv("ALDANE_SOURCE_DIR");
    const std::string root = source ? source : ".";
    return "env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy LSAN_OPTIONS=suppressions='" + root +
           "/tests/display/xvfb/lsan.supp' '" + root +
           "/tests/support/with-xvfb.sh' -s '-screen 0 1280x1024x24' sh '" + script + "'";
}

// What the runner said about its X server in the output of a run (the lines of with-xvfb.sh: a
// server that did not start or went away while the script ran); empty when it said nothing.
inline std::string ServerNotes(const std::string& output)
{
    std::string notes;
    for (size_t at = output.find("with-xvfb:"); at != std::string::npos; at = output.find("with-xvfb:", at + 1))
        if (at == 0 || output[at - 1] == '\n')
            notes += output.substr(at, output.find('\n', at) - at) + "\n";
    return notes;
}

// Whether every command of the blank-separated list is installed.
inline bool HaveCommands(const std::string& names)
{
    return std::system(("for c in " + names + "; do command -v $c >/dev/null 2>&1 || exit 1; done").c_str()) == 0;
}

// Shell functions for the scripts: until_in FILE TEXT [TENTHS] waits until the file holds the
// text, at most TENTHS tenths of a second (a minute by default), and answers whether it came;
// until_log TEXT [TENTHS] waits so for the game's log (report.log in the current folder); ended
// [TENTHS] waits as long at most for the process $pid to end, and answers whether it did.
inline std::string ShellWaits()
{
    return "until_in() { n=0; until grep -q \"$2\" \"$1\" 2>/dev/null || [ $n -ge ${3:-600} ]; do "
           "sleep 0.1; n=$((n+1)); done; grep -q \"$2\" \"$1\" 2>/dev/null; }\n"
           "until_log() { until_in report.log \"$@\"; }\n"
           "ended() { n=0; while kill -0 $pid 2>/dev/null && [ $n -lt ${1:-600} ]; do sleep 0.1; n=$((n+1)); done; "
           "! kill -0 $pid 2>/dev/null; }\n";
}

// Shell functions for the scripts, once the game's window is $window (focused) at $X, $Y of the
// screen: place warp|xte X Y TEXT puts the pointer at X, Y of the window, by a warp (xdotool's
// moves) or by the X test extension's absolute move (xte's, as remote desktops send them), until
// the game's log holds TEXT; a place the game did not take (its mouse not yet taken when the
// pointer came) is given again, one pixel lower or back. click TEXT clicks where the pointer is
// until the log holds TEXT, waiting five seconds after each click (at most five clicks).
inline std::string PointerMoves()
{
    return "place() { k=0; while [ $k -lt 10 ]; do\n"
           "  if [ $1 = warp ]; then xdotool mousemove --window $window $2 $(($3 + k % 2));\n"
           "  else xte \"mousemove $((X + $2)) $((Y + $3 + k % 2))\"; fi\n"
           "  until_log \"$4\" 20 && return; k=$((k+1)); done; }\n"
           "click() { k=0; while [ $k -lt 5 ]; do\n"
           "  xdotool click 1; until_log \"$1\" 50 && return; k=$((k+1)); done; }\n";
}

// The start of a script that runs the game of PrepareGame in the background from its folder, its
// standard output and error into dir/out; $pid is the game's. With the shell waits.
inline std::string StartGame(const test::TempDir& dir)
{
    return "cd '" + (dir / "inst/bin") + "'\n" + ShellWaits() + "./game >'" + (dir / "out") + "' 2>&1 &\n"
           "pid=$!\n";
}

// Lua (4.0) to add to a script: its function (a table's field, with the parameters given) runs the
// code first, then what it did before.
inline std::string BeforeScriptFunction(const std::string& function, const std::string& parameters,
                                        const std::string& code)
{
    return "\nlocal before = " + function + "\nfunction " + function + "(" + parameters + ")\n" + code +
           "  return %before(" + parameters + ")\nend\n";
}

// Lua (4.0) added to the main menu's page script: "Player: menu shown" is logged once the menu is
// on screen.
inline std::string MenuShownScript()
{
    return BeforeScriptFunction("MENUSINTERFACE2.Update", "ms",
                                "  if bTempMenuDisplayed == 1 and not MENU_SHOWN then\n"
                                "    MENU_SHOWN = 1\n    Log(\"Player: menu shown\\n\")\n  end\n");
}

// Each of the lines is in the log after the one before.
inline void ExpectInOrder(const std::string& log, const std::vector<const char*>& lines)
{
    size_t from = 0;
    for (const char* line : lines)
    {
        const size_t at = log.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        if (at != std::string::npos)
            from = at;
    }
}

// The end of a script of StartGame: waits for the game and writes its exit status into dir/rc.
inline std::string WaitForGame(const test::TempDir& dir) { return "wait $pid\necho $? >'" + (dir / "rc") + "'\n"; }

// Writes the script as dir/run.sh and runs it by Command, the output of the runner and the
// script into dir/xvfb.out; false when the runner did not end by itself. What the runner said
// about its server goes to the test's output.
inline bool RunScript(const test::TempDir& dir, const std::string& script)
{
    test::WriteFile(dir / "run.sh", script);
    const std::string command = Command(dir / "run.sh") + " >'" + (dir / "xvfb.out") + "' 2>&1";
    const int status = std::system(command.c_str());
    std::fputs(ServerNotes(test::ReadFile(dir / "xvfb.out")).c_str(), stderr);
    return WIFEXITED(status);
}

// A binary PPM screenshot as 0xRRGGBB pixels; empty when it cannot be read.
struct Shot
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

inline Shot ReadPpm(const std::string& path)
{
    Shot shot;
    if (!std::filesystem::exists(path))
        return shot;
    const std::string bytes = test::ReadFile(path);
    int maxval = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &shot.width, &shot.height, &maxval, &used) != 3 ||
        maxval != 255 || shot.width <= 0 || shot.height <= 0)
        return {};
    const size_t start = size_t(used) + 1, count = size_t(shot.width) * size_t(shot.height);
    if (bytes.size() < start + count * 3)
        return {};
    for (size_t i = 0; i < count; ++i)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(bytes.data() + start + i * 3);
        shot.pixels.push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
    }
    return shot;
}

// The pixels of the game's 1024 x 768 window (at the screen's corner) that the test holds true.
template <typename Test>
int CountWhere(const Shot& shot, Test test)
{
    int count = 0;
    for (int y = 0; y < 768 && y < shot.height; ++y)
        for (int x = 0; x < 1024 && x < shot.width; ++x)
            count += test(shot.At(x, y)) ? 1 : 0;
    return count;
}

// The pixels of the game's window with this colour, within 12 in each component.
inline int CountNear(const Shot& shot, uint32_t colour)
{
    return CountWhere(shot, [colour](uint32_t c) {
        bool near = true;
        for (int s : {16, 8, 0})
            near = near && std::abs(int(c >> s & 255) - int(colour >> s & 255)) <= 12;
        return near;
    });
}

// Whether a pixel is of the browns that the hall's view ahead (the sample's first level) is made
// of: its wallpaper, dado, door and floor. Red well above green, green above blue.
inline bool HallBrown(uint32_t c)
{
    const int r = int(c >> 16 & 255), g = int(c >> 8 & 255), b = int(c & 255);
    return r >= 40 && r <= 200 && g * 10 < r * 8 && b < g && r - b > 30;
}

// The pixels of the game's window in the hall's browns, which fill most of it when the hall is on
// screen (the main menu has few).
inline int CountHallBrown(const Shot& shot) { return CountWhere(shot, HallBrown); }

// Keeps the screenshots in the folder named by ALDANE_E2E_PICTURES as xvfb_<prefix><name>.
inline void KeepPictures(const test::TempDir& dir, const std::vector<std::string>& names,
                         const std::string& prefix = "")
{
    const char* folder = std::getenv("ALDANE_E2E_PICTURES");
    if (!folder)
        return;
    for (const std::string& name : names)
        if (std::filesystem::exists(dir / name))
            std::filesystem::copy_file(dir / name, std::string(folder) + "/xvfb_" + prefix + name,
                                       std::filesystem::copy_options::overwrite_existing);
}
} // namespace xvfb
