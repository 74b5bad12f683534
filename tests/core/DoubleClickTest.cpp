#include "core/DoubleClick.h"

#include <gtest/gtest.h>

#include <cstdint>

// A press read at 100000 ms (the read before at 99984) and heard with what the player saw at
// serial 7, then a second press, read at the given time after the read before it: whether it is
// the second of a double click whose first changed what the player sees.
TEST(DoubleClick, ASecondPressNearTheFirstIsDroppedOnlyWhenTheFirstChangedWhatIsSeen)
{
    struct Case
    {
        const char* name;
        uint32_t sinceMs, readMs;
        int32_t dx, dy;
        uint32_t serialNow;
        bool repeat;
    };
    const uint32_t read = 100000;
    const Case cases[] = {
        {"the screen changed", read + 184, read + 200, 0, 0, 8, true},
        {"a quick one", read + 84, read + 100, 0, 0, 9, true},
        {"the screen as it was", read + 184, read + 200, 0, 0, 7, false},
        {"at the double-click time", read + 500, read + 516, 0, 0, 8, true},
        {"after the double-click time", read + 501, read + 517, 0, 0, 8, false},
        {"read late, after a long frame", read + 16, read + 900, 0, 0, 8, true},
        {"read in the next frame", read, read + 16, 0, 0, 8, true},
        {"the hand moved a little", read + 184, read + 200, 4, -4, 8, true},
        {"far across", read + 184, read + 200, 5, 0, 8, false},
        {"far down", read + 184, read + 200, 0, -5, 8, false},
    };
    for (const Case& c : cases)
    {
        CDoubleClick click;
        click.Read(read - 16, read, 300, 200);
        click.Heard(7);
        click.Read(c.sinceMs, c.readMs, 300 + c.dx, 200 + c.dy);
        EXPECT_EQ(click.IsRepeat(c.serialNow), c.repeat) << c.name;
    }
    // Across the clock's wrap.
    CDoubleClick click;
    click.Read(0xFFFFFEF0u, 0xFFFFFF00u, 10, 10);
    click.Heard(1);
    click.Read(0x30u, 0x40u, 10, 10);
    EXPECT_TRUE(click.IsRepeat(2));
}

TEST(DoubleClick, PressesAreMeasuredAgainstTheLastOneHeard)
{
    CDoubleClick click;
    // Nothing heard yet: the first press of all stands.
    click.Read(984, 1000, 10, 10);
    EXPECT_FALSE(click.IsRepeat(3));
    click.Heard(3);
    // A press dropped as the second of a double click is no first press of the next one: a press
    // 300 ms after it, 600 ms after the one heard, acts.
    click.Read(1284, 1300, 10, 10);
    EXPECT_TRUE(click.IsRepeat(4));
    click.Read(1584, 1600, 10, 10);
    EXPECT_FALSE(click.IsRepeat(4));
    // That press heard, the next one measures against it.
    click.Heard(4);
    click.Read(1784, 1800, 10, 10);
    EXPECT_FALSE(click.IsRepeat(4));
    EXPECT_TRUE(click.IsRepeat(5));
}

// Whose change it is. A press read at 100000 ms and heard at serial 7, then its release heard, or
// not yet, with what the player saw then; a second press at the same place 200 ms later, what the
// player sees then being at serial now. Only a change the first click made (by its press or by
// its release) drops the second press; one made after its release was heard (a script starting a
// line or a page in the half second) leaves the second press to act.
TEST(DoubleClick, OnlyAChangeTheFirstClickMadeDropsTheSecondPress)
{
    struct Case
    {
        const char* name;
        bool released;
        uint32_t serialAtRelease, serialNow;
        bool repeat;
    };
    const Case cases[] = {
        {"the click changed it", true, 8, 8, true},
        {"the click changed it, then something else", true, 8, 9, true},
        {"something else changed it after the release", true, 7, 8, false},
        {"nothing changed it", true, 7, 7, false},
        {"changed before the release was heard", false, 0, 8, true},
        {"unchanged before the release was heard", false, 0, 7, false},
    };
    const uint32_t read = 100000;
    for (const Case& c : cases)
    {
        CDoubleClick click;
        click.Read(read - 16, read, 300, 200);
        click.Heard(7);
        if (c.released)
        {
            click.Released(c.serialAtRelease);
            // A release heard again (a frame shown twice) says nothing new.
            click.Released(c.serialNow);
        }
        click.Read(read + 184, read + 200, 300, 200);
        EXPECT_EQ(click.IsRepeat(c.serialNow), c.repeat) << c.name;
    }
    // The next press heard starts a click of its own: its release is waited for again.
    CDoubleClick click;
    click.Read(984, 1000, 10, 10);
    click.Heard(3);
    click.Released(3);
    click.Read(1984, 2000, 10, 10);
    click.Heard(4);
    click.Read(2184, 2200, 10, 10);
    EXPECT_TRUE(click.IsRepeat(5));
    EXPECT_FALSE(click.IsRepeat(4));
}
