// Page command arguments: fields read in order, defaults kept for missing ones, flags, single
// numbers and colours.
#include "game/hud/CommandArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Ints fills the array in place from the text's leading numbers and returns how many it read; it
// stops at the first field that is not a number, so "12 x 5" reads 1 and the 5 is never reached.
TEST(CommandArgs, NumbersKeepTheirDefaultsWhereTheTextStops)
{
    struct Case
    {
        const char* text;
        std::vector<int32_t> values;
        int read;
    };
    // Once six values are filled, a seventh number such as the 99 is left unread; values beyond
    // the int32 range come back clamped, and null or empty text reads nothing.
    for (const Case& c : {Case{"", {-1, 3, 255, 255, 255, 0}, 0}, Case{nullptr, {-1, 3, 255, 255, 255, 0}, 0},
                          Case{"12", {12, 3, 255, 255, 255, 0}, 1},
                          Case{"  12 3000\t1 2 3 4 99", {12, 3000, 1, 2, 3, 4}, 6},
                          Case{"12 x 5", {12, 3, 255, 255, 255, 0}, 1}, Case{"-7 +8", {-7, 8, 255, 255, 255, 0}, 2},
                          Case{"99999999999 -99999999999", {INT32_MAX, INT32_MIN, 255, 255, 255, 0}, 2},
                          Case{"abc", {-1, 3, 255, 255, 255, 0}, 0}})
    {
        // The defaults are set afresh for each case because Ints writes into this array.
        int32_t values[6] = {-1, 3, 255, 255, 255, 0};
        CCommandArgs args(c.text);
        EXPECT_EQ(args.Ints(values, 6), c.read) << (c.text ? c.text : "null");
        EXPECT_EQ(std::vector<int32_t>(values, values + 6), c.values) << (c.text ? c.text : "null");
    }
}

TEST(CommandArgs, WordsThenNumbers)
{
    std::string subject = "none", speaker = "none";
    int32_t id = -5;
    // Words split on any run of whitespace, so the double space yields no empty word.
    CCommandArgs args("Attic  Gardien 5002 rest");
    EXPECT_TRUE(args.Word(subject));
    EXPECT_TRUE(args.Word(speaker));
    EXPECT_TRUE(args.Int(id));
    EXPECT_EQ(subject, "Attic");
    EXPECT_EQ(speaker, "Gardien");
    EXPECT_EQ(id, 5002);

    // A missing field stops the reading: a later field keeps its default even when the text
    // could supply it.
    std::string name = "keep";
    int32_t a = 1, b = 2;
    CCommandArgs stopped("Name x 7");
    EXPECT_TRUE(stopped.Word(name));
    EXPECT_FALSE(stopped.Int(a));
    EXPECT_FALSE(stopped.Int(b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // A failed Word leaves its target untouched, so name keeps "Name" from the earlier read.
    CCommandArgs empty("   ");
    EXPECT_FALSE(empty.Word(name));
    EXPECT_EQ(name, "Name");
}

TEST(CommandArgs, FlagsNumbersAndColours)
{
    // Flag reads the text as given: a leading space makes " 1" false, while "10" is true.
    EXPECT_TRUE(CCommandArgs::Flag("1"));
    EXPECT_TRUE(CCommandArgs::Flag("10"));
    EXPECT_FALSE(CCommandArgs::Flag(" 1"));
    EXPECT_FALSE(CCommandArgs::Flag("0"));
    EXPECT_FALSE(CCommandArgs::Flag(""));
    EXPECT_FALSE(CCommandArgs::Flag(nullptr));
    // Number skips leading spaces, takes a sign and stops at the first non-digit; "5000000000"
    // saturates at INT32_MAX.
    EXPECT_EQ(CCommandArgs::Number("42"), 42);
    EXPECT_EQ(CCommandArgs::Number(" -3x"), -3);
    EXPECT_EQ(CCommandArgs::Number("x"), 0);
    EXPECT_EQ(CCommandArgs::Number(nullptr), 0);
    EXPECT_EQ(CCommandArgs::Number("5000000000"), INT32_MAX);
    // The fourth argument goes to the top byte: 1, 2, 3, 128 gives 0x80010203.
    EXPECT_EQ(CCommandArgs::Colour(255, 255, 255, 0), 0x00FFFFFFu);
    EXPECT_EQ(CCommandArgs::Colour(1, 2, 3, 128), 0x80010203u);
    EXPECT_EQ(CCommandArgs::Colour(-1, 256, 0, -7), 0xFFFFFF00u);
}
