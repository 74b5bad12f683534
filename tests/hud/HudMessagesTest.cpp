// Timed messages, the information line, the gauges and the counters of the in-game page, over
// a system clock driven by hand.
#include "HudFixture.h"

#include "platform/system/Clock.h"

#include <string>

using hudtest::HudTest;

namespace
{
constexpr uint32_t WHITE = 0x00FFFFFFu;

class HudMessagesTest : public HudTest
{
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        BuildPage();
    }
    // Moves the clock on and runs one frame of the page.
    void After(double ms)
    {
        clock.Advance(ms / 1000.0);
        page->Update(int32_t(timeGetTime()));
    }
    std::string AreaText() { return static_cast<CTxtItem*>(page->m_pActiveInfoArea->m_pItem)->GetText(); }
    int32_t Frame(CWidget* widget) { return static_cast<CSprItem*>(widget->m_pItem)->m_nCurrentFrame; }

    test::ManualClock clock;
};

TEST_F(HudMessagesTest, ATimedMessageShowsForItsTimeThenGoes)
{
    page->DisplayTimedText("Bonjour", 3000, WHITE);
    EXPECT_TRUE(page->m_pDialogue1->m_bVisible);
    EXPECT_EQ(AreaText(), "Bonjour");
    After(2999);
    EXPECT_TRUE(page->m_pDialogue1->m_bVisible);
    After(1);
    EXPECT_TRUE(page->m_pDialogue1->m_bVisible); // not more than its time yet
    After(1);
    EXPECT_FALSE(page->m_pDialogue1->m_bVisible);
    EXPECT_EQ(page->m_nTimedTextStart, -1);
    EXPECT_EQ(page->m_nTimedTextDuration, -1);

    // A message of 3 ms goes at the first frame more than 3 ms later.
    page->DisplayTimedText("Vite", 3, WHITE);
    After(3);
    EXPECT_TRUE(page->m_pDialogue1->m_bVisible);
    After(1);
    EXPECT_FALSE(page->m_pDialogue1->m_bVisible);

    // A message shown over the list of choices brings the ordinary area back.
    page->m_bDialogueAreaShown = true;
    page->SetInfoMode(INFO_MODE_CHOICES);
    page->DisplayTimedTextById(-1, 3000, WHITE);
    EXPECT_EQ(page->m_nInfoMode, INFO_MODE_DIALOGUE);
    EXPECT_FALSE(page->m_pDialogue1->m_bVisible); // an empty text hides the area
}

// "Partie sauvegardée." told while the guardian's subjects wait for a choice: the subjects come
// back with the message's end, or the conversation would wait for a choice nobody can make.
TEST_F(HudMessagesTest, ATimedMessageOverTheSubjectsGivesThemBackAsItGoes)
{
    for (const bool proposed : {true, false})
    {
        SCOPED_TRACE(proposed ? "subjects proposed" : "no subjects");
        // The subjects' list as a conversation shows it.
        page->m_bMultipleChoiceShown = proposed;
        page->SetInfoMode(INFO_MODE_CHOICES);
        page->m_pDialogue3->SetVisible(true);
        page->DisplayTimedText("Partie sauvegardée.", 3000, WHITE);
        EXPECT_EQ(page->m_nInfoMode, INFO_MODE_DIALOGUE);
        EXPECT_FALSE(page->m_pDialogue3->m_bVisible);
        After(3001);
        EXPECT_EQ(page->m_nInfoMode, proposed ? INFO_MODE_CHOICES : INFO_MODE_DIALOGUE);
        EXPECT_EQ(page->m_pDialogue3->m_bVisible, proposed);
        EXPECT_FALSE(page->m_pDialogue1->m_bVisible);
    }
}

TEST_F(HudMessagesTest, TimersRunThroughAWrapOfTheClock)
{
    clock.Set(4294966.0); // 1296 ms before timeGetTime wraps
    page->DisplayTimedText("Minuit", 3000, WHITE);
    page->DisplayTimedInfoText("Info", 3000, WHITE);
    After(2000);
    EXPECT_TRUE(page->m_pDialogue1->m_bVisible);
    EXPECT_TRUE(page->m_pTxtInfo->m_bVisible);
    After(1001);
    EXPECT_FALSE(page->m_pDialogue1->m_bVisible);
    EXPECT_FALSE(page->m_pTxtInfo->m_bVisible);
}

TEST_F(HudMessagesTest, TheInformationLineEndsAtTheRightEdgeAndGoesAsAsked)
{
    page->DisplayInfoText("Une clef", 0xFFFFFFFFu);
    CWidget* line = page->m_pTxtInfo;
    ASSERT_TRUE(line->m_bVisible);
    ASSERT_NE(line->m_pItem, nullptr);
    const float w = line->m_pItem->GetWidth();
    EXPECT_GT(w, 0.0f);
    EXPECT_FLOAT_EQ(line->m_X, 0.985352f - w);
    EXPECT_FLOAT_EQ(line->m_Y, 5.0f / 768.0f);
    EXPECT_FLOAT_EQ(line->m_W, w + 10.0f / 1024.0f);
    EXPECT_EQ(static_cast<CTxtItem*>(line->m_pItem)->GetText(), "Une clef");
    // No text, or -1, hides it.
    page->DisplayInfo(-1, WHITE);
    EXPECT_FALSE(line->m_bVisible);

    page->DisplayTimedInfoText("Bientot parti", 500, WHITE);
    After(500);
    EXPECT_TRUE(line->m_bVisible);
    After(1);
    EXPECT_FALSE(line->m_bVisible);

    // A sticky line stays through ClearInfo while the Taken frame shows its object.
    auto object = Sprite("Key", "Spr\\I_Quitter.SPR");
    page->m_pTaken->SetObject(object.get(), ANCHOR_DEFAULT, true, true, 3000, false, false);
    page->m_pTaken->SetVisible(true);
    page->DisplayStickyInfo("Pris", WHITE);
    page->ClearInfo();
    After(20);
    EXPECT_TRUE(line->m_bVisible);
    page->m_pTaken->LetObjectGo();
    After(20);
    EXPECT_FALSE(line->m_bVisible);
    EXPECT_FALSE(page->m_bStickyInfo);
    page->DisplayInfoText("Ordinaire", WHITE);
    page->ClearInfo();
    EXPECT_FALSE(line->m_bVisible);
}

TEST_F(HudMessagesTest, TheJumpCursorRisesAndFallsOverItsPeriod)
{
    page->ShowJump(true);
    page->SetJump(40, 60, 1000);
    After(0);
    EXPECT_EQ(page->m_Jump.m_nLevel, 0);
    struct Row
    {
        int32_t at;
        int32_t level;
        int32_t ok;
    };
    const Row rows[] = {{250, 25, -1}, {500, 50, 0}, {700, 70, 1}, {1000, 100, 1},
                        {1500, 50, 0}, {2000, 0, -1}, {2600, 60, 0}, {7300, 70, 1}};
    int32_t now = 0;
    for (const Row& row : rows)
    {
        After(row.at - now);
        now = row.at;
        EXPECT_EQ(page->m_Jump.m_nLevel, row.level) << row.at;
        EXPECT_EQ(page->IsJumpOK(), row.ok) << row.at;
        EXPECT_NEAR(page->m_Jump.m_pCursor->m_Y * 768.0f, 410.0f - float(row.level) * 0.98f, 0.01f) << row.at;
    }
    // The bar shows only the window.
    CSprItem* bar = static_cast<CSprItem*>(page->m_Jump.m_pClic->m_pItem);
    EXPECT_NEAR(bar->m_pSprite->m_nClipTop, 312 + 98 - 58, 1);
    EXPECT_NEAR(bar->m_pSprite->m_nClipBottom, 312 + 98 - 39, 1);
    // -1 keeps each value, a period of 0 too (the phases would never end); the cursor restarts.
    page->SetJump(-1, 80, 0);
    EXPECT_EQ(page->m_Jump.m_nLower, 40);
    EXPECT_EQ(page->m_Jump.m_nUpper, 80);
    EXPECT_EQ(page->m_Jump.m_nPeriod, 1000);
    EXPECT_EQ(page->m_Jump.m_nLevel, -1);
    // A hidden gauge stands still.
    page->ShowJump(false);
    After(300);
    EXPECT_EQ(page->m_Jump.m_nLevel, -1);
}

TEST_F(HudMessagesTest, LevelGaugesClipTheirBarsAndNeedlesFollowTheirLevels)
{
    CSprItem* water = static_cast<CSprItem*>(page->m_Bidon.m_pLevel->m_pItem);
    page->SetBidonLevel(50);
    EXPECT_NEAR(water->m_pSprite->m_nClipTop, 316 - 45 + 90, 1);
    page->SetBidonMaxLevel(200);
    page->SetBidonLevel(200);
    EXPECT_NEAR(water->m_pSprite->m_nClipTop, 316, 1);
    // A maximum of 0 stores the level and leaves the bar.
    page->SetBidonMaxLevel(0);
    page->SetBidonLevel(10);
    EXPECT_EQ(page->m_Bidon.m_nLevel, 10);
    EXPECT_NEAR(water->m_pSprite->m_nClipTop, 316, 1);

    CSprItem* sand = static_cast<CSprItem*>(page->m_Sablier.m_pLevel->m_pItem);
    page->SetSablierLevel(25);
    EXPECT_NEAR(sand->m_pSprite->m_nClipTop, 316 - 23 + 92, 1);

    struct Row
    {
        int32_t level;
        float row;
    };
    for (const Row& r : {Row{0, 396.0f}, Row{500, 355.5f}, Row{1000, 315.0f}, Row{5000, 315.0f}, Row{-300, 396.0f}})
    {
        page->SetAltimetreLevel(r.level);
        EXPECT_NEAR(page->m_Altimetre.m_pLevel->m_pItem->m_Y * 768.0f, r.row, 0.01f) << r.level;
    }

    for (int32_t speed : {3, 9, -1})
        page->SetCapsuleSpeed(speed);
    EXPECT_EQ(Frame(page->m_CapsuleSpeed.m_pLevel), 3);

    page->ShowBidon(true);
    EXPECT_TRUE(page->m_Bidon.m_pPanel->m_bVisible);
    EXPECT_TRUE(page->m_Bidon.m_pLevel->m_bVisible);
}

TEST_F(HudMessagesTest, MoneyChangesShowASecondAfterTheLastOneAndStopAtTheLimit)
{
    page->SetArgent(9990);
    page->AddMoney(50);
    EXPECT_TRUE(page->m_Argent.m_pPanel->m_bVisible);
    After(1000);
    EXPECT_EQ(page->m_Argent.m_nValue, 9990);
    After(1);
    EXPECT_EQ(page->m_Argent.m_nValue, 9999);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Frame(page->m_Argent.m_pDigits[i]), 9);
    After(1000);
    EXPECT_EQ(page->m_Argent.m_nChangeTime, -1);
    EXPECT_FALSE(page->m_Argent.m_pPanel->m_bVisible); // back to its shown flag

    // Two changes within a second are one, a second after the second.
    page->SetArgent(100);
    page->AddMoney(10);
    After(600);
    page->AddMoney(5);
    After(900);
    EXPECT_EQ(page->m_Argent.m_nValue, 100);
    After(101);
    EXPECT_EQ(page->m_Argent.m_nValue, 115);
    EXPECT_EQ(Frame(page->m_Argent.m_pDigits[1]), 1);
    EXPECT_EQ(Frame(page->m_Argent.m_pDigits[3]), 5);

    // Showing the panel completes a change at once; setting the value drops it.
    page->AddMoney(7);
    page->DisplayArgent(true);
    EXPECT_EQ(page->m_Argent.m_nValue, 122);
    EXPECT_EQ(page->m_Argent.m_nChangeTime, -1);
    page->AddMoney(3);
    page->SetArgent(0);
    After(1500);
    EXPECT_EQ(page->m_Argent.m_nValue, 0);
    EXPECT_TRUE(page->m_Argent.m_pPanel->m_bVisible);
}

TEST_F(HudMessagesTest, QIPointsBlinkWhileTheyCountAndStopAtTheLimit)
{
    CSprItem* sprite = static_cast<CSprItem*>(page->m_QI.m_pPanel->m_pItem);
    EXPECT_FALSE(sprite->IsAnimating());
    // Hidden: the points count at once.
    page->AddQIPoints(12);
    EXPECT_EQ(page->m_QI.m_nValue, 12);
    EXPECT_EQ(page->m_QI.m_nChangeTime, -1);

    page->DisplayQI(true);
    page->AddQIPoints(30);
    EXPECT_TRUE(sprite->IsAnimating());
    After(1001);
    EXPECT_EQ(page->m_QI.m_nValue, 42);
    EXPECT_EQ(Frame(page->m_QI.m_pDigits[0]), 0);
    EXPECT_EQ(Frame(page->m_QI.m_pDigits[1]), 4);
    EXPECT_EQ(Frame(page->m_QI.m_pDigits[2]), 2);
    EXPECT_TRUE(sprite->IsAnimating());
    After(1000);
    EXPECT_FALSE(sprite->IsAnimating());
    EXPECT_EQ(sprite->m_nCurrentFrame, 0);

    // Highlighted, it keeps blinking after a change.
    page->HighlightQI(true);
    page->AddQIPoints(1);
    After(2001);
    EXPECT_TRUE(sprite->IsAnimating());
    page->HighlightQI(false);
    EXPECT_FALSE(sprite->IsAnimating());

    page->SetQI(1000);
    EXPECT_EQ(page->m_QI.m_nValue, 999);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Frame(page->m_QI.m_pDigits[i]), 9);
    EXPECT_EQ(page->GetQI(), 999);
}

TEST_F(HudMessagesTest, ScriptsHearTheQIAndSoundNotifications)
{
    page->AddQI(5);
    page->AddQI(-3);
    page->ChangeQI("Cerveau");
    page->SoundEvent("Porte", 2);
    page->StartVoixOffCharacter(4, "Erudit");
    page->StartEffectLegerete();
    EXPECT_EQ(Global("ACTIONS"),
              ":AddQI:5;:RemQI:3;Cerveau:ChangeQI:0;Porte:SoundEvent:2;Erudit:StartVoixOffCharacter:4;"
              ":StartEffectLegerete:0;");
}
} // namespace
