/*
 * Tests the entry layer: splitting a command line into a bounded table, hook slots that hold their
 * own copy of what is installed, argument lookup, and how EngineMain, EngineTestMain,
 * ExitApplication and WinMain end. Runs that end the process happen in children started by
 * EXPECT_EXIT; each child installs its hooks and then calls an entry point, and the parent sees
 * only the exit code and the stderr text, so a child reports success through its ExitProcess code
 * or the order of what its hooks print.
 */
#include "core/Entry.h"
#include "core/Scheduler.h"
#include "platform/system/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
std::vector<std::string> Split(const std::string& line, int tableSize = MAX_ARGUMENTS)
{
    // The buffer is one byte longer than the line so the pieces and their terminators fit;
    // SplitCommandLine fills at most tableSize pointers into it and returns how many, and only
    // those are copied out.
    std::vector<char> buffer(line.size() + 1);
    std::vector<char*> table(static_cast<size_t>(tableSize));
    int n = SplitCommandLine(line.c_str(), buffer.data(), table.data(), tableSize);
    return std::vector<std::string>(table.begin(), table.begin() + n);
}
} // namespace

TEST(CommandLine, SplitsByTheRules)
{
    using V = std::vector<std::string>;
    // As the cases show, spaces and tabs separate words; a quote opening a word groups up to the
    // closing quote, which also ends the word ("ab"cd gives ab and cd); a quote inside a word is
    // dropped without grouping (x"y z" gives xy and z); an unclosed quote runs to the end; and ""
    // makes an empty word.
    struct Case
    {
        const char* line;
        V expected;
    } cases[] = {
        {"", V{}},
        {" \t  ", V{}},
        {"a \"b c\" d", V{"a", "b c", "d"}},
        {"x\"y z\"", V{"xy", "z"}},
        {"\"ab\"cd", V{"ab", "cd"}},
        {"\"\"", V{""}},
        {"\"ab cd", V{"ab cd"}},
        {"  game.exe\t-w  ", V{"game.exe", "-w"}},
        {"\"\" \"\"", V{"", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.line), c.expected) << "line: " << c.line;
}

TEST(CommandLine, NeverOverrunsTheTable)
{
    std::string line;
    // Three hundred words against the default table keep only the first 256, ending at a255, and a
    // table of two keeps a and b: words past the table are dropped, not written.
    for (int i = 0; i < 300; ++i)
        line += "a" + std::to_string(i) + " ";
    std::vector<std::string> args = Split(line);
    ASSERT_EQ(args.size(), 256u);
    EXPECT_EQ(args.back(), "a255");
    EXPECT_EQ(Split("a b c", 2), (std::vector<std::string>{"a", "b"}));
}

// The children below run in a fresh process started for them (the thread-safe death-test style):
// a fork of a test program that earlier tests left with threads running (the thread pool, the
// timers) may die or wait in what those threads held.
namespace
{
int g_startCalls = 0;
void CountStart(void*) { ++g_startCalls; }

// Writable arrays, since EngineMain takes pointers to non-const char.
char g_a0[] = "game", g_a1[] = "-Window", g_a2[] = "x";
char* g_table[] = {g_a0, g_a1, g_a2};

// The start hook ends the child with 42 only when every check holds: FindArgument matches
// case-sensitively, and GetArgument outside 0 to 2 gives an empty string.
void ArgumentsChild()
{
    CAppHookLambda start([](void*) {
        bool ok = GetArgumentCount() == 3 && FindArgument("-Window") == 1 && FindArgument("-window") == -1 &&
                  GetArgument(-1).empty() && GetArgument(3).empty() && GetArgument(2) == "x";
        ExitProcess(ok ? 42 : 43);
    });
    SetStartHook(&start);
    EngineMain(3, g_table);
}

void NormalRunChild()
{
    CAppHookLambda start([](void*) { std::fputs("start ", stderr); });
    CAppHookLambda end([](void*) { std::fputs("end ", stderr); });
    SetStartHook(&start);
    SetEndHook(&end);
    SetExceptionHook(nullptr);
    EngineTestMain();
}

// The exception hook prints first and the end hook after it; when endThrows, its second exception
// reaches no hook, since stderr must hold exactly these two texts, and the code is 1 either way.
void ExceptionChild(bool endThrows)
{
    CAppHookLambda start([](void*) { throw std::runtime_error("boom"); });
    CAppHookLambda end([endThrows](void*) {
        std::fputs(" end-called", stderr);
        if (endThrows)
            throw std::runtime_error("again");
    });
    CExceptionHookLambda onException([](const std::exception& e) { std::fprintf(stderr, "caught %s", e.what()); });
    SetStartHook(&start);
    SetEndHook(&end);
    SetExceptionHook(&onException);
    EngineTestMain();
}

void ExitApplicationChild()
{
    CAppHookLambda end([](void*) { std::fputs("end-hook", stderr); });
    SetEndHook(&end);
    ExitApplication(3);
}

void WinMainChild()
{
    // WinMain gets an empty command line, yet the arguments come from SetProcessArguments, with
    // the space in the path and in "b c" kept inside single arguments.
    const char* argv[] = {"/opt/my game/game", "-a", "b c"};
    SetProcessArguments(3, argv);
    CAppHookLambda start([](void*) {
        bool ok = GetArgumentCount() == 3 && GetArgument(0) == "/opt/my game/game" && GetArgument(2) == "b c";
        ExitProcess(ok ? 5 : 6);
    });
    SetStartHook(&start);
    WinMain(nullptr, nullptr, "", SW_SHOWNORMAL);
}
} // namespace

TEST(Hooks, SlotsCloneAndReplace)
{
    // SetStartHook installs a copy, so the slot's pointer differs from &start; the copy still
    // calls CountStart once per Call, and installing nullptr empties the slot.
    CAppHookFunction start(CountStart);
    SetStartHook(&start);
    CAppHook* installed = GetStartHook();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(installed, &start);
    SetStartHook(installed); // the slot's own object: nothing happens
    EXPECT_EQ(GetStartHook(), installed);
    g_startCalls = 0;
    GetStartHook()->Call(nullptr);
    EXPECT_EQ(g_startCalls, 1);
    SetStartHook(nullptr);
    EXPECT_EQ(GetStartHook(), nullptr);
}

TEST(Arguments, FindAndGet)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ArgumentsChild(), ::testing::ExitedWithCode(42), "");
    EXPECT_EQ(GetEnvironmentText("ALDANE_SURELY_NOT_SET"), "");
}

TEST(EngineMain, RunsStartSchedulerEndAndExitsWithZero)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(NormalRunChild(), ::testing::ExitedWithCode(0), "start end");
}

TEST(EngineMain, ExceptionReachesTheHookRunsTheEndHookAndEndsWithFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The end hook releases what the start built; one that throws in turn ends the process too.
    for (bool endThrows : {false, true})
        EXPECT_EXIT(ExceptionChild(endThrows), ::testing::ExitedWithCode(1), "^caught boom end-called$");
}

TEST(ExitApplication, RunsTheEndHookThenExits)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitApplicationChild(), ::testing::ExitedWithCode(3), "end-hook");
}

TEST(WinMain, SplitsTheProcessCommandLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WinMainChild(), ::testing::ExitedWithCode(5), "");
}
