/*
 * Checks the key tables from both sides: each key name maps to an index, and each index maps to a
 * virtual-key code and a scan code. The reverse tables map codes back to indices. The fixture
 * tests show that opening the keyboard switches the current tables to scan codes. They then trace
 * pressed keys through the layout to the single character that GetCharFromScanCode reports,
 * including shift, caps lock and characters above 127.
 */
#include "DisplayFixture.h"

#include "platform/input/Keyboard.h"
#include "platform/system/CodePage.h"

using test::DisplayTest;

TEST(KeyTables, ForwardAndReverseTablesOfBothKinds)
{
    // Each row ties one name to its index and to its codes in both forward tables, and the name
    // lookup must round-trip through that index.
    struct Case
    {
        const char* name;
        int index;
        uint8_t vk;
        uint8_t dik;
    } cases[] = {
        {"escape", 1, 0x1B, 0x01},      {"a", 30, 0x41, 0x1E},         {"numapdDecimal", 83, 0x6E, 0x53},
        {"f13", 86, 0x7C, 0x64},        {"numpadEnter", 102, 0x6C, 0x9C}, {"erase", 117, 0x2E, 0xD3},
        {"capital", 58, 0x14, 0x3A},    {"control", 121, 0x11, 0x1D},  {"alt", 122, 0x12, 0x38},
        {"shift", 123, 0x10, 0x2A},     {"appMenu", 120, 0x5D, 0xDD},  {"minus", 12, 0xFF, 0x0C},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetKeyIndex(c.name), c.index);
        EXPECT_STREQ(GetKeyName(c.index), c.name);
        EXPECT_EQ(GetKeyCodeTable(KEY_TABLE_VIRTUAL)[c.index], c.vk);
        EXPECT_EQ(GetKeyCodeTable(KEY_TABLE_SCANCODE)[c.index], c.dik);
    }
    // The reverse tables are indexed by code and give back a key index, so they are the inverse of
    // the forward tables above.
    const uint8_t* byScan = GetKeyIndexTable(KEY_TABLE_SCANCODE);
    const uint8_t* byVk = GetKeyIndexTable(KEY_TABLE_VIRTUAL);
    // Codes used by several indices keep the highest index.
    EXPECT_EQ(byScan[0x1D], 121); // "control", not "leftControl"
    EXPECT_EQ(byScan[0x38], 122);
    EXPECT_EQ(byScan[0x2A], 123);
    // Index 12 ("minus") also has virtual code 0xFF, but 106 is higher and wins; likewise index 83
    // loses 0x6E to 104.
    EXPECT_EQ(byVk[0xFF], 106); // "sysrq"
    EXPECT_EQ(byVk[0x6E], 104); // "numpadComma"
    // Codes no index uses map to 0; names are exact.
    EXPECT_EQ(byScan[0x54], 0);
    EXPECT_EQ(byVk[0x07], 0);
    // Lookup is case-sensitive, and index 0 is the "no key" answer, matched by the empty name at
    // index 0.
    EXPECT_EQ(GetKeyIndex("Escape"), 0);
    EXPECT_EQ(GetKeyIndex(""), 0);
    EXPECT_STREQ(GetKeyName(0), "");
    // 124 lies just past shift's 123, and it gets the same empty name as index 0.
    EXPECT_STREQ(GetKeyName(124), "");
}

TEST_F(DisplayTest, TheKeyboardSwitchesTheCurrentTablesToScanCodes)
{
    SelectKeyTables(KEY_TABLE_VIRTUAL);
    EXPECT_EQ(KeyCodes[1], 0x1B);
    // 7 is neither table kind, so the selection and the current arrays stay as they were.
    SelectKeyTables(7); // changes nothing
    EXPECT_EQ(KeyTableKind, KEY_TABLE_VIRTUAL);
    // Opening the keyboard selects the scan-code kind and refreshes both KeyCodes and KeyIndices,
    // so escape reads 0x01 forwards and 1 backwards.
    Open(0);
    EXPECT_EQ(KeyTableKind, KEY_TABLE_SCANCODE);
    EXPECT_EQ(KeyCodes[1], 0x01);
    EXPECT_EQ(KeyIndices[0x01], 1);
}

TEST_F(DisplayTest, CharacterOfTheLastKeyInTheLayout)
{
    Open(0);
    // Presses every key in order, dispatches, and reads the character. It then releases the keys
    // and dispatches again, so the next call starts with no key held.
    auto typed = [](std::initializer_list<uint8_t> keys) {
        for (uint8_t k : keys)
            InjectKeyboardKey(k, true);
        DXDispatch();
        int c = GetCharFromScanCode();
        for (uint8_t k : keys)
            InjectKeyboardKey(k, false);
        DXDispatch();
        return c;
    };
    EXPECT_EQ(typed({0x1E}), 97);        // a
    EXPECT_EQ(typed({0x2A, 0x1E}), 65);  // shift + a
    EXPECT_EQ(typed({0x1C}), 0);         // enter: 13 is below 32
    EXPECT_EQ(typed({0x02}), '1');
    EXPECT_EQ(typed({0x36, 0x02}), '!'); // right shift + 1
    EXPECT_EQ(typed({0x39}), ' ');
    EXPECT_EQ(typed({0x3B}), 0);         // F1 types nothing
    // Caps lock toggles letters only.
    InjectKeyboardKey(0x3A, true);
    InjectKeyboardKey(0x3A, false);
    EXPECT_EQ(typed({0x10}), 'Q');
    EXPECT_EQ(typed({0x2A, 0x10}), 'q');
    EXPECT_EQ(typed({0x0B}), '0');
}

namespace
{
// Only unshifted scan code 0x03 is changed; every other key and shift state comes from
// UsKeyboardLayout.
uint32_t FrenchishLayout(uint8_t scan, bool shifted)
{
    if (scan == 0x03 && !shifted)
        return 0xE9; // é
    return UsKeyboardLayout(scan, shifted);
}
} // namespace

// The result is a signed char value, so 0xE9 (233) comes out as 233 - 256 = -23.
TEST_F(DisplayTest, CharactersAbove127ComeOutNegative)
{
    Open(0);
    SetKeyboardLayout(&FrenchishLayout);
    InjectKeyboardKey(0x03, true);
    DXDispatch();
    EXPECT_EQ(GetCharFromScanCode(), static_cast<int8_t>(0xE9)); // é in code page 1252
    InjectKeyboardKey(0x03, false);
    InjectKeyboardKey(0x2A, true);
    InjectKeyboardKey(0x03, true);
    DXDispatch();
    EXPECT_EQ(GetCharFromScanCode(), static_cast<int8_t>(0xC9)); // É with shift
    // Unset before the test ends so FrenchishLayout is not left installed for later tests.
    SetKeyboardLayout(nullptr);
}
