// The credits' rules without a screen: the clock driven by hand (which credit shows when, the
// clock standing still while the cross-fade runs, -1 as 8000 ms, Space, Escape and clicks, the
// end), the "AddCredit" arguments, the score page's text and the score file.
#include "game/app/CreditClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace
{
// Input held from one time (included) to another (excluded).
struct Held
{
    int32_t from, to;
    bool escape, space, button;
};

// Frames every 50 ms from 1000 ms; a credit shown starts a 350 ms cross-fade during which the
// page's end-of-frame hook keeps the clock waiting. Answers what happened, as "show2@9400" and
// "close@20150" words.
std::string RunCredits(bool displayScore, const std::vector<const char*>& credits, const std::vector<Held>& held = {})
{
    std::vector<CreditRecord> records;
    for (const char* arguments : credits)
    {
        CreditRecord record;
        EXPECT_TRUE(ParseCreditArguments(arguments, record)) << arguments;
        records.push_back(record);
    }
    CCreditClock clock;
    clock.Start(displayScore);
    int32_t transitionEnd = INT_MIN;
    std::string events;
    for (int32_t t = 1000; t <= 60000; t += 50)
    {
        CCreditClock::Input input;
        for (const Held& h : held)
            if (t >= h.from && t < h.to)
            {
                input.m_bEscape |= h.escape;
                input.m_bSpace |= h.space;
                input.m_bButton |= h.button;
            }
        const CCreditClock::Step step = clock.Update(t, input, records);
        if (step.m_nShow >= 0)
        {
            events += (events.empty() ? "" : " ") + std::string("show") + std::to_string(step.m_nShow) + "@" +
                      std::to_string(t);
            transitionEnd = t + 350;
        }
        if (step.m_bClose)
            return events + (events.empty() ? "" : " ") + "close@" + std::to_string(t);
        clock.SetWaiting(t < transitionEnd);
    }
    return events + " (still open)";
}

const std::vector<const char*> FOUR = {"Pics\\Score.jpg 1585 0 3000", "Pics\\C1.jpg 5640 1 1000",
                                       "Pics\\C2.jpg 5641 0 -1", "Pics\\C3.jpg 5642 1 500"};
} // namespace

TEST(CreditClock, ShowsEachCreditForItsTimeWithTheClockStoppedDuringTheCrossFade)
{
    struct Case
    {
        const char* what;
        bool displayScore;
        std::vector<const char*> credits;
        std::vector<Held> held;
        const char* events;
    };
    // The first credit stays 8000 ms after its cross-fade, whatever its own duration; each later
    // one its own (the -1 of the third as 8000). After the last the clock goes back to the second
    // record, which starts showing again in the frame that closes the screen (nothing held).
    const Case cases[] = {
        {"score shown", true, FOUR, {}, "show0@1000 show1@9400 show2@10800 show3@19200 show1@20150 close@20150"},
        {"score skipped", false, FOUR, {}, "show1@1000 show2@9400 show3@17800 show1@18750 close@18750"},
        {"no credit", true, {}, {}, "close@9100"},
        {"only the score page, skipped", false, {FOUR[0]}, {}, "close@9100"},
        {"Space during the first credit", true, FOUR, {{2000, 2500, false, true, false}},
         "show0@1000 show1@9400 show2@10800 show3@19200 show1@20150 close@20150"},
        {"Escape during the first credit", true, FOUR, {{3000, 3100, true, false, false}},
         "show0@1000 show1@9400 show2@10800 show3@19200 show1@20150 close@20150"},
        {"Space during the second credit closes once released", true, FOUR, {{9500, 9700, false, true, false}},
         "show0@1000 show1@9400 close@9700"},
        {"a click during the second credit", true, FOUR, {{9500, 9550, false, false, true}},
         "show0@1000 show1@9400 close@9550"},
        {"Space during the first credit shown when the score is skipped", false, FOUR,
         {{2000, 2100, false, true, false}}, "show1@1000 close@2100"},
        {"Escape held over the end keeps the screen until released", true, FOUR, {{20000, 20300, true, false, false}},
         "show0@1000 show1@9400 show2@10800 show3@19200 show1@20150 close@20300"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunCredits(c.displayScore, c.credits, c.held), c.events);
    }
}

TEST(CreditClock, StandsStillWhileWaiting)
{
    std::vector<CreditRecord> records(2);
    records[1].m_nDuration = 1000;
    CCreditClock clock;
    clock.Start(true);
    EXPECT_EQ(clock.Update(1000, {}, records).m_nShow, 0);
    EXPECT_TRUE(clock.IsWaiting());
    // A long transition: an hour passes and the first credit keeps its 8000 ms.
    EXPECT_EQ(clock.Update(3601000, {}, records).m_nShow, -1);
    EXPECT_EQ(clock.GetRemaining(), 8000);
    clock.SetWaiting(false);
    clock.Update(3601000 + 7999, {}, records);
    EXPECT_EQ(clock.GetRemaining(), 1);
    EXPECT_EQ(clock.Update(3601000 + 8001, {}, records).m_nShow, 1);
    EXPECT_EQ(clock.GetRemaining(), 1000);
    EXPECT_EQ(clock.GetNextCredit(), 2u);
}

TEST(CreditClock, ReadsTheFourValuesOfACredit)
{
    const std::string longest(63, 'a');
    const std::string tooLong(64, 'a');
    struct Case
    {
        std::string arguments;
        bool accepted;
        const char* picture;
        int32_t text, side, duration;
    };
    const Case cases[] = {
        {"Pics\\C1.jpg 5640 1 5000", true, "Pics\\C1.jpg", 5640, 1, 5000},
        {"  Pics\\C1.jpg\t5641  0 -1 ", true, "Pics\\C1.jpg", 5641, 0, 8000},
        {"Pics\\C1.jpg 5640 7 -2 extra", true, "Pics\\C1.jpg", 5640, 7, -2},
        {longest + " 1 2 3", true, longest.c_str(), 1, 2, 3},
        {tooLong + " 1 2 3", false, "", 0, 0, 0},
        {"Pics\\C1.jpg 5640 1", false, "", 0, 0, 0},
        {"Pics\\C1.jpg", false, "", 0, 0, 0},
        {"Pics\\C1.jpg one 1 2", false, "", 0, 0, 0},
        {"", false, "", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        CreditRecord record;
        ASSERT_EQ(ParseCreditArguments(c.arguments.c_str(), record), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(record.m_Picture, c.picture);
        EXPECT_EQ(record.m_nTextId, c.text);
        EXPECT_EQ(record.m_nSide, c.side);
        EXPECT_EQ(record.m_nDuration, c.duration);
    }
    CreditRecord record;
    EXPECT_FALSE(ParseCreditArguments(nullptr, record));
}

TEST(CreditClock, TheScoreTextTakesTheScoreAndNothingElseAsAFormat)
{
    struct Case
    {
        const char* text;
        int32_t score;
        const char* shown;
    };
    const Case cases[] = {
        {"Votre QI : %d", 120, "Votre QI : 120"},
        {"%d points", -5, "-5 points"},
        {"%s %n %x QI %d et %d", 42, "%s %n %x QI 42 et %d"},
        {"100%% : %d", 7, "100%% : 7"},
        {"Pas de nombre", 3, "Pas de nombre"},
        {"", 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatScoreText(c.text, c.score), c.shown) << c.text;
}

TEST(CreditClock, TheScoreFileIsReplacedWholeOrLeftAsItWas)
{
    const std::string expected("T\0a\0v\0r\0e\0l\0 \0S\0t\0u\0d\0i\0o\0", 26);
    EXPECT_EQ(ScoreFileBytes(), expected);
    test::TempDir dir;
    const std::string path = dir / "score.dat";
    test::WriteFile(path, std::string(100, 'x'));
    ASSERT_TRUE(WriteScoreFile(path));
    EXPECT_EQ(test::ReadFile(path), expected);
    // A folder that is not there: nothing written, nothing left behind.
    EXPECT_FALSE(WriteScoreFile(dir / "missing/score.dat"));
    EXPECT_FALSE(test::Exists(dir / "missing"));
}
