// Spoken lines on the started sample game's in-game page: the voice file and its stand-in, a line
// that cannot play, subtitles by speaker and option, scrambled alien speech, the subject and
// option lists, the current retort, skipping a voice and the end of a dialogue.
#include "GameFixture.h"
#include "display/Input.h"
#include "game/DialogSystem.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "platform/system/Random.h"
#include "scene/Interface.h"
#include "scene/TxtItem.h"
#include "script/ScriptManager.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
class GameInterfaceVoice : public gametest::StartedGame
{
protected:
    void SetUp() override
    {
        StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        page = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(page, nullptr);
        sounds = game->GetSoundManager();
        ASSERT_NE(sounds, nullptr);
        GetGameDialogSystem().Clear();
    }
    void TearDown() override
    {
        // A line still playing holds the view: the warp, the sprites and the zones are switched
        // for the whole process, and the next test of the program must find them free.
        if (page && page->m_bViewLocked)
            page->StopDialog();
        GetGameDialogSystem().Clear();
        MouseButtons = 0;
        StartedGame::TearDown();
    }

    // The file the voice of a line was made from, or "<none>".
    std::string VoiceFile(int32_t id)
    {
        const std::string name = std::to_string(id);
        if (!sounds->IsSndExist(name.c_str()))
            return "<none>";
        return sounds->GetNameSnd(name.c_str())->GetFileName();
    }
    void RemoveDataFile(const std::string& path) { std::filesystem::remove(dir / ("Datas/CMN/CMN/" + path)); }
    CTxtItem* ActiveText() const
    {
        CWidget* area = page->m_pActiveInfoArea;
        return area && area->m_pItem && area->m_pItem->GetKind() == KIND_TEXT ? static_cast<CTxtItem*>(area->m_pItem)
                                                                               : nullptr;
    }
    std::string Subtitle() const
    {
        CTxtItem* text = ActiveText();
        return page->m_pActiveInfoArea->m_bVisible && text ? text->GetText() : "<hidden>";
    }
    void RunScript(const char* script) { ASSERT_EQ(game->GetScriptManager()->ExecuteString(script), 0) << script; }

    CGameInterface* page = nullptr;
    CSoundManagerEx* sounds = nullptr;
};
} // namespace

TEST_F(GameInterfaceVoice, VoiceFilesAndTheStandInVoice)
{
    const uint32_t white = 0x00FFFFFFu;
    // The line's own voice from the OGG folder, named by the line's id.
    EXPECT_TRUE(page->PlayVoiceOver("", 0, 5101, white, sounds));
    EXPECT_STREQ(page->m_DialogueSound, "5101");
    EXPECT_EQ(VoiceFile(5101), "OGG\\Attic_Gardien_1.ogg");
    EXPECT_TRUE(sounds->IsSndPlaying("5101"));
    EXPECT_TRUE(page->m_bDialoguePlaying);
    EXPECT_EQ(sounds->GetNameSnd("5101")->GetCategory(), SOUND_VOICE);

    // A line named "BLABLA.WAV" plays the stand-in at once, without looking in the OGG folder.
    capture.Clear();
    EXPECT_TRUE(page->PlayVoiceOver("", 0, 5105, white, sounds));
    EXPECT_EQ(VoiceFile(5105), "wav\\Blabla.wav");
    EXPECT_EQ(capture.Text().find("OGG"), std::string::npos) << capture.Text();

    // A line whose voice file is missing plays the stand-in instead.
    RemoveDataFile("OGG/Attic_Gardien_2.ogg");
    EXPECT_TRUE(page->PlayVoiceOver("", 0, 5103, white, sounds));
    EXPECT_EQ(VoiceFile(5103), "wav\\Blabla.wav");

    // Neither: the line does not play; nor does a line without an entry or without a manager.
    RemoveDataFile("OGG/Attic_Gardien_3.ogg");
    RemoveDataFile("wav/Blabla.wav");
    EXPECT_FALSE(page->PlayVoiceOver("", 0, 5104, white, sounds));
    EXPECT_EQ(VoiceFile(5104), "<none>");
    EXPECT_FALSE(page->PlayVoiceOver("", 0, 987654, white, sounds));
    EXPECT_FALSE(page->PlayVoiceOver("", 0, 5101, white, nullptr));
}

TEST_F(GameInterfaceVoice, SubtitlesBySpeakerAndOption)
{
    const uint32_t colour = 0xFF78C8FFu;
    struct Case
    {
        const char* speaker;
        int32_t id;
        bool option;
        const char* shown;
    };
    for (const Case& c : {Case{"Gardien", 5101, false, "Qui monte dans mon grenier ?"},
                          Case{"Player", 5102, false, "Moi seulement. Je cherche la sortie."}, // an "NV" line
                          Case{"Player", 5103, false, "<hidden>"},
                          Case{"Player", 5103, true, "La porte derri\xE8re moi est coinc\xE9" "e, et sa serrure demande un code."},
                          Case{"Off", 5101, false, "<hidden>"}, Case{"Erudit", 5101, true, "Qui monte dans mon grenier ?"}})
    {
        page->m_bSubTitles = c.option;
        page->StopDialog();
        sounds->StopVoices(); // a line's voice goes before the line plays again
        EXPECT_TRUE(page->PlayDialog(c.speaker, -1, c.id, colour, sounds)) << c.speaker << " " << c.id;
        EXPECT_EQ(Subtitle(), c.shown) << c.speaker << " " << c.id << " " << c.option;
        if (std::string(c.shown) != "<hidden>")
        {
            EXPECT_EQ(ActiveText()->m_nColour, colour);
            EXPECT_EQ(ActiveText()->m_nHAlign, 2);
            EXPECT_EQ(ActiveText()->m_nVAlign, 2);
        }
        EXPECT_TRUE(page->m_bDialoguePlaying);
        EXPECT_TRUE(page->m_bViewLocked);
    }
    // A line with a kind below -1 has no subtitle; one that cannot play shows none either.
    page->StopDialog();
    sounds->StopVoices();
    EXPECT_TRUE(page->PlayDialog("Gardien", -2, 5101, colour, sounds));
    EXPECT_EQ(Subtitle(), "<hidden>");
    page->StopDialog();
    EXPECT_FALSE(page->PlayDialog("Gardien", -1, 987654, colour, sounds));
    EXPECT_EQ(Subtitle(), "<hidden>");
    // A timed message gives way to the subtitle.
    page->StopDialog();
    sounds->StopVoices();
    page->DisplayTimedText("message", 5000, colour);
    EXPECT_TRUE(page->PlayDialogLine("Gardien", 0, 5101, colour, sounds));
    EXPECT_EQ(page->m_nTimedTextStart, -1);
    EXPECT_EQ(Subtitle(), "Qui monte dans mon grenier ?");
}

TEST_F(GameInterfaceVoice, AlienSpeechIsScrambledUntilTheAvatarSpeaksIt)
{
    const std::string plain = page->FormatSpeakerText(5101, "Gardien");
    EXPECT_EQ(plain, "Qui monte dans mon grenier ?");
    struct Case
    {
        const char* speaker;
        int selenite, conque;
        bool scrambled;
    };
    for (const Case& c : {Case{"Insecte", 0, 0, true}, Case{"Insecte", 1, 0, false}, Case{"insecte", 0, 1, false},
                          Case{"Coq", 1, 0, true}, Case{"Coq", 0, 1, false}, Case{"Gardien", 0, 0, false}})
    {
        RunScript(("bAvatarSelenite = " + std::to_string(c.selenite) +
                   " bAvatarConque = " + std::to_string(c.conque)).c_str());
        const std::string shown = page->FormatSpeakerText(5101, c.speaker);
        ASSERT_EQ(shown.size(), plain.size());
        EXPECT_EQ(shown != plain, c.scrambled) << c.speaker << " " << c.selenite << c.conque << ": " << shown;
        // Blanks and punctuation stay where they were.
        for (size_t i = 0; i < plain.size(); ++i)
        {
            if (plain[i] == ' ' || plain[i] == '?')
            {
                EXPECT_EQ(shown[i], plain[i]) << i;
            }
        }
    }
}

TEST_F(GameInterfaceVoice, SubjectAndOptionListsAreLinks)
{
    CGameDialogSystem& dialogs = GetGameDialogSystem();
    dialogs.AddSubject("Greeting", 5100, 0);
    dialogs.AddSubject("Door", 5110, 0);
    dialogs.AddSubject("Mushroom", 5111, 0);
    dialogs.SetSubjectFlag("Greeting", SUBJECT_SKIPPED, true);
    dialogs.SetProposing(true); // the page lists the subjects not marked as skipped
    EXPECT_TRUE(page->m_bMultipleChoiceShown);
    EXPECT_TRUE(page->m_bSubjectsProposed);
    EXPECT_EQ(page->m_nInfoMode, INFO_MODE_CHOICES);
    ASSERT_NE(page->m_pDialogue3, nullptr);
    EXPECT_TRUE(page->m_pDialogue3->m_bVisible);
    ASSERT_EQ(page->m_pDialogue3->m_pItem->GetKind(), KIND_LINK_TEXT);
    auto* links = static_cast<CLinkTextItem*>(page->m_pDialogue3->m_pItem);
    EXPECT_EQ(links->m_Markup,
              "@5110[Parler de la porte]\r\n@5111[Parler du champignon]\r\n");
    EXPECT_FALSE(page->m_bRootEnabled);
    EXPECT_STREQ(page->SendCommand("IsInQCM", ""), "1");

    // Closing the list gives the page back.
    page->SendCommand("CloseSubjects", "");
    EXPECT_FALSE(page->m_bMultipleChoiceShown);
    EXPECT_FALSE(page->m_bSubjectsProposed);
    EXPECT_TRUE(page->m_bRootEnabled);
    EXPECT_FALSE(page->m_bViewLocked);

    // Options: the text ids up to the first -1.
    EXPECT_TRUE(page->PlayDialogText("Player", 0, 5110, 5111, -1, 5104, 0x00FFFFFFu, 0));
    EXPECT_EQ(links->m_Markup, "@5110[Parler de la porte]\r\n@5111[Parler du champignon]\r\n");
    EXPECT_TRUE(page->m_bMultipleChoiceShown);
    page->StopDialog();
}

TEST_F(GameInterfaceVoice, CurrentRetortSpeaksInItsSpeakersColour)
{
    CGameDialogSystem& dialogs = GetGameDialogSystem();
    dialogs.AddSpeaker("Gardien", 0xFF78C8FFu);
    dialogs.AddSubject("Greeting", 5100, 0);
    dialogs.AddSubjectRetort("Greeting", "Gardien", 5101);
    dialogs.AddSubjectRetort("Greeting", "Player", 5102);
    ASSERT_TRUE(dialogs.PlaySubject("Greeting"));
    dialogs.StartRetort(); // the page plays the retort through the core's sound manager
    EXPECT_EQ(page->m_pVoiceSoundManager, sounds);
    EXPECT_TRUE(sounds->IsSndPlaying("5101"));
    EXPECT_EQ(Subtitle(), "Qui monte dans mon grenier ?");
    EXPECT_EQ(ActiveText()->m_nColour, 0xFF78C8FFu);
    ASSERT_TRUE(dialogs.EndRetort(5101));
    dialogs.StartRetort(); // a speaker without a record speaks in white
    EXPECT_EQ(Subtitle(), "Moi seulement. Je cherche la sortie.");
    EXPECT_EQ(ActiveText()->m_nColour, 0x00FFFFFFu);
}

TEST_F(GameInterfaceVoice, AFreshPressCutsTheVoiceOnlyWhileTheCursorIsOff)
{
    const uint32_t white = 0x00FFFFFFu;
    ASSERT_TRUE(page->PlayDialog("Gardien", -1, 5101, white, sounds));
    EXPECT_FALSE(page->m_bCursorEnabled);
    MouseButtons = 1;
    EXPECT_TRUE(page->CheckSkip());
    EXPECT_TRUE(page->m_bVoiceStopping);
    EXPECT_EQ(Subtitle(), "<hidden>");
    // The manager's next update finds the voice ended and lets it go.
    sounds->Update(game->GetTime() + 10);
    EXPECT_FALSE(sounds->IsSndExist("5101"));

    // Holding the button does not cut the next line; a new press does.
    ASSERT_TRUE(page->PlayDialog("Gardien", -1, 5103, white, sounds));
    EXPECT_FALSE(page->m_bVoiceStopping);
    EXPECT_TRUE(page->CheckSkip());
    EXPECT_TRUE(sounds->IsSndPlaying("5103"));
    EXPECT_EQ(Subtitle(), "La porte derri\xE8re moi est coinc\xE9" "e, et sa serrure demande un code.");
    MouseButtons = 0;
    EXPECT_FALSE(page->CheckSkip());
    MouseButtons = 1;
    page->CheckSkip();
    EXPECT_EQ(Subtitle(), "<hidden>");
    page->StopDialog();
    MouseButtons = 0;
    page->CheckSkip();

    // With the cursor on, or with an option list shown, a press cuts nothing.
    ASSERT_TRUE(page->PlayVoiceOver("", 0, 5102, white, sounds));
    page->m_pVoiceSoundManager = sounds;
    MouseButtons = 1;
    page->CheckSkip();
    EXPECT_FALSE(page->m_bVoiceStopping);
    MouseButtons = 0;
    page->CheckSkip();
    ASSERT_TRUE(page->PlayDialog("Gardien", -1, 5101, white, sounds));
    page->m_bMultipleChoiceShown = true;
    MouseButtons = 1;
    page->CheckSkip();
    EXPECT_FALSE(page->m_bVoiceStopping);
    EXPECT_TRUE(sounds->IsSndPlaying("5101"));
}

TEST_F(GameInterfaceVoice, AVoiceWhosePageClosedIsLeftAlone)
{
    // A puzzle page speaks a line with its own sounds and is closed before the line ends: its
    // sounds go with it. A later press, on the next page, and a script asking whether the voice
    // is silent do not reach for them, and the mouse is not left off for good.
    auto* puzzle = new CInterface(1024, 768);
    ASSERT_TRUE(puzzle->Create("scp\\Interface\\CombiHistoryInterface.scp"));
    ASSERT_TRUE(page->PlayDialog("Gardien", -1, 5101, 0x00FFFFFFu, puzzle->GetSoundManager()));
    delete puzzle;
    EXPECT_EQ(page->VoiceSounds(), nullptr);
    EXPECT_STREQ(page->SendCommand("IsVoiceSilent", ""), "1");
    // No end of the line will come: the next frame's look at the skip input ends the dialogue,
    // and the cursor and the page answer the mouse again.
    MouseButtons = 1;
    page->CheckSkip();
    EXPECT_FALSE(page->m_bVoiceStopping);
    EXPECT_FALSE(page->m_bDialoguePlaying);
    EXPECT_TRUE(page->m_bCursorEnabled);
    EXPECT_TRUE(page->m_bRootEnabled);
    MouseButtons = 0;
}

TEST_F(GameInterfaceVoice, StopDialogGivesThePageBack)
{
    ASSERT_TRUE(page->PlayDialog("Gardien", -1, 5101, 0x00FFFFFFu, sounds));
    EXPECT_TRUE(page->m_bViewLocked);
    EXPECT_FALSE(page->m_bRootEnabled);
    page->StopDialog();
    EXPECT_FALSE(page->m_bViewLocked);
    EXPECT_TRUE(page->m_bRootEnabled);
    EXPECT_FALSE(page->m_bDialoguePlaying);
    EXPECT_TRUE(page->m_bCursorEnabled);
    EXPECT_EQ(Subtitle(), "<hidden>");
}

TEST_F(GameInterfaceVoice, TheMouseGoesBackOnlyWhereThisDialoguesPlayDialogFoundIt)
{
    // A line opened by PlayDialog: the end of the dialogue writes back the position it found.
    MouseX = 123;
    MouseY = 45;
    ASSERT_TRUE(page->PlayDialog("Gardien", -1, 5101, 0x00FFFFFFu, sounds));
    MouseX = 300;
    MouseY = 200;
    page->StopDialog();
    EXPECT_EQ(MouseX, 123);
    EXPECT_EQ(MouseY, 45);

    // A subject picked from the list speaks through its retorts, not PlayDialog: the end of the
    // subject leaves the mouse where it is, not at the position an earlier dialogue saved.
    CGameDialogSystem& dialogs = GetGameDialogSystem();
    dialogs.AddSubject("Greeting", 5100, 0);
    dialogs.AddSubjectRetort("Greeting", "Gardien", 5101);
    ASSERT_TRUE(dialogs.PlaySubject("Greeting"));
    dialogs.StartRetort();
    MouseX = 300;
    MouseY = 200;
    EXPECT_TRUE(dialogs.CloseDialog());
    EXPECT_FALSE(page->m_bViewLocked);
    EXPECT_EQ(MouseX, 300);
    EXPECT_EQ(MouseY, 200);

    // Nor does an option list shown without a line before it.
    EXPECT_TRUE(page->PlayDialogText("Player", 0, 5110, 5111, -1, -1, 0x00FFFFFFu, 0));
    EXPECT_EQ(MouseX, 300);
    EXPECT_EQ(MouseY, 200);
    page->StopDialog();
    MouseX = 0;
    MouseY = 0;
}

TEST_F(GameInterfaceVoice, AStreamedVoiceIsCutAndLetGoByItsManager)
{
    // A voice read while it plays: the cut stops the stream, and the manager's update finds it
    // ended, tells the scripts and lets it go with its stream (the stream is never used after).
    ASSERT_TRUE(sounds->CreateStream("5101", "OGG\\Attic_Gardien_1.ogg", SOUND_VOICE, true));
    ASSERT_TRUE(sounds->PlaySound("5101", 1, false));
    std::snprintf(page->m_DialogueSound, sizeof page->m_DialogueSound, "%d", 5101);
    page->m_pVoiceSoundManager = sounds;
    page->m_bDialoguePlaying = true;
    game->EnableCursor(false);
    page->StopVoiceOver();
    EXPECT_TRUE(page->m_bVoiceStopping);
    page->StopVoiceOver(); // a cut under way is not repeated
    sounds->Update(game->GetTime() + 10);
    EXPECT_FALSE(sounds->IsSndExist("5101"));
    game->EnableCursor(true);
}
