// The workshop page's text commands, the key that empties a carried container, the arrows that
// page through the pending combinations and scroll the info text, and the lines spoken while
// the workshop is open.
#include "GameStateFixture.h"
#include "hud/HudFixture.h"

#include "game/atelier/AtelierInterface.h"
#include "game/inventory/Objectives.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
using gamestate::GameStateTest;
using gamestate::RecordingPage;

// An in-game page that answers every command passed on to it with "game".
class CommandPage : public RecordingPage
{
public:
    const char* SendCommand(const char* name, const char* arguments) override
    {
        // Records the command as "name arguments", with a null argument written as an empty
        // string, so a passed-on command with no argument reads "QuitAtelier " with a trailing
        // space. The fixed "game" answer lets each test tell a passed-on command from one the
        // workshop answered itself.
        commands.push_back(std::string(name) + " " + (arguments ? arguments : ""));
        return "game";
    }
    std::vector<std::string> commands;
};

// The page underneath: it speaks the workshop's lines.
class SpeakingPage : public CInterface
{
public:
    SpeakingPage() : CInterface(1024, 768) {}
    bool PlayDialog(const char* speaker, int32_t display, int32_t lineId, uint32_t colour,
                    CSoundManagerEx*) override
    {
        // The colour is written as eight upper-case hex digits, so 0xFFFFFFFF reads "FFFFFFFF".
        // snprintf cuts anything past 95 characters.
        char text[96];
        std::snprintf(text, sizeof text, "PlayDialog %s %d %d %08X", speaker, display, lineId, colour);
        calls.push_back(text);
        return true;
    }
    void StopDialog() override { calls.push_back("StopDialog"); }
    std::vector<std::string> calls;
};

// A workshop page that records what it shows, plays and closes.
class CommandAtelier : public CAtelierInterface
{
public:
    // Each override records a string in place of the real effect. A hint is wrapped in quotes so a
    // one-space hint shows up as "hint ' '".
    CommandAtelier() : CAtelierInterface(1024, 768) {}
    void QuitWorkshop(CWidget*) override { calls.push_back("Quit"); }
    void PlayPageSound(const char* name) override { calls.push_back(std::string("sound ") + name); }
    void ShowTimedMessage(const char* text, uint32_t) override { calls.push_back(std::string("hint '") + text + "'"); }
    std::vector<std::string> calls;
};

class AtelierCommandsTest : public GameStateTest
{
protected:
    // The game page is made the main interface so commands the workshop passes on land in
    // game.commands. The page underneath is set as the previous page so the workshop's PlayDialog
    // and StopDialog calls reach underneath.calls.
    void SetUp() override
    {
        GameStateTest::SetUp();
        core->SetMainInterface(&game);
        ResetInventory();
        ASSERT_TRUE(atelier.Create(nullptr));
        atelier.m_pPreviousPage = &underneath;
    }
    void TearDown() override
    {
        // The cursor item is detached before it is deleted, so the core never holds a pointer to a
        // freed item.
        CItem* cursorItem = core->GetAttachedItem();
        core->DetachCursorItem();
        delete cursorItem;
        atelier.Release();
        GameStateTest::TearDown();
    }

    // Each call makes a fresh widget even if one of that name already exists, so names can repeat
    // under the root.
    CWidget* AddWidget(const char* name)
    {
        CWidget* widget = new CWidget(name, 0.1f, 0.1f, 0.1f, 0.1f, ANCHOR_RELATIVE, -1, true, false);
        atelier.GetRoot()->AddChild(widget, false);
        return widget;
    }
    // The page's widget of that name (one the page makes itself, or one added here).
    CWidget* Named(const char* name)
    {
        // Only adds a widget when the page has none of that name, so the page's own widget is
        // preferred.
        CWidget* widget = atelier.GetRoot()->FindByName(name);
        return widget ? widget : AddWidget(name);
    }
    // A sprite item with frames but no sheet, in place of the widget's item.
    CSprItem* AddSprite(CWidget* widget, int32_t frames)
    {
        // The old item is deleted first so the widget carries only the new sprite. With no sheet,
        // only the frame count and the current frame can be checked.
        widget->DeleteItem();
        CSprItem* sprite = new CSprItem();
        sprite->m_nFrameCount = frames;
        widget->AttachItem(sprite);
        return sprite;
    }
    // The object is carried with a drag sprite, as after a click on it.
    void Carry(const char* name)
    {
        // Both the carried object and a drag sprite of the same name are set, since the tests
        // check both after a command or a key press.
        CInventoryStore& store = GetInventory();
        store.m_Carried = CInventoryObject(name, -1, 0);
        store.m_pDragSprite = new CSprItem();
        store.m_pDragSprite->m_Name = name;
    }
    std::string Send(const char* name, const char* argument)
    {
        // A null answer becomes "(null)" so EXPECT_EQ always compares strings.
        const char* answer = atelier.SendCommand(name, argument);
        return answer ? answer : "(null)";
    }

    // Members are destroyed in reverse order, so the workshop goes before the pages it points to.
    CommandPage game;
    SpeakingPage underneath;
    CommandAtelier atelier;
};

TEST_F(AtelierCommandsTest, QueriesAnswerThemselvesAndEverythingElseGoesToTheGamePage)
{
    struct Case
    {
        const char* carried; // "" for nothing
        int32_t combiState;
        const char* name;
        const char* argument;
        // A passed-on case expects the answer "game" and exactly one recorded command.
        const char* answer; // null: passed on, the game page's answer
    };
    // Command names match in any case ("isinatelier"), while the object name does not.
    // IsDraggedItem with a null or empty argument answers 1 only when nothing is carried, and
    // IsAtelierBusy answers 1 for combination state 3.
    const Case cases[] = {
        {"", 0, "IsInAtelier", nullptr, "1"},
        {"", 0, "isinatelier", "", "1"},
        {"", 0, "IsAtelierBusy", nullptr, "0"},
        {"", 3, "IsAtelierBusy", nullptr, "1"},
        {"", 0, "HasDraggedItem", nullptr, "0"},
        {"BidonDAcide", 0, "HasDraggedItem", nullptr, "1"},
        {"", 0, "IsDraggedItem", "", "1"},
        {"", 0, "IsDraggedItem", nullptr, "1"},
        {"", 0, "IsDraggedItem", "BidonDAcide", "0"},
        {"BidonDAcide", 0, "IsDraggedItem", "BidonDAcide", "1"},
        {"BidonDAcide", 0, "ISDRAGGEDITEM", "bidondacide", "0"}, // the name counts case
        {"BidonDAcide", 0, "IsDraggedItem", "", "0"},
        {"BidonDAcide", 0, "IsDraggedItemAObjectOfClass", "@BidonsVidables", "1"},
        {"BidonDAcide", 0, "IsDraggedItemAObjectOfClass", "@GlobesPleins", "0"},
        {"BidonDAcide", 0, "IsDraggedItemAObjectOfClass", nullptr, "0"},
        {"", 0, "IsDraggedItemAObjectOfClass", "@BidonsVidables", "0"},
        // Commands with an effect, and names the page does not know, are passed on.
        {"", 0, "EndVoixOff", nullptr, nullptr},
        {"", 0, "SetAvatar", "2", nullptr},
        {"", 0, "SayObjective", nullptr, nullptr},
        {"", 0, "DisableEnquete", nullptr, nullptr},
        {"", 0, "DisplayArgent", "1", nullptr},
        {"", 0, "IsInAtelierX", nullptr, nullptr},
        {"", 0, "", nullptr, nullptr},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.name) + " " + (test.argument ? test.argument : "(null)") + " carrying '" +
                     test.carried + "'");
        // An empty name carries nothing, so the case checks the empty hand.
        if (*test.carried)
            Carry(test.carried);
        atelier.m_nCombiState = test.combiState;
        game.commands.clear();
        EXPECT_EQ(Send(test.name, test.argument), test.answer ? test.answer : "game");
        // Built the same way CommandPage records it, so a missing argument gives "EndVoixOff "
        // with a trailing space.
        const std::vector<std::string> passed = {std::string(test.name) + " " +
                                                 (test.argument ? test.argument : "")};
        // A query the workshop answers itself must reach the game page not at all.
        EXPECT_EQ(game.commands, test.answer ? std::vector<std::string>{} : passed);
        // The carried object is cleared and the state reset between cases; otherwise the later
        // empty-handed class query would still see BidonDAcide and answer 1.
        LeaveDraggedItem();
        atelier.m_nCombiState = 0;
    }
}

TEST_F(AtelierCommandsTest, QuitAtelierClosesTheWorkshopThenPassesOn)
{
    // QuitAtelier both closes the workshop, recorded as "Quit", and still returns the game page's
    // answer.
    EXPECT_EQ(Send("QuitAtelier", nullptr), "game");
    EXPECT_EQ(atelier.calls, std::vector<std::string>{"Quit"});
    EXPECT_EQ(game.commands, std::vector<std::string>{"QuitAtelier "});
    EXPECT_TRUE(underneath.calls.empty()); // no dialogue check
}

TEST_F(AtelierCommandsTest, LinesMakeThePageDeafUntilEndVoixOff)
{
    CWidget* key = AddWidget("Unmount");
    // Playing a line forwards it to the page underneath, marks the workshop not ready and sets
    // combination state 8.
    EXPECT_TRUE(atelier.PlayDialog("Player", 1, 2188, 0xFFFFFFFFu, nullptr));
    EXPECT_EQ(underneath.calls, std::vector<std::string>{"PlayDialog Player 1 2188 FFFFFFFF"});
    EXPECT_FALSE(atelier.m_bReady);
    EXPECT_EQ(atelier.m_nCombiState, 8);

    // No hover, click or release reaches anything meanwhile.
    for (int32_t code : {WIDGET_ENTER, WIDGET_LEAVE, WIDGET_CLIC, WIDGET_RELEASE})
        for (uintptr_t button : {1u, 2u})
            atelier.OnEvent(key, code, button);
    // No hint, sound or quit was recorded, so every event was dropped.
    EXPECT_TRUE(atelier.calls.empty());

    // EndVoixOff stops the dialogue underneath, makes the page ready and clears state 8 to 0.
    // After that, a leave event on the key works again and shows a blank hint.
    Send("EndVoixOff", nullptr);
    EXPECT_EQ(underneath.calls.back(), "StopDialog");
    EXPECT_TRUE(atelier.m_bReady);
    EXPECT_EQ(atelier.m_nCombiState, 0);
    atelier.OnEvent(key, WIDGET_LEAVE, 0);
    EXPECT_EQ(atelier.calls, std::vector<std::string>{"hint ' '"});
}

TEST_F(AtelierCommandsTest, EndVoixOffMovesACombinationsLineOnToItsNextStep)
{
    struct Case
    {
        int32_t before;
        bool readyBefore;
        int32_t after;
        bool readyAfter;
        bool stopped;
    };
    // Only states 8 and 9 react. 8 returns to 0 and ready. 9 moves to 4 without becoming ready.
    // Both stop the dialogue. States 0, 7 and 4 are left as they were, with no StopDialog.
    const Case cases[] = {
        {8, false, 0, true, true},
        {9, false, 4, false, true}, // the combination step makes the page ready again
        {0, true, 0, true, false},
        {7, false, 7, false, false},
        {4, false, 4, false, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE("state " + std::to_string(test.before));
        underneath.calls.clear();
        atelier.m_nCombiState = test.before;
        atelier.m_bReady = test.readyBefore;
        Send("EndVoixOff", nullptr);
        EXPECT_EQ(atelier.m_nCombiState, test.after);
        EXPECT_EQ(atelier.m_bReady, test.readyAfter);
        EXPECT_EQ(underneath.calls, test.stopped ? std::vector<std::string>{"StopDialog"} : std::vector<std::string>{});
    }

    // A line spoken while a combination waits for its voice-over keeps state 9.
    atelier.m_nCombiState = 9;
    atelier.PlayDialog("Insecte", 0, 2192, 0xFFFFFFFFu, nullptr);
    EXPECT_EQ(atelier.m_nCombiState, 9);
    EXPECT_FALSE(atelier.m_bReady);
}

TEST_F(AtelierCommandsTest, MarksAndAvatarFollowTheirCommands)
{
    CWidget* mark = Named("WMark2");
    // The mark starts hidden, so a visible mark after a case proves the command showed it.
    mark->SetVisible(false);
    struct MarkCase
    {
        const char* argument;
        int32_t level;
        bool visible, sprite;
    };
    // The argument is read like atoi: leading spaces, a sign and trailing junk are allowed ("
    // +2x" gives 2), and "" gives 0. Any nonzero level shows the mark. Only levels 3 and 2 leave a
    // sprite on it; 12 and -1 leave it visible with no item.
    const MarkCase marks[] = {
        {"3", 3, true, true}, {"  +2x", 2, true, true}, {"0", 0, false, false},
        {"12", 12, true, false}, {"", 0, false, false}, {"-1", -1, true, false},
    };
    for (const MarkCase& test : marks)
    {
        SCOPED_TRACE(std::string("SetMark2 '") + test.argument + "'");
        EXPECT_EQ(Send("SetMark2", test.argument), "game");
        EXPECT_EQ(atelier.m_nMarkLevels[1], test.level);
        EXPECT_EQ(mark->m_bVisible, test.visible);
        EXPECT_EQ(mark->m_pItem != nullptr, test.sprite);
    }
    // SetMark2 writes slot 1 only; slot 0 stays 0.
    EXPECT_EQ(atelier.m_nMarkLevels[0], 0);

    CSprItem* avatar = AddSprite(Named("Avatar"), 4);
    struct AvatarCase
    {
        const char* argument;
        int32_t field, frame;
    };
    // Values 7 and -1 reset the stored frame to 0. 4 is stored but the four-frame sprite falls
    // back to frame 0.
    const AvatarCase avatars[] = {
        {"3", 3, 3}, {"7", 0, 0}, {"2", 2, 2}, {"-1", 0, 0}, {"4", 4, 0}, // frame 4 not in a 4-frame sheet
    };
    for (const AvatarCase& test : avatars)
    {
        SCOPED_TRACE(std::string("SetAvatar ") + test.argument);
        EXPECT_EQ(Send("SetAvatar", test.argument), "game");
        EXPECT_EQ(atelier.m_nAvatarFrame, test.field);
        EXPECT_EQ(avatar->m_nCurrentFrame, test.frame);
    }
}

TEST_F(AtelierCommandsTest, SayObjectiveQueuesThePlayersLine)
{
    struct Case
    {
        int32_t objective, priority, line;
    };
    // The line is the priority objective when one is set, otherwise the current objective,
    // otherwise 3782. For example, objective 120 with priority 130 gives 130.
    const Case cases[] = {{-1, -1, 3782}, {120, -1, 120}, {120, 130, 130}, {-1, 130, 130}};
    for (const Case& test : cases)
    {
        RestoreObjectives(test.objective, test.priority);
        atelier.m_nVoiceTextId = -1;
        atelier.m_sVoiceSpeaker.clear();
        Send("SayObjective", nullptr);
        EXPECT_EQ(atelier.m_nVoiceTextId, test.line);
        EXPECT_EQ(atelier.m_sVoiceSpeaker, "Player");
    }
    // Objectives are cleared so later tests start with none.
    RestoreObjectives(-1, -1);
}

TEST_F(AtelierCommandsTest, DisablingTheMenuButtonsDisablesTheirItems)
{
    const char* buttons[] = {"Menu", "Journal", "Bricolage", "Ideogramme", "Enquete", "StoreAll"};
    std::vector<CSprItem*> items;
    for (const char* name : buttons)
    {
        // Every button starts enabled with a one-frame sprite, so any disabled state comes from
        // the commands.
        Named(name)->Enable(true);
        items.push_back(AddSprite(Named(name), 1));
    }
    CWidget* enquete = atelier.GetRoot()->FindByName("Enquete");

    // DisableEnquete disables only the Enquete widget and its sprite; Menu stays enabled.
    Send("DisableEnquete", nullptr);
    EXPECT_FALSE(enquete->m_bEnabled);
    EXPECT_FALSE(items[4]->IsEnabled());
    EXPECT_TRUE(atelier.GetRoot()->FindByName("Menu")->m_bEnabled);

    // The lower-case name shows the command is matched in any case. The first five buttons are
    // disabled, and StoreAll, the sixth, is left enabled.
    Send("disablemenubuttons", nullptr);
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(atelier.GetRoot()->FindByName(buttons[i])->m_bEnabled) << buttons[i];
        EXPECT_FALSE(items[i]->IsEnabled()) << buttons[i];
    }
    EXPECT_TRUE(atelier.GetRoot()->FindByName("StoreAll")->m_bEnabled);
    EXPECT_TRUE(items[5]->IsEnabled());
}

TEST_F(AtelierCommandsTest, LeaveDraggedItemDropsTheCarriedObject)
{
    Carry("Pince");
    // The drop resets the cursor index from 15 to 8 and shows a blank hint.
    atelier.m_nCursorIndex = 15;
    EXPECT_EQ(Send("LeaveDraggedItem", nullptr), "game");
    EXPECT_EQ(atelier.m_nCursorIndex, 8);
    EXPECT_EQ(atelier.calls, std::vector<std::string>{"hint ' '"});
    EXPECT_TRUE(GetInventory().m_Carried.IsEmpty());
    EXPECT_EQ(GetInventory().m_pDragSprite, nullptr);
    EXPECT_EQ(game.commands, std::vector<std::string>{"LeaveDraggedItem "});
}

TEST_F(AtelierCommandsTest, TheKeyEmptiesContainersOrLetsThePlayerRemark)
{
    const char* objects[] = {"BidonDAcide", "GlobeDeSpores", "VerreDEau", "BidonVide", "GlobeDeVerre",
                             "VerreVide",   "Casserole",     "Pince",     "BidonDePeintureSeche"};
    for (const char* name : objects)
        AddCoreSprite(name);
    struct Case
    {
        const char* carried; // "" for nothing
        int32_t dismantling;
        const char* after;
        int32_t line; // the player's pending line, -1 none
        std::vector<std::string> calls;
        std::vector<std::string> messages; // of the in-game page
    };
    // A refusal is the AT_MarchePas sound. For an object the key cannot handle, it also comes with
    // a timed text on the game page.
    const std::vector<std::string> refused = {"sound AT_MarchePas"};
    const std::vector<std::string> text2973 = {"DisplayTimedTextById 2973 4000 16777215"};
    // A pending dismantling blocks the key entirely. Some objects give the player a line (2970 to
    // 2972) and stay carried. A full container becomes its empty form with the AT_PrendreItem
    // sound. Anything else, including a wrongly cased name, is refused with text 2973.
    const Case cases[] = {
        {"", -1, "", -1, refused, {}},
        {"BidonDAcide", 4, "BidonDAcide", -1, {}, {}}, // a dismantling is pending: nothing at all
        {"BidonDePeintureSeche", -1, "BidonDePeintureSeche", 2970, {}, {}},
        {"TonneletDePoudre", -1, "TonneletDePoudre", 2971, {}, {}},
        {"BidonPotasse", -1, "BidonPotasse", 2972, {}, {}},
        {"BidonPotasseEtEntonnoir", -1, "BidonPotasseEtEntonnoir", 2972, {}, {}},
        {"BidonDAcide", -1, "BidonVide", -1, {"sound AT_PrendreItem"}, {}},
        {"GlobeDeSpores", -1, "GlobeDeVerre", -1, {"sound AT_PrendreItem"}, {}},
        {"VerreDEau", -1, "VerreVide", -1, {"sound AT_PrendreItem"}, {}},
        {"Pince", -1, "Pince", -1, refused, text2973},
        {"tonneletdepoudre", -1, "tonneletdepoudre", -1, refused, text2973}, // names count case
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.carried) + " dismantling " + std::to_string(test.dismantling));
        if (*test.carried)
            Carry(test.carried);
        GetInventory().m_nPendingDismantling = test.dismantling;
        atelier.calls.clear();
        atelier.m_nVoiceTextId = -1;
        atelier.m_sVoiceSpeaker.clear();
        game.events.clear();

        // A fresh "Unmount" widget is added per case. Going by the expectations, the event is
        // handled by the widget's name.
        atelier.OnEvent(AddWidget("Unmount"), WIDGET_CLIC, 1);
        EXPECT_EQ(GetInventory().m_Carried.m_Name, test.after);
        EXPECT_EQ(atelier.m_nVoiceTextId, test.line);
        EXPECT_EQ(atelier.m_sVoiceSpeaker, test.line == -1 ? "" : "Player");
        EXPECT_EQ(atelier.calls, test.calls);
        EXPECT_EQ(game.events, test.messages);
        // After the swap the drag sprite must carry the new object's name.
        if (*test.after)
        {
            ASSERT_NE(GetInventory().m_pDragSprite, nullptr);
            EXPECT_EQ(GetInventory().m_pDragSprite->m_Name, test.after);
        }
        LeaveDraggedItem();
        // The cursor item is detached and deleted each case so none carries into the next.
        CItem* cursorItem = core->GetAttachedItem();
        core->DetachCursorItem();
        delete cursorItem;
    }
}

TEST_F(AtelierCommandsTest, UpAndDownPageThroughThePendingCombinations)
{
    CCombiManager& combis = game.combis;
    // One combination is registered, then started three times, to get three pending ids.
    ASSERT_TRUE(combis.AddCombi("Combi900", nullptr, "SangleCourte", "Pince", "=", "SangleLongue", nullptr, nullptr));
    std::vector<int32_t> ids;
    for (int i = 0; i < 3; ++i)
    {
        int32_t id = -1, a = -1, b = -1;
        ASSERT_TRUE(combis.StartCombination(CInventoryObject("SangleCourte", -1, 0), CInventoryObject("Pince", -1, 0),
                                            id, a, b));
        ids.push_back(id);
    }
    CWidget* up = AddWidget("Up");
    CWidget* down = AddWidget("Down");
    int32_t& shown = GetInventory().m_nPendingFormula;
    shown = ids[0];
    const struct
    {
        CWidget* arrow;
        int32_t shown;
    } steps[] = {{up, ids[0]}, {down, ids[1]}, {down, ids[2]}, {down, ids[2]}, {up, ids[1]}, {up, ids[0]}};
    for (const auto& step : steps)
    {
        atelier.OnEvent(step.arrow, WIDGET_RELEASE, 1);
        EXPECT_EQ(shown, step.shown) << step.arrow->m_Name;
    }

    // Nothing pending: the arrows keep the id.
    shown = -1;
    for (int32_t id : ids)
        combis.RemovePending(id);
    atelier.OnEvent(down, WIDGET_RELEASE, 1);
    atelier.OnEvent(up, WIDGET_RELEASE, 1);
    EXPECT_EQ(shown, -1);
}

// The workshop over the real in-game page: its text area and its page script.
class AtelierOverTheGamePageTest : public hudtest::HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // The real in-game page is built so the workshop can reach its info text area and arrows.
        BuildPage();
        ResetInventory();
    }
    void TearDown() override
    {
        ResetInventory();
        HudTest::TearDown();
    }
};

TEST_F(AtelierOverTheGamePageTest, TxtUpAndTxtDownScrollTheInfoTextBySixLines)
{
    CAtelierInterface atelier(1024, 768);
    ASSERT_TRUE(atelier.Create(nullptr));
    ASSERT_NE(page->m_pActiveInfoArea, nullptr);
    ASSERT_NE(page->m_pActiveInfoArea->m_pItem, nullptr);
    ASSERT_EQ(page->m_pActiveInfoArea->m_pItem->GetKind(), KIND_TEXT);
    CTxtItem* text = static_cast<CTxtItem*>(page->m_pActiveInfoArea->m_pItem);
    struct Case
    {
        CWidget* arrow;
        int32_t from, lines, to;
    };
    // Each arrow moves six lines. Up stops at 0, so 3 goes to 0 and 10 goes to 4. Down goes from
    // 12 to 18 and from 0 to 6 of 20 lines, and from 10 to 16 of 30.
    const Case cases[] = {
        {page->m_pTxtUp, 3, 20, 0},    {page->m_pTxtUp, 10, 20, 4},   {page->m_pTxtUp, 0, 20, 0},
        {page->m_pTxtDown, 12, 20, 18}, {page->m_pTxtDown, 0, 20, 6}, {page->m_pTxtDown, 10, 30, 16},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.arrow->m_Name + " from " + std::to_string(test.from) + " of " + std::to_string(test.lines));
        atelier.m_nInfoScroll = test.from;
        atelier.m_nInfoLineCount = test.lines;
        // The text's first line is set to -7 so a match proves the scroll was written into the
        // text item.
        text->m_nFirstLine = -7;
        atelier.OnEvent(test.arrow, WIDGET_RELEASE, 1);
        EXPECT_EQ(atelier.m_nInfoScroll, test.to);
        EXPECT_EQ(text->m_nFirstLine, test.to);
    }
    atelier.Release();
}

TEST_F(AtelierOverTheGamePageTest, ALineSpokenOnTheWorkshopIsLeftForThePageScript)
{
    SpeakingPage underneath;
    CAtelierInterface atelier(1024, 768);
    ASSERT_TRUE(atelier.Create(nullptr));
    atelier.m_pPreviousPage = &underneath;
    // Playing a line stores its id as decimal text in the script global AtelierWaitEndOfVoixOff,
    // so 2977 reads "2977".
    atelier.PlayDialog("Player", 1, 2977, 0xFFFFFFFFu, nullptr);
    std::string line;
    EXPECT_TRUE(CScriptFunction::GetGlobalString("AtelierWaitEndOfVoixOff", line));
    EXPECT_EQ(line, "2977");
    atelier.Release();
}
} // namespace
