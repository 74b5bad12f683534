// Dialogues: the conversation's steps as WhoHasToTalk tells them, subjects and their flags, the
// game's requests to the in-game page, and the played subjects in saved games.
#include "GameStateFixture.h"

#include "game/DialogSystem.h"
#include "game/SaveFile.h"
#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"

#include <functional>

namespace
{
using gamestate::GameStateTest;

class DialogSystemTest : public GameStateTest
{
protected:
    void SetUp() override
    {
        GameStateTest::SetUp();
        dialogs.Clear();
        dialogs.GetPlayedSubjects().clear();
    }
    void TearDown() override
    {
        dialogs.Clear();
        dialogs.GetPlayedSubjects().clear();
        GameStateTest::TearDown();
    }
    // Two speakers, a subject of three retorts, an empty one and two with one id.
    void Build(CDialogSystem& system)
    {
        system.AddSpeaker("Player", 0xFFC0C0C0u);
        system.AddSpeaker("Marchand", 0xFF20A020u);
        system.AddSubject("Prix", 500, 0);
        system.AddSubjectRetort("Prix", "Player", 501);
        system.AddSubjectRetort("Prix", "Marchand", 502);
        system.AddSubjectRetort("Prix", "Player", 503);
        system.AddSubject("Vide", 600, 1);
        system.AddSubject("Chemin", 700, 0);
        system.AddSubjectRetort("Chemin", "Marchand", 701);
        system.AddSubject("Chemin2", 700, 1);
        system.AddSubjectRetort("Chemin2", "Player", 702);
    }

    CGameDialogSystem& dialogs = GetGameDialogSystem();
};

TEST_F(DialogSystemTest, WhoHasToTalkFollowsTheConversation)
{
    CDialogSystem system;
    Build(system);
    using Step = std::function<bool(CDialogSystem&)>;
    struct Case
    {
        const char* what;
        Step step;
        bool answer;
        const char* who;
    } cases[] = {
        {"nothing yet", [](CDialogSystem&) { return true; }, true, "NoDial"},
        {"a missing subject", [](CDialogSystem& s) { return s.PlaySubject("Absent"); }, false, "NoDial"},
        {"a subject without retorts", [](CDialogSystem& s) { return s.PlaySubject("Vide"); }, false, "SubjectEnd"},
        {"play", [](CDialogSystem& s) { return s.PlaySubject("Prix"); }, true, "Player"},
        {"end before start", [](CDialogSystem& s) { return s.EndRetort(501); }, false, "Player"},
        {"start", [](CDialogSystem& s) { return s.StartRetort(); }, true, "Running"},
        {"end another line", [](CDialogSystem& s) { return s.EndRetort(502); }, false, "Running"},
        {"end the line", [](CDialogSystem& s) { return s.EndRetort(501); }, true, "Marchand"},
        {"start the second", [](CDialogSystem& s) { return s.StartRetort(); }, true, "Running"},
        {"end the second", [](CDialogSystem& s) { return s.EndRetort(502); }, true, "Player"},
        {"start the last", [](CDialogSystem& s) { return s.StartRetort(); }, true, "Running"},
        {"end the last", [](CDialogSystem& s) { return s.EndRetort(503); }, true, "SubjectEnd"},
        {"end it again", [](CDialogSystem& s) { return s.EndRetort(503); }, false, "SubjectEnd"},
        {"close", [](CDialogSystem& s) { return s.CloseDialog(); }, true, "NoDial"},
        {"play again", [](CDialogSystem& s) { return s.PlaySubject("Prix"); }, true, "Player"},
        // Closing leaves a ready or playing retort marked.
        {"close while ready", [](CDialogSystem& s) { return s.CloseDialog(); }, true, "Player"},
        {"start it", [](CDialogSystem& s) { return s.StartRetort(); }, true, "Running"},
        {"close while playing", [](CDialogSystem& s) { return s.CloseDialog(); }, true, "Running"},
        {"end it closed", [](CDialogSystem& s) { return s.EndRetort(501); }, true, "Marchand"},
        {"remove its subject", [](CDialogSystem& s) { s.RemoveSubject("Prix"); return true; }, true, "NoDial"},
        {"reset", [](CDialogSystem& s) { s.ResetSubjects(); return true; }, true, "NoDial"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.step(system), c.answer) << c.what;
        EXPECT_EQ(system.WhoHasToTalk(), c.who) << c.what;
    }
    EXPECT_EQ(system.m_LastSpeaker, "NoDial");
}

TEST_F(DialogSystemTest, SubjectsSpeakersAndFlags)
{
    CDialogSystem system;
    Build(system);
    // Speakers are found only while a retort is ready or playing.
    EXPECT_EQ(system.FindSpeaker("Player"), nullptr);
    ASSERT_TRUE(system.PlaySubject("Prix"));
    ASSERT_NE(system.FindSpeaker("Marchand"), nullptr);
    EXPECT_EQ(system.FindSpeaker("Marchand")->m_nColour, 0xFF20A020u);
    EXPECT_EQ(system.FindSpeaker("Nobody"), nullptr);
    system.AddSpeaker("Marchand", 0xFF0000FFu);
    EXPECT_EQ(system.FindSpeaker("Marchand")->m_nColour, 0xFF0000FFu);

    // Flags: flag 1 stores 1, other values 0; bits set, cleared and tested; missing subjects.
    EXPECT_TRUE(system.TestSubjectFlag("Vide", 1));
    EXPECT_FALSE(system.TestSubjectFlag("Prix", 0xFFFFFFFFu));
    system.SetSubjectFlag("Prix", 6, true);
    EXPECT_TRUE(system.TestSubjectFlag("Prix", 2));
    system.SetSubjectFlag("Prix", 2, false);
    EXPECT_FALSE(system.TestSubjectFlag("Prix", 2));
    EXPECT_TRUE(system.TestSubjectFlag("Prix", 4));
    system.SetSubjectFlag("Absent", 1, true);
    EXPECT_FALSE(system.TestSubjectFlag("Absent", 1));
    system.AddSubject("Drapeau", 1, 5);
    EXPECT_FALSE(system.TestSubjectFlag("Drapeau", 0xFFFFFFFFu));

    // Two subjects of one name: lookups find the first; removing takes the first away.
    system.AddSubject("Prix", 900, 0);
    system.AddSubjectRetort("Prix", "Player", 504);
    EXPECT_EQ(system.GetSubjects().front().m_Retorts.size(), 4u);
    system.RemoveSubject("Prix");
    EXPECT_EQ(system.GetCurrentSubject(), nullptr);
    EXPECT_FALSE(system.PlaySubject("Prix"));
    ASSERT_NE(system.GetCurrentSubject(), nullptr);
    EXPECT_EQ(system.GetCurrentSubject()->m_nId, 900);
    EXPECT_EQ(system.WhoHasToTalk(), "SubjectEnd");
}

TEST_F(DialogSystemTest, GameDialogsAskTheInGamePage)
{
    Build(dialogs);
    // Subjects by id skip those whose bit of value 2 is set; flag 1 is not that bit.
    dialogs.SetSubjectFlag("Chemin", SUBJECT_SKIPPED, true);
    EXPECT_TRUE(dialogs.PlaySubjectId(700));
    ASSERT_NE(dialogs.GetCurrentSubject(), nullptr);
    EXPECT_EQ(dialogs.GetCurrentSubject()->m_Name, "Chemin2");
    // No subject of that id: nothing is played, the answer stays true.
    EXPECT_TRUE(dialogs.PlaySubjectId(12345));
    EXPECT_EQ(dialogs.GetCurrentSubject()->m_Name, "Chemin2");

    EXPECT_TRUE(dialogs.SetProposing(true));
    EXPECT_TRUE(dialogs.m_bProposing);
    EXPECT_TRUE(dialogs.PlaySubject("Prix"));
    EXPECT_TRUE(dialogs.PlaySubject("Absent")); // the game's answer is always true
    EXPECT_TRUE(dialogs.PlaySubject("Prix"));
    core->GetFlags().Set(true);
    EXPECT_TRUE(dialogs.StartRetort());
    EXPECT_EQ(core->GetFlags().m_bCursorShown, 0);
    EXPECT_TRUE(dialogs.EndRetort(501));
    EXPECT_FALSE(dialogs.EndRetort(501));
    EXPECT_TRUE(dialogs.CloseDialog());
    EXPECT_FALSE(dialogs.SetProposing(false) && dialogs.m_bProposing);
    EXPECT_EQ(page.events, (std::vector<std::string>{"ShowSubjects", "PlayCurrentRetort", "StopDialog"}));
    // Every subject asked for is remembered as played, also one that does not exist.
    EXPECT_EQ(dialogs.GetPlayedSubjects(), (std::set<std::string>{"Absent", "Chemin2", "Prix"}));
}

TEST_F(DialogSystemTest, PlayedSubjectsGoThroughSavedGames)
{
    Build(dialogs);
    dialogs.PlaySubject("Prix");
    dialogs.PlaySubject("Chemin");
    save::COutput out;
    ASSERT_TRUE(dialogs.Save(out));
    save::COutput expected;
    expected.I32(2);
    expected.String("Chemin");
    expected.String("Prix");
    EXPECT_EQ(out.Data(), expected.Data());

    dialogs.GetPlayedSubjects() = {"Autre"};
    {
        CReader in(out.Data().data(), out.Size());
        ASSERT_TRUE(dialogs.Load(in));
        EXPECT_TRUE(in.AtEnd());
    }
    EXPECT_EQ(dialogs.GetPlayedSubjects(), (std::set<std::string>{"Chemin", "Prix"}));

    // Every shortened body fails and leaves no played subject.
    for (size_t size = 0; size < out.Size(); ++size)
    {
        CReader in(out.Data().data(), size);
        EXPECT_FALSE(dialogs.Load(in)) << size;
        EXPECT_TRUE(dialogs.GetPlayedSubjects().empty()) << size;
    }
    // Lengths the buffers cannot hold, and a negative count.
    struct Bad
    {
        int32_t count;
        int32_t length;
    } bads[] = {{1, 256}, {1, -1}, {-1, 0}, {0x7FFFFFFF, 1}};
    for (const Bad& bad : bads)
    {
        save::COutput body;
        body.I32(bad.count);
        body.I32(bad.length);
        body.Bytes(std::string(300, 'a').data(), 300);
        CReader in(body.Data().data(), body.Size());
        EXPECT_FALSE(dialogs.Load(in)) << bad.count << " " << bad.length;
    }
    // A name the loader would refuse is not saved.
    dialogs.GetPlayedSubjects() = {std::string(256, 'n')};
    save::COutput refused;
    EXPECT_FALSE(dialogs.Save(refused));
    dialogs.GetPlayedSubjects() = {std::string(255, 'n')};
    EXPECT_TRUE(dialogs.Save(refused));
}

TEST_F(DialogSystemTest, GameSavesCarryThePlayedSubjects)
{
    Build(dialogs);
    dialogs.PlaySubject("Prix");
    CGameSaveManager saves;
    save::COutput file;
    ASSERT_TRUE(saves.BuildBytes("Partie", 0, false, file));
    dialogs.GetPlayedSubjects().clear();
    ASSERT_TRUE(saves.LoadBytes(file.Data().data(), file.Size(), false));
    EXPECT_EQ(dialogs.GetPlayedSubjects(), std::set<std::string>{"Prix"});

    // A file cut inside the dialogue part does not load.
    save::COutput cut;
    cut.Bytes(file.Data().data(), file.Size() - 2);
    EXPECT_FALSE(saves.LoadBytes(cut.Data().data(), cut.Size(), false));
}
} // namespace
