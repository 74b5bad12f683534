// The music manager on the core's sound manager: the two ambient streams taking turns, the
// override that pauses the ambient music and gives it back, fading out on an empty file, and
// the repetition after the loop delay.
#include "game/app/MusicManager.h"
#include "sound/SoundGameFixture.h"
#include "sound/SoundManager.h"

#include <memory>

namespace
{
class MusicManagerTest : public soundtest::SoundGameTest
{
protected:
    void SetUp() override
    {
        soundtest::SoundGameTest::SetUp();
        for (const char* name : {"Snd\\a.wav", "Snd\\b.wav", "Snd\\c.wav", "Snd\\o.wav"})
            WriteData(name, Wav(Tone(22050)));
        sounds = std::make_unique<CSoundManagerEx>();
        music = std::make_unique<CMusicManager>(sounds.get(), [this] { return now; });
    }
    void TearDown() override
    {
        music.reset();
        sounds.reset();
        soundtest::SoundGameTest::TearDown();
    }
    bool Playing(int channel) { return sounds->IsSndPlaying(music->GetStreamName(channel)); }
    int32_t VolumeOf(int channel) { return sounds->GetSoundVolume(music->GetStreamName(channel)); }

    int32_t now = 0;
    std::unique_ptr<CSoundManagerEx> sounds;
    std::unique_ptr<CMusicManager> music;
};
} // namespace

TEST_F(MusicManagerTest, NewPiecesAlternateBetweenTheTwoAmbientStreams)
{
    EXPECT_FALSE(music->IsMusicPlaying());
    music->Playmusic("Snd\\a.wav", 80);
    EXPECT_EQ(music->GetCurrentChannel(), 0);
    EXPECT_EQ(music->GetFile(0), "Snd\\a.wav");
    EXPECT_TRUE(Playing(0));
    EXPECT_EQ(music->GetState(), CMusicManager::STATE_AMBIENT);
    // The same piece again changes nothing, not even the volume.
    const int32_t volume = VolumeOf(0);
    music->Playmusic("Snd\\a.wav", 10);
    EXPECT_EQ(music->GetCurrentChannel(), 0);
    EXPECT_EQ(VolumeOf(0), volume);

    music->Playmusic("Snd\\b.wav", 80);
    EXPECT_EQ(music->GetCurrentChannel(), 1);
    EXPECT_EQ(music->GetFile(1), "Snd\\b.wav");
    EXPECT_TRUE(Playing(0)); // fading out
    EXPECT_TRUE(Playing(1));
    // A third piece at once takes the stream that still fades out the first.
    music->Playmusic("Snd\\c.wav", 80);
    EXPECT_EQ(music->GetCurrentChannel(), 0);
    EXPECT_EQ(music->GetFile(0), "Snd\\c.wav");
    EXPECT_TRUE(Playing(0));

    // An empty file fades the piece out and ends any repetition.
    music->SetLoopDelay(10);
    music->Playmusic("", 0);
    EXPECT_EQ(music->GetCurrentChannel(), 0);
    EXPECT_EQ(music->GetLoopCount(), 0);
    music->Reset();
    EXPECT_FALSE(sounds->IsSndExist(music->GetStreamName(0)));
    EXPECT_FALSE(sounds->IsSndExist(music->GetStreamName(1)));
}

TEST_F(MusicManagerTest, TheOverridePausesTheAmbientAndGivesItBackWithTheNewPiece)
{
    music->Playmusic("Snd\\a.wav", 80);
    music->PlayOverride("Snd\\o.wav", 90);
    EXPECT_EQ(music->GetState(), CMusicManager::STATE_PAUSED);
    EXPECT_TRUE(Playing(CMusicManager::CHANNEL_OVERRIDE));
    EXPECT_TRUE(music->IsMusicPlaying());
    // A new piece during the override is kept for later and does not play.
    music->Playmusic("Snd\\b.wav", 70);
    EXPECT_EQ(music->GetCurrentChannel(), 0);
    EXPECT_EQ(music->GetFile(0), "Snd\\b.wav");
    EXPECT_FALSE(Playing(0));
    music->Update();
    EXPECT_FALSE(Playing(0));
    // The override ends: the kept piece fades in on the current stream.
    sounds->StopSound(music->GetStreamName(CMusicManager::CHANNEL_OVERRIDE));
    music->Update();
    EXPECT_EQ(music->GetState(), CMusicManager::STATE_AMBIENT);
    EXPECT_FALSE(sounds->IsSndExist(music->GetStreamName(CMusicManager::CHANNEL_OVERRIDE)));
    EXPECT_TRUE(Playing(0));
}

TEST_F(MusicManagerTest, APiecePlaysAgainOnceAfterTheLoopDelay)
{
    struct Case
    {
        int32_t delay;
        int32_t loops;
    };
    for (const Case& c : {Case{-1, 0}, Case{0, -1}, Case{10, 0}, Case{-5, -1}})
    {
        music->SetLoopDelay(c.delay);
        EXPECT_EQ(music->GetLoopCount(), c.loops) << c.delay;
    }
    music->SetLoopDelay(10);
    music->Playmusic("Snd\\a.wav", 80);
    now = 5000;
    music->Update();
    EXPECT_EQ(music->GetState(), CMusicManager::STATE_AMBIENT);
    sounds->StopSound(music->GetStreamName(0)); // the piece ends at 5 s
    music->Update();
    EXPECT_EQ(music->GetState(), CMusicManager::STATE_WAITING);
    now = 14999;
    music->Update();
    EXPECT_FALSE(Playing(0));
    now = 15000;
    music->Update();
    EXPECT_TRUE(Playing(0));
    EXPECT_EQ(music->GetState(), CMusicManager::STATE_IDLE);
}

TEST_F(MusicManagerTest, StreamsNotMadeYetOrGoneWithTheirEndAreNotLoggedAsMissing)
{
    EXPECT_FALSE(music->IsMusicPlaying());
    music->Playmusic("Snd\\a.wav", 80);
    music->ChangeMusicVolume(50);
    music->PlayOverride("Snd\\o.wav", 90);
    sounds->StopSound(music->GetStreamName(CMusicManager::CHANNEL_OVERRIDE));
    music->Update();
    music->Update();
    EXPECT_TRUE(music->IsMusicPlaying());
    EXPECT_FALSE(Logged("introuvable")) << capture.Text();
}
