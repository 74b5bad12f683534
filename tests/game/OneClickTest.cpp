// One click does one thing. Every screen that leaves on a press of its close button while a line
// is spoken over it (the cursor off) owns that press and its release: the release reaches
// nothing of the game's page under it, whose menu button lies where the close button was, and
// the screen plays the back sound that a click at rest plays as it closes; the line goes with the
// screen's sounds, which tell no script that is gone. The scale left during the insect's last
// words leaves solved. The workshop closes at the first click, of its close button or a right one,
// during a combination's line and the moment after it.
#include "SampleHall.h"
#include "game/atelier/AtelierInterface.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/Balance.h"
#include "platform/system/Random.h"
#include "scene/Scene.h"
#include "sound/SoundManager.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <cstdint>
#include <string>
#include <utility>

namespace
{
constexpr const char* BACK_SOUND = "MI_SndBack";

class OneClick : public gametest::SampleHall
{
protected:
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\nbScreenResolution=2\r\n"; }

    void SetUp() override
    {
        SampleHall::SetUp();
        if (HasFatalFailure())
            return;
        // What the game's page hears of its menu button, and whether its menu opened.
        Lua("MENU_BUTTON = '' OLD_HUD_WIDGET = INTERFACE.WidgetNotify "
            "function INTERFACE.WidgetNotify(w, e, i, a) if w == 'BackToGame' and e ~= 'Enter' and e ~= 'Leave' "
            "then MENU_BUTTON = MENU_BUTTON .. e .. ';' end return OLD_HUD_WIDGET(w, e, i, a) end "
            "OLD_OPEN_MENU = INTERFACE.OpenGameMenu "
            "function INTERFACE.OpenGameMenu() MENU_BUTTON = MENU_BUTTON .. 'menu;' return OLD_OPEN_MENU() end");
        Lua("bInGame = 1 StockVendingMachine() GameState.money = 200 SendCommandInterface('AddKnownIdeogram', '8') "
            "SendCommandInterface('AddItemToInventory', 'Lampe')");
    }

    CInterface* Screen()
    {
        CInterface* page = game->GetCurrentInterface();
        return page != hud ? page : nullptr;
    }
    bool Speaking() { return hud->IsDialogPlaying() || (Screen() && Screen()->IsDialogPlaying()); }

    // The screen opened and quiet: the lines it speaks as it opens are skipped.
    bool Open(const char* open)
    {
        MouseX = MouseY = 384;
        Lua(open);
        Step(3);
        for (int i = 0; i < 20 && Speaking(); ++i)
            SkipLine();
        Step(5);
        return Screen() != nullptr && !Speaking();
    }

    // The pointer on the close button, where the game's menu button lies once the screen is gone.
    void PointAtTheCloseButton()
    {
        CWidget* back = hud->m_pBackToGame;
        ASSERT_TRUE(back && back->m_bVisible);
        MouseX = int((back->m_X + back->m_W * 0.5f) * 1024.0f);
        MouseY = int((back->m_Y + back->m_H * 0.5f) * 768.0f);
        Step(2);
    }

    // A click on the widget of the current page whose name begins with the prefix.
    void ClickOn(const std::string& prefix)
    {
        CWidget* widget = Find(Screen() ? Screen()->GetRoot() : nullptr, prefix);
        ASSERT_NE(widget, nullptr) << prefix;
        MouseX = int((widget->m_X + widget->m_W * 0.5f) * 1024.0f);
        MouseY = int((widget->m_Y + widget->m_H * 0.5f) * 768.0f);
        Step(2);
        Click();
    }
    static CWidget* Find(CWidgetGroup* group, const std::string& prefix)
    {
        if (!group)
            return nullptr;
        for (CWidget* child : group->m_Children)
        {
            if (child->m_Name.compare(0, prefix.size(), prefix) == 0 && child->m_bVisible)
                return child;
            if (CWidget* found = Find(dynamic_cast<CWidgetGroup*>(child), prefix))
                return found;
        }
        return nullptr;
    }

    // A click as a player makes it: the press, frames with the button held, the release (the
    // first button, or 2 the second).
    void Click(int button = 1)
    {
        if (CSoundManagerEx* sounds = hud->GetSoundManager())
        {
            sounds->StopSound(BACK_SOUND);
            // Played a hundred times slower, the short back sound outlasts the click's frames
            // however slowly a loaded machine runs them.
            if (sounds->IsSndExist(BACK_SOUND))
                sounds->SetSoundFrequency(BACK_SOUND, 441);
        }
        const int x = MouseX, y = MouseY;
        MouseButtons = button == 2 ? 2 : 1;
        for (int i = 0; i < 3; ++i)
        {
            Step();
            // An absolute pointer rests where the player holds it, whatever the game does with
            // its own.
            MouseX = x, MouseY = y;
        }
        backSound = hud->GetSoundManager() && hud->GetSoundManager()->IsSndPlaying(BACK_SOUND);
        MouseButtons = 0;
        Step(3);
        backSound = backSound || (hud->GetSoundManager() && hud->GetSoundManager()->IsSndPlaying(BACK_SOUND));
    }

    bool backSound = false;
};

struct Case
{
    const char* name;
    const char* open;
    // The line: over a screen that speaks, its own (passed on to the game's page); else the game's.
    bool speaks;
};

const Case kScreens[] = {
    {"workshop", "SendCommandInterface('OpenInventory', '')", true},
    {"journal", "StartPuzzle('Journal')", false},
    {"board", "StartPuzzle('Enquete')", true},
    {"ideogram book", "StartPuzzle('Ideogramme')", false},
    {"combinations' history", "StartPuzzle('CombiHistory')", false},
    {"shapes", "StartPuzzle('Polygones')", true},
    {"letter", "StartPuzzle('ZoomLettreDechiree')", true},
    {"vending machine", "StartPuzzle('Distributeur')", true},
    {"scale", "StartPuzzle('Balance')", true},
    {"control box", "StartPuzzle('BoitierDeCommande')", true},
    {"telescope", "StartPuzzle('LongueVue')", true},
};
} // namespace

TEST_F(OneClick, AScreenLeftDuringALineKeepsItsClickAndSoundsAsAClickAtRest)
{
    for (const Case& c : kScreens)
    {
        SCOPED_TRACE(c.name);
        // At rest: the click closes the screen, with or without the back sound.
        ASSERT_TRUE(Open(c.open));
        PointAtTheCloseButton();
        Click();
        ASSERT_EQ(Screen(), nullptr) << "a click at rest leaves it open";
        const bool soundAtRest = backSound;
        EXPECT_EQ(TakeLog("MENU_BUTTON"), "");

        // During a line: the press closes it, the release reaches nothing under it, and the
        // line goes with the screen's sounds without a word in the log.
        ASSERT_TRUE(Open(c.open));
        capture.Clear();
        if (c.speaks)
            Lua("PlayDialog('Player', 0, 2025, 255, 255, 255)");
        else
        {
            CSoundManagerEx* sounds = Screen()->GetSoundManager() ? Screen()->GetSoundManager()
                                                                  : game->GetSoundManager();
            ASSERT_TRUE(hud->PlayDialog("Player", 0, 2025, 0xFFFFFF, sounds));
        }
        Step(2);
        ASSERT_TRUE(Speaking());
        ASSERT_FALSE(CursorOn());
        PointAtTheCloseButton();
        Click();
        EXPECT_EQ(Screen(), nullptr) << "one click leaves it open";
        EXPECT_FALSE(Speaking());
        EXPECT_TRUE(CursorOn());
        EXPECT_EQ(TakeLog("MENU_BUTTON"), "") << "the release went on to the game's menu button";
        EXPECT_FALSE(game->IsDialogMode());
        EXPECT_EQ(backSound, soundAtRest);
        Step(3);
        EXPECT_EQ(capture.Text().find("Script introuvable"), std::string::npos) << capture.Text();
        for (int i = 0; i < 3 && Screen(); ++i)
        {
            Lua("StopPuzzle()");
            Step(2);
        }
        if (hud->IsDialogPlaying())
            hud->StopDialog();
        Step(3);
    }
}


// The scale found in one weighing: the insect speaks its last words, and a click on the close
// button then leaves the scale solved, as the end of the words would: the scene hears the
// success, nothing asks whether to give the attempt up, and the release reaches nothing under it.
TEST_F(OneClick, TheScaleLeftDuringItsLastWordsLeavesSolved)
{
    CrtSrand(gametest::SeedFor(2 * 3641 + 100));
    ASSERT_TRUE(Open("StartPuzzle('Balance')"));
    auto* page = dynamic_cast<CBalanceInterface*>(Screen());
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->GetLightIsotope(), 2);
    for (const auto& [cell, pan] : {std::pair<int, const char*>(2, "LEFT"), std::pair<int, const char*>(6, "RIGHT")})
    {
        page->OnEvent(page->GetCell(cell), WIDGET_CLIC, 1);
        page->OnEvent(Widget(pan), WIDGET_RELEASE, 1);
    }
    page->OnEvent(Widget("BUTTON"), WIDGET_CLIC, 1);
    page->OnEvent(Widget("BUTTON"), WIDGET_RELEASE, 1);
    Step();
    ASSERT_EQ(page->GetDialogueLine(), 3836);
    TakeLog("SCENE_LOG");
    PointAtTheCloseButton();
    Click();
    Step(5);
    EXPECT_EQ(Screen(), nullptr) << "one click leaves it open";
    EXPECT_EQ(game->GetOpenPage(), nullptr) << "a page opened over the game";
    EXPECT_NE(TakeLog("SCENE_LOG").find("Balance:EndPuzzle:1;"), std::string::npos) << "the success went unheard";
    EXPECT_EQ(Global("bPuzzleBalanceL"), 2.0f);
    EXPECT_EQ(TakeLog("MENU_BUTTON"), "");
    EXPECT_TRUE(CursorOn());
    EXPECT_TRUE(backSound);
}

// The keg broken open by the iron bar: the player says what came of it, and the combination's
// results go to the pile a moment after the line is over. Left to its end and the workshop then
// closed, or left at the first click, the close button's or a right one anywhere, while the bar
// still flies into the formula, during the line or in the moment after it: the workshop closes at
// once, and the same objects are in the inventory afterwards; the scripts heard the line end as its
// own end tells them, or heard of no line when it had not begun.
TEST_F(OneClick, TheWorkshopLeftDuringACombinationsLineClosesWithTheCombinationDone)
{
    enum When
    {
        AT_REST,
        AS_THE_OBJECTS_FLY,
        DURING_THE_LINE,
        AS_THE_RESULTS_WAIT,
    };
    const struct
    {
        const char* name;
        When when;
        bool rightButton;
    } cases[] = {
        {"the close button once all is done", AT_REST, false},
        {"a right click once all is done", AT_REST, true},
        {"the close button as the bar flies into the formula", AS_THE_OBJECTS_FLY, false},
        {"a right click as the bar flies into the formula", AS_THE_OBJECTS_FLY, true},
        {"the close button during the line", DURING_THE_LINE, false},
        {"a right click during the line", DURING_THE_LINE, true},
        {"the close button as the results wait", AS_THE_RESULTS_WAIT, false},
        {"a right click as the results wait", AS_THE_RESULTS_WAIT, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // (The workshop refuses a fourth copy of an object: each case starts afresh.)
        ResetInventory();
        Lua("SendCommandInterface('AddItemToInventory', 'BarreDeFer') "
            "SendCommandInterface('AddItemToInventory', 'TonneletDePoudre')");
        ASSERT_TRUE(Open("SendCommandInterface('OpenInventory', '')"));
        auto* workshop = dynamic_cast<CAtelierInterface*>(Screen());
        ASSERT_NE(workshop, nullptr);
        ClickOn("StoreAll");
        ClickOn("objinv(TonneletDePoudre ");
        const bool flying = c.when == AS_THE_OBJECTS_FLY;
        if (flying)
        {
            // A quick click on the bar: the close comes while it still flies.
            CWidget* bar = Find(workshop->GetRoot(), "objinv(BarreDeFer ");
            ASSERT_NE(bar, nullptr);
            MouseX = int((bar->m_X + bar->m_W * 0.5f) * 1024.0f);
            MouseY = int((bar->m_Y + bar->m_H * 0.5f) * 768.0f);
            Step(2);
            MouseButtons = 1;
            Step();
            MouseButtons = 0;
            Step();
            ASSERT_EQ(workshop->m_nCombiState, 7) << "the bar is already in the formula";
        }
        else
            ClickOn("objinv(BarreDeFer ");
        for (int i = 0; i < 100 && !flying && !hud->IsDialogPlaying(); ++i)
            Step();
        ASSERT_EQ(hud->IsDialogPlaying(), !flying) << "no line after the combination";
        ASSERT_EQ(workshop->m_nCombiState, flying ? 7 : 9);
        capture.Clear();
        if (c.when == AT_REST || c.when == AS_THE_RESULTS_WAIT)
        {
            // The line ends (a skip away from the close button ends it as its sound's end does).
            MouseX = MouseY = 384;
            SkipLine();
            ASSERT_FALSE(hud->IsDialogPlaying());
            for (int i = 0; i < 200 && c.when == AT_REST && !(workshop->m_bReady && !workshop->IsBusy()); ++i)
                Step();
            ASSERT_EQ(workshop->m_bReady && !workshop->IsBusy(), c.when == AT_REST);
        }
        PointAtTheCloseButton();
        if (c.rightButton)
            MouseX = MouseY = 384;
        Click(c.rightButton ? 2 : 1);
        EXPECT_EQ(Screen(), nullptr) << "the click left the workshop open";
        EXPECT_FALSE(Speaking());
        EXPECT_TRUE(CursorOn());
        EXPECT_EQ(backSound, !c.rightButton) << "a right click closes without the back sound, as at rest";
        EXPECT_EQ(TakeLog("MENU_BUTTON"), "");
        EXPECT_EQ(CountObject("PoudreAFusil"), 1);
        EXPECT_EQ(CountObject("TonneletDePoudre"), 0);
        EXPECT_EQ(CountObject("BarreDeFer"), 1) << "the tool is not back";
        EXPECT_EQ(GetInventory().m_nPendingFormula, -1);
        EXPECT_TRUE(GetInventory().m_Carried.IsEmpty());
        Lua("LINE_WAITED = AtelierWaitEndOfVoixOff or 'nothing'");
        EXPECT_EQ(TakeLog("LINE_WAITED"), "nothing") << "the line is still waited for";
        EXPECT_EQ(capture.Text().find("AtelierInterface: line 2977 ended") != std::string::npos, !flying)
            << capture.Text();
        EXPECT_EQ(capture.Text().find("Script introuvable"), std::string::npos) << capture.Text();
        Step(3);
        EXPECT_FALSE(Speaking()) << "the line began after the workshop closed";
        for (int i = 0; i < 3 && Screen(); ++i)
        {
            Lua("SendCommandInterface('QuitAtelier', '')");
            Step(2);
        }
        if (hud->IsDialogPlaying())
            hud->StopDialog();
        Step(3);
    }
}

namespace
{
// Where the zone of the current scene answers the mouse, inside the still part of the view: the
// point of a grid nearest the middle of those that it takes.
bool ZonePoint(CCore* core, const char* name, int& x, int& y)
{
    CScene* scene = core->PeekCurScene();
    auto* zone = scene ? dynamic_cast<CZoneItem*>(scene->FindItem(name)) : nullptr;
    if (!zone)
        return false;
    float still[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    CWarpItem::GetCameraDeadScreen(still);
    const int w = int(core->GetScreenWidth()), h = int(core->GetScreenHeight());
    int best = -1;
    for (int py = int(still[2] * float(h)) + 8; py < int(still[3] * float(h)) - 8; py += 8)
        for (int px = int(still[0] * float(w)) + 8; px < int(still[1] * float(w)) - 8; px += 8)
        {
            const int d = (px - w / 2) * (px - w / 2) + (py - h / 2) * (py - h / 2);
            if (zone->HitTest(px, py) && (best < 0 || d < best))
                best = d, x = px, y = py;
        }
    return best >= 0;
}
} // namespace

// Into the workshop room, through the hall's door or by the script: the room fades in over the
// hall, and the player clicks the desk as soon as it shows, in the frame that changes the room or
// during the fade, a quick click whose release comes before the fade is over. The click is taken
// once the room is there: it leads to the desk.
TEST_F(OneClick, AClickOnTheRoomAsItFadesInIsTakenOnceItIsThere)
{
    // Where the desk answers in the room's first view.
    Lua("SetStateLevel('Level1', 'Level1', 'Warp_2', 'Front')");
    Step(10);
    int deskX = 0, deskY = 0;
    ASSERT_TRUE(ZonePoint(game, "ToDesk", deskX, deskY));
    const struct
    {
        const char* when;
        bool byTheDoor;
        // The frame of the press after the one that asks for the room.
        int pressFrame;
    } cases[] = {
        {"in the frame that changes the room", false, 2},
        {"as the fade starts", true, 2},
        {"during the fade", true, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.when);
        Lua("SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
        Step(10);
        ASSERT_STREQ(game->GetCurSceneName(), "Warp_1");
        if (c.byTheDoor)
        {
            int doorX = 0, doorY = 0;
            ASSERT_TRUE(ZonePoint(game, "ToWarp2", doorX, doorY));
            MouseX = doorX, MouseY = doorY;
            Step(2);
            MouseButtons = 1;
            Step();
        }
        else
            Lua("SetStateLevel('Level1', 'Level1', 'Warp_2', 'Front')");
        MouseX = deskX, MouseY = deskY;
        for (int frame = 1; frame < 12; ++frame)
        {
            MouseButtons = frame == c.pressFrame ? 1 : 0;
            Step();
            if (frame == c.pressFrame)
            {
                // The frame ended before anything heard the mouse, or the fade holds it.
                EXPECT_STREQ(game->GetCurSceneName(), "Warp_2");
                EXPECT_TRUE(!game->AreClickLatchesHeard() || game->IsTransitionRunning()) << "the fade was over";
            }
        }
        EXPECT_STREQ(game->GetCurSceneName(), "Desk");
    }
}

// The game's menu opened by its button, then closed by a press made on it (as "Reprendre la
// partie" closes it) with the pointer where the menu button lies: the press and its release
// belong to the menu, and the game's page under it hears nothing of them.
TEST_F(OneClick, APressThatClosesTheGamesMenuReleasesNothingOnTheGamesPage)
{
    Step(3);
    PointAtTheCloseButton();
    Click();
    ASSERT_TRUE(game->IsDialogMode()) << "the menu button opened no menu";
    EXPECT_EQ(TakeLog("MENU_BUTTON"), "Clic;menu;");
    MouseButtons = 1;
    Step();
    Lua("DisplayMenu(0)");
    Step(2);
    MouseButtons = 0;
    Step(3);
    EXPECT_FALSE(game->IsDialogMode());
    EXPECT_EQ(TakeLog("MENU_BUTTON"), "") << "the release went on to the game's menu button";
}
