// The game's interface pages end to end, played with the mouse: the game application starts in
// a process of its own on a copy of the sample data and opens its main menu (a page built by the
// menu's scripts). The mouse rests on the "new game" button until its hint shows, presses the
// "about" button (its pressed face) and releases it: the message box opens and a click in it
// closes it; a small avatar is picked up, carried across the page and put down in the large
// frame, which chooses it. Then a new game starts: the intro cut-scene plays its pictures with a
// subtitle on screen before the hall's scene is set up; up in the attic the guardian talks, and a
// click on a link of the subjects' list picks one. Screenshots of the back buffer at chosen frames show the
// button's faces, its text, the hint, the box and the carried avatar; the log tells the same
// story from the scripts' side.
//
// ALDANE_E2E_PICTURES=<folder> keeps the screenshots there (PPM).
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "movie/MovieItem.h"
#include "movie/VmvMovie.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/MsgBox.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "math3d/Frame.h"
#include "views/WarpItem.h"
#include "E2eDriver.h"
#include "E2eGame.h"

extern "C"
{
#include <lua.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 90.0;
// The steps that run on the main menu (the last one clicks "new game").
constexpr int MENU_STEPS = 17;

int g_step = 0;
e2e::Mark g_mark;
uint32_t g_entered = 0;
// The mouse and the view's orientation once the subject's link was followed.
int g_linkMouseX = 0, g_linkMouseY = 0;
CQuaternion g_viewAtLink;
// The last pass that found the subject's dialogue playing.
uint32_t g_lastSpoken = 0;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

// The screen's size in pixels.
int Width() { return int(Core()->GetScreenWidth()); }
int Height() { return int(Core()->GetScreenHeight()); }

CMenuInterface* Menu() { return e2e::MainMenuPage(); }

CGameInterface* GamePage()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

// A widget of the menu's group, by name.
CWidget* MenuWidget(const char* name) { return e2e::MainMenuWidget(name); }

// A widget's rectangle in pixels.
struct Box
{
    int left, top, right, bottom;
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
};
Box Pixels(const CWidget* widget)
{
    return {int(widget->m_X * Width() + 0.5f), int(widget->m_Y * Height() + 0.5f),
            int((widget->m_X + widget->m_W) * Width() + 0.5f),
            int((widget->m_Y + widget->m_H) * Height() + 0.5f)};
}

void MoveTo(const CWidget* widget) { e2e::MoveMouseTo(Pixels(widget).CentreX(), Pixels(widget).CentreY()); }

// The back buffer as the last frame presented it (0xRRGGBB), written as a PPM picture when a
// folder for them is given.
struct Shot
{
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * Width() + size_t(x)]; }
    // Pixels of the box within 40 in each component of the colour.
    int CountNear(const Box& box, uint32_t colour) const
    {
        int count = 0;
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, Height()); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.right, Width()); ++x)
            {
                bool near = true;
                for (int s : {16, 8, 0})
                    near = near && std::abs(int(At(x, y) >> s & 255) - int(colour >> s & 255)) <= 40;
                count += near ? 1 : 0;
            }
        return count;
    }
    // Pixels of the box that differ from the other shot.
    int CountChanged(const Shot& other, const Box& box) const
    {
        int count = 0;
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, Height()); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.right, Width()); ++x)
                count += At(x, y) != other.At(x, y) ? 1 : 0;
        return count;
    }
};
Shot g_rest, g_hover, g_pressed;

Shot TakeShot(const char* name)
{
    if (int(GetBackBuffer().width) != Width() || int(GetBackBuffer().height) != Height())
        Fail("back buffer");
    Shot shot{e2e::ReadBackBuffer()};
    e2e::WritePicture(std::string("interface-") + name, shot.pixels, uint32_t(Width()), uint32_t(Height()));
    return shot;
}

// The left part of a button: its face and its text, away from the mouse at its centre.
Box ButtonFace(const CWidget* widget)
{
    const Box box = Pixels(widget);
    return {box.left, box.top, box.CentreX() - 16, box.bottom};
}

// The menu's button texts (normal and hovered) and the hint's.
constexpr uint32_t TEXT_NORMAL = 0x191919, TEXT_HOVERED = 0xc4544b, HINT_TEXT = 0xffffff;

// What the new game showed before its first scene: the video, the pictures it went through, the
// subtitle found on screen (its text and the light pixels under the picture), the intro's blue in
// the middle of that screen, and whether a scene was current while the video played.
struct IntroSeen
{
    std::string name;
    int pictures = 0, lastFrame = -1;
    std::string subtitle;
    int subtitlePixels = 0, bluePixels = 0;
    bool sceneDuring = false;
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
    if (core->IsCurLevel() && core->GetCurSceneName())
        g_intro.sceneDuring = true;
    CTxtItem* text = video->GetSubTitleItem();
    // Between two subtitles the item shows a blank.
    if (!g_intro.subtitle.empty() || !text || !text->IsVisible() ||
        text->GetText().find_first_not_of(' ') == std::string::npos)
        return;
    // The movie in the middle of the screen, its subtitle below it.
    const Shot shot = TakeShot("intro");
    const Box picture = {int(video->GetX() * Width()), int(video->GetY() * Height()),
                         int((video->GetX() + video->GetWidth()) * Width()),
                         int((video->GetY() + video->GetHeight()) * Height())};
    int blue = 0, light = 0;
    for (int y = picture.top; y < picture.bottom; ++y)
        for (int x = picture.left; x < picture.right; ++x)
        {
            const uint32_t p = shot.At(x, y);
            const int r = int(p >> 16), g = int(p >> 8 & 255), b = int(p & 255);
            blue += b > r + 40 && b > g + 20 ? 1 : 0;
        }
    for (int y = picture.bottom; y < Height(); ++y)
        for (int x = 0; x < Width(); ++x)
            light += (shot.At(x, y) >> 16) > 200 && (shot.At(x, y) >> 8 & 255) > 200 && (shot.At(x, y) & 255) > 200;
    g_intro.subtitle = text->GetText();
    g_intro.subtitlePixels = light;
    g_intro.bluePixels = blue;
}

// Whether ms have passed since the mark and the game has run three frames since.
bool Waited(uint32_t ms) { return g_mark.Waited(ms); }

// One click of the left button over the driver's passes: the press 200 ms after the mark, the
// release 200 ms after the press; true once the button is up again.
bool ClickDone()
{
    static bool pressed = false;
    if (!Waited(200))
        return false;
    pressed = !pressed;
    InjectMouseButton(0, pressed);
    g_mark.Set();
    return !pressed;
}

void Next()
{
    g_mark.Set();
    ++g_step;
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    CMenuInterface* menu = Menu();
    if (!menu && g_step >= 1 && g_step <= MENU_STEPS)
        Fail("the menu went");
    switch (g_step)
    {
    case 0:
        // The menu is up once its opening has ended; the mouse goes out of the way.
        if (!menu || !menu->IsDisplayed())
            return;
        e2e::MoveMouseTo(Width() * 15 / 16, Height() / 32);
        std::fprintf(stderr, "menu displayed\n");
        Next();
        break;
    case 1:
        if (!Waited(300))
            return;
        g_rest = TakeShot("rest");
        MoveTo(MenuWidget("NewGame"));
        Next();
        break;
    case 2:
        // The mouse on the button: its hovered face, and no hint yet.
        if (menu->GetHovered() != MenuWidget("NewGame"))
            return;
        g_entered = timeGetTime();
        Next();
        break;
    case 3:
    {
        if (!Waited(300))
            return;
        if (menu->m_bHintDue)
            Fail("the hint shows too early");
        g_hover = TakeShot("hover");
        const Box face = ButtonFace(MenuWidget("NewGame"));
        std::fprintf(stderr, "hovered face: %s, text %s\n",
                     g_hover.CountChanged(g_rest, face) > 500 ? "changed" : "same",
                     g_hover.CountNear(face, TEXT_HOVERED) > 30 && g_rest.CountNear(face, TEXT_NORMAL) > 30
                         ? "recoloured"
                         : "unchanged");
        Next();
        break;
    }
    case 4:
    {
        // The hint comes after the mouse has rested a second on the button.
        CWidget* hint = menu->GetHintWidget();
        if (!menu->m_bHintDue || !hint)
        {
            if (timeGetTime() - g_entered > 5000)
                Fail("no hint");
            return;
        }
        const uint32_t after = timeGetTime() - g_entered;
        auto* text = dynamic_cast<CTxtItem*>(hint->m_pItem);
        // The page starts counting on its first update on the button, which the driver may see a
        // frame late.
        std::fprintf(stderr, "hint after %s: %s\n",
                     after >= 950 && after < 2500 ? "a second" : (std::to_string(after) + " ms").c_str(),
                     text ? text->GetText().c_str() : "<no text>");
        Next();
        break;
    }
    case 5:
    {
        if (!Waited(200))
            return;
        const Shot shot = TakeShot("hint");
        CWidget* hint = menu->GetHintWidget();
        if (!hint)
            Fail("the hint went");
        const Box box = Pixels(hint);
        std::fprintf(stderr, "hint on screen: %s\n", shot.CountNear(box, HINT_TEXT) > 40 ? "yes" : "no");
        MoveTo(MenuWidget("About"));
        Next();
        break;
    }
    case 6:
        if (menu->GetHovered() != MenuWidget("About") || !Waited(200))
            return;
        InjectMouseButton(0, true);
        Next();
        break;
    case 7:
    {
        if (!Waited(300))
            return;
        g_pressed = TakeShot("pressed");
        const Shot& before = g_rest;
        const Box face = ButtonFace(MenuWidget("About"));
        std::fprintf(stderr, "pressed face: %s\n",
                     g_pressed.CountChanged(before, face) > 500 ? "changed" : "same");
        InjectMouseButton(0, false);
        Next();
        break;
    }
    case 8:
    {
        // The release opened the box over the page.
        CWidgetGroup* box = CMsgBox::GetBox();
        if (!menu->IsMessageBoxShown() || !box)
            return;
        if (!Waited(300))
            return;
        const Shot shot = TakeShot("box");
        std::fprintf(stderr, "message box shown: %d changed pixels\n",
                     shot.CountChanged(g_pressed, Pixels(box)) > 2000 ? 1 : 0);
        // Widgets outside the box are out of reach while it shows.
        MoveTo(MenuWidget("Quit"));
        Next();
        break;
    }
    case 9:
        if (!Waited(200))
            return;
        if (menu->GetHovered() == MenuWidget("Quit"))
            Fail("a widget outside the box is hovered");
        MoveTo(CMsgBox::GetBox());
        Next();
        break;
    case 10:
        if (!ClickDone())
            return;
        Next();
        break;
    case 11:
        if (menu->IsMessageBoxShown())
        {
            if (Waited(e2e::HANG_MS))
                Fail("the box stays");
            return;
        }
        std::fprintf(stderr, "message box closed\n");
        // The line over the avatars says how one is chosen: a click on it, then one on the frame.
        if (CWidget* title = MenuWidget("ProfileTitle"))
            if (auto* line = dynamic_cast<CTxtItem*>(title->m_pItem))
                std::fprintf(stderr, "the profile line: %s\n", line->GetText().c_str());
        MoveTo(MenuWidget("Avatar2"));
        Next();
        break;
    case 12:
        if (menu->GetHovered() != MenuWidget("Avatar2") || !ClickDone())
            return;
        Next();
        break;
    case 13:
    {
        // Picked up: the avatar's picture follows the mouse across the page.
        CItem* carried = menu->GetDraggedItem();
        if (!carried)
        {
            if (Waited(e2e::HANG_MS))
                Fail("nothing carried");
            return;
        }
        std::fprintf(stderr, "carrying %s\n", carried->GetName().c_str());
        // Between the columns of buttons, clear of every widget.
        e2e::MoveMouseTo(Width() / 2, Height() / 2);
        Next();
        break;
    }
    case 14:
    {
        if (!Waited(300))
            return;
        const Shot shot = TakeShot("carried");
        const Box around = {Width() / 2 - 40, Height() / 2 - 40, Width() / 2 + 40, Height() / 2 + 40};
        std::fprintf(stderr, "carried picture on screen: %s\n",
                     shot.CountChanged(g_rest, around) > 1500 ? "yes" : "no");
        MoveTo(MenuWidget("AvatarZoom"));
        Next();
        break;
    }
    case 15:
        if (menu->GetHovered() != MenuWidget("AvatarZoom") || !ClickDone())
            return;
        Next();
        break;
    case 16:
    {
        // Put down in the frame: nothing carried, the avatar chosen, the frame showing it.
        if (menu->GetDraggedItem() || menu->GetSelectedAvatar() != 2)
        {
            if (Waited(e2e::HANG_MS))
                Fail("the avatar was not put down");
            return;
        }
        auto* zoom = dynamic_cast<CSprItem*>(MenuWidget("AvatarZoom")->m_pItem);
        std::fprintf(stderr, "avatar %d chosen, frame %d\n", menu->GetSelectedAvatar(),
                     zoom ? zoom->GetCurrentFrame() : -1);
        MoveTo(MenuWidget("NewGame"));
        Next();
        break;
    }
    case 17:
        if (menu->GetHovered() != MenuWidget("NewGame") || !ClickDone())
            return;
        Next();
        break;
    case 18:
    {
        // The new game: the intro cut-scene, then the hall, then up to the attic, where the
        // guardian greets the player.
        WatchIntro(core);
        const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
        if (!scene || std::string(scene) != "Warp_1" || Menu())
            return;
        if (g_intro.name.empty())
            Fail("no cut-scene before the hall");
        std::fprintf(stderr, "cut-scene %s: %s pictures, %s during it, subtitle \"%s\" %s\n", g_intro.name.c_str(),
                     g_intro.pictures >= 20 ? "its" : "too few", g_intro.sceneDuring ? "a scene" : "no scene",
                     g_intro.subtitle.c_str(),
                     g_intro.subtitlePixels > 100 && g_intro.bluePixels > 20000 ? "on screen" : "missing");
        std::fprintf(stderr, "new game in %s\n", scene);
        e2e::RunOrFail("SetStateLevel('Level1', 'Level1', 'Warp_3', '')");
        Next();
        break;
    }
    case 19:
    {
        // The greeting's two lines end, then the subjects are proposed as links.
        CGameInterface* page = GamePage();
        if (!page || !page->m_bMultipleChoiceShown)
        {
            g_mark.Set();
            return;
        }
        if (!Waited(300))
            return;
        auto* list = page->m_pDialogue3 ? dynamic_cast<CLinkTextItem*>(page->m_pDialogue3->m_pItem) : nullptr;
        if (!list || list->m_Links.empty() || !page->m_pDialogue3->m_bVisible)
            Fail("no subject list");
        const LinkRecord& first = list->m_Links[0];
        std::fprintf(stderr, "subjects shown, first link: %s\n", first.text.c_str());
        e2e::MoveMouseTo(int(list->GetX() * Width() + 0.5f) + (first.left + first.right) / 2,
                         int(list->GetY() * Height() + 0.5f) + (first.top + first.bottom) / 2);
        Next();
        break;
    }
    case 20:
        if (!Waited(300))
            return;
        TakeShot("subjects");
        Next();
        break;
    case 21:
        if (!ClickDone())
            return;
        Next();
        break;
    case 22:
        if (e2e::Evaluate("GameState.askedAbout") != "5110")
        {
            if (Waited(e2e::HANG_MS))
                Fail("the link was not followed");
            return;
        }
        std::fprintf(stderr, "link followed: subject %s\n", e2e::Evaluate("GameState.askedAbout").c_str());
        CWarpItem::GetViewFrame().GetOrientation(g_viewAtLink, RootFrame);
        g_linkMouseX = MouseX;
        g_linkMouseY = MouseY;
        Next();
        break;
    case 23:
    {
        // The subject's line spoken and the dialogue ended, the mouse stays where it was and the
        // view does not turn.
        CGameInterface* page = GamePage();
        if (page && page->IsDialogPlaying())
        {
            if (Waited(e2e::HANG_MS))
                Fail("the subject did not end");
            g_lastSpoken = timeGetTime();
            return;
        }
        if (g_lastSpoken == 0 || timeGetTime() - g_lastSpoken < 500)
        {
            if (Waited(e2e::HANG_MS))
                Fail("the subject was not spoken");
            return;
        }
        CQuaternion view;
        CWarpItem::GetViewFrame().GetOrientation(view, RootFrame);
        const bool still = view.x == g_viewAtLink.x && view.y == g_viewAtLink.y && view.z == g_viewAtLink.z &&
                           view.w == g_viewAtLink.w;
        std::fprintf(stderr, "after the link: mouse %s, view %s\n",
                     MouseX == g_linkMouseX && MouseY == g_linkMouseY ? "kept" : "moved", still ? "still" : "turning");
        e2e::RunOrFail("ExitGame()");
        Next();
        break;
    }
    default:
        break;
    }
}

constexpr int DONE = 24;

[[noreturn]] void RunGame()
{
    e2e::RunGameApp({{"interface e2e failed", &g_step, DONE, &Drive, DRIVER_LIMIT_SECONDS}});
}
} // namespace

TEST(EndToEnd, InterfacePagesAnswerTheMouse)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "menu displayed\n"
                "hovered face: changed, text recoloured\n"
                "hint after a second: Commencer l'histoire dans la maison\n"
                "hint on screen: yes\n"
                "pressed face: changed\n"
                "message box shown: 1 changed pixels\n"
                "message box closed\n"
                "the profile line: Profil : cliquez sur un avatar, puis sur le grand cadre\n"
                "carrying MenuAvatar2\n"
                "carried picture on screen: yes\n"
                "avatar 2 chosen, frame 1\n"
                "cut-scene VIDEO\\\\INTRO.QMV: its pictures, no scene during it, subtitle \"(Personne n'a v\xE9"
                "cu ici depuis des ann\xE9"
                "es.|Pourtant, l'horloge fait toujours tic-tac.)\" on screen\n"
                "new game in Warp_1\n"
                "subjects shown, first link: Parler de la porte\n"
                "link followed: subject 5110\n"
                "after the link: mouse kept, view still\n"
                "ended");
    // The scripts' side, in its order: the widget events, the clicks, the box, the carried avatar.
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    size_t from = 0;
    for (const char* line :
         {"MenusInterface2: Enter NewGame", "MenusInterface2: Enter About", "MenusInterface2: Clic About",
          "MenusInterface2: message box closed", "MenusInterface2: Enter Avatar2",
          "MenusInterface2: Avatar2 picked up", "MenusInterface2: Enter AvatarZoom",
          "MenusInterface2: MenuAvatar2 dropped on AvatarZoom", "MenusInterface2: Clic NewGame",
          "MenusInterface2: new game",
          // The dialogue tells the scene's script what is said: a subject starts, each retort ends.
          "Warp_3: StartSubject Greeting 0", "Interface: the guardian speaks", "Warp_3: EndRetort Greeting 5101", "Warp_3: EndRetort Greeting 5102",
          "Interface: subject 5110 chosen", "Warp_3: StartSubject Door 0", "Warp_3: EndRetort Door 5103"})
    {
        const size_t at = log.find(line, from);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        if (at != std::string::npos) from = at;
    }
    EXPECT_NE(test::ReadFile(dir / "Users/Profile1/config.ini").find("nAvatar=2"), std::string::npos);
    SetProgramPath("");
}
