// The bonus gallery in a started game: the profile's Media.ini read into pages of nine thumbnails
// with their frames and page buttons, a picture opened full screen and closed by a click, the
// fixed mode, a sound played without leaving the grid, a video with its subtitles skipped back to
// the grid, a comics entry and the return to the gallery, names that leave the data folders
// refused, the in-game parts lent and given back, every entry closed back to the grid by the
// close button, and the grid's way out to the main menu.
#include "GameFixture.h"
#include "display/Input.h"
#include "game/app/Comics.h"
#include "game/app/MediaViewer.h"
#include "game/app/Menus.h"
#include "movie/MovieItem.h"
#include "movie/SubTitles.h"
#include "scene/Item.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "sound/SoundManager.h"

#include <cstring>

namespace
{
class MediaViewerScreen : public gametest::StartedGame
{
protected:
    std::string ExtraOptions() const override { return "sLoadAndSet=Save.001\r\n"; }
    void SetUp() override
    {
        gametest::StartedGame::SetUp();
        if (HasFatalFailure())
            return;
        UseFakeClock();
        MouseButtons = 0;
        std::memset(KeyState, 0, sizeof(KeyState));
        game->SetIntroCounter(-1);
        Step(10);
        main = game->GetCurrentInterface();
        ASSERT_NE(main, nullptr);
        hud = dynamic_cast<CGameInterface*>(game->GetMainInterface());
        ASSERT_NE(hud, nullptr);
    }
    void TearDown() override
    {
        std::memset(KeyState, 0, sizeof(KeyState));
        gametest::StartedGame::TearDown();
    }

    void WriteList(const std::string& content)
    {
        test::WriteFile(game->GetProfileFolder(game->GetProfileName()) + "Media.ini", content);
    }
    CMediaViewerInterface* Open()
    {
        EXPECT_TRUE(game->CreateScreen("Bonus"));
        Step(2);
        auto* viewer = dynamic_cast<CMediaViewer*>(game->GetOpenPage());
        return viewer ? viewer->GetPage() : nullptr;
    }
    // A click of the first button as a player makes it, on the middle of the widget: the press,
    // frames with the button held, the release.
    void PlayerClick(const CWidget* widget)
    {
        MouseX = int((widget->m_X + widget->m_W * 0.5f) * float(game->GetScreenWidth()));
        MouseY = int((widget->m_Y + widget->m_H * 0.5f) * float(game->GetScreenHeight()));
        Step(2);
        MouseButtons = 1;
        Step(2);
        MouseButtons = 0;
        Step(3);
    }
    // A click of the first button on the widget, as the page reports it, then a frame.
    void Click(CMediaViewerInterface* page, CWidget* widget)
    {
        page->OnEvent(widget, WIDGET_CLIC, 1);
        Step();
    }
    // The names of the thumbnails' items, "-" for a hidden thumbnail, "." for a shown empty one.
    std::string Thumbnails(CMediaViewerInterface* page)
    {
        std::string text;
        for (int32_t n = 0; n < CMediaViewerInterface::THUMBNAILS; ++n)
        {
            CWidget* w = page->GetThumbnail(n);
            text += (n ? " " : "") + std::string(!w->m_bVisible ? "-" : w->m_pItem ? w->m_pItem->GetName() : ".");
        }
        return text;
    }
    std::string Buttons(CMediaViewerInterface* page)
    {
        std::string text;
        for (int32_t b = 0; b < 4; ++b)
            text += page->GetPageButton(MediaPageButton(b))->m_bEnabled ? '1' : '0';
        return text;
    }

    CInterface* main = nullptr;
    CGameInterface* hud = nullptr;
};

std::string Lines(const std::string& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line + "\n";
    return text;
}
} // namespace

TEST_F(MediaViewerScreen, ShowsTheProfilesEntriesNineToAPage)
{
    // Ten entries, and three lines the gallery refuses: too long, a name too long, no word.
    WriteList(Lines("Picture Pics\\Bonus_Hall.jpg Pics\\Bonus_Hall_Mini.jpg 1", 10) + std::string(300, 'x') +
              "\nPicture " + std::string(64, 'n') + " t 1\n \r\n");
    CMediaViewerInterface* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(game->GetCurrentInterface(), page);
    ASSERT_EQ(page->GetEntries().size(), 10u);
    EXPECT_EQ(Thumbnails(page), "Item0 Item1 Item2 Item3 Item4 Item5 Item6 Item7 Item8");
    EXPECT_TRUE(page->GetThumbnail(0)->m_bEnabled);
    EXPECT_EQ(Buttons(page), "0011");
    // The frames: one sprite each, disabled widgets, the real screen as the sprite's reference.
    for (int32_t n = 0; n < CMediaViewerInterface::THUMBNAILS; ++n)
    {
        ASSERT_NE(page->GetFrameSprite(n), nullptr);
        EXPECT_FALSE(page->GetFrame(n)->m_bEnabled);
        EXPECT_EQ(page->GetFrameSprite(n)->GetFrameCount(), 2);
    }
    EXPECT_EQ(page->GetFrameSprite(0)->GetName(), "CacheMedia_01");
    EXPECT_NE(page->GetBackground(), nullptr);
    // The in-game parts are lent: only the way back to the game shows, in the gallery's tree.
    ASSERT_NE(hud->m_pBackToGame, nullptr);
    EXPECT_TRUE(hud->m_pBackToGame->m_bVisible);
    EXPECT_EQ(page->GetRoot()->FindByName(hud->m_pBackToGame->m_Name.c_str()), hud->m_pBackToGame);

    // Entering a thumbnail lights its frame; leaving puts it out.
    page->OnEvent(page->GetThumbnail(4), WIDGET_ENTER, 0);
    EXPECT_EQ(page->GetFrameSprite(4)->GetCurrentFrame(), 1);
    EXPECT_EQ(page->GetCursor(), 12);
    page->OnEvent(page->GetThumbnail(4), WIDGET_LEAVE, 0);
    EXPECT_EQ(page->GetFrameSprite(4)->GetCurrentFrame(), 0);
    EXPECT_EQ(page->GetCursor(), 14);

    Click(page, page->GetPageButton(MEDIA_BUTTON_NEXT));
    EXPECT_EQ(Thumbnails(page), "Item9 - - - - - - - -");
    EXPECT_EQ(Buttons(page), "1100");
    Click(page, page->GetPageButton(MEDIA_BUTTON_NEXT));
    EXPECT_EQ(page->GetGallery().m_nPage, 1);
    Click(page, page->GetPageButton(MEDIA_BUTTON_START));
    EXPECT_EQ(Thumbnails(page), "Item0 Item1 Item2 Item3 Item4 Item5 Item6 Item7 Item8");

    game->PostClosePage();
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), main);
    EXPECT_EQ(main->GetRoot()->FindByName(hud->m_pBackToGame->m_Name.c_str()), hud->m_pBackToGame);
}

TEST_F(MediaViewerScreen, APictureOpensFullScreenAndAClickReturns)
{
    WriteList("Picture Pics\\Bonus_Hall.jpg Pics\\Bonus_Hall_Mini.jpg 1\n"
              "Picture Pics\\Missing.jpg Pics\\Missing_Mini.jpg 2\n");
    CMediaViewerInterface* page = Open();
    ASSERT_NE(page, nullptr);
    // A thumbnail that cannot be read leaves its widget empty but there to click.
    EXPECT_EQ(Thumbnails(page), "Item0 . - - - - - - -");
    EXPECT_TRUE(page->GetThumbnail(1)->m_bEnabled);

    EXPECT_TRUE(page->GetFrame(0)->m_bVisible);

    Click(page, page->GetThumbnail(0));
    EXPECT_FALSE(page->GetGallery().m_bGrid);
    EXPECT_EQ(Thumbnails(page), "- - - - - - - - -");
    // The frames round the thumbnails are not drawn over the open picture.
    for (int32_t n = 0; n < CMediaViewerInterface::THUMBNAILS; ++n)
        EXPECT_FALSE(page->GetFrame(n)->m_bVisible) << n;
    CWidget* full = page->GetFullScreen();
    ASSERT_TRUE(full->m_bVisible);
    EXPECT_TRUE(full->m_bEnabled);
    ASSERT_NE(full->m_pItem, nullptr);
    EXPECT_EQ(full->m_pItem->GetName(), "FullScreen");
    EXPECT_EQ(Buttons(page), "0011");

    // The next entry's picture is missing: the full-screen widget stays empty.
    Click(page, page->GetPageButton(MEDIA_BUTTON_NEXT));
    EXPECT_EQ(page->GetGallery().m_nEntry, 1);
    EXPECT_EQ(full->m_pItem, nullptr);
    EXPECT_EQ(Buttons(page), "1100");

    Click(page, full);
    EXPECT_TRUE(page->GetGallery().m_bGrid);
    EXPECT_FALSE(full->m_bVisible);
    EXPECT_EQ(Thumbnails(page), "Item0 . - - - - - - -");
    EXPECT_TRUE(page->GetFrame(8)->m_bVisible);
}

TEST_F(MediaViewerScreen, FixedModeKeepsTheGridButPlaysSounds)
{
    WriteList("Picture Pics\\Bonus_Hall.jpg Pics\\Bonus_Hall_Mini.jpg 1\n"
              "Sound WAV\\M_Bonus.WAV Pics\\Bonus_Music_Mini.jpg 3\n");
    CMediaViewerInterface* page = Open();
    ASSERT_NE(page, nullptr);
    page->SendCommand("FixScreenMode", "");
    EXPECT_TRUE(page->IsFixed());
    Click(page, page->GetThumbnail(0));
    EXPECT_TRUE(page->GetGallery().m_bGrid);
    EXPECT_FALSE(page->GetSoundManager()->IsSndExist("Musique"));
    Click(page, page->GetThumbnail(1));
    EXPECT_TRUE(page->GetGallery().m_bGrid);
    EXPECT_TRUE(page->GetSoundManager()->IsSndExist("Musique"));
    EXPECT_TRUE(page->GetSoundManager()->IsSndPlaying("Musique"));

    page->SendCommand("fixscreenmode", "0");
    EXPECT_FALSE(page->IsFixed());
    // A sound opened as an entry shows its thumbnail full screen while it plays.
    page->SendCommand("SetScreenMode", "0");
    Step();
    EXPECT_FALSE(page->GetGallery().m_bGrid);
    EXPECT_EQ(page->GetGallery().m_nEntry, 0);
    Click(page, page->GetPageButton(MEDIA_BUTTON_NEXT));
    ASSERT_NE(page->GetFullScreen()->m_pItem, nullptr);
    EXPECT_TRUE(page->GetSoundManager()->IsSndPlaying("Musique"));
    page->SendCommand("SetScreenMode", "1");
    Step();
    Click(page, page->GetPageButton(MEDIA_BUTTON_END));
    // Back in the grid the stream is gone.
    EXPECT_FALSE(page->GetSoundManager()->IsSndExist("Musique"));
}

TEST_F(MediaViewerScreen, NamesThatLeaveTheDataFoldersOpenNothing)
{
    WriteList("Picture ..\\..\\Users\\Profile1\\config.ini Pics\\Bonus_Hall_Mini.jpg 1\n"
              "Picture /etc/hostname ..\\Pics\\Bonus_Hall_Mini.jpg 2\n"
              "Sound C:\\Windows\\x.wav Pics\\Bonus_Music_Mini.jpg 3\n"
              "Bd ..\\..\\x.scp Pics\\Bonus_Comics_Mini.jpg 4\n");
    CMediaViewerInterface* page = Open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Thumbnails(page), "Item0 . Item2 Item3 - - - - -");
    Click(page, page->GetThumbnail(0));
    EXPECT_EQ(page->GetFullScreen()->m_pItem, nullptr);
    Click(page, page->GetPageButton(MEDIA_BUTTON_NEXT));
    EXPECT_EQ(page->GetFullScreen()->m_pItem, nullptr);
    Click(page, page->GetPageButton(MEDIA_BUTTON_NEXT));
    EXPECT_FALSE(page->GetSoundManager()->IsSndExist("Musique"));
    Click(page, page->GetPageButton(MEDIA_BUTTON_NEXT));
    Step(3);
    // The comics did not open: the gallery is still the page.
    EXPECT_EQ(game->GetCurrentInterface(), page);
    EXPECT_NE(capture.Text().find("nom de fichier refusé : ..\\..\\Users\\Profile1\\config.ini"), std::string::npos);
    EXPECT_NE(capture.Text().find("nom de fichier refusé : ..\\..\\x.scp"), std::string::npos);
}

TEST_F(MediaViewerScreen, AVideoPlaysWithItsSubtitlesUntilSkipped)
{
    WriteList("Video vid\\qov.qmv Pics\\Bonus_Logo_Mini.jpg 2\n");
    main->m_bSubTitles = true;
    CMediaViewerInterface* page = Open();
    ASSERT_NE(page, nullptr);
    Click(page, page->GetThumbnail(0));
    ASSERT_TRUE(page->IsMoviePlaying());
    ASSERT_NE(page->GetMovie(), nullptr);
    EXPECT_EQ(page->GetMovie()->GetName(), "FullScreen");
    ASSERT_NE(page->GetMovie()->GetSubTitles(), nullptr);
    EXPECT_FALSE(page->GetMovie()->GetSubTitles()->GetEntries().empty());
    EXPECT_FALSE(game->GetFlags().m_bCursorShown);
    KeyState[57] = 1;
    Step(2);
    KeyState[57] = 0;
    Step(2);
    EXPECT_FALSE(page->IsMoviePlaying());
    EXPECT_TRUE(page->GetGallery().m_bGrid);
    EXPECT_EQ(Thumbnails(page), "Item0 - - - - - - - -");
}

TEST_F(MediaViewerScreen, WithoutTheSubtitleOptionAVideoHasNone)
{
    WriteList("Video vid\\qov.qmv Pics\\Bonus_Logo_Mini.jpg 2\n");
    main->m_bSubTitles = false;
    CMediaViewerInterface* page = Open();
    ASSERT_NE(page, nullptr);
    Click(page, page->GetThumbnail(0));
    ASSERT_NE(page->GetMovie(), nullptr);
    EXPECT_EQ(page->GetMovie()->GetSubTitles(), nullptr);
}

TEST_F(MediaViewerScreen, AComicsEntryReturnsToTheGallery)
{
    WriteList("Bd Scp\\Comics\\Grenier.scp Pics\\Bonus_Comics_Mini.jpg 4\n");
    CMediaViewerInterface* page = Open();
    ASSERT_NE(page, nullptr);
    Click(page, page->GetThumbnail(0));
    // The story (one the data does not hold: it ends at once) opens over the gallery, ends, and
    // the gallery comes back.
    for (int i = 0; i < 50 && game->GetCurrentInterface() == page; ++i)
        Step();
    EXPECT_NE(dynamic_cast<CComicsInterface*>(game->GetCurrentInterface()), nullptr);
    for (int i = 0; i < 600 && game->GetCurrentInterface() != page; ++i)
        Step();
    Step();
    EXPECT_EQ(game->GetCurrentInterface(), page);
    EXPECT_TRUE(page->GetGallery().m_bGrid);
    EXPECT_EQ(Thumbnails(page), "Item0 - - - - - - - -");
}

// The way back leads to the main menu, from an empty gallery and from one whose music plays: the
// music goes with the gallery's sounds, which tell no script that is gone.
TEST_F(MediaViewerScreen, TheWayBackToTheGameLeadsToTheMainMenu)
{
    for (const char* list : {"", "Sound WAV\\M_Bonus.WAV Pics\\Bonus_Music_Mini.jpg 3\n"})
    {
        SCOPED_TRACE(list);
        if (game->GetOpenPage())
        {
            game->ClosePage();
            Step(3);
        }
        WriteList(list);
        CMediaViewerInterface* page = Open();
        ASSERT_NE(page, nullptr);
        if (!page->GetEntries().empty())
        {
            Click(page, page->GetThumbnail(0));
            ASSERT_TRUE(page->GetSoundManager()->IsSndPlaying("Musique"));
        }
        capture.Clear();
        page->OnEvent(hud->m_pBackToGame, WIDGET_RELEASE, 1);
        Step(3);
        EXPECT_NE(dynamic_cast<CMenus*>(game->GetOpenPage()), nullptr);
        EXPECT_EQ(capture.Text().find("Script introuvable"), std::string::npos) << capture.Text();
    }
}

// Every entry closes back to the gallery: the close button over an open picture brings the grid
// back, as the end of a story does; a click that stops a movie leaves the grid, its release
// heard by nothing, even over the close button, and so does a click that comes as the movie ends
// by itself, aimed at the movie before the grid could be seen. From the grid the close button
// leaves.
TEST_F(MediaViewerScreen, EveryEntryClosesBackToTheGallery)
{
    const struct
    {
        const char* name;
        const char* line;
        bool clickAsTheMovieEnds;
    } cases[] = {
        {"picture", "Picture Pics\\Bonus_Hall.jpg Pics\\Bonus_Hall_Mini.jpg 1\n", false},
        {"video", "Video vid\\qov.qmv Pics\\Bonus_Logo_Mini.jpg 2\n", false},
        {"video at its end", "Video vid\\qov.qmv Pics\\Bonus_Logo_Mini.jpg 2\n", true},
    };
    CMediaViewerInterface* page = nullptr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (page)
        {
            game->ClosePage();
            Step(3);
        }
        WriteList(c.line);
        page = Open();
        ASSERT_NE(page, nullptr);
        PlayerClick(page->GetThumbnail(0));
        ASSERT_TRUE(!page->GetGallery().m_bGrid || page->IsMoviePlaying());
        // (The movie runs on the real clock.)
        for (int i = 0; c.clickAsTheMovieEnds && i < 1000 && page->IsMoviePlaying(); ++i)
            Frame();
        PlayerClick(hud->m_pBackToGame);
        // A gallery left behind is gone, and the page with it.
        ASSERT_EQ(game->GetCurrentInterface(), page) << "the gallery was left";
        EXPECT_TRUE(page->GetGallery().m_bGrid);
        EXPECT_FALSE(page->IsMoviePlaying());
        EXPECT_EQ(Thumbnails(page), "Item0 - - - - - - - -");
    }
    PlayerClick(hud->m_pBackToGame);
    EXPECT_NE(dynamic_cast<CMenus*>(game->GetOpenPage()), nullptr) << "the grid's way out";
}

