// The in-game page's text commands on the started sample game: names in any letter case, the
// answers by table, the defaults of missing fields, the information line and messages, the
// inventory and workshop answers, gauges, and a conversation stepped through by commands.
#include "GameFixture.h"
#include "game/DialogSystem.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/IdeogramBook.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Objectives.h"
#include "platform/system/Clock.h"
#include "resources/StringManager.h"
#include "scene/TxtItem.h"
#include "script/ScriptManager.h"
#include "math3d/Frame.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "views/PanoramaState.h"
#include "views/SpwItem.h"

#include <cmath>
#include <functional>
#include <string>

namespace
{
class GameInterfaceCommands : public gametest::StartedGame
{
protected:
    void SetUp() override
    {
        StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        page = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(page, nullptr);
        GetGameDialogSystem().Clear();
        ResetIdeogramBook();
    }
    void TearDown() override
    {
        GetGameDialogSystem().Clear();
        ResetIdeogramBook();
        SetClockSource({});
        StartedGame::TearDown();
    }

    // The answer as a text, "null" for none.
    std::string Send(const char* name, const char* arguments = "")
    {
        const char* answer = page->SendCommand(name, arguments);
        return answer ? answer : "null";
    }
    static std::string TextOf(CWidget* area)
    {
        return area && area->m_pItem && area->m_pItem->GetKind() == KIND_TEXT
                   ? static_cast<CTxtItem*>(area->m_pItem)->GetText()
                   : "<none>";
    }
    std::string InfoLine() const { return page->m_pTxtInfo->m_bVisible ? TextOf(page->m_pTxtInfo) : "<hidden>"; }
    void SetNow(uint32_t ms)
    {
        SetClockSource([ms] { return uint64_t(ms) * 1000000u; });
    }

    CGameInterface* page = nullptr;
};

struct Case
{
    const char* name;
    const char* arguments;
    const char* answer; // "null" for none
};
} // namespace

TEST_F(GameInterfaceCommands, NamesInAnyCaseAndAnswersByTable)
{
    for (const Case& c : {Case{"IsInQCM", "", "0"}, Case{"isinqcm", "", "0"}, Case{"ISINQCM", "", "0"},
                          Case{"SetProgressBarRange", "12", "null"}, Case{"CloseProgressBar", "", "null"},
                          Case{"FillIdeogramBook", "", "1"}, Case{"AddKnownIdeogram", "3", "1"},
                          Case{"IsKnownIdeogram", "3", "1"}, Case{"IsObjectOfClass", "Cle @Outils", "0"},
                          Case{"KlipsoAlreadyDone", "", "0"}, Case{"XulkadirAlreadyDone", "", "0"},
                          Case{"ChlorureDeSodiumAlreadyOwned", "", "0"}, Case{"HasEnoughItem", "Key", "0"},
                          Case{"SetObjective", "12", "1"}, Case{"SetPriorityObjective", "x", "1"},
                          Case{"DisplayBidon", "1", "null"}, Case{"SetBidonLevel", "60", "null"},
                          Case{"IsJumpOK", "", "-1"}, Case{"WhoHasToTalk", "", "NoDial"},
                          Case{"CurrentSubject", "", "NoDial"}, Case{"CurrentSpeaker", "", "NoDial"},
                          Case{"CurrentRetort", "", "-1"}, Case{"IsVoiceSilent", "", "0"},
                          Case{"GetDialogFlag", "Nothing 1", "0"}, Case{"EndCurrentRetort", "5101", "0"},
                          Case{"ClearText", "", "1"}, Case{"ClearInfo", "", "1"}, Case{"DisplayDialog", "0", "null"},
                          Case{"NoSuchCommand", "1", "null"}, Case{"", "", "null"}, Case{"LookAtX", "a", "null"}})
        EXPECT_EQ(Send(c.name, c.arguments), c.answer) << c.name << " " << c.arguments;
    EXPECT_EQ(page->SendCommand(nullptr, nullptr), nullptr);
    EXPECT_EQ(GetObjective(), 12);
    EXPECT_EQ(GetPriorityObjective(), 0); // a text that is not a number reads as 0
    EXPECT_TRUE(page->m_Bidon.m_bShown);
    EXPECT_EQ(page->m_Bidon.m_nLevel, 60);
    // A look at an item that is not in the scene (or with no scene) changes nothing.
    for (const char* name : {"LookAt", "lookat", "LOOKAT", "ImmediateLookAt"})
        EXPECT_EQ(Send(name, "NoSuchSprite"), "null");
}

TEST_F(GameInterfaceCommands, ObjectivesAreClearedOnlyByTheirOwnId)
{
    struct Step
    {
        int32_t id;
        int32_t after;
    };
    for (const Step& s : {Step{7, 7}, Step{-6, 7}, Step{-7, -1}, Step{0, 0}, Step{-1, 0}, Step{3, 3}})
    {
        Send("SetObjective", std::to_string(s.id).c_str());
        EXPECT_EQ(GetObjective(), s.after) << s.id;
    }
}

TEST_F(GameInterfaceCommands, TimedMessageDefaultsToThreeSeconds)
{
    SetNow(100000);
    EXPECT_EQ(Send("DisplayTimedMessage", "5120"), "1");
    EXPECT_EQ(page->m_nTimedTextStart, 100000);
    EXPECT_EQ(page->m_nTimedTextDuration, 3000);
    CWidget* area = page->m_pActiveInfoArea;
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->m_bVisible);
    EXPECT_EQ(TextOf(area), "Quelque chose est pos\xE9 sur le bureau.");
    EXPECT_EQ(static_cast<CTxtItem*>(area->m_pItem)->m_nColour, 0x00FFFFFFu);
    page->UpdateTimedText(103000); // not yet: the message stays for its whole time
    EXPECT_TRUE(area->m_bVisible);
    page->UpdateTimedText(103001);
    EXPECT_FALSE(area->m_bVisible);
    EXPECT_EQ(page->m_nTimedTextStart, -1);

    // Given fields replace the defaults, in order; a colour component out of range is 255.
    Send("DisplayTimedMessage", "5121 500 300 0 -4 128");
    EXPECT_EQ(page->m_nTimedTextDuration, 500);
    EXPECT_EQ(static_cast<CTxtItem*>(page->m_pActiveInfoArea->m_pItem)->m_nColour, 0x80FF00FFu);
}

TEST_F(GameInterfaceCommands, InformationLine)
{
    EXPECT_EQ(Send("DisplayInfo", "5121"), "1");
    EXPECT_EQ(InfoLine(), "Le grenier");
    EXPECT_EQ(Send("DisplayInfo", "-1"), "1");
    EXPECT_EQ(InfoLine(), "<hidden>");
    EXPECT_EQ(Send("DisplayTextInfo", "100% %s %n free text"), "1");
    EXPECT_EQ(InfoLine(), "100% %s %n free text"); // shown as it is, never as a format
    EXPECT_EQ(Send("DisplayTakeInfo", "5130"), "1");
    EXPECT_EQ(InfoLine(), "Prendre : une cl\xE9 de laiton");
    EXPECT_EQ(Send("ClearInfo"), "1");
    EXPECT_EQ(InfoLine(), "<hidden>");
    EXPECT_EQ(Send("DisplayIdeogram", "4"), "1");
    EXPECT_EQ(InfoLine(), game->GetStringManager()->GetString(2099) + std::string()); // not known
    EXPECT_EQ(Send("DisplayIdeogram", "-1"), "1");
    EXPECT_EQ(InfoLine(), "<hidden>");
    Send("DisplayInfo", "5121");
    EXPECT_EQ(Send("DisplayNewIdeogram", "22"), "1"); // no text for it: nothing changes
    EXPECT_EQ(InfoLine(), "Le grenier");
    SetNow(5000);
    EXPECT_EQ(Send("DisplayTimedInfo", "5121 250"), "1");
    page->UpdateTimedInfo(5250);
    EXPECT_EQ(InfoLine(), "Le grenier");
    page->UpdateTimedInfo(5251);
    EXPECT_EQ(InfoLine(), "<hidden>");
}

// The ideogram commands read the book's learned table: learning shows in "IsKnownIdeogram", the
// meaning of a learned one follows the known-ideogram line, a new one is announced in red.
TEST_F(GameInterfaceCommands, IdeogramCommandsReadTheLearnedTable)
{
    CStringManager* strings = game->GetStringManager();
    const std::string meaning = strings->GetString(2085);
    ASSERT_FALSE(meaning.empty()); // the sample's taught ideogram has its meaning
    struct IdeogramCase
    {
        const char* index;
        const char* known;
    };
    for (const IdeogramCase& c : {IdeogramCase{"21", "1"}, IdeogramCase{"8", "0"}, IdeogramCase{"22", "0"},
                                  IdeogramCase{"-1", "0"}, IdeogramCase{"x", "0"}})
        EXPECT_EQ(Send("IsKnownIdeogram", c.index), c.known) << c.index;
    EXPECT_EQ(Send("DisplayIdeogram", "8"), "1");
    EXPECT_EQ(InfoLine(), strings->GetString(2099) + std::string());
    EXPECT_EQ(Send("AddKnownIdeogram", "8"), "1");
    EXPECT_EQ(Send("AddKnownIdeogram", "40"), "1"); // refused by the book, answered all the same
    EXPECT_EQ(Send("IsKnownIdeogram", "8"), "1");
    EXPECT_EQ(GetIdeogramOrder(8), 2);
    EXPECT_EQ(Send("DisplayIdeogram", "8"), "1");
    EXPECT_EQ(InfoLine(), strings->GetString(3834) + std::string(" ") + meaning);
    // An index outside the table has no meaning: the unknown-ideogram text.
    EXPECT_EQ(Send("DisplayIdeogram", "22"), "1");
    EXPECT_EQ(InfoLine(), strings->GetString(2099) + std::string());
    EXPECT_EQ(Send("DisplayNewIdeogram", "8"), "1");
    EXPECT_EQ(InfoLine(), strings->GetString(3848) + std::string("\r\n") + meaning);
    EXPECT_EQ(static_cast<CTxtItem*>(page->m_pTxtInfo->m_pItem)->m_nColour, 0x00FF0000u);
    EXPECT_EQ(Send("DisplayNewIdeogram", "-1"), "1");
    EXPECT_EQ(InfoLine(), "<hidden>");
    // "FillIdeogramBook" starts the book again from its introduction; the learned table stays.
    EXPECT_EQ(Send("FillIdeogramBook"), "1");
    EXPECT_EQ(GetBookEntries().size(), 5u);
    EXPECT_EQ(Send("IsKnownIdeogram", "8"), "1");
}

TEST_F(GameInterfaceCommands, TakenObjectFrameAndItsStickyLine)
{
    ASSERT_TRUE(game->FindItem("Key")) << "the sample makes its objects at start-up";
    EXPECT_EQ(Send("AddItemToInventory", "Key"), "1");
    EXPECT_EQ(page->m_pLastTakenObject, game->FindItem("Key"));
    EXPECT_EQ(Send("HasEnoughItem", "Key"), "0");
    EXPECT_EQ(Send("DisplayTakenObject"), "null");
    ASSERT_NE(page->m_pTaken, nullptr);
    EXPECT_TRUE(page->m_pTaken->m_bVisible);
    EXPECT_EQ(page->m_pTaken->GetObject(), game->FindItem("Key"));
    EXPECT_EQ(page->m_pTaken->m_nRemaining, 3000);
    EXPECT_EQ(InfoLine(), "Vous prenez : une cl\xE9 de laiton");
    // ClearInfo leaves a sticky line; it goes once the Taken frame has let its object go.
    Send("ClearInfo");
    EXPECT_EQ(InfoLine(), "Vous prenez : une cl\xE9 de laiton");
    page->m_pTaken->LetObjectGo();
    page->UpdateTimedInfo(0);
    EXPECT_EQ(InfoLine(), "<hidden>");
    EXPECT_EQ(Send("DisplayUselessManip", "Key"), "1");
    EXPECT_EQ(InfoLine(), "Rien ne se passe avec : une cl\xE9 de laiton");

    // More than two copies are enough; exactly two are not.
    Send("AddItemToInventory", "Key");
    EXPECT_EQ(Send("HasEnoughItem", "Key"), "0");
    Send("AddItemToInventory", "Key");
    EXPECT_EQ(Send("HasEnoughItem", "Key"), "1");
    // An object the game does not know still enters the store; nothing is taken from the scene.
    EXPECT_EQ(Send("AddItemToInventory", "Unknown"), "1");
    EXPECT_EQ(page->m_pLastTakenObject, nullptr);
    EXPECT_EQ(Send("DisplayTakenObject"), "null");
}

TEST_F(GameInterfaceCommands, WorkshopFlagsCountOnlyExactlyOne)
{
    for (const Case& c : {Case{"KlipsoAlreadyDone", "Combi130", nullptr},
                          Case{"XulkadirAlreadyDone", "Combi116", nullptr},
                          Case{"ChlorureDeSodiumAlreadyOwned", "ChlorureDeSodiumAlreadyOwned", nullptr}})
    {
        for (int32_t value : {0, 1, 2, -1})
        {
            SetAtelierFlag(c.arguments, value);
            EXPECT_EQ(Send(c.name), value == 1 ? "1" : "0") << c.name << " " << value;
        }
    }
}

TEST_F(GameInterfaceCommands, GaugesTakeTheirNumbersAndFlags)
{
    Send("SetJump", "30 70 2000");
    EXPECT_EQ(page->m_Jump.m_nLower, 30);
    EXPECT_EQ(page->m_Jump.m_nUpper, 70);
    EXPECT_EQ(page->m_Jump.m_nPeriod, 2000);
    page->m_Jump.m_nLevel = 50;
    page->m_Jump.m_bRising = false;
    // -1 fields keep the window and period, and the cursor still restarts.
    Send("SetJump", "-1 -1 -1");
    EXPECT_EQ(page->m_Jump.m_nLower, 30);
    EXPECT_EQ(page->m_Jump.m_nUpper, 70);
    EXPECT_EQ(page->m_Jump.m_nPeriod, 2000);
    EXPECT_EQ(page->m_Jump.m_nLevel, -1);
    EXPECT_TRUE(page->m_Jump.m_bRising);
    for (const Case& c : {Case{"10", nullptr, "-1"}, Case{"30", nullptr, "0"}, Case{"70", nullptr, "0"},
                          Case{"71", nullptr, "1"}})
    {
        page->m_Jump.m_nLevel = std::stoi(c.name);
        EXPECT_EQ(Send("IsJumpOK"), c.answer) << c.name;
    }
    Send("DisplayJump", "1");
    EXPECT_TRUE(page->m_Jump.m_bShown);
    Send("DisplayJump", "0");
    EXPECT_FALSE(page->m_Jump.m_bShown);
    Send("SetArgent", "120");
    EXPECT_EQ(page->m_Argent.m_nValue, 120);
    Send("AddArgent", "30");
    EXPECT_EQ(page->m_Argent.m_nPending, 30);
    Send("DisplayArgent", "1"); // completes the change at once
    EXPECT_EQ(page->m_Argent.m_nValue, 150);
    EXPECT_EQ(page->m_Argent.m_nChangeTime, -1);
    Send("SetQI", "1500");
    EXPECT_EQ(page->GetQI(), 999); // a QI is at most 999
    Send("SetSablierMaxLevel", "200");
    Send("SetSablierLevel", "50");
    EXPECT_EQ(page->m_Sablier.m_nMaximum, 200);
    EXPECT_EQ(page->m_Sablier.m_nLevel, 50);
    Send("SetAltimetreLevel", "500");
    EXPECT_EQ(page->m_Altimetre.m_nLevel, 500);
}

TEST_F(GameInterfaceCommands, ConversationSteppedByCommands)
{
    struct Step
    {
        const char* name;
        const char* arguments;
        const char* answer;
    };
    const Step steps[] = {
        {"ResetSubjects", "", "1"},
        {"LastSpeaker", "", "NoDial"},
        {"AddSpeaker", "Gardien 120 200 300", "1"},
        {"AddSpeaker", "Player", "1"},
        {"AddSubject", "Greeting 5100 1", "1"},
        {"AddSubjectRetort", "Greeting Gardien 5101", "1"},
        {"AddSubjectRetort", "Greeting Player 5102", "1"},
        {"AddSubject", "Door 5110 5", "1"},
        {"AddSubjectRetort", "Door Gardien 5103", "1"},
        {"GetDialogFlag", "Greeting 1", "1"},
        {"GetDialogFlag", "Door 1", "0"}, // only a third field of 1 gives the flag
        {"SetDialogFlag", "Door 6 1", "1"},
        {"GetDialogFlag", "Door 2", "1"},
        {"SetDialogFlag", "Door 2 0", "1"},
        {"GetDialogFlag", "Door 2", "0"},
        {"PlaySubject", "Greeting", "1"},
        {"CurrentSubject", "", "Greeting"},
        {"WhoHasToTalk", "", "Gardien"},
        {"CurrentSpeaker", "", "Gardien"},
        {"CurrentRetort", "", "5101"},
        {"ContinueRetort", "", "1"},
        {"WhoHasToTalk", "", "Running"},
        {"EndCurrentRetort", "5102", "0"},
        {"EndCurrentRetort", "5101", "1"},
        {"LastSpeaker", "", "Gardien"},
        {"WhoHasToTalk", "", "Player"},
        {"CurrentRetort", "", "5102"},
        {"ContinueRetort", "", "1"},
        {"EndCurrentRetort", "5102", "1"},
        {"WhoHasToTalk", "", "SubjectEnd"},
        {"EndSubject", "", "1"},
        {"CurrentSubject", "", "NoDial"},
        {"CurrentRetort", "", "-1"},
        {"PlaySubjectId", "5110", "1"},
        {"CurrentSubject", "", "Door"},
        {"EndSubject", "", "1"},
        {"ResetSubjects", "", "1"},
        {"WhoHasToTalk", "", "NoDial"},
    };
    for (const Step& s : steps)
        EXPECT_EQ(Send(s.name, s.arguments), s.answer) << s.name << " " << s.arguments;
}

TEST_F(GameInterfaceCommands, SpeakerColoursAndRetortPrices)
{
    Send("AddSpeaker", "Gardien 120 200 300");
    Send("AddSpeaker", "Other 1 2");
    Send("AddSubject", "Greeting 5100 0");
    Send("AddSubjectRetort", "Greeting Gardien 5101");
    Send("AddSubjectRetort", "Greeting Other 5102");
    Send("PlaySubject", "Greeting");
    CDialogSpeaker* speaker = GetGameDialogSystem().FindSpeaker("Gardien");
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->m_nColour, 0xFF78C8FFu);
    ASSERT_NE(GetGameDialogSystem().FindSpeaker("Other"), nullptr);
    EXPECT_EQ(GetGameDialogSystem().FindSpeaker("Other")->m_nColour, 0xFF0102FFu); // blue left at its default

    // A price shows in the retort's integer field; the id -1 stores nothing.
    EXPECT_EQ(page->FormatSpeakerText(5105, "Gardien"), "Il vous en co\xFBtera %d pi\xE8""ces pour en savoir plus.");
    EXPECT_EQ(Send("SetRetortPrice", "5105 40"), "null");
    EXPECT_EQ(page->FormatSpeakerText(5105, "Gardien"), "Il vous en co\xFBtera 40 pi\xE8""ces pour en savoir plus.");
    Send("SetRetortPrice", "5105 25");
    EXPECT_EQ(page->FormatSpeakerText(5105, "Gardien"), "Il vous en co\xFBtera 25 pi\xE8""ces pour en savoir plus.");
    Send("SetRetortPrice", "-1 7");
    EXPECT_EQ(page->m_RetortPrices.size(), 1u);
}

TEST_F(GameInterfaceCommands, LookAtTurnsTheViewTowardsASpriteWarp)
{
    ASSERT_EQ(game->GetScriptManager()->ExecuteString(
                  "LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')"),
              0);
    for (int i = 0; i < 50 && !(game->IsCurLevel() && game->PeekCurScene()); ++i)
        Frame();
    ASSERT_NE(game->PeekCurScene(), nullptr);
    EXPECT_EQ(Send("ImmediateLookAt", "NoSuchSprite"), "null");
    EXPECT_EQ(page->m_fLookAtFieldOfView, 0.0f); // nothing happened
    // The sample's clock hangs where the panorama stands: no direction, nothing happens.
    EXPECT_EQ(Send("ImmediateLookAt", "Clock"), "null");
    EXPECT_EQ(page->m_fLookAtFieldOfView, 0.0f);
    EXPECT_EQ(page->m_LookAtOrientation[3], 1.0f);

    // Moved to the right of the panorama, the clock is looked at: the panorama's view turns to it.
    CFrame right(nullptr, C3DVector(2.0f, 0.0f, 0.0f), CQuaternion(), 1.0f);
    CItem* clock = game->PeekCurScene()->FindItem("Clock");
    ASSERT_TRUE(clock && clock->GetKind() == KIND_SPW);
    static_cast<CSpwItem*>(clock)->SetFrame(right);
    EXPECT_EQ(Send("immediatelookat", "Clock"), "null");
    EXPECT_NEAR(page->m_fLookAtFieldOfView, 76.0f * 3.14159265f / 180.0f, 1e-6f);
    const CQuaternion expected(C3DVector(1.0f, 0.0f, 0.0f), C3DVector(0.0f, -1.0f, 0.0f));
    const float* q = page->m_LookAtOrientation;
    EXPECT_NEAR(q[0], expected.x, 1e-5f);
    EXPECT_NEAR(q[1], expected.y, 1e-5f);
    EXPECT_NEAR(q[2], expected.z, 1e-5f);
    EXPECT_NEAR(q[3], expected.w, 1e-5f);
    CQuaternion view;
    GetPanoramaState().viewFrame.GetOrientation(view, nullptr);
    EXPECT_NEAR(std::fabs(view.x * expected.x + view.y * expected.y + view.z * expected.z + view.w * expected.w), 1.0f,
                1e-4f);
}

TEST_F(GameInterfaceCommands, ProgressBarStepsTheHourglassAndWrapsAround)
{
    EXPECT_EQ(Send("UpdateProgressBar", "1"), "null"); // no hourglass: nothing
    ASSERT_EQ(game->GetScriptManager()->ExecuteString(
                  "CreateSprItem('SprSablier', 'Spr\\\\I_Atelier_sablier.SPR', -1, 0.5, 0.5, 0)"),
              0);
    CItem* item = game->FindItem("SprSablier");
    ASSERT_TRUE(item && item->GetKind() == KIND_SPRITE);
    auto* hourglass = static_cast<CSprItem*>(item);
    ASSERT_EQ(hourglass->GetFrameCount(), 4);
    std::string frames;
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(Send("UpdateProgressBar", "1"), "null");
        frames += std::to_string(hourglass->GetCurrentFrame());
    }
    EXPECT_EQ(frames, "12301");
}

// The game on the 1024 x 768 screen the sample plays on.
class GameInterfaceOnTheSampleScreen : public GameInterfaceCommands
{
protected:
    std::string ExtraOptions() const override { return "bScreenResolution=2\r\n"; }
};

// The gauges and counters of the sample, shown all at once on the sample's screen: every sprite
// the page draws lies whole on the screen (the page is laid out for 1024 x 768 and its sprites
// are drawn around their point, unscaled).
TEST_F(GameInterfaceOnTheSampleScreen, TheGaugesAndCountersLieWholeOnTheScreen)
{
    for (const char* command : {"DisplayBidon", "DisplaySablier", "DisplayAltimetre", "DisplayCapsuleSpeed",
                                "DisplayArgent", "DisplayQI", "DisplayJump", "DisplayTakenObject"})
        Send(command, "1");
    Send("SetBidonLevel", "60");
    page->Update(1000);
    page->Draw();

    const int32_t W = game->GetScreenWidth(), H = game->GetScreenHeight();
    int sprites = 0;
    std::function<void(const CWidget*)> check = [&](const CWidget* widget)
    {
        if (!widget->m_bVisible)
            return;
        if (auto* sprite = dynamic_cast<CSprItem*>(widget->m_pItem); sprite && sprite->IsVisible())
        {
            SprZone zone{};
            if (sprite->GetZone(zone) && zone.width > 0 && zone.height > 0)
            {
                ++sprites;
                // A picture of odd size centred on its widget may lose half a pixel at the edge.
                EXPECT_TRUE(zone.x >= -1 && zone.y >= -1 && zone.x + zone.width <= W + 1 &&
                            zone.y + zone.height <= H + 1)
                    << widget->m_Name << " drawn at (" << zone.x << ", " << zone.y << ") " << zone.width << " x "
                    << zone.height;
            }
        }
        if (auto* group = dynamic_cast<const CWidgetGroup*>(widget))
            for (const CWidget* child : group->m_Children)
                check(child);
    };
    check(page->GetRoot());
    EXPECT_GE(sprites, 10);
}
