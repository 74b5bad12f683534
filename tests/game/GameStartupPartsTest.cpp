// What the start-up sets beside the core: the engine's message box with the game's popup and
// buttons, the in-game page's viewport, the voice detection, the game's save manager, the
// cursors' looping; the game reset (with the page made again, as a new game does) and the
// development overlay.
#include "GameFixture.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "math3d/Camera.h"
#include "game/DialogSystem.h"
#include "game/SaveFile.h"
#include "game/app/Journal.h"
#include "game/app/MsgBoxScreen.h"
#include "game/hud/GameInterface.h"
#include "game/puzzles/DistribRegistry.h"
#include "scene/ButtonItem.h"
#include "scene/Interface.h"
#include "scene/MsgBox.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"
#include "sound/Sound.h"

namespace
{
using GameStartup = gametest::StartedGame;

// The sprite files and captions of the engine box's buttons, in button order.
std::vector<std::string> Buttons()
{
    std::vector<std::string> buttons;
    CWidgetGroup* box = CMsgBox::GetBox();
    if (!box)
        return buttons;
    std::string caption;
    for (CWidget* child : box->m_Children)
    {
        if (auto* button = dynamic_cast<CButtonItem*>(child->m_pItem); button && button->m_pSprite)
            buttons.push_back(button->m_pSprite->GetFile());
        else if (auto* label = dynamic_cast<CTxtItem*>(child->m_pItem); label && child->m_Name == "MsgBox_Txt1")
            buttons.back() += " " + label->GetText();
    }
    return buttons;
}
} // namespace

TEST_F(GameStartup, TheEnginesMessageBoxTakesTheGamesPopupAndButtons)
{
    CInterface* page = game->GetCurrentInterface();
    ASSERT_NE(page, nullptr);
    const std::string left = "spr\\I_popup_H_boutonG.SPR", right = "spr\\I_popup_H_boutonD.SPR";
    // A box with one button acknowledges ("OK"); the others ask.
    const std::vector<std::vector<std::string>> layouts = {
        {left + " OK"},
        {left + " Oui", right + " Non"},
        {left + " Oui", right + " Non"},
        {left + " Oui", right + " Non", right + " Non"},
    };
    for (int32_t layout = 0; layout < 4; ++layout)
    {
        page->ShowMessageBox(1, layout, 4600, 0.0f, 0.0f, nullptr, nullptr, 0);
        ASSERT_NE(CMsgBox::GetBox(), nullptr);
        auto* background = dynamic_cast<CSprItem*>(CMsgBox::GetBox()->m_pItem);
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->GetFile(), "spr\\I_popup_H.SPR");
        EXPECT_TRUE(background->HasSprite());
        EXPECT_EQ(Buttons(), layouts[size_t(layout)]) << layout;
        page->CloseMessageBox();
    }
}

TEST_F(GameStartup, SetsTheViewportVoiceDetectionSaveManagerAndCursorSwitches)
{
    CInterface* page = game->GetMainInterface();
    ASSERT_NE(page, nullptr);
    // The page's design size, whatever size the display has when the start-up ends (applying
    // the profile re-creates it at the next frame).
    EXPECT_EQ(page->m_nViewportWidth, 1024);
    EXPECT_EQ(page->m_nViewportHeight, 768);
    const CScreenRect& viewport = game->GetPageCamera().m_Viewport;
    EXPECT_EQ(viewport.right - viewport.left + 1, 1024);
    EXPECT_EQ(viewport.bottom - viewport.top + 1, 768);
    int8_t threshold8 = 0;
    int16_t threshold16 = 0;
    int32_t quietRun = 0;
    CSound::GetVoiceDetection(threshold8, threshold16, quietRun);
    EXPECT_EQ(threshold8, 4);
    EXPECT_EQ(threshold16, 8000);
    EXPECT_EQ(quietRun, 800);
    EXPECT_NE(dynamic_cast<CGameSaveManager*>(game->GetSaveManager()), nullptr);
    EXPECT_TRUE(game->GetGameSpwFlag());
    EXPECT_FALSE(game->IsDrawCursor());
    EXPECT_EQ(game->GetForcedCursor(), 14);
}

TEST_F(GameStartup, CursorsButTheLastLoopAndTheResetEmptiesTheJournal)
{
    Frame(2); // the in-game page's script sets its cursors
    ASSERT_NE(game->GetCursors(), nullptr);
    ASSERT_GE(game->GetCursorCount(), 2);
    std::vector<CCursorItem> sprites(size_t(game->GetCursorCount()));
    std::vector<CCursorItem*> kept;
    for (int32_t slot = 0; slot < game->GetCursorCount(); ++slot)
    {
        kept.push_back(game->GetCursors()[slot].m_pSprite);
        sprites[size_t(slot)].m_bLoop = false;
        game->GetCursors()[slot].m_pSprite = &sprites[size_t(slot)];
    }
    AddJournalEntry(JOURNAL_TEXT, 12, "", "");
    GetJournal().currentPage = GetJournal().pageCount = 4;
    game->ResetGame();
    for (int32_t slot = 0; slot < game->GetCursorCount(); ++slot)
        EXPECT_EQ(sprites[size_t(slot)].m_bLoop, slot + 1 < game->GetCursorCount()) << slot;
    for (int32_t slot = 0; slot < game->GetCursorCount(); ++slot)
        game->GetCursors()[slot].m_pSprite = kept[size_t(slot)];
    EXPECT_TRUE(GetJournal().entries.empty());
    EXPECT_EQ(GetJournal().currentPage, 1);
    EXPECT_EQ(GetJournal().pageCount, 1);
}

// A new game re-creates the in-game page and resets the game: the conversation and the subjects
// played in the game before are gone, and the money and QI counters start at zero.
TEST_F(GameStartup, ANewGameForgetsTheConversationsAndStartsTheCountersAtZero)
{
    auto* page = dynamic_cast<CGameInterface*>(game->GetMainInterface());
    ASSERT_NE(page, nullptr);
    CGameDialogSystem& dialogue = GetGameDialogSystem();
    dialogue.AddSpeaker("Gardien", 0xFF7878FFu);
    dialogue.AddSubject("Door", 5110, 0);
    dialogue.AddSubjectRetort("Door", "Gardien", 5103);
    dialogue.PlaySubject("Door");
    dialogue.SetProposing(true);
    page->SendCommand("SetQI", "40");
    page->SendCommand("SetArgent", "120");

    ASSERT_TRUE(page->Reload());
    game->ResetGame();
    EXPECT_TRUE(dialogue.GetSubjects().empty());
    EXPECT_TRUE(dialogue.GetPlayedSubjects().empty());
    EXPECT_FALSE(dialogue.m_bProposing);
    EXPECT_EQ(dialogue.WhoHasToTalk(), "NoDial");
    EXPECT_EQ(page->GetQI(), 0);
    EXPECT_EQ(page->m_Argent.m_nValue, 0);
}

TEST_F(GameStartup, TheDevelopmentOverlayNeedsASceneAndTheSKey)
{
    // Without a current scene nothing is drawn, with or without the key.
    CDirectDrawSurface& back = GetBackBuffer();
    ASSERT_NE(back.surface, nullptr);
    auto corner = [&] {
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        uint64_t sum = 0;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = int32_t(back.width) - 140; x < int32_t(back.width); ++x)
                sum += *reinterpret_cast<const uint32_t*>(back.PixelAddress(x, y)) & 0xFFFFFFu;
        return sum;
    };
    Clear(back, 0xFF000000u);
    KeyState[31] = 1;
    game->DrawFps(nullptr);
    KeyState[31] = 0;
    EXPECT_EQ(corner(), 0u);
}

// ---- With the sample's level on screen.

namespace
{
class GameInLevel : public gametest::StartedGame
{
protected:
    // The start opens no main menu (its logo movies and opening would come first).
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        UseFakeClock();
        Step(5);
        ASSERT_EQ(game->GetScriptManager()->ExecuteString(
                      "LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')"),
                  0);
        for (int i = 0; i < 50 && !game->PeekCurScene(); ++i)
            Step();
        ASSERT_NE(game->PeekCurScene(), nullptr);
        Step(5);
    }
    void TearDown() override
    {
        KeyState[31] = 0;
        gametest::StartedGame::TearDown();
    }

    // The sum of the colours of the screen's top right corner, where the overlay goes.
    uint64_t Corner()
    {
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        uint64_t sum = 0;
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = int32_t(back.width) - 140; x < int32_t(back.width); ++x)
                sum += *reinterpret_cast<const uint32_t*>(back.PixelAddress(x, y)) & 0xFFFFFFu;
        return sum;
    }
};
} // namespace

TEST_F(GameInLevel, TheOverlayShowsInDevelopmentModeWhileSIsHeld)
{
    struct Case
    {
        bool devMode, key, drawn;
    };
    for (const Case& c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, true}})
    {
        game->SetDevMode(c.devMode);
        KeyState[31] = c.key ? 1 : 0;
        Clear(GetBackBuffer(), 0xFF000000u);
        game->DrawFps(nullptr);
        EXPECT_EQ(Corner() != 0, c.drawn) << c.devMode << c.key;
    }
    game->SetDevMode(true);
}

TEST_F(GameInLevel, ShooterRemovalsWaitForAFrameWithAScene)
{
    CShooter& shooter = game->GetShooter();
    game->SendCommand("ShooterAddTarget", "T1 50 30");
    game->SendCommand("ShooterAddBullet", "B1");
    game->SendCommand("ShooterAddBullet", "B2");
    game->SendCommand("ShooterRemoveBullet", "B1");
    game->SendCommand("ShooterRemoveTarget", "T1");
    EXPECT_EQ(shooter.m_bullets.size(), 2u);
    Step();
    EXPECT_EQ(shooter.m_bullets.count("B1"), 0u);
    EXPECT_EQ(shooter.m_targets.count("T1"), 0u); // the hall's own targets, its cans, stay
    ASSERT_EQ(shooter.m_bullets.count("B2"), 1u);
    EXPECT_EQ(shooter.m_bullets["B2"].m_fresh, 0); // seen by an update: no longer fresh
}

TEST_F(GameInLevel, TheMessageBoxOpensOverTheLevelAndGivesItBack)
{
    EXPECT_STREQ(game->SendCommand("MsgBox", "4600 185 -1 186"), "1");
    Step();
    auto* box = dynamic_cast<CMsgBoxScreen*>(game->GetOpenPage());
    ASSERT_NE(box, nullptr);
    Step(20);
    EXPECT_NE(game->PeekCurScene(), nullptr);
    game->PostClosePage();
    Step(3);
    EXPECT_EQ(game->GetOpenPage(), nullptr);
    EXPECT_EQ(game->GetCurrentInterface(), game->GetMainInterface());
}
