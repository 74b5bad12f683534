// The Lua debugger link between two real processes: `luadebug` (the client, driven through its
// standard input and output) and `datatool lua-run --debugger` (the engine side), meeting in a
// private windows folder. Every wait is bounded; the client is ended by its process id.
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::string BinFolder()
{
    const char* bin = std::getenv("ALDANE_BIN_DIR");
    return bin ? bin : test::ProgramFolder();
}

class LuaDebugTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("ALDANE_WINDOWS_DIR", (dir / "win").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    void TearDown() override { unsetenv("ALDANE_WINDOWS_DIR"); }

    // Starts the client and waits (bounded) for its published title.
    bool StartClient()
    {
        if (!client.Start({BinFolder() + "/luadebug"}))
            return false;
        auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end)
        {
            if (DIR* d = opendir((dir / "win").c_str()))
            {
                bool found = false;
                while (dirent* e = readdir(d))
                    if (std::strstr(e->d_name, ".title") &&
                        test::ReadFile(dir / ("win/" + std::string(e->d_name))) == "LuaDebug Client")
                        found = true;
                closedir(d);
                if (found)
                    return true;
            }
            usleep(10000);
        }
        return false;
    }
    bool StartEngine(const std::string& script)
    {
        test::WriteFile(dir / "t.lua", script);
        return engine.Start({BinFolder() + "/datatool", "lua-run", "--debugger", dir / "t.lua"}, dir / "out",
                            dir / "err");
    }
    std::string Upper() const
    {
        std::string path = dir / "t.lua";
        for (char& c : path)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return path;
    }

    test::TempDir dir;
    test::Child client;
    test::Child engine;
};

// Line numbers matter: see the table below.
const char* const SCRIPT = "G = 5\n"                                    // 1
                           "T = {x = 11} x = 99\n"                      // 2
                           "function inner(a)\n"                        // 3
                           "  local b = a * 2\n"                        // 4
                           "  return b\n"                               // 5
                           "end\n"                                      // 6
                           "local x = 7\n"                              // 7
                           "local y = inner(x)\n"                       // 8
                           "y = inner(y)\n"                             // 9
                           "G = G + 1\n"                                // 10
                           "for i = 1, 3 do\n"                          // 11
                           "  G = G + 0\n"                              // 12
                           "end\n"                                      // 13
                           "S = strrep(\"a\", 5000) E = \"\"\n"         // 14
                           "write(\"G=\" .. G .. \" y=\" .. y .. \"\\n\")\n"; // 15
} // namespace

TEST_F(LuaDebugTest, TheClientStopsStepsReadsAndSetsTheEngineScript)
{
    ASSERT_TRUE(StartClient());
    std::string file = dir / "t.lua";
    std::string F = Upper();
    // A breakpoint given before the engine connects goes with the connection.
    client.Write("break " + file + " 7");
    ASSERT_TRUE(StartEngine(SCRIPT));
    EXPECT_EQ(client.ReadLine().substr(0, 10), "2 connect ");
    EXPECT_EQ(client.ReadLine(), "4 script " + F);

    struct Step
    {
        std::string command;              // sent to the client ("" only reads)
        std::vector<std::string> answers; // the lines the client prints
    };
    const std::vector<Step> steps = {
        {"", {"5 break " + F + " 7"}},
        // Not yet the local: the global.
        {"print x", {"6 variable x number 99", "1 variable x number 99"}},
        {"print G", {"6 variable G number 5", "1 variable G number 5"}},
        {"print T.x", {"6 variable T.x number 11", "1 variable T.x number 11"}},
        {"print G.x", {"6 variable G.x type 0", "1 variable G.x type 0"}},
        {"print T", {"6 variable T type 0", "1 variable T type 0"}},
        {"print nothing", {"6 variable nothing nil", "1 variable nothing nil"}},
        {"set G 42", {"6 variable G number 42", "1 variable G number 42"}},
        // An assignment that fails answers nothing; the next read still does.
        {"set G )(", {}},
        {"next", {"5 break " + F + " 8"}},
        // The local of the stopped function comes before the global of the same name.
        {"print x", {"6 variable x number 7", "1 variable x number 7"}},
        // Step over a line that calls a script function: no stop inside it.
        {"next", {"5 break " + F + " 9"}},
        // Step into: the called function's first line.
        {"step", {"5 break " + F + " 4"}},
        {"print a", {"6 variable a number 14", "1 variable a number 14"}},
        {"next", {"5 break " + F + " 5"}},
        {"print b", {"6 variable b number 28", "1 variable b number 28"}},
        {"next", {"5 break " + F + " 10"}},
        // Two breakpoints on one line need two removals.
        {"break " + file + " 12", {}},
        {"break " + file + " 12", {}},
        {"clear " + file + " 12", {}},
        {"break " + file + " 15", {}},
        {"run", {"5 break " + F + " 12"}},
        {"run", {"5 break " + F + " 12"}},
        {"clear " + file + " 12", {}},
        // A line without breakpoint is left alone.
        {"clear " + file + " 13", {}},
        {"run", {"5 break " + F + " 15"}},
        {"print E", {"6 variable E string ", "1 variable E string "}},
        {"run", {"3 close"}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.command);
        if (!step.command.empty())
            client.Write(step.command);
        for (const std::string& answer : step.answers)
            ASSERT_EQ(client.ReadLine(), answer);
        if (step.command == "set G )(")
        {
            client.Write("print G");
            ASSERT_EQ(client.ReadLine(), "6 variable G number 42");
            ASSERT_EQ(client.ReadLine(), "1 variable G number 42");
        }
    }
    EXPECT_EQ(engine.Wait(), 0);
    EXPECT_EQ(test::ReadFile(dir / "out"), "G=43 y=28\n");
    // The failed assignment's error is the interpreter's one line; the script went on.
    std::string err = test::ReadFile(dir / "err");
    EXPECT_NE(err.find("in string \"G = )(\""), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(LuaDebugTest, StringsAreCutAndKeptOnOneLineAndNumbersAreFloats)
{
    ASSERT_TRUE(StartClient());
    client.Write("break " + (dir / "t.lua") + " 2");
    ASSERT_TRUE(StartEngine("S = strrep(\"ab\", 2500) N = 0.1 L = \"a\\nb\\\\c\\r\\t\\1\"\n"
                            "write(\"done\\n\")\n"));
    EXPECT_EQ(client.ReadLine().substr(0, 10), "2 connect ");
    client.ReadLine();
    ASSERT_EQ(client.ReadLine(), "5 break " + Upper() + " 2");
    client.Write("print S");
    std::string line = client.ReadLine();
    std::string expected = "6 variable S string ";
    ASSERT_EQ(line.substr(0, expected.size()), expected);
    std::string value = line.substr(expected.size());
    EXPECT_EQ(value.size(), 4096u);
    EXPECT_EQ(value.substr(0, 4), "abab");
    client.ReadLine();
    // 0.1 as the nearest 32-bit float.
    client.Write("print N");
    EXPECT_EQ(client.ReadLine(), "6 variable N number 0.100000001");
    client.ReadLine();
    // A line end, a backslash and the other control bytes of a string are written out.
    client.Write("print L");
    EXPECT_EQ(client.ReadLine(), "6 variable L string a\\nb\\\\c\\r\\t\\x01");
    EXPECT_EQ(client.ReadLine(), "1 variable L string a\\nb\\\\c\\r\\t\\x01");
    client.Write("run");
    EXPECT_EQ(client.ReadLine(), "3 close");
    EXPECT_EQ(engine.Wait(), 0);
    EXPECT_EQ(test::ReadFile(dir / "out"), "done\n");
}

TEST_F(LuaDebugTest, StepOverALineWithSeveralCallsStopsAtTheNextLine)
{
    ASSERT_TRUE(StartClient());
    client.Write("break " + (dir / "t.lua") + " 2");
    ASSERT_TRUE(StartEngine("A = 1\nwrite(\"a\" .. A .. strrep(\"b\", 2) .. \"\\n\")\nA = 2\n"));
    EXPECT_EQ(client.ReadLine().substr(0, 10), "2 connect ");
    client.ReadLine();
    ASSERT_EQ(client.ReadLine(), "5 break " + Upper() + " 2");
    client.Write("next");
    EXPECT_EQ(client.ReadLine(), "5 break " + Upper() + " 3");
    client.Write("run");
    EXPECT_EQ(client.ReadLine(), "3 close");
    EXPECT_EQ(engine.Wait(), 0);
    EXPECT_EQ(test::ReadFile(dir / "out"), "a1bb\n");
}

TEST_F(LuaDebugTest, WithoutAClientTheScriptRunsAndTheBoxesSaySo)
{
    ASSERT_TRUE(StartEngine("write(\"alone\\n\")\n"));
    EXPECT_EQ(engine.Wait(), 0);
    EXPECT_EQ(test::ReadFile(dir / "out"), "alone\n");
    EXPECT_EQ(test::ReadFile(dir / "err"),
              "MessageBox [Lua Debugger Server] Lua Debugger client cannot be found.\n"
              "MessageBox [Lua Debugger Server] no Lua Debugger client connection.\n");
    // The engine's window is withdrawn at its end.
    DIR* d = opendir((dir / "win").c_str());
    ASSERT_NE(d, nullptr);
    int entries = 0;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            ++entries;
    closedir(d);
    EXPECT_EQ(entries, 0);
}

TEST_F(LuaDebugTest, AClientThatDiesOrGoesLeavesTheScriptRunning)
{
    enum class Going
    {
        Killed,
        Quit,
        InputEnds,
    };
    for (Going going : {Going::Killed, Going::Quit, Going::InputEnds})
    {
        SCOPED_TRACE(int(going));
        ASSERT_TRUE(StartClient());
        client.Write("break " + (dir / "t.lua") + " 2");
        ASSERT_TRUE(StartEngine("A = 1\nA = 2\nwrite(\"A=\" .. A .. \"\\n\")\n"));
        EXPECT_EQ(client.ReadLine().substr(0, 10), "2 connect ");
        client.ReadLine();
        ASSERT_EQ(client.ReadLine(), "5 break " + Upper() + " 2");
        if (going == Going::Killed)
            client.Kill(SIGKILL);
        else if (going == Going::Quit)
            client.Write("quit");
        else
            client.CloseInput();
        EXPECT_EQ(engine.Wait(), 0);
        EXPECT_EQ(test::ReadFile(dir / "out"), "A=2\n");
        EXPECT_EQ(test::ReadFile(dir / "err"),
                  "MessageBox [Lua Debugger Server] Lua Debugger client connection lost.\n"
                  "MessageBox [Lua Debugger Server] no Lua Debugger client connection.\n");
        // A client told to go, or whose commands have ended, ends by itself.
        if (going != Going::Killed)
        {
            EXPECT_EQ(client.Wait(), 0);
        }
        client.End();
        // A killed client leaves its title behind: the next one is waited for by its own.
        std::filesystem::remove_all(dir / "win");
    }
}

// What a client asks for runs under the script's own rules but never ends the run: an assignment
// whose value calls exit, and a read whose tag method does, are refused like any failing Lua.
TEST_F(LuaDebugTest, NothingTheClientAsksForEndsTheRun)
{
    ASSERT_TRUE(StartClient());
    client.Write("break " + (dir / "t.lua") + " 2");
    ASSERT_TRUE(StartEngine("T = {} settag(T, newtag()) settagmethod(tag(T), \"index\", function() exit(9) end)\n"
                            "A = 1\n"
                            "write(\"A=\" .. A .. \"\\n\")\n"));
    EXPECT_EQ(client.ReadLine().substr(0, 10), "2 connect ");
    client.ReadLine();
    ASSERT_EQ(client.ReadLine(), "5 break " + Upper() + " 2");
    const struct
    {
        const char* command;
        std::vector<std::string> answers;
    } steps[] = {
        {"set X exit(7)", {}},
        {"print T.missing", {"6 variable T.missing type 0", "1 variable T.missing type 0"}},
        {"print A", {"6 variable A nil", "1 variable A nil"}},
        {"run", {"3 close"}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.command);
        client.Write(step.command);
        for (const std::string& answer : step.answers)
            ASSERT_EQ(client.ReadLine(), answer);
    }
    EXPECT_EQ(engine.Wait(), 0);
    EXPECT_EQ(test::ReadFile(dir / "out"), "A=1\n");
}

// An engine whose window cannot be published (here its title cannot be written: no file may grow)
// could never hear the client's answers: it connects to no client, says why, and runs the script.
TEST_F(LuaDebugTest, AnEngineWindowThatCannotBePublishedConnectsToNoClient)
{
    ASSERT_TRUE(StartClient());
    test::WriteFile(dir / "t.lua", "write(\"alone\\n\")\n");
    ASSERT_TRUE(engine.Start({"/bin/sh", "-c",
                              "ulimit -f 0; trap '' XFSZ; exec '" + BinFolder() + "/datatool' lua-run --debugger '" +
                                  (dir / "t.lua") + "' 2>&1"}));
    std::vector<std::string> lines;
    for (std::string line = engine.ReadLine(); line != "<end>" && line != "<timeout>"; line = engine.ReadLine())
        lines.push_back(line);
    EXPECT_EQ(engine.Wait(), 0);
    std::sort(lines.begin(), lines.end());
    ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "MessageBox [Lua Debugger Server] no Lua Debugger client connection.");
    EXPECT_EQ(lines[1], "alone");
    EXPECT_EQ(lines[2].rfind("window \"Aldane lua-run\" not published in ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("its title cannot be written"), std::string::npos) << lines[2];
    // The client heard nothing.
    EXPECT_EQ(client.ReadLine(1), "<timeout>");
}
