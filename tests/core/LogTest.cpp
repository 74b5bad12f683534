/*
 * Checks the core's log: its switch, its file, and what reaches the debugger, which
 * test::DebugCapture collects as separate pieces. The fixture turns the switch on in SetUp.
 * TearDown turns it off and calls OpenLog with a null path, so later tests start with no log file.
 * An opened file begins with a banner holding a timestamp, every message ends a CR LF line, and
 * opening it again truncates it. DebugTrace and DebugStream send their text to an installed
 * callback instead of the debugger.
 */
#include "core/Core.h"
#include "core/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override { CCore::GetCore()->SetLog(true); }
    void TearDown() override
    {
        CCore::GetCore()->SetLog(false);
        OpenLog(nullptr, true, true);
    }
    test::TempDir dir;
    test::DebugCapture capture;
};

// Global, so the DebugTrace and DebugStream tests clear it before use; Collect appends each text
// it is handed.
std::vector<std::string> g_traces;
void Collect(const char* text) { g_traces.emplace_back(text); }
} // namespace

TEST_F(LogTest, BannerAndCrlfLines)
{
    std::string path = dir / "report.log";
    ASSERT_TRUE(OpenLog(path.c_str(), true, true));
    LogPrintf("abc");
    LogPrintf("def\n");
    // Each call ends one file line whether or not its text ends in a newline: "abc", "def\n" and
    // "" become "abc\r\n", "def\r\n" and "\r\n".
    LogPrintf("%s", "");
    std::string text = test::ReadFile(path);
    std::regex banner("//=========================================//\r\n//.*//\r\n"
                      "//=========================================//\r\n"
                      "// Debugging : [A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}\r\n"
                      "//=========================================//\r\n"
                      "abc\r\ndef\r\n\r\n");
    EXPECT_TRUE(std::regex_match(text, banner)) << text;
    // The debugger output gets the letters and a separate line feed, or the text as it is.
    std::vector<std::string> pieces = capture.Pieces();
    ASSERT_GE(pieces.size(), 5u);
    std::vector<std::string> last(pieces.end() - 5, pieces.end());
    EXPECT_EQ(last, (std::vector<std::string>{"abc", "\n", "def\n", "", "\n"}));
}

TEST_F(LogTest, SecondOpenTruncates)
{
    std::string path = dir / "report.log";
    ASSERT_TRUE(OpenLog(path.c_str(), true, true));
    LogPrintf("first run");
    ASSERT_TRUE(OpenLog(path.c_str(), true, true));
    EXPECT_EQ(test::ReadFile(path).find("first run"), std::string::npos);
}

TEST_F(LogTest, SwitchOffWritesNothing)
{
    CCore::GetCore()->SetLog(false);
    std::string path = dir / "report.log";
    EXPECT_TRUE(OpenLog(path.c_str(), true, true));
    // With the switch off, OpenLog still answers true but creates no file, and messages reach
    // neither a file nor the debugger.
    EXPECT_FALSE(test::Exists(path));
    LogPrintf("hidden");
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(LogTest, NullPathLogsToDebuggerOnly)
{
    ASSERT_TRUE(OpenLog(nullptr, true, true));
    LogPrintf("only here");
    EXPECT_NE(capture.Text().find("only here"), std::string::npos);
    EXPECT_FALSE(test::Exists(dir / "report.log"));
}

TEST_F(LogTest, UncreatableFileAnswersFalse)
{
    std::string path = dir / "missing/folder/report.log";
    EXPECT_FALSE(OpenLog(path.c_str(), true, true));
    LogPrintf("still reaches the debugger");
    EXPECT_NE(capture.Text().find("still reaches the debugger"), std::string::npos);
}

TEST_F(LogTest, LongMessageIsCut)
{
    std::string path = dir / "report.log";
    ASSERT_TRUE(OpenLog(path.c_str(), false, true));
    std::string big(100000, 'x');
    // Cleared so that piece 0 is this message alone; its 100000 characters arrive cut to 65535.
    capture.Clear();
    LogPrintf("%s", big.c_str());
    EXPECT_EQ(capture.Pieces().at(0).size(), 65535u);
}

TEST(LogPath, ReportLogBesideTheProgram)
{
    EXPECT_EQ(GetLogPathFor("/opt/game/bin/game"), "/opt/game/bin/report.log");
}

TEST(DebugTrace, CallbackOrDebugger)
{
    test::DebugCapture capture;
    g_traces.clear();
    // The first install answers null as the previous callback; removing it later answers Collect,
    // and text goes to the debugger again.
    EXPECT_EQ(SetDebugTraceCallback(Collect), nullptr);
    DebugTrace("n=%d", 5);
    EXPECT_EQ(g_traces, std::vector<std::string>{"n=5"});
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(SetDebugTraceCallback(nullptr), &Collect);
    DebugTrace("x");
    EXPECT_EQ(capture.Text(), "x");
}

TEST(DebugStreamTest, DeliversLinesAndFullBuffers)
{
    g_traces.clear();
    SetDebugTraceCallback(Collect);
    DebugStream << "ab" << std::endl;
    EXPECT_EQ(g_traces, std::vector<std::string>{"ab\n"});
    g_traces.clear();
    DebugStream << std::string(2000, 'y') << '\n';
    ASSERT_EQ(g_traces.size(), 2u);
    // For 2000 'y' and a newline, the full buffer is handed over at 1023 characters, and the other
    // 977 follow with the newline when the line ends: 1023 + 977 = 2000.
    EXPECT_EQ(g_traces[0].size(), 1023u);
    EXPECT_EQ(g_traces[1], std::string(977, 'y') + "\n");
    SetDebugTraceCallback(nullptr);
}
