// Modules, database, dialogue, inventory, drag and printing commands run from Lua: their
// answers without their targets, and with a current page, a game page and a print manager.
#include "ScriptFixture.h"

#include "core/CoreCommand.h"
#include "game/inventory/PrintManager.h"
#include "scene/Interface.h"
#include "scene/SprItem.h"
#include "sound/SoundManager.h"

namespace
{
using scripttest::ScriptFixture;

// A page that keeps what its choice of lines was given.
class ChoicePage : public CInterface
{
public:
    ChoicePage() : CInterface(640, 480) {}
    // Records the formatted arguments before forwarding to the base page, so the test sees the
    // page's real answer and can still check what it was given.
    bool PlayDialogText(const char* speaker, int32_t kind, int32_t t1, int32_t t2, int32_t t3, int32_t t4,
                        uint32_t colour, uint32_t extra) override
    {
        char text[160];
        // Colour and extra are printed as eight upper-case hex digits, so 0xFF010203 gives
        // "FF010203"; text longer than 159 characters is cut by snprintf.
        std::snprintf(text, sizeof text, "%s %d %d %d %d %d %08X %08X", speaker, kind, t1, t2, t3, t4, colour, extra);
        choice = text;
        return CInterface::PlayDialogText(speaker, kind, t1, t2, t3, t4, colour, extra);
    }
    // Holds only the last PlayDialogText call and stays empty until one is made.
    std::string choice;
};

// A script that keeps the sounds it hears ended in the global HEARD.
const char* const LISTENER = R"lua(
%s = {}
function %s.Initialize() end
function %s.SoundNotify(sound, first, second, number)
    HEARD = (HEARD or "") .. format("%s:%%s %%s %%s %%s;", sound, first, second, number)
end
)lua";

class GameSideCommandsTest : public ScriptFixture
{
protected:
    struct Case
    {
        const char* call;
        const char* answer;
    };
    // Each call is run as the right side of "R = ...", so its first result is read back as the
    // text of the global R; a call that returns nothing reads as "nil".
    void Expect(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            // ASSERT_EQ inside a helper returns only from Expect, so a failed run skips the
            // remaining cases of that list while the calling test goes on to its next statement.
            ASSERT_EQ(Run(std::string("R = ") + c.call), 0) << c.call << LogText();
            EXPECT_EQ(Global("R"), c.answer) << c.call;
        }
    }
    // Builds a script whose table and report prefix are both the given name, writes it to
    // Scp\NAME.scp, creates and initializes it under a fresh handle and returns that handle; each
    // SoundNotify it gets appends "NAME:sound first second number;" to the Lua global HEARD.
    int32_t Listener(const char* name)
    {
        char text[512];
        // The template holds four %s, all filled with the name; its %%s pairs come out as %s and
        // are left for Lua's format. With "PAGE", a notify of -1 0 1 1 adds "PAGE:-1 0 1 1;".
        std::snprintf(text, sizeof text, LISTENER, name, name, name, name);
        const std::string file = std::string("Scp\\") + name + ".scp";
        WriteData(file, text);
        const int32_t handle = GetNewScriptHandle();
        EXPECT_TRUE(manager->CreateScript(nullptr, handle, file.c_str())) << LogText();
        EXPECT_TRUE(manager->InitializeScript(handle));
        return handle;
    }
};

TEST_F(GameSideCommandsTest, MissingTargetsAnswerAsTheyShould)
{
    // With no puzzle, database, dialogue page, inventory or print manager, most calls answer -1;
    // the stops and destroys answer 0, GetPuzzle answers an empty text and GetDraggedItemName
    // gives nil.
    Expect({
        {"StartPuzzle('Coffre')", "0"},      {"StopPuzzle()", "0"},
        {"StopPuzzleIm()", "0"},             {"GetPuzzle()", ""},
        {"CreateDatabase('Scp\\\\Base.scp')", "-1"}, {"DestroyDatabase()", "0"},
        {"SetCard(3)", "-1"},                {"GetNextCard()", "-1"},
        {"GetPrevCard()", "-1"},             {"SetCurChapter(0)", "-1"},
        {"SetCurSubChapter(1, 2)", "-1"},    {"GetCard(3)", "-1"},
        {"ShowBaseDoc('CARD', 3)", "-1"},
        {"CloseBaseDoc()", "-1"},            {"PlayDialog('Player', 0, 5, 1, 2, 3)", "-1"},
        {"PlayDialog('Player', 0, -1, 1, 2, 3)", "-1"},
        {"PlayMultipleChoiceDialog('M', 0, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6)", "-1"},
        {"StopDialog()", "-1"},              {"AddInventoryItem('Clef')", "-1"},
        {"SupInventoryItem('Clef')", "-1"},  {"IsItemInInventory('Clef')", "-1"},
        {"SetDraggedItem('Clef')", "-1"},    {"RemDraggedItem('Clef')", "-1"},
        {"IsDraggedItem('Clef')", "-1"},     {"HasDraggedItem()", "-1"},
        {"GetDraggedItemName()", "nil"},     {"DestroyPrintManager()", "0"},
        {"PrintScreenshot()", "-1"},         {"PrintDatabase(1)", "-1"},
        {"PrintChapter(1, 0)", "-1"},        {"PrintCard(1, 2)", "-1"},
        {"SetGreyscale(1)", "-1"},           {"GetGreyscale()", "-1"},
        {"SetQuality(1)", "-1"},             {"GetQuality()", "-1"},
    });
    // The close asked by StopPuzzle waits in the core's queue for the next frame.
    ASSERT_FALSE(core->GetCommands().empty());
    // back() is the newest queued command, the one StopPuzzle added.
    EXPECT_EQ(core->GetCommands().back().m_nKind, CORE_COMMAND_CLOSE_PAGE);
    // Pausing and resuming work on the core's page state, so they take effect without a running
    // puzzle.
    ASSERT_EQ(Run("PausePuzzle()"), 0);
    EXPECT_TRUE(core->IsPageSuspended());
    ASSERT_EQ(Run("ResumePuzzle()"), 0);
    EXPECT_FALSE(core->IsPageSuspended());
}

TEST_F(GameSideCommandsTest, PagesDragShowDocumentsAndHoldTheInventory)
{
    ChoicePage page;
    CInterface gamePage(1024, 768);
    // The current page takes drags and dialogues; the main page set next holds the inventory.
    core->SetCurrentInterface(&page);
    core->SetMainInterface(&gamePage);
    CSprItem* key = new CSprItem();
    key->m_Name = "Clef";
    // The core has to know an item called Clef for drag and inventory names to resolve; Absent is
    // never added.
    core->AddItem(key);

    Expect({
        {"ShowBaseDoc('card', 3)", "-1"}, // kinds are compared exactly
        {"ShowBaseDoc('PAGE', 3)", "-1"},
        {"ShowBaseDoc('SUBCHAPTER', 9)", "0"},
    });
    // SUBCHAPTER 9 is expected to land in the drag position as the pair 2 and 9.
    EXPECT_TRUE(page.m_bDragPosSet);
    EXPECT_EQ(page.m_DragPos[0], 2);
    EXPECT_EQ(page.m_DragPos[1], 9);
    Expect({{"CloseBaseDoc()", "0"}});
    // Closing the document clears the drag position it set.
    EXPECT_FALSE(page.m_bDragPosSet);

    // Names are matched without regard to case, so 'cLEF' matches Clef; an unknown name answers 0
    // yet starts no drag.
    Expect({
        {"HasDraggedItem()", "0"},         {"GetDraggedItemName()", "nil"},
        {"SetDraggedItem('Clef')", "0"},   {"HasDraggedItem()", "1"},
        {"IsDraggedItem('cLEF')", "1"},    {"IsDraggedItem('Porte')", "0"},
        {"GetDraggedItemName()", "Clef"},
        {"RemDraggedItem('Porte')", "0"}, // any name ends the drag
        {"HasDraggedItem()", "0"},         {"IsDraggedItem('Clef')", "0"},
        {"SetDraggedItem('Absent')", "0"}, {"HasDraggedItem()", "0"},
    });
    ASSERT_EQ(Run("UndoDrag()"), 0);

    // The inventory is the game page's, not the current page's.
    Expect({
        {"AddInventoryItem('Absent')", "-1"}, {"AddInventoryItem('Clef')", "0"},
        {"IsItemInInventory('Clef')", "1"},  {"SupInventoryItem('Clef')", "0"},
        {"IsItemInInventory('Clef')", "0"},
    });
    // Nothing went to the current page, which shows the item went to the main page.
    EXPECT_TRUE(page.m_Items.empty());

    Expect({{"PlayMultipleChoiceDialog('Menu', 2, 10, 11, -1, 12, 1, 2, 3, 255, 128, 0)", "0"}, {"StopDialog()", "0"}});
    // Each colour gets an FF top byte over its three parts: 1, 2, 3 give FF010203 and 255, 128, 0
    // give FFFF8000.
    EXPECT_EQ(page.choice, "Menu 2 10 11 -1 12 FF010203 FFFF8000");

    // Both pages are locals, so the core must stop pointing at them before they are destroyed.
    core->SetCurrentInterface(nullptr);
    core->SetMainInterface(nullptr);
}

TEST_F(GameSideCommandsTest, ALineWithoutSoundEndsAtOnce)
{
    ChoicePage page;
    core->SetCurrentInterface(&page);
    page.m_nScript = Listener("PAGE");
    CSoundManagerEx* sounds = new CSoundManagerEx();
    sounds->SetNotifyScript(Listener("SOUNDS"));
    page.m_pSoundManager = sounds;

    Expect({{"PlayDialog('Player', 0, -1, 1, 2, 3)", "0"}});
    // With line -1 the sound manager's script hears first, then the page's, both with -1 0 1 1.
    EXPECT_EQ(Global("HEARD"), "SOUNDS:-1 0 1 1;PAGE:-1 0 1 1;");
    // The manager's script is the page's: it hears once.
    sounds->SetNotifyScript(page.m_nScript);
    ASSERT_EQ(Run("HEARD = nil"), 0);
    Expect({{"PlayDialog('Player', 0, -7, 1, 2, 3)", "0"}});
    EXPECT_EQ(Global("HEARD"), "PAGE:-7 0 1 1;");
    // A line the string table does not hold fails with the page's message.
    Expect({{"PlayDialog('Player', 0, 5, 1, 2, 3)", "-1"}});
    core->SetCurrentInterface(nullptr);
}

TEST_F(GameSideCommandsTest, PrintSettingsKeepTheirValues)
{
    // Any non-zero greyscale is stored as 1, so SetGreyscale(5) reads back 1.
    Expect({{"CreatePrintManager()", "0"}, {"GetGreyscale()", "0"}, {"SetGreyscale(5)", "0"}, {"GetGreyscale()", "1"},
            {"SetGreyscale(0)", "0"}, {"GetGreyscale()", "0"}});
    struct Quality
    {
        int set;
        int32_t stored;
        const char* read;
    } qualities[] = {{0, -4, "0"}, {1, -3, "1"}, {2, -2, "2"}, {3, -1, "3"}, {7, -1, "3"}, {-5, -1, "3"}};
    // Qualities 0 to 3 are stored as value minus 4 (0 becomes -4) and read back unchanged; 7 and
    // -5 are both stored as -1 and read as 3.
    for (const Quality& q : qualities)
    {
        // The c_str pointer belongs to a temporary string that lives until the end of the full
        // expression, so it is still valid for the whole Expect call.
        Expect({{("SetQuality(" + std::to_string(q.set) + ")").c_str(), "0"}, {"GetQuality()", q.read}});
        EXPECT_EQ(core->GetPrintManager()->m_quality, q.stored) << q.set;
    }
    // A screenshot still fails with a print manager present; once it is destroyed the settings
    // answer -1 again.
    Expect({{"PrintScreenshot()", "-1"}, {"DestroyPrintManager()", "0"}, {"GetQuality()", "-1"}});
    EXPECT_EQ(core->GetPrintManager(), nullptr);
}
} // namespace
