#include "platform/system/Clock.h"
#include "platform/system/CodePage.h"
#include "platform/system/Debug.h"
#include "platform/system/Process.h"
#include "platform/system/Random.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

TEST(Random, IsTheOriginalGenerator)
{
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), 41);
    EXPECT_EQ(CrtRand(), 18467);
    EXPECT_EQ(CrtRand(), 6334);
    CrtSrand(12345);
    uint32_t x = 12345;
    for (int i = 0; i < 100; ++i)
    {
        x = x * 214013u + 2531011u;
        ASSERT_EQ(CrtRand(), static_cast<int>((x >> 16) & 0x7FFF));
    }
}

TEST(Clock, OverrideDrivesCounterAndMilliseconds)
{
    test::ManualClock clock(5.0);
    uint64_t freq = 0, count = 0;
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    ASSERT_TRUE(QueryPerformanceCounter(&count));
    EXPECT_DOUBLE_EQ(static_cast<double>(count) / static_cast<double>(freq), 5.0);
    EXPECT_EQ(timeGetTime(), 5000u);
    clock.Advance(0.25);
    EXPECT_EQ(timeGetTime(), 5250u);
    // The millisecond timer wraps at 32 bits.
    clock.Set(4294967.296 + 1.0);
    EXPECT_EQ(timeGetTime(), 1000u);
}

TEST(CodePage, LeadBytesAndCase)
{
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x82));
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x82));
    EXPECT_TRUE(IsDBCSLeadByteEx(936, 0xB0));
    EXPECT_TRUE(IsDBCSLeadByteEx(949, 0xFE));
    EXPECT_FALSE(IsDBCSLeadByteEx(950, 0x80));
    EXPECT_EQ(UpperCase("caf\xe9 \x9c", 1252), "CAF\xc9 \x8c");
    EXPECT_EQ(LowerCase("\xc0\xc9", 1252), "\xe0\xe9");
    EXPECT_EQ(UpperCase("\xe0\xff", 1251), "\xc0\xdf"); // Cyrillic a, ya
    EXPECT_EQ(UpperCase("\xb9\x9a", 1250), "\xa5\x8a"); // Polish a-ogonek, s-caron
    // The trail byte of a two-byte character is not folded, a lone lead byte at the end is.
    EXPECT_EQ(UpperCase("a\x82\x61z", 932), "A\x82\x61Z");
    EXPECT_EQ(CharLength(932, "\x82", 1), 1u);
}

TEST(CodePage, ConvertsToUtf8AndBack)
{
    EXPECT_EQ(ToUtf8("caf\xe9", 1252), "caf\xc3\xa9");
    EXPECT_EQ(FromUtf8("caf\xc3\xa9", 1252), "caf\xe9");
    EXPECT_EQ(ToUtf8("\x82\xa0", 932), "\xe3\x81\x82"); // hiragana a
    EXPECT_EQ(ToUtf8("\xb0\xa1", 936), "\xe5\x95\x8a"); // GB2312 first hanzi
    std::u32string u = ToUnicode("\x82", 932);       // truncated two-byte character
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0], 0xFFFDu);
    EXPECT_TRUE(SetACP(932));
    EXPECT_EQ(GetACP(), 932u);
    EXPECT_FALSE(SetACP(12345));
    EXPECT_EQ(GetACP(), 932u);
    SetACP(1252);
}

TEST(Debug, MessageBoxNeverBlocksAndIsLoggedAndErrorsAreShown)
{
    test::DebugCapture capture;
    // A Retry and Cancel box that cannot be shown gives up: Retry would ask again for ever.
    EXPECT_EQ(MessageBoxA(nullptr, "Disque absent", "Aldane", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_NE(capture.Text().find("Disque absent"), std::string::npos);
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OKCANCEL), IDOK);
    SetMessageBoxPresenter([](const char*, const char*, unsigned) { return IDRETRY; });
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_RETRYCANCEL), IDRETRY);
    SetMessageBoxPresenter([](const char*, const char*, unsigned) { return 0; });
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_RETRYCANCEL), IDCANCEL);
    // Why the program stops is shown on a real display; a warning or a note is only logged.
    static std::vector<std::string> shown;
    shown.clear();
    SetMessageBoxPresenter([](const char* text, const char*, unsigned) {
        shown.push_back(text);
        return IDOK;
    });
    EXPECT_EQ(MessageBoxA(nullptr, "cannot start", "Aldane", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "warning", "Aldane", MB_OK | MB_ICONWARNING), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "note", "Aldane", MB_OK), IDOK);
    EXPECT_EQ(shown, std::vector<std::string>{"cannot start"});
    SetMessageBoxPresenter(nullptr);
    EXPECT_EQ(MessageBoxA(nullptr, "cannot start", "Aldane", MB_OK | MB_ICONERROR), IDOK);
    SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDCANCEL; });
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_RETRYCANCEL), IDCANCEL);
    SetMessageBoxHandler(nullptr);
}

TEST(Process, CommandLineQuotesArgumentsWithBlanks)
{
    const char* argv[] = {"/bin/game", "a b", "", "c"};
    SetProcessArguments(4, argv);
    EXPECT_STREQ(GetCommandLineA(), "/bin/game \"a b\" \"\" c");
    SetProgramPath("/x/y/game");
    EXPECT_EQ(GetProgramFolder(), "/x/y/");
    SetProgramPath("");
}

namespace
{
// An end at once, with a teardown, an exit handler and last words that would each say so.
void EndAtOnceChild(bool againInTheHook)
{
    SetExitCleanup([] { std::fputs(" cleanup", stderr); });
    std::atexit([] { std::fputs(" atexit", stderr); });
    if (againInTheHook)
        SetLastWordsHook([](const char*) { EndProcessAtOnce(9, "again"); });
    else
        SetLastWordsHook([](const char* message) { std::fprintf(stderr, "hook(%s)", message); });
    EndProcessAtOnce(7, "display gone");
}
} // namespace

TEST(Process, AnEndAtOnceSaysWhyToStandardErrorAndTheHookAndRunsNoTeardown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EndAtOnceChild(false), ::testing::ExitedWithCode(7), "^display gone\nhook\\(display gone\\)$");
    // Ending again from within the hook ends at once.
    EXPECT_EXIT(EndAtOnceChild(true), ::testing::ExitedWithCode(9), "^display gone\n$");
}
