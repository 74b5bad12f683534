// Keyboard entry: keys pressed on the real keyboard device reach the queue through the display
// layer's listeners, held keys repeat every 200 ms of engine time, the queue's full rules, the
// listeners put back when the last receiver goes, and the receivers' focus.
#include "display/DisplayFixture.h"

#include "scene/KeyboardInput.h"
#include "scene/LstBoxItem.h"

#include <string>
#include <vector>

namespace
{
constexpr uint8_t SC_ESCAPE = 0x01, SC_A = 0x1E, SC_B = 0x30, SC_BACKSPACE = 0x0E, SC_TAB = 0x0F, SC_ENTER = 0x1C,
                  SC_LSHIFT = 0x2A, SC_F1 = 0x3B, SC_SPACE = 0x39, SC_NUMPAD_ENTER = 0x9C, SC_HOME = 0xC7,
                  SC_UP = 0xC8, SC_PAGE_UP = 0xC9, SC_LEFT = 0xCB, SC_RIGHT = 0xCD, SC_END = 0xCF, SC_DOWN = 0xD0,
                  SC_PAGE_DOWN = 0xD1, SC_INSERT = 0xD2, SC_DELETE = 0xD3;

struct Key
{
    uint8_t scanCode;
    bool down;
};

// One frame: the keys the device reports, then the receiver's update at that engine time.
struct Frame
{
    std::vector<Key> keys;
    int32_t time;
    std::string codes; // what the queue holds after the update, as "c c c"
};

class KeyboardInputTest : public test::DisplayTest
{
protected:
    // The repeat clock is static state that all receivers share, and resetting it at both ends
    // keeps one test's held-key timing out of the next.
    void SetUp() override
    {
        test::DisplayTest::SetUp();
        Open(0);
        CKeyboardInput::ResetRepeatClockForTest();
    }
    void TearDown() override
    {
        CKeyboardInput::ResetRepeatClockForTest();
        test::DisplayTest::TearDown();
    }

    // Feeds the keys through the device and the message pump, as a frame does.
    static void Press(const std::vector<Key>& keys)
    {
        // All keys of a frame are injected first and then dispatched in one pump, so presses and
        // releases arrive in the order given.
        for (const Key& key : keys)
            InjectKeyboardKey(key.scanCode, key.down);
        DXDispatch();
    }
    // Pops until Pop returns 0, which means the queue is empty, and joins the codes with spaces.
    // It gives an empty string when no CKeyboardInput exists.
    static std::string Drain()
    {
        std::string codes;
        CKeyboardInput* input = CKeyboardInput::Peek();
        for (int32_t code; input && (code = input->Pop()) != 0;)
            codes += (codes.empty() ? "" : " ") + std::to_string(code);
        return codes;
    }
};
} // namespace

// Each case is a run of frames. For each frame the keys are fed, the receiver is updated at the
// frame's time, and the drained queue is compared. Special keys give edit codes 1..15. Character
// keys give the layout's character: A gives 97 and shifted B gives 66. F1 gives nothing.
TEST_F(KeyboardInputTest, KeySequencesBecomeCodesAndHeldKeysRepeat)
{
    struct Case
    {
        const char* name;
        // Repeat trace with Down pressed at 1000: 1100 and 1200 are not more than 200 ms later,
        // but 1201 is, so a second 10 comes and the clock moves to 1201. The next repeat needs
        // more than 1401, so 1402 gives one. After the release nothing repeats, even 1000 ms on.
        std::vector<Frame> frames;
    } cases[] = {
        {"each special key gives its edit code",
         {{{{SC_BACKSPACE, true}, {SC_BACKSPACE, false}, {SC_DELETE, true}, {SC_DELETE, false}}, 0, "1 2"},
          {{{SC_ENTER, true}, {SC_ENTER, false}, {SC_HOME, true}, {SC_HOME, false}, {SC_END, true}, {SC_END, false}},
           10,
           "3 4 5"},
          {{{SC_NUMPAD_ENTER, true}, {SC_NUMPAD_ENTER, false}, {SC_LEFT, true}, {SC_LEFT, false}, {SC_RIGHT, true},
            {SC_RIGHT, false}},
           20,
           "6 7 8"},
          {{{SC_UP, true}, {SC_UP, false}, {SC_DOWN, true}, {SC_DOWN, false}, {SC_INSERT, true}, {SC_INSERT, false}},
           30,
           "9 10 11"},
          {{{SC_PAGE_UP, true},
            {SC_PAGE_UP, false},
            {SC_PAGE_DOWN, true},
            {SC_PAGE_DOWN, false},
            {SC_TAB, true},
            {SC_TAB, false},
            {SC_ESCAPE, true},
            {SC_ESCAPE, false}},
           40,
           "12 13 14 15"}}},
        {"characters come from the layout, shift included; a key without one gives nothing",
         {{{{SC_A, true}, {SC_A, false}, {SC_SPACE, true}, {SC_SPACE, false}}, 0, "97 32"},
          {{{SC_LSHIFT, true}}, 10, ""},
          {{{SC_B, true}, {SC_B, false}}, 20, "66"},
          {{{SC_LSHIFT, false}, {SC_F1, true}, {SC_F1, false}}, 30, ""}}},
        {"a held key repeats once more than 200 ms have passed since it was last pushed",
         {{{{SC_DOWN, true}}, 1000, "10"},
          {{}, 1100, ""},
          {{}, 1200, ""},
          {{}, 1201, "10"},
          {{}, 1300, ""},
          {{}, 1402, "10"},
          {{{SC_DOWN, false}}, 1500, ""},
          {{}, 2500, ""}}},
        {"the time before the press counts from the last update",
         {{{}, 0, ""}, {{{SC_A, true}}, 150, "97"}, {{}, 200, ""}, {{}, 201, "97"}, {{{SC_A, false}}, 900, ""}}},
        {"only the key that set the repeat stops it",
         {{{{SC_A, true}, {SC_B, true}}, 0, "97 98"},
          {{{SC_A, false}}, 150, ""},
          {{}, 250, "98"},
          {{{SC_B, false}}, 300, ""},
          {{}, 1000, ""}}},
        {"a key without a character leaves the repeat to the key before",
         {{{{SC_A, true}, {SC_F1, true}}, 0, "97"}, {{{SC_F1, false}}, 100, ""}, {{}, 201, "97"}}},
    };
    // The press time is taken from the last update, not the frame that delivers the key. In the
    // fourth case A arrives with the update at 150 but counts from 0, so 200 gives nothing and 201
    // repeats. In the fifth case B was pushed last and owns the repeat, so releasing A at 150 does
    // not stop it and 250 gives 98.
    for (const Case& c : cases)
    {
        // Each case builds its own receiver, so the last-receiver rules below hand it a fresh
        // input object and the case's times start from a reset clock.
        CKeyboardInput::ResetRepeatClockForTest();
        CKeyboardReceiverItem receiver;
        ASSERT_TRUE(receiver.Init("Entry", 0, 0, 0.1f, 0.1f));
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            Press(c.frames[i].keys);
            receiver.Update(c.frames[i].time);
            EXPECT_EQ(Drain(), c.frames[i].codes) << c.name << ", frame " << i;
        }
        receiver.Release();
        // Keys still down go up before the next case.
        for (uint8_t code : {SC_A, SC_B, SC_DOWN, SC_F1, SC_LSHIFT})
            InjectKeyboardKey(code, false);
        DXDispatch();
    }
}

// Queue rules: pushing 0 is ignored. With all 256 slots unread a new code is dropped. Once
// something has been read, a push on a full queue first moves the unread codes to the front.
// Trace: 1..256 are pushed and 999 is dropped. Pop gives 1. Then 1000 shifts 2..256 to slots
// 0..254 and lands in slot 255, so the reads give 2..256 and then 1000.
TEST_F(KeyboardInputTest, AFullQueueMakesRoomFromWhatWasReadOrDropsTheCode)
{
    CKeyboardReceiverItem receiver;
    ASSERT_TRUE(receiver.Init("Entry", 0, 0, 0.1f, 0.1f));
    CKeyboardInput* input = CKeyboardInput::Peek();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->Pop(), 0);
    input->Push(0); // nothing
    EXPECT_EQ(input->GetUnreadCount(), 0);

    for (int32_t code = 1; code <= CKeyboardInput::QUEUE_SIZE; ++code)
        input->Push(code);
    input->Push(999); // nothing read yet: dropped
    EXPECT_EQ(input->m_nCount, 256);
    EXPECT_EQ(input->Pop(), 1);
    input->Push(1000); // one read: the 255 unread move to the front, the code follows them
    EXPECT_EQ(input->m_nReadPos, 0);
    EXPECT_EQ(input->m_nCount, 256);
    std::vector<int32_t> codes;
    for (int32_t code; (code = input->Pop()) != 0;)
        codes.push_back(code);
    ASSERT_EQ(codes.size(), 256u);
    for (int32_t i = 0; i < 255; ++i)
        EXPECT_EQ(codes[size_t(i)], i + 2);
    EXPECT_EQ(codes.back(), 1000);
    // Read to the end, the queue starts again from its first slot.
    EXPECT_EQ(input->m_nCount, 0);
    EXPECT_EQ(input->m_nReadPos, 0);
    input->Push(7);
    input->Clear();
    EXPECT_EQ(input->Pop(), 0);
}

// While any receiver lives, the key listeners are replaced, so the counting key-down listener sees
// nothing. When the last receiver is deleted, the listeners set before it (the counter for
// key-down, none for key-up) come back and the shared input object goes away.
TEST_F(KeyboardInputTest, TheLastReceiverPutsTheListenersBack)
{
    int before = 0;
    CInputListenerLambda listener([&before](CInputEvent*) { ++before; });
    SetInputListener(KeyDownListener, &listener);
    SetInputListener(KeyUpListener, nullptr);

    auto* first = new CKeyboardReceiverItem();
    auto* second = new CKeyboardReceiverItem();
    ASSERT_TRUE(first->Init("First", 0, 0, 0.1f, 0.1f));
    CKeyboardInput* input = CKeyboardInput::Peek();
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(second->Init("Second", 0, 0, 0.1f, 0.1f));
    EXPECT_EQ(CKeyboardInput::Get(), input); // one object for every receiver
    EXPECT_EQ(CKeyboardReceiverItem::GetReceiverCount(), 2);
    Press({{SC_A, true}, {SC_A, false}});
    EXPECT_EQ(before, 0);
    EXPECT_EQ(Drain(), "97");

    // A release counts once: the destructor's own release changes nothing.
    first->Release();
    first->Release();
    delete first;
    EXPECT_EQ(CKeyboardReceiverItem::GetReceiverCount(), 1);
    EXPECT_EQ(CKeyboardInput::Peek(), input);

    delete second;
    EXPECT_EQ(CKeyboardReceiverItem::GetReceiverCount(), 0);
    EXPECT_EQ(CKeyboardInput::Peek(), nullptr);
    EXPECT_EQ(KeyUpListener, nullptr);
    // With the counter back as key-down listener, one press and release count once.
    Press({{SC_A, true}, {SC_A, false}});
    EXPECT_EQ(before, 1);

    // A receiver made again takes the keyboard again.
    CKeyboardReceiverItem third;
    ASSERT_TRUE(third.Init("Third", 0, 0, 0.1f, 0.1f));
    Press({{SC_B, true}, {SC_B, false}});
    EXPECT_EQ(before, 1);
    EXPECT_EQ(Drain(), "98");
}

// Focus goes to whichever receiver was initialised last or was last given SetFocus(true).
// Releasing the focused receiver leaves none focused; focus does not pass to the other.
TEST_F(KeyboardInputTest, TheLastReceiverInitialisedOrGivenTheFocusHoldsIt)
{
    CKeyboardReceiverItem first, second;
    ASSERT_TRUE(first.Init("First", 0, 0, 0.1f, 0.1f));
    EXPECT_TRUE(first.HasFocus());
    ASSERT_TRUE(second.Init("Second", 0, 0, 0.1f, 0.1f));
    EXPECT_FALSE(first.HasFocus());
    EXPECT_TRUE(second.HasFocus());
    EXPECT_EQ(CKeyboardReceiverItem::GetFocused(), &second);
    first.SetFocus(true);
    EXPECT_TRUE(first.HasFocus());
    EXPECT_FALSE(second.HasFocus());
    first.Release();
    EXPECT_EQ(CKeyboardReceiverItem::GetFocused(), nullptr);
    EXPECT_FALSE(second.HasFocus());

    // Only the focused receiver reads the keyboard: the unfocused one lets the repeat wait.
    Press({{SC_A, true}});
    // The press queues its 97 on its own. The 500 ms gap would make a focused receiver repeat, but
    // the unfocused one adds nothing.
    second.Update(0);
    second.Update(500);
    EXPECT_EQ(Drain(), "97");
    InjectKeyboardKey(SC_A, false);
    DXDispatch();
}

TEST_F(KeyboardInputTest, HoldingDownInAFocusedListMovesTheSelectionOnceThenEvery200Ms)
{
    CLstBoxItem list;
    ASSERT_TRUE(list.Create("List", 0.1f, 0.1f, 0.4f, 0.5f, 0, 0.0625f, 0xFFFFFFFFu, 0xFF000000u, 0xFF323232u, -1,
                            0xFFFFFF00u));
    for (const char* line : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        list.AddLine(line);
    struct Step
    {
        std::vector<Key> keys;
        int32_t time;
        int32_t selected;
    } steps[] = {
        {{}, 0, 0},
        {{{SC_DOWN, true}}, 20, 1},
        {{}, 120, 1},
        {{}, 200, 1},
        {{}, 221, 2},
        {{}, 330, 2},
        {{}, 422, 3},
        {{{SC_DOWN, false}}, 520, 3},
        {{}, 1500, 3},
        {{{SC_END, true}, {SC_END, false}}, 1600, 9},
        {{{SC_UP, true}, {SC_UP, false}, {SC_UP, true}, {SC_UP, false}}, 1700, 7},
    };
    for (const Step& step : steps)
    {
        Press(step.keys);
        list.Update(step.time);
        EXPECT_EQ(list.GetLstPos(), step.selected) << "at " << step.time;
    }
}
