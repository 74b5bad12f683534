// The sample's story as far as it goes, in one game played with the mouse: the game application
// starts in a process of its own on a copy of the sample data, its sound written by SDL's disk
// audio driver to a file. The main menu plays its music; "new game" plays the intro's pictures
// with a subtitle, then the hall, where a click on the fan makes it turn (two pictures of it
// differ). The door leads to the workshop and the workshop to the desk, which shows its timed
// message on this first visit; the key and the note are taken into the inventory (the note opens
// the journal, which its back-to-game button closes; the held-object frame shows the last). The in-game menu saves the game on its save page (the thumbnail shows in
// the slot); back in the game the player leaves the desk, goes back to the hall and up its stairs
// to the attic, which shows a level view; the guardian proposes subjects and a click picks one,
// the view staying still. The in-game menu leads to the main menu, whose "load" button opens the
// load page: loading the save brings the desk back as it was (the key and the note held, no longer
// drawn on it, the mushroom still there). The menu music is measured in the sound file: loud on
// the menu, gone in the workshop and on the loaded desk. The main menu's "quit" ends the game.
//
// ALDANE_E2E_SHOTS=<folder> keeps a PNG screenshot of each step there.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "game/app/MusicManager.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/Inventory.h"
#include "math3d/Frame.h"
#include "movie/MovieItem.h"
#include "movie/VmvMovie.h"
#include "platform/input/InputEvents.h"
#include "platform/sound/SoftMixer.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/LstBoxItem.h"
#include "scene/Page.h"
#include "scene/SaveManager.h"
#include "scene/SaveSlotItem.h"
#include "scene/Screen.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "views/WarpItem.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;
constexpr int kWidth = 640, kHeight = 480;
// The fan's hub on the screen when the hall is seen straight ahead, and the square around it.
constexpr int kFanX = 542, kFanY = 184, kFanHalf = 34;

int g_step = 0;
uint32_t g_mark = 0;
int g_shots = 0;
std::string g_users;
std::string g_marksPath;
std::string g_marks;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

CGameInterface* GamePage()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

// The main menu, once it is displayed.
CMenuInterface* MainMenu()
{
    CCore* core = Core();
    auto* menu = core ? dynamic_cast<CMenuInterface*>(core->GetCurrentInterface()) : nullptr;
    return menu && menu->IsDisplayed() ? menu : nullptr;
}

std::string Scene()
{
    CCore* core = Core();
    const char* scene = core && core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

// The scene is on screen: the game's page current, no transition or video running.
bool InScene(const char* scene)
{
    CCore* core = Core();
    return Scene() == scene && core->GetCurrentInterface() == core->GetMainInterface() &&
           !core->IsTransitionRunning() && !core->IsZoneTransition() && !core->IsVideoPlaying() &&
           !core->IsDialogMode();
}

// The menu object's page on screen, "" when none shows.
std::string MenuPage()
{
    CCore* core = Core();
    CScreen* menu = core->GetDialog();
    CPage* page = menu ? menu->GetCurrentPage() : nullptr;
    if (!core->IsDialogMode() || !page || !page->IsOpen() || core->GetOpenPage())
        return "";
    return page->GetName();
}

template <typename T>
T* Item(const char* name)
{
    T* item = dynamic_cast<T*>(Core()->FindItem(name));
    if (!item)
        Fail(std::string("no item ") + name);
    return item;
}

bool Waited(uint32_t ms) { return timeGetTime() - g_mark >= ms; }

void Next()
{
    g_mark = timeGetTime();
    ++g_step;
}

// Fails the run once a step has waited more than ms for what it waits on.
void Within(uint32_t ms, const char* what)
{
    if (Waited(ms))
        Fail(std::string("waited too long for ") + what);
}

// The back buffer as the last frame left it, kept as a numbered PNG when shots are asked for.
std::vector<uint32_t> Shoot(const char* name)
{
    std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    char numbered[64];
    std::snprintf(numbered, sizeof numbered, "story-%02d-%s", ++g_shots, name);
    e2e::WriteShot(numbered, pixels, kWidth, kHeight);
    return pixels;
}

// A screenshot taken once in a step that may pass several times before it moves on.
int g_shotStep = -1;
void ShootOnce(const char* name)
{
    if (g_shotStep == g_step)
        return;
    g_shotStep = g_step;
    Shoot(name);
}

// Notes the mixer's frame count under a name, for the measure after the run.
void Mark(const char* name)
{
    g_marks += std::string(name) + " " + std::to_string(GetMixedFrameCount()) + "\n";
    test::WriteFile(g_marksPath, g_marks);
}

// A click of the left button at a point, over the driver's passes: the mouse goes there, the press
// 150 ms later, the release 150 ms after the press; true once the button is up again. No step of
// a click falls inside a transition, during which the game holds the mouse buttons as they were.
int g_clickPhase = 0;
bool ClickAt(int x, int y)
{
    if (!Waited(150) || Core()->IsTransitionRunning())
        return false;
    g_mark = timeGetTime();
    switch (g_clickPhase)
    {
    case 0:
        e2e::MoveMouseTo(x, y);
        break;
    case 1: InjectMouseButton(0, true); break;
    default:
        InjectMouseButton(0, false);
        g_clickPhase = 0;
        return true;
    }
    ++g_clickPhase;
    return false;
}

// Whether a click may start or go on: once started, a click ends whatever its press changed.
bool Ready(bool condition) { return g_clickPhase != 0 || condition; }

// The centre of a link of a link text, by its card.
bool ClickLink(const char* item, int card)
{
    if (g_clickPhase != 0)
        return ClickAt(0, 0);
    auto* link = Item<CLinkTextItem>(item);
    for (const LinkRecord& record : link->m_Links)
        if (record.cardIndex == card)
            return ClickAt(int(link->GetX() * kWidth + 0.5f) + (record.left + record.right) / 2,
                           int(link->GetY() * kHeight + 0.5f) + (record.top + record.bottom) / 2);
    Fail(std::string("no link ") + std::to_string(card) + " in " + item);
}

bool ClickWidget(const CWidget* widget)
{
    if (g_clickPhase != 0)
        return ClickAt(0, 0);
    if (!widget)
        Fail("no widget to click");
    return ClickAt(int((widget->m_X + widget->m_W * 0.5f) * kWidth), int((widget->m_Y + widget->m_H * 0.5f) * kHeight));
}

bool ClickMainMenu(const char* button)
{
    if (g_clickPhase != 0)
        return ClickAt(0, 0);
    if (!MainMenu() || !Waited(300))
        return false;
    return ClickWidget(MainMenu()->GetMenuGroup()->FindByName(button));
}

// The game's menu button (the display's button at the bottom right), once it shows.
bool ClickMenuButton()
{
    CWidget* button = GamePage()->m_pBackToGame;
    if (g_clickPhase == 0 && (!button || !button->m_bVisible))
        return false;
    return ClickWidget(button);
}

// The save item's picture on a page: how many of its pixels are not the page's background, whose
// colour is read beside it.
int ThumbnailPixels(const std::vector<uint32_t>& pixels, const char* item)
{
    auto* thumb = Item<CSaveItem>(item);
    const int left = int(thumb->GetX() * kWidth + 0.5f), top = int(thumb->GetY() * kHeight + 0.5f);
    const int right = std::min(left + int(thumb->GetWidth() * kWidth), kWidth);
    const int bottom = std::min(top + int(thumb->GetHeight() * kHeight), kHeight);
    const uint32_t background = pixels[size_t(top - 4) * kWidth + size_t(left - 4)];
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += pixels[size_t(y) * kWidth + size_t(x)] != background ? 1 : 0;
    return count;
}

// The square around the fan's hub.
std::vector<uint32_t> FanSquare(const std::vector<uint32_t>& pixels)
{
    std::vector<uint32_t> square;
    for (int y = kFanY - kFanHalf; y < kFanY + kFanHalf; ++y)
        for (int x = kFanX - kFanHalf; x < kFanX + kFanHalf; ++x)
            square.push_back(pixels[size_t(y) * kWidth + size_t(x)]);
    return square;
}

// The desk's objects: the inventory object, a point on its picture and the box of the picture on
// the screen (sample/views.cmake places them), and its main colour (tools/datatool/HudArt.cpp
// draws them).
struct DeskObject
{
    const char* object;
    int x, y;
    int left, top;
    uint32_t colour;
};
const DeskObject kKey = {"Key", 135, 295, 110, 270, 0xE0B030};
const DeskObject kNote = {"Note", 305, 295, 280, 270, 0xF4F0E0};
const DeskObject kMushroom = {"Champignon", 475, 295, 450, 270, 0xD03020};

// Whether the desk's picture shows the object: most of its colour in its box.
bool Drawn(const std::vector<uint32_t>& pixels, const DeskObject& o)
{
    int count = 0;
    for (int y = o.top; y < o.top + 80; ++y)
        for (int x = o.left; x < o.left + 80; ++x)
        {
            const uint32_t p = pixels[size_t(y) * kWidth + size_t(x)];
            bool near = true;
            for (int s : {16, 8, 0})
                near = near && std::abs(int(p >> s & 255) - int(o.colour >> s & 255)) <= 30;
            count += near ? 1 : 0;
        }
    return count > 150;
}

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

std::string DeskState(const std::vector<uint32_t>& pixels)
{
    return std::string("key held ") + YesNo(HasObject("Key", true)) + ", drawn " + YesNo(Drawn(pixels, kKey)) +
           "; note held " + YesNo(HasObject("Note", true)) + ", drawn " + YesNo(Drawn(pixels, kNote)) +
           "; mushroom drawn " + YesNo(Drawn(pixels, kMushroom));
}

// The message area's text, "<hidden>" when it is not shown.
std::string ActiveText()
{
    CWidget* area = GamePage()->m_pActiveInfoArea;
    if (!area || !area->m_bVisible || !area->m_pItem || area->m_pItem->GetKind() != KIND_TEXT)
        return "<hidden>";
    return static_cast<CTxtItem*>(area->m_pItem)->GetText();
}

// Near-white pixels of the lowest quarter of the screen, where the message area lies.
int CountMessagePixels(const std::vector<uint32_t>& pixels)
{
    int count = 0;
    for (int y = kHeight * 3 / 4; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint32_t p = pixels[size_t(y) * kWidth + size_t(x)];
            count += (p >> 16 & 255) > 220 && (p >> 8 & 255) > 220 && (p & 255) > 220 ? 1 : 0;
        }
    return count;
}

// What the intro showed: its video, the pictures it went through, the subtitle found on screen
// (its text and the light pixels below the movie).
struct IntroSeen
{
    std::string name;
    int pictures = 0, lastFrame = -1;
    std::string subtitle;
    int subtitlePixels = 0;
};
IntroSeen g_intro;

void WatchIntro(CCore* core)
{
    CMovieItem* video = core->IsVideoPlaying() ? core->GetVideo() : nullptr;
    if (!video || !video->GetMovie())
        return;
    g_intro.name = video->GetName();
    const int frame = video->GetMovie()->GetCurrentFrame();
    if (frame != g_intro.lastFrame)
        ++g_intro.pictures, g_intro.lastFrame = frame;
    CTxtItem* text = video->GetSubTitleItem();
    if (!g_intro.subtitle.empty() || !text || !text->IsVisible() ||
        text->GetText().find_first_not_of(' ') == std::string::npos)
        return;
    const std::vector<uint32_t> shot = Shoot("intro");
    int light = 0;
    for (int y = 360; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const uint32_t p = shot[size_t(y) * kWidth + size_t(x)];
            light += (p >> 16) > 200 && (p >> 8 & 255) > 200 && (p & 255) > 200 ? 1 : 0;
        }
    g_intro.subtitle = text->GetText();
    g_intro.subtitlePixels = light;
}

std::vector<uint32_t> g_fanStill;
std::set<std::vector<uint32_t>> g_fanTurning;
int g_linkX = 0, g_linkY = 0, g_linkMouseX = 0, g_linkMouseY = 0;
CQuaternion g_viewAtLink;
uint32_t g_lastSpoken = 0;

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core || !GamePage())
        return;
    switch (g_step)
    {
    case 0:
    {
        // The main menu is up and its music has faded in.
        auto* game = dynamic_cast<CGameApp*>(core);
        CMusicManager* music = game ? game->GetMusicManager() : nullptr;
        if (!MainMenu() || !music || !music->IsMusicPlaying())
        {
            g_mark = timeGetTime();
            return;
        }
        if (!Waited(3000))
            return;
        e2e::MoveMouseTo(600, 20);
        Mark("menu");
        Next();
        break;
    }
    case 1:
        if (!Waited(3000))
            return;
        Mark("menu-end");
        Shoot("menu");
        std::fprintf(stderr, "main menu with its music\n");
        Next();
        break;
    case 2:
        if (!ClickMainMenu("NewGame"))
            return;
        Next();
        break;
    case 3:
        // The intro, then the hall.
        WatchIntro(core);
        if (!InScene("Warp_1"))
            return Within(30000, "the hall");
        std::fprintf(stderr, "intro %s: %s pictures, subtitle \"%s\" %s\n", g_intro.name.c_str(),
                     g_intro.pictures >= 20 ? "its" : "too few", g_intro.subtitle.c_str(),
                     g_intro.subtitlePixels > 100 ? "on screen" : "missing");
        e2e::MoveMouseTo(kFanX, kFanY);
        Next();
        break;
    case 4:
        if (!Waited(500))
            return;
        g_fanStill = FanSquare(Shoot("hall"));
        Next();
        break;
    case 5:
        if (!ClickAt(kFanX, kFanY))
            return;
        Next();
        break;
    case 6:
    {
        // Two pictures of the turning fan that differ from each other.
        const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
        const std::vector<uint32_t> fan = FanSquare(pixels);
        if (fan != g_fanStill && g_fanTurning.insert(fan).second && g_fanTurning.size() <= 2)
            Shoot("fan-turning");
        if (g_fanTurning.size() < 2)
            return Within(5000, "the fan to turn");
        std::fprintf(stderr, "the fan turns: two pictures that differ\n");
        Next();
        break;
    }
    case 7:
        // Through the door ahead.
        if (!ClickAt(320, 240))
            return;
        Next();
        break;
    case 8:
        if (!InScene("Warp_2"))
            return Within(10000, "the workshop");
        Mark("workshop");
        Shoot("workshop");
        std::fprintf(stderr, "in the workshop\n");
        Next();
        break;
    case 9:
        if (!Waited(3000))
            return;
        Mark("workshop-end");
        Next();
        break;
    case 10:
        // The desk ahead, below the horizon.
        if (!ClickAt(320, 420))
            return;
        Next();
        break;
    case 11:
        if (!InScene("Desk"))
            return Within(10000, "the desk");
        // Off the band back to the workshop.
        e2e::MoveMouseTo(40, 200);
        Next();
        break;
    case 12:
    {
        if (!Waited(300))
            return;
        const std::vector<uint32_t> shot = Shoot("desk-message");
        std::fprintf(stderr, "desk message: %s, %s\n", ActiveText().c_str(),
                     CountMessagePixels(shot) > 100 ? "on screen" : "not on screen");
        Next();
        break;
    }
    case 13:
        if (!ClickAt(kKey.x, kKey.y))
            return;
        Next();
        break;
    case 14:
        if (!Ready(HasObject(kKey.object, true)) || !ClickAt(kNote.x, kNote.y))
            return;
        Next();
        break;
    case 15:
    {
        if (!HasObject(kNote.object, true))
            return Within(3000, "the note");
        // The note opens the journal over the desk; its back-to-game button closes it.
        static bool journalClosed = false;
        const bool journalOpen = Core()->GetCurrentInterface() != GamePage();
        if (!journalClosed)
        {
            if (g_clickPhase == 0 && !journalOpen)
                return Within(3000, "the journal");
            journalClosed = ClickWidget(GamePage()->m_pBackToGame);
            return;
        }
        if (journalOpen)
            return Within(3000, "the journal to close");
        e2e::MoveMouseTo(40, 200);
        Next();
        break;
    }
    case 16:
    {
        if (!Waited(300))
            return;
        CGameInterface* page = GamePage();
        CItem* held = page->m_pInHand && page->m_pInHand->m_bVisible ? page->m_pInHand->GetObject() : nullptr;
        const std::vector<uint32_t> shot = Shoot("desk-taken");
        std::fprintf(stderr, "taken, in hand: %s; %s\n", held ? held->GetName().c_str() : "nothing",
                     DeskState(shot).c_str());
        Next();
        break;
    }
    case 17:
        if (!ClickMenuButton())
            return;
        Next();
        break;
    case 18:
        if (!Ready(MenuPage() == "Game" && Waited(300)))
            return;
        ShootOnce("game-menu");
        if (!ClickLink("GameLinks", 2))
            return;
        Next();
        break;
    case 19:
        if (!Ready(MenuPage() == "Save" && Waited(300)) || !ClickLink("SaveLinks", 1))
            return;
        Next();
        break;
    case 20:
    {
        auto* list = Item<CLstBoxItem>("SaveList");
        if (!test::Exists(g_users + "/Profile1/Save.001") || list->GetCount() != 2 ||
            !core->GetSaveManager()->IsThumbnailLoaded() || !Waited(300))
            return Within(5000, "the save");
        const std::vector<uint32_t> shot = Shoot("save-page");
        std::fprintf(stderr, "saved: %s, thumbnail %s\n", std::string(list->GetLine(0)).substr(0, 9).c_str(),
                     ThumbnailPixels(shot, "SaveThumb") > 20000 ? "shown" : "missing");
        Next();
        break;
    }
    case 21:
        if (!ClickLink("SaveLinks", 2))
            return;
        Next();
        break;
    case 22:
        if (!Ready(MenuPage() == "Game") || !ClickLink("GameLinks", 1))
            return;
        Next();
        break;
    case 23:
        // Off the desk by its band, back to the workshop.
        if (!Ready(InScene("Desk") && Waited(300)) || !ClickAt(320, 450))
            return;
        Next();
        break;
    case 24:
        if (!InScene("Warp_2"))
            return Within(10000, "the workshop again");
        // To the left edge: the view turns to the door back to the hall.
        e2e::MoveMouseTo(0, 240);
        Next();
        break;
    case 25:
        if (e2e::CameraHeading().yaw > -87.0f)
            return Within(10000, "the view to turn to the door");
        e2e::MoveMouseTo(320, 240);
        Next();
        break;
    case 26:
        if (!Ready(Waited(300)) || !ClickAt(320, 240))
            return;
        Next();
        break;
    case 27:
        if (!InScene("Warp_1"))
            return Within(10000, "the hall again");
        // To the right edge: the view turns to the stairs.
        e2e::MoveMouseTo(639, 240);
        Next();
        break;
    case 28:
        if (e2e::CameraHeading().yaw < 87.0f)
            return Within(10000, "the view to turn to the stairs");
        e2e::MoveMouseTo(320, 240);
        Next();
        break;
    case 29:
        if (!Ready(Waited(300)) || !ClickAt(320, 240))
            return;
        Next();
        break;
    case 30:
    {
        if (!InScene("Warp_3"))
            return Within(10000, "the attic");
        if (!Waited(300))
            return;
        const e2e::Heading h = e2e::CameraHeading();
        const bool level = std::fabs(h.yaw) < 1.0f && std::fabs(h.pitch) < 1.0f && std::fabs(h.roll) < 1.0f;
        Shoot("attic");
        std::fprintf(stderr, "attic: %s\n", level ? "level, ahead" : "askew");
        if (!level)
            std::fprintf(stderr, "yaw %.1f, pitch %.1f, roll %.1f\n", h.yaw, h.pitch, h.roll);
        Next();
        break;
    }
    case 31:
    {
        // The guardian's greeting ends, then the subjects are proposed as links.
        CGameInterface* page = GamePage();
        if (!page->m_bMultipleChoiceShown)
        {
            Within(20000, "the subjects");
            return;
        }
        // The list is placed on the screen once a frame has drawn it.
        static uint32_t shownAt = 0;
        if (shownAt == 0)
            shownAt = timeGetTime();
        if (timeGetTime() - shownAt < 300)
            return;
        auto* list = page->m_pDialogue3 ? dynamic_cast<CLinkTextItem*>(page->m_pDialogue3->m_pItem) : nullptr;
        if (!list || list->m_Links.empty() || !page->m_pDialogue3->m_bVisible)
            Fail("no subject list");
        const LinkRecord& first = list->m_Links[0];
        g_linkX = int(list->GetX() * kWidth + 0.5f) + (first.left + first.right) / 2;
        g_linkY = int(list->GetY() * kHeight + 0.5f) + (first.top + first.bottom) / 2;
        e2e::MoveMouseTo(g_linkX, g_linkY);
        std::fprintf(stderr, "subjects shown, first: %s\n", first.text.c_str());
        Next();
        break;
    }
    case 32:
        if (!Waited(300))
            return;
        Shoot("subjects");
        Next();
        break;
    case 33:
        if (!ClickAt(g_linkX, g_linkY))
            return;
        Next();
        break;
    case 34:
        if (e2e::Evaluate("GameState.askedAbout") != "5110")
            return Within(5000, "the subject to be picked");
        CWarpItem::GetViewFrame().GetOrientation(g_viewAtLink, RootFrame);
        g_linkMouseX = MouseX;
        g_linkMouseY = MouseY;
        g_lastSpoken = 0;
        Next();
        break;
    case 35:
    {
        // The subject's line spoken and the dialogue ended: the mouse stays where it was and the
        // view does not turn.
        if (GamePage()->IsDialogPlaying())
        {
            g_lastSpoken = timeGetTime();
            return Within(15000, "the subject's line to end");
        }
        if (g_lastSpoken == 0 || timeGetTime() - g_lastSpoken < 500)
            return Within(15000, "the subject's line");
        CQuaternion view;
        CWarpItem::GetViewFrame().GetOrientation(view, RootFrame);
        const bool still = view.x == g_viewAtLink.x && view.y == g_viewAtLink.y && view.z == g_viewAtLink.z &&
                           view.w == g_viewAtLink.w;
        Shoot("subject-picked");
        std::fprintf(stderr, "subject %s picked: mouse %s, view %s\n", e2e::Evaluate("GameState.askedAbout").c_str(),
                     MouseX == g_linkMouseX && MouseY == g_linkMouseY ? "kept" : "moved", still ? "still" : "turning");
        Next();
        break;
    }
    case 36:
        if (!ClickMenuButton())
            return;
        Next();
        break;
    case 37:
        if (!Ready(MenuPage() == "Game") || !ClickLink("GameLinks", 7))
            return;
        Next();
        break;
    case 38:
        if (!MainMenu() || core->IsCurLevel())
            return Within(10000, "the main menu");
        Next();
        break;
    case 39:
        if (!ClickMainMenu("Load"))
            return;
        Next();
        break;
    case 40:
    {
        if (MenuPage() != "Load" || !core->GetSaveManager()->IsThumbnailLoaded() || !Waited(300))
            return Within(5000, "the load page");
        auto* list = Item<CLstBoxItem>("LoadList");
        const std::vector<uint32_t> shot = Shoot("load-page");
        std::fprintf(stderr, "load page: %d line(s), %s, thumbnail %s\n", list->GetCount(),
                     std::string(list->GetLine(0)).substr(0, 9).c_str(),
                     ThumbnailPixels(shot, "LoadThumb") > 20000 ? "shown" : "missing");
        Next();
        break;
    }
    case 41:
        if (!ClickLink("LoadLinks", 1))
            return;
        Next();
        break;
    case 42:
        if (!InScene("Desk"))
            return Within(10000, "the loaded desk");
        e2e::MoveMouseTo(40, 200);
        Next();
        break;
    case 43:
    {
        if (!Waited(500))
            return;
        const std::vector<uint32_t> shot = Shoot("loaded-desk");
        std::fprintf(stderr, "loaded on the desk: %s\n", DeskState(shot).c_str());
        Next();
        break;
    }
    case 44:
        // Past the menu music's fade-out (2 s) with a margin.
        if (!Waited(2500))
            return;
        Mark("loaded");
        Next();
        break;
    case 45:
        if (!Waited(3000))
            return;
        Mark("loaded-end");
        Next();
        break;
    case 46:
        if (!ClickMenuButton())
            return;
        Next();
        break;
    case 47:
        if (!Ready(MenuPage() == "Game") || !ClickLink("GameLinks", 7))
            return;
        Next();
        break;
    case 48:
        if (!Ready(MainMenu() && !core->IsCurLevel()))
            return Within(10000, "the main menu again");
        if (g_clickPhase == 0 && Waited(300))
            ShootOnce("main-menu-to-quit");
        if (!ClickMainMenu("Quit"))
            return;
        std::fprintf(stderr, "quit\n");
        Next();
        break;
    default: break;
    }
}

constexpr int DONE = 49;

[[noreturn]] void RunGame(const std::string& soundFile)
{
    // The mixer's output goes to the file, in real time.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", soundFile.c_str(), 1);
    e2e::RunGameApp({{"story e2e failed", &g_step, DONE, &Drive, DRIVER_LIMIT_SECONDS}});
}
} // namespace

TEST(EndToEnd, TheStoryPlaysFromTheMenuToTheAtticAndBackThroughASave)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_users = dir / "Users";
    g_marksPath = dir / "marks";
    const std::string soundFile = dir / "sound.raw";

    EXPECT_EXIT(RunGame(soundFile), ::testing::ExitedWithCode(0),
                "main menu with its music\n"
                "intro VIDEO\\\\INTRO.QMV: its pictures, subtitle \"[^\"]+\" on screen\n"
                "the fan turns: two pictures that differ\n"
                "in the workshop\n"
                "desk message: Quelque chose est pos. sur le bureau\\., on screen\n"
                "taken, in hand: Note; key held yes, drawn no; note held yes, drawn no; mushroom drawn yes\n"
                "saved: Le bureau, thumbnail shown\n"
                "attic: level, ahead\n"
                "subjects shown, first: Demander pour la porte\n"
                "subject 5110 picked: mouse kept, view still\n"
                "load page: 1 line\\(s\\), Le bureau, thumbnail shown\n"
                "loaded on the desk: key held yes, drawn no; note held yes, drawn no; mushroom drawn yes\n"
                "quit\n"
                "ended");
    SetProgramPath("");

    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    // From the click on the stairs, every script the engine addresses is there.
    const size_t stairs = log.find("Warp_1: up the stairs");
    ASSERT_NE(stairs, std::string::npos) << log;
    EXPECT_EQ(log.find("Script introuvable", stairs), std::string::npos) << log.substr(stairs);

    // The mixer's output as the disk driver wrote it.
    const std::string bytes = test::ReadFile(soundFile);
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    const uint64_t frames = pcm.size() / 2;
    const std::map<std::string, uint64_t> marks = e2e::ReadMarks(g_marksPath);
    std::map<std::string, double> levels;
    for (const char* stretch : {"menu", "workshop", "loaded"})
    {
        const std::string end = std::string(stretch) + "-end";
        ASSERT_TRUE(marks.count(stretch) && marks.count(end)) << stretch;
        ASSERT_LT(marks.at(stretch), marks.at(end)) << stretch;
        ASSERT_LE(marks.at(end), frames) << stretch << ": the file holds " << frames << " frames";
        levels[stretch] = e2e::MenuMusicLevel(pcm, marks.at(stretch), marks.at(end));
    }
    EXPECT_GT(levels["menu"], 1000.0);
    EXPECT_LT(levels["workshop"], levels["menu"] / 10) << "the menu music plays on in the workshop";
    EXPECT_LT(levels["loaded"], levels["menu"] / 10) << "the menu music plays on after the load";
}
