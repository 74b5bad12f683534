// The command queue and the frame driver: posting order, the early end of a video command,
// videos, levels loaded, selected and destroyed, the level phase and the staged zone transition.
#include "CoreFrameFixture.h"

#include "math3d/Camera.h"
#include "scene/Decor.h"
#include "scene/Level.h"
#include "scene/SaveManager.h"
#include "scene/Scene.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "views/WarpItem.h"

#include <algorithm>

using namespace coretest;

int32_t GetZoneTransitionStepForTest();

namespace
{
C3DVector CameraPosition()
{
    C3DVector position;
    CWarpItem::GetWarpCamera().m_Frame.GetPosition(position, RootFrame);
    return position;
}

void MoveCamera(float z) { CWarpItem::GetWarpCamera().m_Frame.SetPosition(RootFrame, C3DVector(0.0f, 0.0f, z)); }
} // namespace

TEST_F(FrameTest, CommandsRunInPostingOrderBeforeThePhasesOfTheNextFrame)
{
    FrameCore* core = MakeSampleCore();
    core->PostOpenPage(new FakePage("A"));
    EXPECT_TRUE(core->PostDestroyLevel("Nowhere"));
    core->PostClosePage();
    EXPECT_TRUE(g_events.empty()); // nothing runs when posted
    Frame(core);
    const std::vector<std::string> expected = {"A init", "A deleted", "pre-frame"};
    EXPECT_EQ(g_events, expected);
    EXPECT_TRUE(Logged("Erreur( CCore \\ DestroyLevel ) : Erreur handle curseur invalide !\n"));
    EXPECT_TRUE(core->GetCommands().empty());
    EXPECT_EQ(core->GetOpenPage(), nullptr);

    // An inactive application keeps its queue for the first frame after reactivation.
    g_events.clear();
    core->PostOpenPage(new FakePage("B"));
    core->SetActive(false);
    Frame(core);
    EXPECT_TRUE(g_events.empty());
    core->SetActive(true);
    Frame(core);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events[0], "B init");
}

TEST_F(FrameTest, CommandsPostedByAHandlerRunInTheSameLoop)
{
    FrameCore* core = MakeSampleCore();
    // A page whose start-up fails posts its own close, which runs in the same command loop.
    core->PostOpenPage(new FakePage("A", false));
    Frame(core);
    const std::vector<std::string> expected = {"A init", "A deleted", "pre-frame"};
    EXPECT_EQ(g_events, expected);
    EXPECT_EQ(core->GetOpenPage(), nullptr);
}

TEST_F(FrameTest, AVideoCommandEndsTheCommandLoopOfItsFrame)
{
    SetMovieItemFactory(&FakeMovie::Make);
    FrameCore* core = MakeSampleCore();
    const int presents = GetDirectDrawPresentCount();
    core->StartVideo("intro.vmv", 0, 0, -1, -1, "");
    core->PostLoadLevel("Lvl\\Missing.lvl");
    Frame(core);
    EXPECT_EQ(core->videoStarts, 1);
    ASSERT_TRUE(core->IsVideoPlaying());
    EXPECT_EQ(FakeMovie::live, 1);
    EXPECT_EQ(FakeMovie::lastFile, "INTRO.VMV");
    EXPECT_FLOAT_EQ(FakeMovie::lastWidth, 640.0f); // -1: the display's size
    EXPECT_FLOAT_EQ(FakeMovie::lastHeight, 480.0f);
    EXPECT_FALSE(Logged("LoadLevel"));
    // The video phase draws and presents the frame itself, and ends it.
    EXPECT_EQ(FakeMovie::draws, 1);
    EXPECT_EQ(GetDirectDrawPresentCount(), presents + 1);
    EXPECT_EQ(core->frameEnds, std::vector<bool>{false});

    // The load waited for the next frame; a second video is refused while the first plays.
    core->StartVideo("other.vmv", 0, 0, 10, 10, "");
    Frame(core);
    EXPECT_TRUE(Logged("Erreur( CCore \\ LoadLevel ) : Erreur lecture level Lvl\\Missing.lvl. !"));
    EXPECT_TRUE(Logged("Erreur( CCore \\ PlayVideo ) : Erreur une video est déja en lecture. !\n"));
    EXPECT_EQ(FakeMovie::lastFile, "INTRO.VMV");
    EXPECT_EQ(FakeMovie::live, 1);
    EXPECT_TRUE(core->GetCommands().empty());

    // A skip ends it: the end command runs at the next frame.
    core->skip = true;
    Frame(core);
    EXPECT_EQ(FakeMovie::live, 1);
    MouseX = MouseY = 0;
    core->skip = false;
    Frame(core);
    EXPECT_EQ(FakeMovie::live, 0);
    EXPECT_EQ(FakeMovie::stops, 1);
    EXPECT_FALSE(core->IsVideoPlaying());
    EXPECT_EQ(core->videoEnds, 1);
    EXPECT_EQ(MouseX, 320); // the mouse back at the centre
    EXPECT_EQ(MouseY, 240);
    // Its script hears of the end when the frame delivers the queued actions.
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "action INTRO.VMV:End"), g_events.end());
}

TEST_F(FrameTest, NamesFromScriptsStayInsideTheirBuffers)
{
    SetMovieItemFactory(&FakeMovie::Make);
    FrameCore* core = MakeSampleCore();
    const std::string longName(2000, 'v');
    core->StartVideo(longName.c_str(), 0, 0, 1, 1, "");
    core->PostSetCurLevel(longName.c_str(), "d", "s", "c");
    Frame(core); // the video ends the loop: the selection runs in the next frame
    EXPECT_EQ(FakeMovie::lastFile, std::string(259, 'V'));
    Frame(core);
    const std::string line = "Erreur( CCore \\ SetCurLevel ) : Erreur Level " + std::string(200, 'v');
    EXPECT_TRUE(Logged(line));
    EXPECT_FALSE(Logged(std::string(300, 'v')));
    core->PostLoadLevel(longName.c_str());
    core->PostOpenPage(nullptr); // no page: the command does nothing
    Frame(core);
    EXPECT_TRUE(Logged("Erreur( CCore \\ LoadLevel ) : Erreur lecture level vvv"));
    EXPECT_EQ(core->GetOpenPage(), nullptr);
}

TEST_F(FrameTest, AVideoThatCannotBeOpenedLetsTheLoopGoOn)
{
    SetMovieItemFactory(&FakeMovie::Make);
    FakeMovie::createResult = false;
    FrameCore* core = MakeSampleCore();
    core->StartVideo("broken.vmv", -1, -1, -1, -1, nullptr);
    core->PostOpenPage(new FakePage("A"));
    Frame(core);
    EXPECT_TRUE(Logged("Erreur( CCore \\ PlayVideo ) : Erreur creation objet video. !\n"));
    EXPECT_FALSE(core->IsVideoPlaying());
    EXPECT_EQ(FakeMovie::live, 0);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events[0], "A init");
}

TEST_F(FrameTest, AVideoThatDidNotStartGivesWayToTheNextOne)
{
    SetMovieItemFactory(&FakeMovie::Make);
    FakeMovie::playResult = false;
    FakeMovie::state = MOVIE_STOPPED;
    FrameCore* core = MakeSampleCore();
    core->StartVideo("stuck.vmv", 0, 0, -1, -1, "");
    Frame(core);
    EXPECT_FALSE(core->IsVideoPlaying());
    EXPECT_EQ(FakeMovie::live, 1);
    // The next video replaces the item that never played instead of losing it.
    FakeMovie::playResult = true;
    FakeMovie::state = MOVIE_PLAYING;
    core->StartVideo("next.vmv", 0, 0, -1, -1, "");
    Frame(core);
    EXPECT_TRUE(core->IsVideoPlaying());
    EXPECT_EQ(FakeMovie::live, 1);
    EXPECT_EQ(FakeMovie::lastFile, "NEXT.VMV");
}

TEST_F(FrameTest, ALevelIsLoadedSelectedAndPlacedOnItsWarpFrame)
{
    FrameCore* core = MakeSampleCore();
    MoveCamera(-5.0f);
    core->PostLoadLevel("Lvl\\Level1.lvl");
    core->PostSetCurLevel("Level1", "Level1", "Warp_2", "");
    Frame(core);
    ASSERT_TRUE(core->IsCurLevel()) << capture.Text();
    EXPECT_STREQ(core->GetCurLevelName(), "Level1");
    EXPECT_STREQ(core->GetCurLevelFileName(), "Lvl\\Level1.lvl");
    EXPECT_STREQ(core->GetCurDecorName(), "Level1");
    EXPECT_STREQ(core->GetCurSceneName(), "Warp_2");
    // No camera name: no view change, only the transition of a decor and scene change; the
    // camera stands on the frame "warp002" of the .db file.
    EXPECT_EQ(core->transitions, std::vector<int32_t>{1});
    EXPECT_EQ(CameraPosition(), C3DVector(0.0f, 0.0f, 400.0f));
    CScene* scene = core->GetCurScenePtr();
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(scene->IsActive());
    EXPECT_TRUE(core->IsSoundManagerRegistered(core->GetCurDecorPtr()->GetSoundManager()));
    EXPECT_FALSE(core->IsLevelChangePending());
    EXPECT_EQ(core->frameEnds, std::vector<bool>{false}); // the level phase ended the frame

    // Selecting the current level again: the next level phase deactivates it (it stays
    // current), the one after activates the decor with the new scene and shows the view.
    core->transitions.clear();
    core->PostSetCurLevel("Level1", "Level1", "Warp_1", "Front");
    Frame(core);
    EXPECT_TRUE(core->IsCurLevel());
    EXPECT_EQ(core->GetCurDecorPtr(), nullptr);
    EXPECT_FALSE(scene->IsActive());
    EXPECT_EQ(core->GetPrevDecor(), "Level1");
    EXPECT_EQ(core->GetPrevScene(), "Warp_2");
    Frame(core);
    EXPECT_STREQ(core->GetCurSceneName(), "Warp_1");
    EXPECT_EQ(core->transitions, (std::vector<int32_t>{20, 1}));
    EXPECT_EQ(CameraPosition(), C3DVector(0.0f, 0.0f, 0.0f));
    // The scene built its view items; they are views, not items that FindItem answers.
    EXPECT_EQ(core->PeekCurScene()->m_Views.count("Front"), 1u);
    EXPECT_EQ(core->PeekCurScene()->FindItem("Front"), nullptr);
}

// A re-creation of the display while a level is current carries the game across in memory: the
// player's quick save is his own, neither written over nor loaded back in its place.
TEST_F(FrameTest, ARecreatedDisplayCarriesTheGameAndLeavesThePlayersQuickSave)
{
    FrameCore* core = MakeSampleCore();
    EnterSampleLevel(core, "Warp_1");
    CSaveManager* saves = core->GetSaveManager();
    ASSERT_NE(saves, nullptr);
    saves->SetUsersFolder(dir / "Users");
    saves->SetProfile("Ada");
    test::MakeDirs(dir / "Users/Ada");
    test::WriteFile(dir / "Users/Ada/Save.tmp", "the player's own");
    ASSERT_TRUE(saves->AddVariable("Room", SAVE_NUMBER));
    CScriptFunction::SetGlobalNumber("Room", 7.0f);
    ASSERT_TRUE(core->RecreateDisplay()) << capture.Text();
    EXPECT_EQ(test::ReadFile(dir / "Users/Ada/Save.tmp"), "the player's own");
    float room = 0.0f;
    ASSERT_TRUE(CScriptFunction::GetGlobalNumber("Room", room));
    EXPECT_EQ(room, 7.0f);
    EXPECT_TRUE(core->IsCurLevel());
    EXPECT_FALSE(Logged("la partie n'a pas pu"));
}

// A re-creation whose window does not open (the platform cannot start its display) still gives
// back the game it carried: what leaving the scene changed is undone at once, and the display
// that opens later carries that game into the scene again.
TEST_F(FrameTest, ARecreationWhoseWindowFailsPutsTheCarriedGameBack)
{
    FrameCore* core = MakeSampleCore();
    EnterSampleLevel(core, "Warp_1");
    CSaveManager* saves = core->GetSaveManager();
    ASSERT_NE(saves, nullptr);
    ASSERT_TRUE(saves->AddVariable("Room", SAVE_NUMBER));
    CScriptFunction::SetGlobalNumber("Room", 7.0f);
    // Leaving the hall changes the story, as a scene's leaving may.
    ASSERT_EQ(core->GetScriptManager()->ExecuteString(
                  "local leave = WARP_1.UnInitialize WARP_1.UnInitialize = function() Room = 8 %leave() end"),
              0);
    auto room = [] {
        float value = 0.0f;
        return CScriptFunction::GetGlobalNumber("Room", value) ? value : -1.0f;
    };

    SetDirectDrawAvailableForTest(false);
    core->PostRecreateDisplay();
    Frame(core);
    ASSERT_TRUE(Logged("Erreur( CCore \\ Create ) : Erreur creation fenetre !\n")) << capture.Text();
    EXPECT_FALSE(core->IsActive());
    EXPECT_EQ(room(), 7.0f);

    SetDirectDrawAvailableForTest(true);
    capture.Clear();
    ASSERT_TRUE(core->RecreateDisplay()) << capture.Text();
    EXPECT_TRUE(core->IsActive());
    EXPECT_EQ(room(), 7.0f);
    ASSERT_NE(core->PeekCurScene(), nullptr);
    EXPECT_TRUE(core->PeekCurScene()->IsActive());
    EXPECT_FALSE(Logged("la partie n'a pas pu"));
}

TEST_F(FrameTest, LevelFailuresAndDestruction)
{
    FrameCore* core = MakeSampleCore();
    core->PostSetCurLevel("Nope", "a", "b", "c");
    Frame(core);
    EXPECT_TRUE(Logged("Erreur( CCore \\ SetCurLevel ) : Erreur Level Nope introuvable !"));
    EXPECT_FALSE(core->IsLevelChangePending());
    EXPECT_FALSE(core->IsCurLevel());

    EnterSampleLevel(core, "Warp_1");
    CLevel* first = core->GetCurLevel();
    ASSERT_NE(first, nullptr);
    // A level file whose level is loaded already replaces it (the old one, current, goes).
    core->PostLoadLevel("Lvl\\Level1.lvl");
    Frame(core);
    EXPECT_EQ(core->GetLevels().size(), 1u);
    EXPECT_NE(core->GetLevels().at("Level1"), first);
    EXPECT_FALSE(core->IsCurLevel());
    EXPECT_FALSE(core->SetCurScene("Warp_1"));
    EXPECT_FALSE(core->SetCameraView("Front", true));
    capture.Clear();
    EXPECT_EQ(core->GetCurLevelName(), nullptr);
    EXPECT_TRUE(Logged("Erreur( CCore \\ GetCurLevelName ) : Erreur curlevel invalide !\n"));

    // Destroying every level while none is current destroys nothing.
    core->PostDestroyAllLevel();
    Frame(core);
    EXPECT_EQ(core->GetLevels().size(), 1u);

    // Destroying the current level by name leaves no current level.
    core->PostSetCurLevel("Level1", "Level1", "Warp_1", "");
    Frame(core);
    ASSERT_TRUE(core->IsCurLevel());
    core->PostDestroyLevel("Level1");
    Frame(core);
    EXPECT_FALSE(core->IsCurLevel());
    EXPECT_TRUE(core->GetLevels().empty());
    EXPECT_EQ(core->GetCurScenePtr(), nullptr);
}

TEST_F(FrameTest, RestoredOrientationReplacesTheCameraNameOnce)
{
    FrameCore* core = MakeSampleCore();
    EnterSampleLevel(core, "Warp_1");
    CScriptFunction::SetGlobalNumber("CurViewQuaternion3", 1.0f);
    CScriptFunction::SetGlobalNumber("CurViewFOV", 1.25f);
    core->SetRestoreOrientation(true);
    core->SetPendingDecorScene("Level1", "Warp_2", "Front");
    EXPECT_EQ(core->GetPrevScene(), "Warp_1");
    Frame(core);
    EXPECT_STREQ(core->GetCurSceneName(), "Warp_2");
    EXPECT_EQ(core->transitions, std::vector<int32_t>{1});
    EXPECT_FALSE(core->IsRestoreOrientation());
    EXPECT_FALSE(core->IsCameraPosePending());
    EXPECT_FLOAT_EQ(core->GetPendingFov(), 1.25f);

    core->transitions.clear();
    core->SetPendingDecorScene("Level1", "Warp_1", "Front");
    Frame(core);
    EXPECT_EQ(core->transitions, (std::vector<int32_t>{20, 1}));

    // A camera pose alone: transition 5, and the frame ends at the level phase.
    core->transitions.clear();
    core->frameEnds.clear();
    core->SetCameraPose(CQuaternion(), C3DVector(1.0f, 2.0f, 3.0f), 1.0f);
    Frame(core);
    EXPECT_EQ(core->transitions, std::vector<int32_t>{5});
    EXPECT_EQ(core->frameEnds, std::vector<bool>{false});
    // Without a level the pose is logged and dropped.
    core->PostDestroyAllLevel();
    Frame(core);
    core->SetCameraPose(CQuaternion(), C3DVector(), 1.0f);
    Frame(core);
    EXPECT_TRUE(Logged("Erreur( CCore \\ MainLoop ) : Erreur pas de level courant.\n"));
}

// A staged zone whose movie item cannot be created, or is created but does not play (its file
// could not be opened): the view turns, the scene changes, the transition ends, and the level is
// not reloaded from its saved place.
class StagedZoneVideoTest : public FrameTest
{
protected:
    void RunWithVideo(bool created, bool plays)
    {
        FrameCore* core = MakeSampleCore();
        SetMovieItemFactory(&FakeMovie::Make);
        FakeMovie::createResult = created;
        FakeMovie::playResult = plays;
        // A movie item that did not start reports its end, as the movie item does.
        FakeMovie::state = plays ? MOVIE_PLAYING : MOVIE_ENDED;
        EnterSampleLevel(core, "Warp_1");
        // A turn time that rounds to 0 ms: the smooth turn ends at the scene's next update,
        // before the zone transition's phase looks at it.
        ASSERT_TRUE(CWarpItem::SetSmoothViewTime(1));
        core->SetZoneTransition("Level1", "Warp_2", "", "zone.vmv", "Back");
        Frame(core); // the view turns
        EXPECT_EQ(GetZoneTransitionStepForTest(), 5);
        // A new request while it runs keeps the step and replaces the names.
        core->SetZoneTransition("Level1", "Warp_2", "", "zone2.vmv", "Front");
        EXPECT_EQ(GetZoneTransitionStepForTest(), 5);
        Frame(core); // the view was reached
        Frame(core); // the decor and scene change is recorded
        EXPECT_TRUE(core->IsLevelChangePending());
        Frame(core); // applied by the level phase, which ends the frame
        EXPECT_STREQ(core->GetCurSceneName(), "Warp_2");
        CScene* arrived = core->GetCurScenePtr();
        EXPECT_EQ(GetZoneTransitionStepForTest(), 10);
        Frame(core); // the video is asked for
        EXPECT_EQ(GetZoneTransitionStepForTest(), 15);
        Frame(core); // the video fails: no video plays
        EXPECT_EQ(Logged("Erreur( CCore \\ PlayVideo ) : Erreur creation objet video. !\n"), !created);
        EXPECT_FALSE(core->IsVideoPlaying());
        EXPECT_EQ(GetZoneTransitionStepForTest(), 20);
        EXPECT_FALSE(core->IsLevelStateSaved()); // the level is not reloaded for a video that did not start
        EXPECT_TRUE(core->IsZoneTransition());
        Frame(core);
        EXPECT_FALSE(core->IsZoneTransition());
        EXPECT_EQ(GetZoneTransitionStepForTest(), 0);
        // No reload was posted: the scene the zone led to stays, with its items.
        Frame(core);
        EXPECT_TRUE(core->GetCommands().empty());
        EXPECT_EQ(core->GetCurScenePtr(), arrived);
        CWarpItem::SetSmoothViewTime(6000);
    }
};

TEST_F(StagedZoneVideoTest, AVideoThatCannotBeCreatedStillChangesTheScene) { RunWithVideo(false, true); }

TEST_F(StagedZoneVideoTest, AVideoThatDoesNotPlayStillChangesTheScene) { RunWithVideo(true, false); }

TEST_F(FrameTest, TransitionEffectsAreReplacedTickedAndEnded)
{
    FrameCore* core = MakeSampleCore();
    FakeTransition first, second;
    core->transitionToGive = &first;
    core->StartTransition(10);
    EXPECT_TRUE(core->IsTransitionRunning());
    EXPECT_EQ(first.starts, 1);
    core->transitionToGive = &second;
    core->StartTransition(20);
    EXPECT_EQ(first.finishes, 0); // replaced, not finished
    Frame(core);
    EXPECT_EQ(first.updates, 0);
    EXPECT_EQ(second.updates, 1);
    EXPECT_TRUE(core->IsTransitionRunning());
    second.done = true;
    Frame(core);
    EXPECT_FALSE(core->IsTransitionRunning());
    EXPECT_EQ(second.finishes, 1);
    // A factory without an effect for a code: nothing runs.
    core->transitionToGive = nullptr;
    core->StartTransition(99);
    EXPECT_FALSE(core->IsTransitionRunning());
}
