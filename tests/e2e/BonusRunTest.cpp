// The bonus gallery end to end: the game application starts in a process of its own on a copy of
// the sample data and a played run unlocks the gallery's entries: the hall (its face and the logo
// movie), the hall's fan clicked (the gallery's music), the attic (its picture story). From the
// main menu, "Bonus" shows their thumbnails, each a picture of its entry (no plain test picture);
// the picture opens full screen and its close button brings the grid back (the gallery stays,
// as after the comics); the video plays with a subtitle on screen and the grid comes back at its
// end, a click where the close button stands as it ends leaving it there; the music starts the
// "Musique" stream; the comics
// entry opens the comics screen and the gallery shows again when it closes, with its way back to
// the main menu, which a click takes. Screenshots of the back buffer show the grid, the picture and
// the video; the clicks go where these are drawn.
//
// ALDANE_E2E_SHOTS=<folder> keeps the screenshots there (PNG).
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/Menus.h"
#include "game/app/MediaViewer.h"
#include "game/hud/GameInterface.h"
#include "movie/MovieItem.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/Item.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "sound/SoundManager.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;

int g_step = 0;
e2e::Mark g_mark;
bool g_pressed = false;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

// The screen's size in pixels.
int Width() { return int(Core()->GetScreenWidth()); }
int Height() { return int(Core()->GetScreenHeight()); }

template <class Page> Page* Current()
{
    CCore* core = Core();
    return core ? dynamic_cast<Page*>(core->GetCurrentInterface()) : nullptr;
}

bool InScene(const char* name)
{
    CCore* core = Core();
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene && std::string(scene) == name;
}

void MoveTo(const CWidget* widget)
{
    e2e::MoveMouseTo(int((widget->m_X + widget->m_W / 2) * Width()), int((widget->m_Y + widget->m_H / 2) * Height()));
}

bool Waited(uint32_t ms) { return g_mark.Waited(ms); }

void Next()
{
    g_mark.Set();
    ++g_step;
}

// One click of the left button: the press 200 ms after the mark, the release 200 ms later; true
// once the button is up again.
bool ClickDone()
{
    if (!Waited(200))
        return false;
    g_pressed = !g_pressed;
    InjectMouseButton(0, g_pressed);
    g_mark.Set();
    return !g_pressed;
}

std::vector<uint32_t> Shot(const char* name)
{
    if (int(GetBackBuffer().width) != Width() || int(GetBackBuffer().height) != Height())
        Fail("back buffer");
    std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    e2e::WriteShot(std::string("bonus-") + name, pixels, Width(), Height());
    return pixels;
}

// Pixels of the widget's place that differ from the colour of its top left corner's neighbour
// outside: a rough count of what is drawn there.
int Drawn(const std::vector<uint32_t>& shot, const CWidget* widget, uint32_t colour)
{
    int count = 0;
    for (int y = int(widget->m_Y * Height()) + 4; y < int((widget->m_Y + widget->m_H) * Height()) - 4; ++y)
        for (int x = int(widget->m_X * Width()) + 4; x < int((widget->m_X + widget->m_W) * Width()) - 4; ++x)
        {
            const uint32_t p = shot[size_t(y) * Width() + size_t(x)];
            bool near = true;
            for (int s : {16, 8, 0})
                near = near && std::abs(int(p >> s & 255) - int(colour >> s & 255)) <= 14;
            count += near ? 1 : 0;
        }
    return count;
}

// The gallery's backdrop where no picture lies, and the teal wall of a plain test picture
// (view-draw without a view): a thumbnail shows its entry's picture, neither of these.
constexpr uint32_t BACKDROP = 0x2C1534, WALL = 0x308080;

std::string EntryTypes(const CMediaViewerInterface* page)
{
    std::string text;
    for (const MediaEntry& entry : page->GetEntries())
        text += (text.empty() ? "" : " ") + std::to_string(entry.m_nType);
    return text;
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    CMediaViewerInterface* gallery = Current<CMediaViewerInterface>();
    switch (g_step)
    {
    case 0:
        e2e::RunOrFail("SendCommand('ShowSubtitles', '1') LoadLevel('Lvl\\\\Level1.lvl') "
                       "SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
        Next();
        break;
    case 1:
        if (!InScene("Warp_1"))
            return;
        // The hall's fan clicked (its script's answer to the click): it unlocks the music.
        e2e::RunOrFail("WARP_1.SpriteNotify('Fan', 1, 1)");
        Next();
        break;
    case 2:
        Next();
        break;
    case 3:
        if (!Waited(500))
            return;
        e2e::RunOrFail("SetStateLevel('Level1', 'Level1', 'Warp_3', '')");
        Next();
        break;
    case 4:
        if (!InScene("Warp_3") || !Waited(500))
            return;
        e2e::RunOrFail("StartPuzzle('Menus')");
        Next();
        break;
    case 5:
    {
        CMenuInterface* menu = Current<CMenuInterface>();
        if (!menu || !menu->IsDisplayed())
            return;
        CWidget* button = menu->GetMenuGroup() ? menu->GetMenuGroup()->FindByName("Bonus") : nullptr;
        if (!button)
            Fail("no bonus button");
        MoveTo(button);
        Next();
        break;
    }
    case 6:
        if (!Waited(300) || !ClickDone())
            return;
        Next();
        break;
    case 7:
        if (!gallery)
            return;
        Next();
        break;
    case 8:
    {
        if (!Waited(1000))
            return;
        if (!gallery)
            Fail("the gallery went");
        const std::vector<uint32_t> shot = Shot("grid");
        int shown = 0, plain = 0;
        for (int n = 0; n < CMediaViewerInterface::THUMBNAILS; ++n)
        {
            const CWidget* thumbnail = gallery->GetThumbnail(n);
            if (!thumbnail->m_bVisible || !thumbnail->m_pItem)
                continue;
            shown += Drawn(shot, thumbnail, BACKDROP) < 2000 ? 1 : 0;
            plain += Drawn(shot, thumbnail, WALL) > 2000 ? 1 : 0;
        }
        std::fprintf(stderr, "gallery: entries %s, %d thumbnails on screen, %d plain\n", EntryTypes(gallery).c_str(),
                     shown, plain);
        MoveTo(gallery->GetThumbnail(0));
        Next();
        break;
    }
    case 9:
        if (!ClickDone())
            return;
        Next();
        break;
    case 10:
    {
        if (!Waited(500))
            return;
        CWidget* full = gallery->GetFullScreen();
        const std::vector<uint32_t> shot = Shot("picture");
        // The hall as the player sees it (its wallpaper, panelling and floor are warm colours, the
        // gallery's backdrop is a dark violet), as high as the full-screen place.
        int red = 0;
        for (int y = int(full->m_Y * Height()); y < int((full->m_Y + full->m_H) * Height()); ++y)
            for (int x = int(full->m_X * Width()); x < int((full->m_X + full->m_W) * Width()); ++x)
            {
                const uint32_t p = shot[size_t(y) * Width() + size_t(x)];
                red += int(p >> 16 & 255) > 90 && int(p >> 16 & 255) > int(p & 255) + 20 ? 1 : 0;
            }
        const int placeHeight = int(full->m_H * Height());
        std::fprintf(stderr, "picture: %s, %s\n", full->m_bVisible && full->m_pItem ? "full screen" : "not shown",
                     red > placeHeight * placeHeight / 2 ? "the hall's face on screen" : "nothing on screen");
        // The close button over the picture.
        auto* hud = dynamic_cast<CGameInterface*>(Core()->GetMainInterface());
        if (!hud || !hud->m_pBackToGame || !hud->m_pBackToGame->m_bVisible)
            Fail("no close button over the picture");
        MoveTo(hud->m_pBackToGame);
        Next();
        break;
    }
    case 11:
        if (!ClickDone())
            return;
        Next();
        break;
    case 12:
        if (!Waited(500))
            return;
        if (!gallery)
            Fail("the close button over the picture left the gallery");
        std::fprintf(stderr, "after the close button: %s\n",
                     gallery->GetGallery().m_bGrid ? "grid" : "still the picture");
        MoveTo(gallery->GetThumbnail(1));
        Next();
        break;
    case 13:
        if (!ClickDone())
            return;
        Next();
        break;
    case 14:
    {
        // The video: a subtitle on screen at some point.
        CMovieItem* movie = gallery->IsMoviePlaying() ? gallery->GetMovie() : nullptr;
        CTxtItem* text = movie ? movie->GetSubTitleItem() : nullptr;
        if (!text || !text->IsVisible() || text->GetText().find_first_not_of(' ') == std::string::npos)
        {
            if (Waited(e2e::HANG_MS))
                Fail("no subtitle shown");
            return;
        }
        const std::vector<uint32_t> shot = Shot("video");
        int light = 0;
        for (int y = int((movie->GetY() + movie->GetHeight()) * Height()); y < Height(); ++y)
            for (int x = 0; x < Width(); ++x)
                light += (shot[size_t(y) * Width() + x] >> 16) > 200 && (shot[size_t(y) * Width() + x] >> 8 & 255) > 200 &&
                         (shot[size_t(y) * Width() + x] & 255) > 200;
        // The subtitle's lines, joined by '|'.
        std::string lines;
        for (char c : text->GetText())
            if (c != '\r')
                lines += c == '\n' ? '|' : c;
        std::fprintf(stderr, "video: subtitle \"%s\" %s\n", lines.c_str(), light > 50 ? "on screen" : "not drawn");
        // The player goes for where the close button stands (it is not drawn over the video).
        if (auto* hud = dynamic_cast<CGameInterface*>(Core()->GetMainInterface()))
            if (hud->m_pBackToGame)
                MoveTo(hud->m_pBackToGame);
        Next();
        break;
    }
    case 15:
        if (gallery->IsMoviePlaying() || !gallery->GetGallery().m_bGrid)
        {
            if (Waited(e2e::HANG_MS))
                Fail("the video does not end");
            return;
        }
        std::fprintf(stderr, "video ended: grid\n");
        // A press there as the video ends by itself: it was meant for the video.
        g_pressed = true;
        InjectMouseButton(0, true);
        Next();
        break;
    case 16:
        if (!ClickDone())
            return;
        Next();
        break;
    case 17:
        if (!Waited(500))
            return;
        std::fprintf(stderr, "a click where the close button stands as the video ends: %s\n",
                     Current<CMediaViewerInterface>() != gallery ? "the gallery left"
                     : gallery->GetGallery().m_bGrid        ? "grid"
                                                             : "an entry");
        if (Current<CMediaViewerInterface>() != gallery)
            Fail("the gallery left");
        MoveTo(gallery->GetThumbnail(2));
        Next();
        break;
    case 18:
        if (!Waited(300) || !ClickDone())
            return;
        Next();
        break;
    case 19:
        if (!Waited(300))
            return;
        std::fprintf(stderr, "sound: Musique %s, %s\n",
                     gallery->GetSoundManager()->IsSndPlaying("Musique") ? "playing" : "silent",
                     gallery->GetGallery().m_bGrid ? "grid" : "entry");
        MoveTo(gallery->GetThumbnail(3));
        Next();
        break;
    case 20:
        if (!ClickDone())
            return;
        Next();
        break;
    case 21:
    {
        // The comics screen opens, and the gallery shows again once it has closed.
        CMediaViewerInterface* back = Current<CMediaViewerInterface>();
        if (!back || !back->GetGallery().m_bGrid || !Waited(1000))
        {
            if (Waited(e2e::HANG_MS))
                Fail("the gallery did not come back");
            return;
        }
        std::fprintf(stderr, "comics: the gallery is back, %s\n",
                     back->GetThumbnail(0)->m_bVisible ? "thumbnails shown" : "thumbnails hidden");
        // Its way back to the menu is there again, where it is drawn.
        auto* hud = dynamic_cast<CGameInterface*>(Core()->GetMainInterface());
        CWidget* close = hud ? hud->m_pBackToGame : nullptr;
        if (!close || !close->m_bVisible || back->GetRoot()->HitTest(close->m_X + close->m_W / 2,
                                                                     close->m_Y + close->m_H / 2) != close)
            Fail("the gallery's way back is gone");
        MoveTo(close);
        Next();
        break;
    }
    case 22:
        // The game holds the mouse buttons as they are while a transition runs (the comics' end
        // starts one).
        if (!g_pressed && core->IsTransitionRunning())
            return;
        if (!Waited(300) || !ClickDone())
            return;
        Next();
        break;
    case 23:
    {
        CMenuInterface* menu = Current<CMenuInterface>();
        if (!menu || !menu->IsDisplayed())
        {
            if (Waited(e2e::HANG_MS))
                Fail("the way back did not lead to the menu");
            return;
        }
        std::fprintf(stderr, "back on the main menu\n");
        e2e::RunOrFail("ExitGame()");
        Next();
        break;
    }
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"bonus e2e failed", &g_step, 24, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, TheBonusGalleryOpensWhatThePlayUnlocked)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "gallery: entries 0 1 2 3, 4 thumbnails on screen, 0 plain\n"
                "picture: full screen, the hall's face on screen\n"
                "after the close button: grid\n"
                "video: subtitle \"Aldane\\|pr\xE9sente\" on screen\n"
                "video ended: grid\n"
                "a click where the close button stands as the video ends: grid\n"
                "sound: Musique playing, grid\n"
                "comics: the gallery is back, thumbnails shown\n"
                "back on the main menu\n"
                "ended");
    const std::string list = test::ReadFile(dir / "Users/Profile1/Media.ini");
    EXPECT_EQ(list, "Picture Pics\\Bonus_Hall.jpg Pics\\Bonus_Hall_Mini.jpg 1\n"
                    "Video vid\\qov.qmv Pics\\Bonus_Logo_Mini.jpg 2\n"
                    "Sound WAV\\M_Bonus.WAV Pics\\Bonus_Music_Mini.jpg 3\n"
                    "Bd Scp\\Comics\\Coffre.scp Pics\\Bonus_Comics_Mini.jpg 4\n");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_NE(log.find("Comics"), std::string::npos) << log;
    // Every sound's end and every notice of the comics reaches a script that is there.
    EXPECT_EQ(log.find("introuvable"), std::string::npos) << log;
    SetProgramPath("");
}
