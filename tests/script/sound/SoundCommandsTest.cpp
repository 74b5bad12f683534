// The scripts' sound commands on the core's sound manager, run from Lua on the offline mixer:
// their argument tests, their answers and what they leave in the manager.
#include "sound/SoundGameFixture.h"

#include "script/ScriptManager.h"
#include "sound/SoundManager.h"

extern "C" {
#include <lua.h>
}

#include <cstdio>

namespace
{
using soundtest::SoundGameTest;

// Each test gets a fresh CSoundManagerEx that is set on the core and registered with it, so the
// Lua sound commands reach it. The fixture keeps raw pointers to that manager and to the script
// manager for its assertions, but the core's pointer is what TearDown deletes.
class SoundCommandsTest : public SoundGameTest
{
protected:
    void SetUp() override
    {
        SoundGameTest::SetUp();
        // The same tone is written as a WAV and as an APC file, so the cases can create sounds
        // from either format.
        WriteData("Snd\\tone.wav", Wav(Tone(22050)));
        WriteData("Snd\\tone.apc", Apc(Tone(22050)));
        core->SetSoundManager(new CSoundManagerEx());
        core->RegisterSoundManager(core->GetSoundManager());
        manager = core->GetSoundManager();
        scripts = core->GetScriptManager();
        // _ALERT is replaced by a function that ignores its message, so anything the Lua state
        // passes to _ALERT during a refused command is dropped.
        scripts->ExecuteString("_ALERT = function(message) end");
    }
    void TearDown() override
    {
        // WithoutTheCoresManagerEveryCommandFails has already unregistered and deleted the manager
        // and cleared the pointer; this check skips the teardown then, so the manager is not
        // deleted twice. The order is unregister, delete, then clear the pointer.
        if (core->GetSoundManager())
        {
            core->UnRegisterSoundManager(core->GetSoundManager());
            delete core->GetSoundManager();
            core->SetSoundManager(nullptr);
        }
        SoundGameTest::TearDown();
    }

    // The value of "R = expression", as text (nil, or a number as %g).
    std::string Eval(const std::string& expression)
    {
        // Prefixing "R = " stores the command's returned value in the global R. A nonzero result
        // from ExecuteString marks the expression as failed.
        EXPECT_EQ(scripts->ExecuteString(("R = " + expression).c_str()), 0) << expression;
        lua_State* L = scripts->GetLuaState();
        lua_getglobal(L, "R");
        std::string text = "nil";
        // lua_isnumber also accepts numeric strings. Any other value, including a missing return,
        // is reported as "nil".
        if (lua_isnumber(L, -1))
        {
            char buffer[32];
            // %g prints whole numbers without a fraction, so -1 gives "-1", 40 gives "40" and 0.4
            // would give "0.4". This is why the answers in the cases are written as plain
            // integers.
            std::snprintf(buffer, sizeof buffer, "%g", lua_tonumber(L, -1));
            text = buffer;
        }
        // The pop takes the value of R off the stack, so repeated evaluations do not grow the Lua
        // stack.
        lua_pop(L, 1);
        return text;
    }

    CSoundManagerEx* manager = nullptr;
    CScriptManager* scripts = nullptr;
};

// The cases run in order on one manager, so each depends on the ones before it. "door" is created
// in the sixth case and refused in the seventh as a duplicate; the later cases then play, fade,
// change and finally destroy that same sound.
TEST_F(SoundCommandsTest, CommandsAnswerByTheirArgumentsAndTheManager)
{
    struct Case
    {
        const char* call;
        const char* answer;
    } cases[] = {
        // Creation: auto-destroy is 0 or 1; a category the program has; a name in use is refused.
        {"CreateSnd('door', 'Snd\\\\tone.wav', 2, 0)", "-1"},
        {"CreateSnd(nil, 'Snd\\\\tone.wav', 0, 0)", "-1"},
        {"CreateSnd('door', nil, 0, 0)", "-1"},
        {"CreateSnd('door', 'Snd\\\\tone.wav', 0, 7)", "-1"},
        {"CreateSnd('door', 'Snd\\\\tone.wav', 0, -1)", "-1"},
        {"CreateSnd('door', 'Snd\\\\tone.wav', 0, 0)", "0"},
        {"CreateSnd('door', 'Snd\\\\tone.wav', 0, 0)", "-1"},
        {"CreateSnd('missing', 'Snd\\\\none.wav', 0, 0)", "-1"},
        {"CreateSnd('placed', 'Snd\\\\tone.apc', 1, 3)", "0"},
        {"CreateStream('music', 'Snd\\\\tone.wav', 0, 3)", "-1"},
        {"CreateStream('music', 'Snd\\\\tone.wav', 2, 2)", "-1"},
        {"CreateStream(nil, 'Snd\\\\tone.wav', 0, 2)", "-1"},
        {"CreateStream('music', 'Snd\\\\tone.wav', 0, 2)", "0"},
        // Playing: loops -1 or more.
        {"PlaySnd('door', -2)", "-1"},
        {"PlaySnd(nil, 1)", "-1"},
        {"PlaySnd('nobody', 1)", "-1"},
        {"PlaySnd('door', -1)", "0"},
        {"PauseSound('door')", "0"},
        {"ResumeSnd('door')", "0"},
        {"PauseSound('nobody')", "-1"},
        {"ResumeSnd('nobody')", "-1"},
        {"StopSnd('door')", "0"},
        {"StopSnd('nobody')", "-1"},
        // Fades: both ends in 0..100, and in the direction of the fade.
        {"FadeInSnd('door', 100, 80, 20, 0)", "-1"},
        {"FadeInSnd('door', 100, 20, 101, 0)", "-1"},
        {"FadeInSnd('door', 100, 20, 80, -2)", "-1"},
        {"FadeInSnd('door', 100, 20, 80, 0)", "0"},
        {"FadeOutSnd('door', 100, 20, 80)", "-1"},
        {"FadeOutSnd('door', 100, -1, 0)", "-1"},
        {"FadeOutSnd('door', 100, 80, 0)", "0"},
        // Values of one sound.
        {"SetVolumeSnd('door', 101)", "-1"},
        {"SetVolumeSnd('door', 40)", "0"},
        {"GetVolumeSnd('door')", "40"},
        {"SetVolumeSnd('nobody', 40)", "-1"},
        {"SetFrequencySnd('door', 0)", "-1"},
        {"SetFrequencySnd('door', 44101)", "-1"},
        {"SetFrequencySnd('door', 44100)", "0"},
        {"SetPanSnd('door', 101)", "-1"},
        {"SetPanSnd('door', 30)", "0"},
        {"GetPanSnd('door')", "30"},
        {"GetVolumeSnd('nobody')", "-1"},
        {"GetPanSnd('nobody')", "0"},
        {"GetVolumeSnd(nil)", "-1"},
        {"GetPanSnd(nil)", "-1"},
        // A positioned play needs a sprite warp of the current scene.
        {"PlaySnd3dEntity('door', 1, 'spw\\\\CAT_1.SPW', 'Idle')", "-1"},
        {"PlaySnd3dEntity('door', -2, 'a', 'b')", "-1"},
        {"DestroySnd('door')", "0"},
        {"DestroySnd('door')", "-1"},
        {"DestroySnd(nil)", "-1"},
        // Category volumes, shown 0 to 100.
        {"SetVolumeSfx(101)", "-1"},
        {"SetVolumeSfx(40)", "0"},
        {"GetVolumeSfx()", "40"},
        {"SetVolumeVoice(-1)", "-1"},
        {"SetVolumeVoice(25)", "0"},
        {"GetVolumeVoice()", "25"},
        {"SetVolumeAmbient(60)", "0"},
        {"GetVolumeAmbient()", "60"},
        {"SetVolumeSfx3d(100)", "0"},
        {"GetVolumeSfx3d()", "100"},
    };
    // The captured log is printed with every failure, so a refused case shows the manager's
    // reason.
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.call), c.answer) << c.call << "\n" << capture.Text();
    // The refused category reached nothing; the positioned sound was made in its category, auto-destroyed.
    ASSERT_TRUE(manager->IsSndExist("placed"));
    // The case with arguments 1 and 3 made "placed": the third argument is the auto-destroy flag,
    // and category 3 is kept as SOUND_SFX3D.
    EXPECT_EQ(manager->GetNameSnd("placed")->GetCategory(), SOUND_SFX3D);
    EXPECT_TRUE(manager->GetNameSnd("placed")->IsAutoDestroy());
    EXPECT_TRUE(manager->GetNameSnd("music")->IsStreamed());
    // SetVolumeSfx(40) leaves the shared factor on CSound at 40 / 100 = 0.4.
    EXPECT_FLOAT_EQ(CSound::GetSfxFactor(), 0.4f);
}

TEST_F(SoundCommandsTest, PlayedSoundIsHeardUntilStopped)
{
    ASSERT_EQ(Eval("CreateSnd('door', 'Snd\\\\tone.wav', 0, 0)"), "0");
    // Before any play the mixer output is near silence, so the energy measured after PlaySnd comes
    // from the sound.
    EXPECT_LT(Rms(Pull(2048)), 1.0);
    ASSERT_EQ(Eval("PlaySnd('door', -1)"), "0");
    EXPECT_TRUE(manager->IsSndPlaying("door"));
    EXPECT_GT(Rms(Pull(4096)), 1000.0);
    // A fade-in from 20 to 80 starts at 20.
    ASSERT_EQ(Eval("StopSnd('door')"), "0");
    EXPECT_FALSE(manager->IsSndPlaying("door"));
    // One block is pulled and dropped after the stop, and only the block after it is measured.
    Pull(1024);
    EXPECT_LT(Rms(Pull(2048)), 1.0);
    ASSERT_EQ(Eval("FadeInSnd('door', 1000, 20, 80, -1)"), "0");
    // The start volume of the fade, 20, is applied as soon as FadeInSnd returns, and one fade
    // entry is queued.
    EXPECT_EQ(manager->GetSoundVolume("door"), 20);
    ASSERT_EQ(manager->GetFades().size(), 1u);
    // The manager logs its refusal of a fade in the wrong direction.
    capture.Clear();
    ASSERT_EQ(Eval("FadeOutSnd('door', 1000, 20, 80)"), "-1");
    // A fade-out from 20 to 80 goes the wrong way and is refused. The manager logs this under the
    // name FadeInSound.
    EXPECT_NE(capture.Text().find("FadeInSound"), std::string::npos) << capture.Text();
}

TEST_F(SoundCommandsTest, WithoutTheCoresManagerEveryCommandFails)
{
    // The manager is removed in the same order as in TearDown. Every command then answers -1,
    // including GetPanSnd, which answers 0 for an unknown name when a manager exists.
    core->UnRegisterSoundManager(core->GetSoundManager());
    delete core->GetSoundManager();
    core->SetSoundManager(nullptr);
    for (const char* call : {"CreateSnd('a', 'Snd\\\\tone.wav', 0, 0)", "CreateStream('a', 'Snd\\\\tone.wav', 0, 0)",
                             "PlaySnd('a', 1)", "StopSnd('a')", "PauseSound('a')", "ResumeSnd('a')",
                             "DestroySnd('a')", "FadeInSnd('a', 1, 0, 1, 0)", "FadeOutSnd('a', 1, 1, 0)",
                             "SetVolumeSnd('a', 1)", "SetPanSnd('a', 1)", "SetFrequencySnd('a', 100)",
                             "GetVolumeSnd('a')", "GetPanSnd('a')", "SetVolumeSfx(10)", "SetVolumeVoice(10)",
                             "SetVolumeAmbient(10)", "SetVolumeSfx3d(10)", "GetVolumeSfx()", "GetVolumeVoice()",
                             "GetVolumeAmbient()", "GetVolumeSfx3d()", "PlaySnd3dEntity('a', 1, 'b', 'c')"})
        EXPECT_EQ(Eval(call), "-1") << call;
}
} // namespace
