// The text commands of the game: names in any letter case, the colour filter's colour from
// its argument, unknown names, and the music commands reaching the music manager.
#include "GameFixture.h"
#include "game/app/MusicManager.h"

namespace
{
using GameCommands = gametest::StartedGame;
} // namespace

TEST_F(GameCommands, ColourFilterAndUnknownNames)
{
    EXPECT_STREQ(game->SendCommand("IsColorFilterEnabled", ""), "0");
    EXPECT_EQ(game->SendCommand("enablecolorfilter", ""), nullptr);
    EXPECT_STREQ(game->SendCommand("IsColorFilterEnabled", ""), "1");
    struct Case
    {
        const char* argument;
        uint32_t colour;
    };
    for (const Case& c : {Case{"R=300 G=-5 B=10", 0x00FFFF0Au}, Case{"R=1 G=2 B=3 A=128", 0x80010203u},
                          Case{"", 0x00000000u}, Case{"R=12", 0x000C0000u}})
    {
        game->SendCommand("setcolorfilter", c.argument);
        EXPECT_EQ(game->GetColorFilterColor(), c.colour) << c.argument;
    }
    game->FrameTask(&game->m_FrameTask); // a completed frame draws the tint
    game->SendCommand("DisableColorFilter", "");
    EXPECT_STREQ(game->SendCommand("IsColorFilterEnabled", ""), "0");
    for (const char* unknown : {"", "NoSuchCommand", "SetColorFilterX"})
        EXPECT_EQ(game->SendCommand(unknown, "R=1"), nullptr) << unknown;
    EXPECT_EQ(game->SendCommand(nullptr, nullptr), nullptr);
}

TEST_F(GameCommands, MusicCommandsDriveTheMusicManager)
{
    CMusicManager* music = game->GetMusicManager();
    ASSERT_NE(music, nullptr);
    EXPECT_STREQ(game->SendCommand("IsMusicPlaying", ""), "0");
    // A missing file word plays nothing.
    game->SendCommand("PlayAmbientMusic", "80");
    EXPECT_EQ(music->GetFile(0), "");
    game->SendCommand("SetMusicLoopDelay", "0");
    EXPECT_EQ(music->GetLoopCount(), -1);
    game->SendCommand("playambientmusic", "80 Snd\\music.wav");
    EXPECT_EQ(music->GetFile(0), "Snd\\music.wav");
    EXPECT_EQ(music->GetCurrentChannel(), 0);
    game->SendCommand("StopAmbientMusic", "");
    EXPECT_EQ(music->GetLoopCount(), 0); // the loop delay went back to "once"
}
