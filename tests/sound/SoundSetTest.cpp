// Sound sets on a sound manager of the offline mixer: the ambience sets of scenes and decors with
// their registry, and the positioned sets of sprite-warp animations. Sets are read from bytes
// written by the level writer; the engine time is handed in by the tests.
#include "sound/SoundGameFixture.h"

#include "platform/system/Random.h"
#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"
#include "sound/SoundManager.h"
#include "views/SoundSet.h"

#include <memory>

namespace
{
using soundtest::SoundGameTest;

// 0.1 s of tone at the mixer's rate.
constexpr size_t SHORT_FRAMES = 2205;

class SoundSetTest : public SoundGameTest
{
protected:
    void SetUp() override
    {
        SoundGameTest::SetUp();
        SetHostFiles(true);
        for (const char* name : {"snd\\a.wav", "snd\\b.wav", "snd\\c.wav"})
            WriteData(name, Wav(Tone(SHORT_FRAMES)));
        manager = std::make_unique<CSoundManagerEx>();
    }
    void TearDown() override
    {
        manager.reset();
        SetHostFiles(false);
        SoundGameTest::TearDown();
    }

    // Reads an ambience set from the bytes (a host file); Load's answer.
    bool LoadScene(CSceneSoundSet& set, const std::string& bytes)
    {
        std::string path = dir / "set.bin";
        test::WriteFile(path, bytes);
        int file = LevelOpen(path.c_str());
        EXPECT_NE(file, 0);
        bool ok = set.Load(file);
        LevelClose(file);
        return ok;
    }
    bool LoadScene(CSceneSoundSet& set, const std::vector<LevelSound>& sounds)
    {
        CLevelWriter out;
        WriteSoundSet(out, sounds);
        return LoadScene(set, out.Bytes());
    }
    bool LoadItem(CItemSoundSet& set, const CItemSoundSet::Data& data)
    {
        CLevelWriter out;
        CItemSoundSet::Write(out, data);
        std::string path = dir / "item.bin";
        test::WriteFile(path, out.Bytes());
        int file = LevelOpen(path.c_str());
        bool ok = set.Load(file);
        LevelClose(file);
        return ok;
    }

    // Lets the mixer play past the end of the short sounds and the manager see it.
    void PlayPastTheEnd(int32_t now)
    {
        Pull(SHORT_FRAMES * 2 + 512);
        manager->Update(now);
    }
    bool Playing(const char* name) { return manager->IsSndExist(name) && manager->IsSndPlaying(name); }

    std::unique_ptr<CSoundManagerEx> manager;
};

TEST_F(SoundSetTest, AmbienceIsReadLowerCasedAndBounded)
{
    CSceneSoundSet set;
    ASSERT_TRUE(LoadScene(set, {LevelSound{"Snd\\A.WAV", 80, -10, 2, 30, 5}, LevelSound{std::string(300, 'X')}}));
    ASSERT_EQ(set.GetEntries().size(), 2u);
    const CSceneSoundSet::Entry& first = set.GetEntries().at(0);
    EXPECT_EQ(first.name, "snd\\a.wav");
    EXPECT_EQ(first.volume, 80);
    EXPECT_EQ(first.pan, -10);
    EXPECT_EQ(first.pitch, 2);
    EXPECT_EQ(first.chance, 30);
    EXPECT_EQ(first.delay, 5);
    EXPECT_EQ(first.last, -1);
    EXPECT_FALSE(first.created);
    // Names pass through a 256-byte buffer: 255 characters at most.
    EXPECT_EQ(set.GetEntries().at(1).name, std::string(255, 'x'));

    // A count far beyond what the file holds reads what is there and fails without a long loop.
    CLevelWriter out;
    out.Int32(0x7FFFFFFF);
    CLevelWriter one;
    WriteSoundSet(one, {LevelSound{"snd\\b.wav"}});
    out.Raw(one.Bytes().substr(4));
    EXPECT_FALSE(LoadScene(set, out.Bytes()));
    ASSERT_EQ(set.GetEntries().size(), 1u);
    EXPECT_EQ(set.GetEntries().at(0).name, "snd\\b.wav");
    // A negative count is an empty set; a file cut inside an entry fails.
    out = CLevelWriter();
    out.Int32(-5);
    EXPECT_TRUE(LoadScene(set, out.Bytes()));
    EXPECT_TRUE(set.GetEntries().empty());
    EXPECT_FALSE(LoadScene(set, one.Bytes().substr(0, one.Bytes().size() - 2)));
}

TEST_F(SoundSetTest, AmbienceCreatesPlaysAndDestroysItsSounds)
{
    CSceneSoundSet set;
    ASSERT_TRUE(LoadScene(set, {LevelSound{"snd\\a.wav", 70, 20, 0, 100, 0}, LevelSound{"snd\\b.wav", 50, 0, 0, 100, 5},
                                LevelSound{"snd\\missing.wav", 50, 0, 0, 100, 0}}));
    // A sound already in the manager is used, not made again, and stays after the set goes.
    ASSERT_TRUE(manager->CreateSound("snd\\b.wav", "snd\\b.wav", SOUND_SFX, false, true));
    set.Activate(manager.get());
    ASSERT_TRUE(manager->IsSndExist("snd\\a.wav"));
    CSound* a = manager->GetNameSnd("snd\\a.wav");
    EXPECT_EQ(a->GetCategory(), SOUND_AMBIENT);
    EXPECT_FLOAT_EQ(a->GetVolume(), 70.0f);
    EXPECT_EQ(a->GetPan(), 20);
    EXPECT_EQ(manager->GetNameSnd("snd\\b.wav")->GetCategory(), SOUND_SFX);
    EXPECT_TRUE(set.GetEntries().at(0).created);
    EXPECT_FALSE(set.GetEntries().at(1).created);
    EXPECT_FALSE(manager->IsSndExist("snd\\missing.wav"));

    // Chance 100 and delay 0: looped from the first refresh. Delay 5 s: the wait starts when the
    // sound is first seen stopped.
    set.Refresh(manager.get(), 1000);
    EXPECT_TRUE(Playing("snd\\a.wav"));
    EXPECT_FALSE(Playing("snd\\b.wav"));
    PlayPastTheEnd(1200);
    EXPECT_TRUE(Playing("snd\\a.wav")) << "a looped sound goes on past its end";
    set.Refresh(manager.get(), 5999);
    EXPECT_FALSE(Playing("snd\\b.wav"));
    set.Refresh(manager.get(), 6000);
    EXPECT_TRUE(Playing("snd\\b.wav"));
    // Played once: it ends, and plays again 5 s after the refresh that sees it stopped.
    PlayPastTheEnd(6200);
    EXPECT_FALSE(Playing("snd\\b.wav"));
    set.Refresh(manager.get(), 7000);
    set.Refresh(manager.get(), 11999);
    EXPECT_FALSE(Playing("snd\\b.wav"));
    set.Refresh(manager.get(), 12000);
    EXPECT_TRUE(Playing("snd\\b.wav"));

    set.Deactivate(manager.get());
    EXPECT_FALSE(manager->IsSndExist("snd\\a.wav"));
    EXPECT_TRUE(manager->IsSndExist("snd\\b.wav"));
    EXPECT_EQ(CSceneSoundSet::GetRegistrySize(), 0u);
    // Nothing happens without a manager.
    set.Activate(nullptr);
    set.Refresh(nullptr, 0);
    set.Deactivate(nullptr);
    EXPECT_EQ(CSceneSoundSet::GetRegistrySize(), 0u);
}

TEST_F(SoundSetTest, RegistryGivesASharedSoundToTheSetActivatedLast)
{
    CSceneSoundSet decor, scene;
    ASSERT_TRUE(LoadScene(decor, {LevelSound{"snd\\a.wav", 40, 0, 0, 100, 0}}));
    ASSERT_TRUE(LoadScene(scene, {LevelSound{"snd\\a.wav", 90, 0, 0, 100, 3}}));
    decor.Activate(manager.get());
    scene.Activate(manager.get());
    EXPECT_EQ(CSceneSoundSet::GetRegistryStack("snd\\a.wav"),
              (std::vector<const CSceneSoundSet*>{&decor, &scene}));
    // Only the scene's set drives the sound: its delay holds it back.
    decor.Refresh(manager.get(), 0);
    scene.Refresh(manager.get(), 0);
    EXPECT_FALSE(Playing("snd\\a.wav"));
    scene.Refresh(manager.get(), 3000);
    EXPECT_TRUE(Playing("snd\\a.wav"));
    manager->StopSound("snd\\a.wav");

    // Once the scene's set goes, the decor's drives it again; the decor's set made the sound and
    // keeps it.
    scene.Deactivate(manager.get());
    EXPECT_TRUE(manager->IsSndExist("snd\\a.wav"));
    decor.Refresh(manager.get(), 3100);
    EXPECT_TRUE(Playing("snd\\a.wav"));
    // A deactivation without its activation leaves the registry as it is.
    scene.Deactivate(manager.get());
    EXPECT_EQ(CSceneSoundSet::GetRegistryStack("snd\\a.wav"), (std::vector<const CSceneSoundSet*>{&decor}));
    decor.Deactivate(manager.get());
    EXPECT_FALSE(manager->IsSndExist("snd\\a.wav"));
    EXPECT_EQ(CSceneSoundSet::GetRegistrySize(), 0u);

    // A set deleted while active leaves the registry.
    {
        CSceneSoundSet gone;
        ASSERT_TRUE(LoadScene(gone, {LevelSound{"snd\\c.wav"}}));
        gone.Activate(manager.get());
        EXPECT_EQ(CSceneSoundSet::GetRegistrySize(), 1u);
    }
    EXPECT_EQ(CSceneSoundSet::GetRegistrySize(), 0u);
}

TEST_F(SoundSetTest, AmbienceChanceIsDrawnOncePerDelay)
{
    CSceneSoundSet set;
    ASSERT_TRUE(LoadScene(set, {LevelSound{"snd\\a.wav", 100, 0, 0, 0, 0}}));
    set.Activate(manager.get());
    CrtSrand(7);
    int plays = 0;
    for (int i = 0; i < 2020; ++i)
    {
        set.Refresh(manager.get(), i);
        if (Playing("snd\\a.wav"))
        {
            ++plays;
            manager->StopSound("snd\\a.wav");
        }
    }
    // Chance 0 passes when rand() % 101 is 0: about 20 times in 2020.
    EXPECT_GT(plays, 5);
    EXPECT_LT(plays, 45);
    set.Deactivate(manager.get());
}

TEST_F(SoundSetTest, ItemSetDelayRules)
{
    struct Case
    {
        int32_t fileDelay;
        int32_t delay;
        bool oncePerStart;
        bool mayLoop;
    } cases[] = {{-1, 0, true, true}, {-2, 0, false, false}, {0, 0, false, true}, {4, 4, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileDelay);
        CItemSoundSet::Data data;
        data.delay = c.fileDelay;
        data.names = {"b", "a"};
        CItemSoundSet set;
        ASSERT_TRUE(LoadItem(set, data));
        EXPECT_EQ(set.m_Delay, c.delay);
        EXPECT_EQ(set.m_bOncePerStart, c.oncePerStart);
        EXPECT_EQ(set.m_bMayLoop, c.mayLoop);
        EXPECT_EQ(set.m_Last, -2);
        ASSERT_EQ(set.m_Names.size(), 2u);
        EXPECT_EQ(set.m_Names.begin()->first, "a");
    }
    // A name count beyond the record reads what is there and fails.
    CLevelWriter out;
    CItemSoundSet::Write(out, CItemSoundSet::Data{});
    std::string bytes = out.Bytes();
    bytes.replace(bytes.size() - 4, 4, std::string("\xff\xff\xff\x7f", 4));
    bytes += std::string("\x01\0\0\0x", 5);
    test::WriteFile(dir / "item.bin", bytes);
    int file = LevelOpen((dir / "item.bin").c_str());
    CItemSoundSet set;
    EXPECT_FALSE(set.Load(file));
    LevelClose(file);
    EXPECT_EQ(set.m_Names.size(), 1u);
}

TEST_F(SoundSetTest, ItemSetPlaysOncePerStartOrOneAfterAnother)
{
    for (int32_t fileDelay : {-1, -2})
    {
        SCOPED_TRACE(fileDelay);
        CItemSoundSet::Data data;
        data.delay = fileDelay;
        data.volume = 60;
        data.names = {"snd\\a.wav", "snd\\b.wav"};
        CItemSoundSet set;
        ASSERT_TRUE(LoadItem(set, data));
        set.Attach(manager.get(), nullptr);
        set.InitParams();
        ASSERT_EQ(manager->GetNameSnd("snd\\a.wav")->GetCategory(), SOUND_SFX3D);
        ASSERT_TRUE(manager->IsSndExist("snd\\b.wav"));

        int32_t now = 1000;
        int plays = 0;
        for (int round = 0; round < 3; ++round)
        {
            set.Update(manager.get(), C3DVector(1.0f, 2.0f, 3.0f), now);
            if (Playing("snd\\a.wav") || Playing("snd\\b.wav"))
                ++plays;
            PlayPastTheEnd(now += 500);
            EXPECT_FALSE(Playing("snd\\a.wav") || Playing("snd\\b.wav")) << "played once, never looped";
        }
        // Once per start: one play, until the animation starts again.
        EXPECT_EQ(plays, fileDelay == -1 ? 1 : 3);
        set.Reset();
        set.Update(manager.get(), C3DVector(), now);
        EXPECT_TRUE(Playing("snd\\a.wav") || Playing("snd\\b.wav"));
        set.Stop(manager.get(), now);
        EXPECT_FALSE(Playing("snd\\a.wav") || Playing("snd\\b.wav"));
        EXPECT_EQ(set.m_Last, -2);
        // The sounds stay with the manager: Attach leaves every mark clear.
        set.Destroy(manager.get());
        EXPECT_TRUE(manager->IsSndExist("snd\\a.wav"));
        manager->DestroyAllSounds();
    }
}

TEST_F(SoundSetTest, PlayingItemSoundFollowsThePosition)
{
    CItemSoundSet::Data data;
    data.delay = 0;
    data.chance = 100;
    data.minDistance = 10.0f;
    data.maxDistance = 500.0f;
    data.names = {"snd\\c.wav"};
    CItemSoundSet set;
    ASSERT_TRUE(LoadItem(set, data));
    set.Attach(manager.get(), nullptr);
    set.InitParams();
    // Delay 0, chance 100, not once per start: looped.
    set.Update(manager.get(), C3DVector(5.0f, 0.0f, 0.0f), 0);
    ASSERT_TRUE(Playing("snd\\c.wav"));
    PlayPastTheEnd(500);
    EXPECT_TRUE(Playing("snd\\c.wav"));
    set.Update(manager.get(), C3DVector(0.0f, 7.0f, 9.0f), 600);
    EXPECT_FLOAT_EQ(set.m_Params.params.vPosition.y, 7.0f);
    EXPECT_FLOAT_EQ(set.m_Params.params.vPosition.z, 9.0f);
    EXPECT_FLOAT_EQ(set.m_Params.params.flMaxDistance, 500.0f);
    EXPECT_FLOAT_EQ(set.m_Params.params.flMinDistance, 10.0f);
}
} // namespace
