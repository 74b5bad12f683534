// The sound manager: sounds by name, loops and the SoundNotify deliveries, fades over time steps
// given by hand, category volumes, voices, a map changed by the scripts during the update, and
// the listener that follows the current scene's camera.
#include "sound/SoundGameFixture.h"

#include "scene/Decor.h"
#include "scene/Interface.h"
#include "scene/Level.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <memory>

using soundtest::SoundGameTest;

namespace
{
// Lua C functions have no access to the fixture, so this global gives them the manager under test.
// SetUp, TearDown and FadesOverTimeSteps reassign it each time the manager is replaced, so it
// never points at a manager that has been freed.
CSoundManagerEx* g_Manager = nullptr;

// Script functions of the tests: a handler that changes the manager's map during its walk.
int DestroySoundFromScript(lua_State* L)
{
    // luaL_checkstring raises a Lua error when argument 1 is not a string. The function returns no
    // results to the script.
    g_Manager->DestroySound(luaL_checkstring(L, 1));
    return 0;
}

// This creates an SFX sound that destroys itself at its end, with the same flags as the test's own
// sounds, and plays it once without a library loop. It does this while the manager may be walking
// its sounds.
int CreateSoundFromScript(lua_State* L)
{
    g_Manager->CreateSound(luaL_checkstring(L, 1), luaL_checkstring(L, 2), SOUND_SFX, true, true);
    g_Manager->PlaySound(luaL_checkstring(L, 1), 1, false);
    return 0;
}

// A scene seen through a camera frame of the test.
class CameraScene : public CViewScene
{
public:
    CFrame& GetCameraFrame() override { return frame; }
    CFrame frame;
};

// The manager is owned here rather than by the core, so each test controls its lifetime and can
// make more than one.
class SoundManagerExTest : public SoundGameTest
{
protected:
    void SetUp() override
    {
        SoundGameTest::SetUp();
        manager = std::make_unique<CSoundManagerEx>();
        g_Manager = manager.get();
        lua_State* L = core->GetScriptManager()->GetLuaState();
        // The two functions are registered as Lua globals, so the extra code a Recorder script is
        // given can call them.
        lua_register(L, "DestroySoundForTest", DestroySoundFromScript);
        lua_register(L, "CreateSoundForTest", CreateSoundFromScript);
        // The short sound has 500 samples, so each 1000-frame pull of Frame plays past its end.
        // The dc sound holds a constant 16000, so the level of one output sample can be predicted.
        WriteData("Snd\\short.wav", Wav(std::vector<int16_t>(500, 8000)));
        WriteData("Snd\\dc.wav", Wav(std::vector<int16_t>(22050, 16000)));
    }
    void TearDown() override
    {
        manager.reset();
        g_Manager = nullptr;
        SoundGameTest::TearDown();
    }

    // A script whose SoundNotify appends "TABLE:sound restarted ended category;" to LOG.
    int32_t Recorder(const std::string& table, const std::string& extra = "")
    {
        // The table name is both the script's global table and the prefix of each log entry. This
        // keeps the deliveries of two scripts, such as SCENE and PAGE, apart. The extra code is
        // placed inside SoundNotify, before its end.
        std::string file = "Scp\\" + table + ".scp";
        WriteData(file, table + " = {}\n"
                                "function " + table + ".SoundNotify(sound, restarted, ended, category)\n"
                                "  LOG = (LOG or '') .. '" + table + ":' .. sound .. ' ' .. restarted .. ' ' .. ended"
                                " .. ' ' .. category .. ';'\n" + extra + "end\n");
        int32_t handle = GetNewScriptHandle();
        // The script is created with no owner under a new handle, and that handle is what the
        // tests pass to SetNotifyScript or to a page.
        EXPECT_TRUE(core->GetScriptManager()->CreateScript(nullptr, handle, file.c_str())) << capture.Text();
        return handle;
    }
    std::string TakeLog()
    {
        lua_State* L = core->GetScriptManager()->GetLuaState();
        lua_getglobal(L, "LOG");
        // LOG is empty when no notification came. Setting LOG to nil afterwards means the next
        // call returns only newer deliveries.
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        core->GetScriptManager()->ExecuteString("LOG = nil");
        return text;
    }
    // One frame: the mixer advances, then the manager's update at that time.
    void Frame(int32_t time, uint32_t frames = 1000)
    {
        // The mixer is pulled before the update, so a sound that ran out during the pulled output
        // is seen as ended by that update.
        Pull(frames);
        manager->Update(time);
    }
    float Volume(const char* name) { return manager->GetNameSnd(name)->GetVolume(); }

    std::unique_ptr<CSoundManagerEx> manager;
};
} // namespace

TEST_F(SoundManagerExTest, SoundsByName)
{
    ASSERT_TRUE(manager->CreateSound("door", "Snd\\short.wav", SOUND_SFX, true, true));
    CSound* door = manager->GetNameSnd("door");
    ASSERT_NE(door, nullptr);
    capture.Clear();
    // A duplicate name fails without logging anything, and the sound already under that name keeps
    // its category.
    EXPECT_FALSE(manager->CreateSound("door", "Snd\\dc.wav", SOUND_AMBIENT, false, true));
    EXPECT_EQ(capture.Text(), "") << "a name in use is refused silently";
    EXPECT_EQ(manager->GetNameSnd("door"), door);
    EXPECT_EQ(door->GetCategory(), SOUND_SFX);

    // The last flag decides whether an empty file name is accepted: it is accepted when the flag
    // is false and refused when it is true. A refused sound is not left under its name.
    EXPECT_TRUE(manager->CreateSound("later", "", SOUND_SFX, true, false)) << "an empty file passes the check";
    EXPECT_FALSE(manager->CreateSound("now", "", SOUND_SFX, true, true));
    EXPECT_FALSE(manager->IsSndExist("now"));
    struct Refusal
    {
        bool answer;
        const char* line;
    } refusals[] = {
        {manager->CreateSound(nullptr, "x.wav", 0, true, true), "Erreur( CSoundManagerEx \\ CreateSound ) : Argument invalide !\n"},
        {manager->CreateSound("x", nullptr, 0, true, true), "Erreur( CSoundManagerEx \\ CreateSound ) : Argument invalide !\n"},
        {manager->CreateStream("x", "", 0, true), "Erreur( CSoundManagerEx \\ CreateStream ) : Argument invalide !\n"},
        {manager->DestroySound(nullptr), "Erreur( CSoundManagerEx \\ DestroySound ) : Argument invalide( ptr ) !\n"},
        {manager->DestroySound(""), "Erreur( CSoundManagerEx \\ DestroySound ) : Argument invalide( vide ) !\n"},
        {manager->PlaySound(nullptr, 1, false), "Erreur( CSoundManagerEx \\ PlaySound ) : Argument invalide !\n"},
        {manager->StopSound(nullptr), "Erreur( CSoundManagerEx \\ StopSound ) : Argument invalide !\n"},
        {manager->SetSoundFrequency(nullptr, 1), "Erreur( CSoundManagerEx \\ SetSoundPitch ) : Argument invalide !\n"},
        {manager->IsSndPlaying(nullptr), "Erreur( CSoundManagerEx \\ IsSndPlaying ) : Argument invalide !\n"},
        {manager->PlaySound("ghost", 1, false), "Erreur( CSoundManagerEx \\ GetNameSnd ) : Son introuvable : <ghost> !\n"},
    };
    for (auto& r : refusals)
    {
        EXPECT_FALSE(r.answer) << r.line;
        EXPECT_TRUE(Logged(r.line)) << r.line;
    }
    // An unknown name answers -1 for its volume but 0 for its panning.
    EXPECT_EQ(manager->GetSoundVolume("ghost"), -1);
    EXPECT_EQ(manager->GetSoundPanning("ghost"), 0);
    EXPECT_EQ(manager->GetSoundPitch(nullptr), 0);
    capture.Clear();
    // Unlike a null or empty name, an unknown name fails silently.
    EXPECT_FALSE(manager->DestroySound("ghost"));
    EXPECT_FALSE(manager->IsSndExist("ghost"));
    EXPECT_EQ(capture.Text(), "");
    EXPECT_TRUE(manager->CreateStream("music", "Snd\\dc.wav", SOUND_SFX, false));
    EXPECT_TRUE(manager->GetNameSnd("music")->IsStreamed());
    EXPECT_TRUE(manager->DestroySound("door"));
    EXPECT_FALSE(manager->IsSndExist("door"));
    EXPECT_TRUE(manager->IsReady());
    manager->SetNotifyScript(5);
    // DestroyAllSounds also resets the notify script to -1.
    manager->DestroyAllSounds();
    EXPECT_TRUE(manager->GetSounds().empty());
    EXPECT_EQ(manager->GetNotifyScript(), -1);
}

TEST_F(SoundManagerExTest, LoopCountsAndTheirNotifications)
{
    // Each log entry reads "sound restarted ended category". The 2 in these entries is the value
    // that SOUND_AMBIENT gives in the notification.
    manager->SetNotifyScript(Recorder("SCENE"));
    struct Case
    {
        const char* what;
        int32_t loops;
        bool loopInBuffer;
        bool autoDestroy;
        const char* log; // after 5 frames of 1000 output frames (each longer than the sound)
        bool exists;
    } cases[] = {
        {"once", 1, false, false, "SCENE:s 0 1 2;", true},
        {"zero plays once", 0, false, false, "SCENE:s 0 1 2;", true},
        {"three times", 3, false, false, "SCENE:s 1 0 2;SCENE:s 1 0 2;SCENE:s 0 1 2;", true},
        {"forever", -1, false, false, "SCENE:s 1 0 2;SCENE:s 1 0 2;SCENE:s 1 0 2;SCENE:s 1 0 2;SCENE:s 1 0 2;", true},
        {"looped by the library", -1, true, false, "", true},
        {"once, destroyed at its end", 1, false, true, "SCENE:s 0 1 2;", false},
    };
    // The time keeps rising across cases, so every update is 40 ms after the one before.
    int32_t time = 0;
    for (auto& c : cases)
    {
        ASSERT_TRUE(manager->CreateSound("s", "Snd\\short.wav", SOUND_AMBIENT, c.autoDestroy, true)) << c.what;
        ASSERT_TRUE(manager->PlaySound("s", c.loops, c.loopInBuffer));
        // Taking the log here drops anything delivered before the five frames.
        TakeLog();
        // Every frame ends the short sound once. With 3 loops this gives two restarts and then an
        // end; with -1 it gives a restart every frame; when the library loops the buffer, the
        // manager never sees an end and tells nothing.
        for (int i = 0; i < 5; ++i)
            Frame(time += 40);
        EXPECT_EQ(TakeLog(), c.log) << c.what;
        EXPECT_EQ(manager->IsSndExist("s"), c.exists) << c.what;
        if (c.exists)
        {
            // A stop is told with ended set to 1, like a natural end.
            EXPECT_TRUE(manager->StopSound("s"));
            EXPECT_EQ(TakeLog(), "SCENE:s 0 1 2;") << c.what << ": a stop is told too";
            manager->DestroySound("s");
        }
    }
}

TEST_F(SoundManagerExTest, PlayingFlagUntilTheUpdateSeesTheEnd)
{
    ASSERT_TRUE(manager->CreateSound("s", "Snd\\short.wav", SOUND_SFX, false, true));
    ASSERT_TRUE(manager->PlaySound("s", 1, false));
    ASSERT_TRUE(manager->PauseSound("s"));
    Frame(0, 5000);
    // A paused sound still counts as playing.
    EXPECT_TRUE(manager->IsSndPlaying("s")) << "paused";
    ASSERT_TRUE(manager->ResumeSound("s"));
    Pull(5000);
    // The playing flag only changes when the manager's update sees the end, not when the mixer
    // reaches it.
    EXPECT_TRUE(manager->IsSndPlaying("s")) << "ended, not yet seen";
    manager->Update(40);
    EXPECT_FALSE(manager->IsSndPlaying("s"));
    EXPECT_FALSE(manager->PauseSound("s"));
    EXPECT_FALSE(manager->ResumeSound("s"));
}

TEST_F(SoundManagerExTest, FadesOverTimeSteps)
{
    // Every case gets a new manager, so its first update only records the time. The elapsed time
    // only grows on steps forward: in "a time that goes back", 0 to 500 gives 50, the step back to
    // 100 adds nothing, and 100 to 350 adds 250 ms, for 750 ms and a volume of 75.
    struct Step
    {
        int32_t time;
        float volume;  // of the sound after the update
        bool faded;    // the fade entry is still there
        bool playing;
    };
    struct Case
    {
        const char* what;
        int action; // 0 fade in, 1 fade out, 2 fade out of an auto-destroy sound, 3 fade with start = target
        int32_t duration;
        uint32_t start, target;
        std::vector<Step> steps;
    } cases[] = {
        {"a rise", 0, 1000, 0, 100,
         {{0, 0, true, true}, {250, 25, true, true}, {500, 50, true, true}, {1000, 100, false, true}}},
        {"a fall stops the sound", 1, 1000, 100, 20,
         {{0, 100, true, true}, {500, 60, true, true}, {750, 40, true, true}, {1000, 20, false, false}}},
        {"a fall ending past its target", 1, 1000, 100, 0, {{0, 100, true, true}, {1500, 0, false, false}}},
        {"start = target never ends", 3, 1000, 60, 60, {{0, 60, true, true}, {5000, 60, true, true}, {90000, 60, true, true}}},
        {"a time that goes back ends nothing", 0, 1000, 0, 100,
         {{0, 0, true, true}, {500, 50, true, true}, {100, 50, true, true}, {350, 75, true, true}}},
        {"the first update only takes the time", 0, 1000, 0, 100,
         {{5000, 0, true, true}, {5500, 50, true, true}}},
    };
    for (auto& c : cases)
    {
        manager = std::make_unique<CSoundManagerEx>();
        g_Manager = manager.get();
        ASSERT_TRUE(manager->CreateSound("s", "Snd\\dc.wav", SOUND_AMBIENT, false, true));
        // FadeInSound with -1 loops starts the sound itself. The other actions play the sound with
        // a library loop first and then call FadeSound.
        if (c.action == 0)
            ASSERT_TRUE(manager->FadeInSound("s", c.duration, c.start, c.target, -1)) << c.what;
        else
        {
            ASSERT_TRUE(manager->PlaySound("s", -1, true));
            ASSERT_TRUE(manager->FadeSound("s", c.duration, c.start, c.target)) << c.what;
        }
        for (auto& step : c.steps)
        {
            manager->Update(step.time);
            EXPECT_NEAR(Volume("s"), step.volume, 0.01) << c.what << " at " << step.time;
            EXPECT_EQ(manager->GetFades().size(), step.faded ? 1u : 0u) << c.what << " at " << step.time;
            EXPECT_EQ(manager->IsSndPlaying("s"), step.playing) << c.what << " at " << step.time;
        }
    }
}

TEST_F(SoundManagerExTest, FadeEdgeCases)
{
    manager->SetNotifyScript(Recorder("SCENE"));
    ASSERT_TRUE(manager->CreateSound("s", "Snd\\dc.wav", SOUND_AMBIENT, true, true));
    capture.Clear();
    // A fade-in whose start lies above its target is refused, logged, and leaves the sound
    // unplayed.
    EXPECT_FALSE(manager->FadeInSound("s", 100, 80, 20, 1));
    EXPECT_TRUE(Logged("Erreur( CSoundManagerEx \\ FadeInSound ) : Le volume initial doit être inférieur au volume final !\n"));
    EXPECT_FALSE(manager->IsSndPlaying("s")) << "not played";
    EXPECT_FALSE(manager->FadeOutSound("s", 100, 20, 80));
    EXPECT_TRUE(Logged("Erreur( CSoundManagerEx \\ FadeInSound ) : Le volume initial doit être supérieur au volume final !\n"));

    // Playing a sound during its fade-out gives back the start volume and drops the fade.
    ASSERT_TRUE(manager->PlaySound("s", -1, true));
    // This update fixes the base time, so 500 ms later the fall from 90 to 10 is halfway, at 50.
    manager->Update(0);
    ASSERT_TRUE(manager->FadeOutSound("s", 1000, 90, 10));
    manager->Update(500);
    EXPECT_NEAR(Volume("s"), 50, 0.01);
    // Playing the sound again restores the fade's start volume, 90, and drops the fade entry.
    ASSERT_TRUE(manager->PlaySound("s", -1, true));
    EXPECT_EQ(Volume("s"), 90.0f);
    EXPECT_TRUE(manager->GetFades().empty());

    // A paused sound's fade does not move.
    ASSERT_TRUE(manager->FadeSound("s", 1000, 0, 100));
    ASSERT_TRUE(manager->PauseSound("s"));
    // The time spent paused, 500 to 1500, is not counted. After the resume, only the 250 ms to
    // 1750 count, so the volume is 0 + 100 * 0.25 = 25.
    manager->Update(1500);
    EXPECT_EQ(Volume("s"), 0.0f);
    ASSERT_TRUE(manager->ResumeSound("s"));
    manager->Update(1750);
    EXPECT_NEAR(Volume("s"), 25, 0.01);

    // A fade of no duration ends at once: a fall stops the sound without a notification, and an
    // auto-destroy sound goes.
    TakeLog();
    // A zero duration puts the target volume on the sound at once and keeps no fade entry.
    ASSERT_TRUE(manager->FadeSound("s", 0, 40, 70));
    EXPECT_EQ(Volume("s"), 70.0f);
    EXPECT_TRUE(manager->GetFades().empty());
    ASSERT_TRUE(manager->FadeOutSound("s", 0, 70, 0));
    EXPECT_FALSE(manager->IsSndExist("s"));
    EXPECT_TRUE(manager->GetFades().empty());
    // The later update shows that nothing was held back to be told about the stopped, destroyed
    // sound.
    manager->Update(2000);
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(SoundManagerExTest, EachManagerCountsItsOwnTime)
{
    // Two managers updated in the same frame both see the time that passed.
    CSoundManagerEx other;
    // Each manager keeps its own last time. If one shared the time, the second update at 400 would
    // see no step and stay at 0 instead of 0 + 100 * 0.4 = 40.
    for (CSoundManagerEx* m : {manager.get(), &other})
    {
        ASSERT_TRUE(m->CreateSound("s", "Snd\\dc.wav", SOUND_AMBIENT, false, true));
        ASSERT_TRUE(m->FadeInSound("s", 1000, 0, 100, -1));
    }
    for (int32_t t : {0, 400})
    {
        manager->Update(t);
        other.Update(t);
    }
    EXPECT_NEAR(manager->GetNameSnd("s")->GetVolume(), 40, 0.01);
    EXPECT_NEAR(other.GetNameSnd("s")->GetVolume(), 40, 0.01);
}

TEST_F(SoundManagerExTest, CategoryVolumes)
{
    ASSERT_TRUE(manager->CreateSound("amb", "Snd\\dc.wav", SOUND_AMBIENT, false, true));
    ASSERT_TRUE(manager->CreateSound("sfx", "Snd\\dc.wav", SOUND_SFX, false, true));
    ASSERT_TRUE(manager->PlaySound("amb", -1, true));
    // The first output sample of the dc sound is checked against 16000, scaled by the same decibel
    // conversion the manager uses and divided by the mixer's unity gain, within 2.
    double before = Pull(10)[0];
    EXPECT_NEAR(before, 16000 * GainFromHundredths(CSoundManager::PercentToDb(0, 100, 99)) / MIX_UNITY_GAIN, 2);
    capture.Clear();
    // An out-of-range volume is logged and leaves the old value. The getters are static, so
    // category volumes are shared by all managers.
    manager->SetAmbientVolume(150.0f);
    EXPECT_TRUE(Logged("Erreur( CSoundManagerEx \\ SetAmbientVolume ) : Argument invalide !\n"));
    EXPECT_EQ(CSoundManagerEx::GetAmbientVolume(), 100.0f);
    manager->SetAmbientVolume(50.0f);
    EXPECT_EQ(CSoundManagerEx::GetAmbientVolume(), 50.0f);
    EXPECT_EQ(CSoundManagerEx::GetSfxVolume(), 100.0f);
    // The ambient sound that is already playing takes the new factor without being played again.
    EXPECT_NEAR(Pull(10)[0], 16000 * GainFromHundredths(CSoundManager::PercentToDb(0, 100, 50)) / MIX_UNITY_GAIN, 2)
        << "the playing ambience takes the factor at once";
    struct Setter
    {
        // Each row pairs a member setter with its static getter and the name the setter logs
        // under.
        void (CSoundManagerEx::*set)(float);
        float (*get)();
        const char* line;
    } setters[] = {
        {&CSoundManagerEx::SetSfxVolume, &CSoundManagerEx::GetSfxVolume, "SetSfxVolume"},
        {&CSoundManagerEx::SetVoiceVolume, &CSoundManagerEx::GetVoiceVolume, "SetVoiceVolume"},
        {&CSoundManagerEx::SetAmbientVolume, &CSoundManagerEx::GetAmbientVolume, "SetAmbientVolume"},
        {&CSoundManagerEx::SetSfx3dVolume, &CSoundManagerEx::GetSfx3dVolume, "SetSfx3dVolume"},
    };
    for (auto& s : setters)
    {
        (manager.get()->*s.set)(30.0f);
        EXPECT_NEAR(s.get(), 30.0f, 1e-4) << s.line;
        capture.Clear();
        (manager.get()->*s.set)(-0.5f);
        EXPECT_TRUE(Logged(std::string("Erreur( CSoundManagerEx \\ ") + s.line + " ) : Argument invalide !\n"));
        EXPECT_NEAR(s.get(), 30.0f, 1e-4);
    }
}

TEST_F(SoundManagerExTest, ThePagesScriptHearsToo)
{
    int32_t scene = Recorder("SCENE");
    int32_t pageScript = Recorder("PAGE");
    // The current page's script is told as well as the manager's notify script: the scene script
    // first, then the page's. The 1 in the entries is the value that SOUND_VOICE gives.
    CInterface page(640, 480);
    page.m_nScript = pageScript;
    core->SetCurrentInterface(&page);
    ASSERT_TRUE(manager->CreateSound("s", "Snd\\short.wav", SOUND_VOICE, false, true));

    manager->SetNotifyScript(scene);
    ASSERT_TRUE(manager->PlaySound("s", 1, false));
    Frame(40);
    EXPECT_EQ(TakeLog(), "SCENE:s 0 1 1;PAGE:s 0 1 1;");
    manager->SetNotifyScript(pageScript);
    ASSERT_TRUE(manager->PlaySound("s", 1, false));
    Frame(80);
    EXPECT_EQ(TakeLog(), "PAGE:s 0 1 1;") << "told once when the two are one";
    manager->SetNotifyScript(-1);
    ASSERT_TRUE(manager->PlaySound("s", 1, false));
    Frame(120);
    EXPECT_EQ(TakeLog(), "PAGE:s 0 1 1;");
    ASSERT_TRUE(manager->StopSound("s"));
    EXPECT_EQ(TakeLog(), "PAGE:s 0 1 1;");

    // Without a script of its own, removing the voices tells nobody.
    ASSERT_TRUE(manager->CreateSound("v2", "Snd\\short.wav", SOUND_VOICE, false, true));
    ASSERT_TRUE(manager->CreateSound("fx", "Snd\\short.wav", SOUND_SFX, false, true));
    // StopVoices removes every voice sound, even those that are not auto-destroy, and keeps the
    // SFX sound. With the notify script at -1, even the page's script is not told.
    manager->StopVoices();
    EXPECT_EQ(TakeLog(), "");
    EXPECT_FALSE(manager->IsSndExist("s"));
    EXPECT_FALSE(manager->IsSndExist("v2"));
    EXPECT_TRUE(manager->IsSndExist("fx"));
    // With one, each removed voice is told.
    ASSERT_TRUE(manager->CreateSound("v1", "Snd\\short.wav", SOUND_VOICE, false, true));
    ASSERT_TRUE(manager->CreateSound("v3", "Snd\\short.wav", SOUND_VOICE, false, true));
    manager->SetNotifyScript(scene);
    manager->StopVoices();
    EXPECT_EQ(TakeLog(), "SCENE:v1 0 1 1;PAGE:v1 0 1 1;SCENE:v3 0 1 1;PAGE:v3 0 1 1;");
    EXPECT_TRUE(manager->IsSndExist("fx"));
    // The page is a local, so it is taken off the core before it goes out of scope.
    core->SetCurrentInterface(nullptr);
}

TEST_F(SoundManagerExTest, ScriptsMayChangeTheMapDuringTheUpdate)
{
    // Told that "a" ended, the script destroys "b" (which ended too) and makes and plays "c".
    manager->SetNotifyScript(Recorder("SCENE", "  if sound == 'a' then DestroySoundForTest('b') "
                                               "CreateSoundForTest('c', 'Snd\\\\short.wav') end\n"));
    for (const char* name : {"a", "b"})
    {
        ASSERT_TRUE(manager->CreateSound(name, "Snd\\short.wav", SOUND_SFX, true, true));
        ASSERT_TRUE(manager->PlaySound(name, 1, false));
    }
    Frame(0);
    // One frame ends both "a" and "b", yet only "a" is told: the handler destroyed "b" before its
    // turn. "c" was created and played during the walk and is only told at the next frame. The 0
    // in the entries is the value that SOUND_SFX gives.
    EXPECT_EQ(TakeLog(), "SCENE:a 0 1 0;");
    EXPECT_FALSE(manager->IsSndExist("a"));
    EXPECT_FALSE(manager->IsSndExist("b"));
    ASSERT_TRUE(manager->IsSndExist("c"));
    Frame(40);
    EXPECT_EQ(TakeLog(), "SCENE:c 0 1 0;");
    // Stopping everything: each sound told once, auto-destroy sounds removed.
    ASSERT_TRUE(manager->CreateSound("d", "Snd\\dc.wav", SOUND_SFX, true, true));
    ASSERT_TRUE(manager->CreateSound("e", "Snd\\dc.wav", SOUND_SFX, false, true));
    ASSERT_TRUE(manager->PlaySound("d", -1, true));
    // StopAllSounds tells every sound once, including "e", which was not playing. It removes "d"
    // because it is auto-destroy and keeps "e".
    manager->StopAllSounds();
    EXPECT_EQ(TakeLog(), "SCENE:d 0 1 0;SCENE:e 0 1 0;");
    EXPECT_FALSE(manager->IsSndExist("d"));
    EXPECT_TRUE(manager->IsSndExist("e"));
}

TEST_F(SoundManagerExTest, PositionedSounds)
{
    ASSERT_TRUE(manager->CreateSound("s", "Snd\\dc.wav", SOUND_SFX3D, false, true));
    Sound3DParams block{};
    // The 3D parameter block is filled by the fixture's library, and the same block is then passed
    // to the manager.
    ASSERT_TRUE(library->Init3DParams(&block));
    ASSERT_TRUE(library->Set3DPosition(&block, 0, 0, 5));
    EXPECT_TRUE(manager->Update3DInfo("s", &block)) << "nothing to do while it does not play";
    ASSERT_TRUE(manager->PlaySound("s", &block, -1, true));
    EXPECT_TRUE(manager->IsSndPlaying("s"));
    ASSERT_TRUE(library->Set3DPosition(&block, 3, 0, 0));
    EXPECT_TRUE(manager->Update3DInfo("s", &block));
    capture.Clear();
    // Without a current scene, the positioned play fails and logs nothing.
    EXPECT_FALSE(manager->PlaySound3dEntity("s", 1, "fan", "start")) << "no current scene";
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(SoundManagerExTest, TheListenerFollowsTheCamera)
{
    // A level, a decor and a scene are linked by hand, with their current iterators and flags set,
    // so the core's current scene resolves to the camera scene.
    auto* scene = new CameraScene();
    scene->frame.SetPosition(nullptr, C3DVector(1, 2, 3));
    scene->frame.SetOrientation(nullptr, CQuaternion(C3DVector(1, 0, 0), C3DVector(0, 1, 0)));
    auto* decor = new CDecor();
    decor->m_Scenes["Warp_1"] = scene;
    decor->m_CurScene = decor->m_Scenes.begin();
    decor->m_bHasCurScene = true;
    auto* level = new CLevel();
    level->m_Decors["D"] = decor;
    level->m_CurDecor = level->m_Decors.begin();
    level->m_bHasCurDecor = true;
    core->AdoptLevel("L", level);

    manager->Update(0);
    D3DVECTOR position{}, front{}, top{};
    ASSERT_EQ(library->DS3DL_GetPosition(library->GetListener(), &position), DS_OK);
    // The first update only records the time, so the listener is still at the origin.
    EXPECT_EQ(position.x, 0.0f) << "the first update only takes the time";
    manager->Update(40);
    ASSERT_EQ(library->DS3DL_GetPosition(library->GetListener(), &position), DS_OK);
    ASSERT_EQ(library->DS3DL_GetOrientation(library->GetListener(), &front, &top), DS_OK);
    // After a second update, the listener takes the camera frame's position (1, 2, 3), a front
    // along x and a top along y.
    EXPECT_NEAR(position.x, 1, 1e-5);
    EXPECT_NEAR(position.y, 2, 1e-5);
    EXPECT_NEAR(position.z, 3, 1e-5);
    EXPECT_NEAR(front.x, 1, 1e-5);
    EXPECT_NEAR(front.y, 0, 1e-5);
    EXPECT_NEAR(front.z, 0, 1e-5);
    EXPECT_EQ(top.y, 1.0f);

    // The core forgets its levels before the test deletes the level it adopted.
    core->ForgetLevels();
    delete level;
}
