// The sample's story through a save, a load and a second new game, in one game played with the
// mouse: the game application starts in a process of its own on a copy of the sample data, its
// sound written by SDL's disk audio driver to a file. The main menu plays its music; "new game"
// plays the intro's pictures with a subtitle, then the hall, where a click on the fan makes it turn
// (two pictures of it differ); a can of the shooter is knocked down. The door leads to the workshop
// and the workshop to the desk, which shows its timed message on this first visit; the key and the
// note are taken into the inventory (the note opens the journal, which its back-to-game button
// closes; the held-object frame shows the last). The in-game menu saves the game on its save page
// (the thumbnail shows in the slot); back in the game the player leaves the desk, goes back to the
// hall and up its stairs to the attic, which shows a level view; the guardian proposes subjects, a
// click picks one, the view staying still, and after his answer the other subjects are proposed
// again; "goodbye" closes the list, and a click on the guardian opens the conversation again. With
// the list open, the in-game menu leads to the main menu (once the player says yes to leaving the
// game), whose "load" button opens the load page: loading the save brings the desk back as it was
// (the key and the note held, no longer drawn on it, the mushroom still there) with no subject list
// left from the attic. The workshop's "Menu" button opens the main menu over the workshop; its
// "back" button returns to the workshop, and its "new game" (once the player says yes to leaving
// the game) starts a game as fresh as the first one (every variable of the scripts, the inventory
// and the hand, the journal, the conversations, the cans, the view and the objects of the scenes
// as the first new game had them: E2eGameState.h). The menu music is measured in the sound file:
// loud on the menu, gone in the workshop and on the loaded desk. The main menu's "quit" ends the
// game.
//
// Every click is made where the thing is drawn (E2eSteps.h). ALDANE_E2E_SHOTS=<folder> keeps a PNG
// screenshot of each checked step there.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "game/app/MusicManager.h"
#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/Inventory.h"
#include "math3d/Frame.h"
#include "movie/MovieItem.h"
#include "movie/VmvMovie.h"
#include "platform/input/InputEvents.h"
#include "platform/sound/SoftMixer.h"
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
#include "E2eChoices.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eGameState.h"
#include "E2eSteps.h"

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
constexpr double DRIVER_LIMIT_SECONDS = 280.0;
constexpr uint32_t SETTLE_MS = 600;

using e2e::Fail;
using e2e::Point;

e2e::StepList g_run;
int g_shots = 0;
std::string g_users;
std::string g_log;
std::string g_marksPath;

CCore* Core() { return CCore::PeekCore(); }

CGameInterface* Hud()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

CMenuInterface* MainMenu()
{
    CCore* core = Core();
    auto* menu = core ? dynamic_cast<CMenuInterface*>(core->GetCurrentInterface()) : nullptr;
    return menu && menu->IsDisplayed() ? menu : nullptr;
}

CAtelierInterface* Workshop()
{
    CCore* core = Core();
    return core ? dynamic_cast<CAtelierInterface*>(core->GetCurrentInterface()) : nullptr;
}

bool InScene(const char* scene) { return e2e::InPlayerScene(scene); }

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

// The back buffer as the last frame left it, kept as a numbered PNG when shots are asked for.
std::vector<uint32_t> Shoot(const char* name)
{
    std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    char numbered[64];
    std::snprintf(numbered, sizeof numbered, "story-%02d-%s", ++g_shots, name);
    e2e::WriteShot(numbered, pixels, GetBackBuffer().width, GetBackBuffer().height);
    return pixels;
}

void Mark(const char* name) { e2e::WriteMark(g_marksPath, name); }

e2e::StepList::Where MenuButton(const char* name)
{
    return [name](Point& point) {
        CWidget* widget =
            MainMenu() && MainMenu()->GetMenuGroup() ? MainMenu()->GetMenuGroup()->FindByName(name) : nullptr;
        if (!widget)
            return false;
        point = e2e::WidgetPoint(widget);
        return true;
    };
}

e2e::StepList::Where SceneItem(const char* name) { return e2e::StepList::SceneItem(name); }

// The widget of the current page whose name begins with the prefix.
e2e::StepList::Where PageWidget(const char* prefix)
{
    return [prefix](Point& point) {
        CInterface* page = Core()->GetCurrentInterface();
        CWidget* widget = page ? e2e::FindWidgetByPrefix(page->GetRoot(), prefix) : nullptr;
        if (!widget || !widget->m_bVisible)
            return false;
        point = e2e::WidgetPoint(widget);
        return true;
    };
}

// The game's menu button (its back-to-game button, bottom right), once it shows.
e2e::StepList::Where GameButton()
{
    return [](Point& point) {
        CWidget* button = Hud() ? Hud()->m_pBackToGame : nullptr;
        if (!button || !button->m_bVisible)
            return false;
        point = e2e::WidgetPoint(button);
        return true;
    };
}

// The middle of the link of a link text item that leads to the card, once the item shows.
bool LinkPoint(CLinkTextItem* list, int32_t card, Point& point)
{
    if (!list || !list->IsVisible())
        return false;
    for (const LinkRecord& link : list->m_Links)
        if (link.cardIndex == card)
        {
            point = {int(list->GetX() * float(e2e::ScreenWidth()) + 0.5f) + (link.left + link.right) / 2,
                     int(list->GetY() * float(e2e::ScreenHeight()) + 0.5f) + (link.top + link.bottom) / 2};
            return true;
        }
    return false;
}

// A link of a menu page, once that page shows.
e2e::StepList::Where MenuLink(const char* page, const char* item, int32_t card)
{
    return [page, item, card](Point& point) {
        return MenuPage() == page && LinkPoint(dynamic_cast<CLinkTextItem*>(Core()->FindItem(item)), card, point);
    };
}

void TurnTo(const char* zone, bool right) { g_run.TurnTo(zone, right, SETTLE_MS); }

void GoThrough(const char* zone, const char* scene) { g_run.GoThrough(zone, scene, SETTLE_MS); }

void RightClick() { g_run.RightClick(); }

// The save item's picture on a page: how many of its pixels are not the page's background, whose
// colour is read beside it.
int ThumbnailPixels(const std::vector<uint32_t>& pixels, const char* item)
{
    auto* thumb = Item<CSaveItem>(item);
    const int width = e2e::ScreenWidth(), height = e2e::ScreenHeight();
    const int left = int(thumb->GetX() * float(width) + 0.5f), top = int(thumb->GetY() * float(height) + 0.5f);
    const int right = std::min(left + int(thumb->GetWidth() * float(width)), width);
    const int bottom = std::min(top + int(thumb->GetHeight() * float(height)), height);
    const uint32_t background = pixels[size_t(top - 4) * size_t(width) + size_t(left - 4)];
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += pixels[size_t(y) * size_t(width) + size_t(x)] != background ? 1 : 0;
    return count;
}

// The pixels around the fan where it is drawn.
std::vector<uint32_t> FanSquare(const std::vector<uint32_t>& pixels, const Point& hub)
{
    const int width = e2e::ScreenWidth(), half = width / 20;
    std::vector<uint32_t> square;
    for (int y = hub.y - half; y < hub.y + half; ++y)
        for (int x = hub.x - half; x < hub.x + half; ++x)
            square.push_back(pixels[size_t(y) * size_t(width) + size_t(x)]);
    return square;
}

const char* YesNo(bool yes) { return yes ? "yes" : "no"; }

// Whether the desk shows the object: its sprite warp answers the mouse where it is drawn.
bool Drawn(const char* sprite)
{
    Point point;
    return e2e::ScenePoint(sprite, point);
}

std::string DeskState()
{
    return std::string("key held ") + YesNo(HasObject("Key", true)) + ", drawn " + YesNo(Drawn("DeskKey")) +
           "; note held " + YesNo(HasObject("Note", true)) + ", drawn " + YesNo(Drawn("DeskNote")) +
           "; mushroom drawn " + YesNo(Drawn("DeskMushroom"));
}

// The information line, "<hidden>" when it is not shown.
std::string InfoLine() { return e2e::PartText(Hud()->m_pTxtInfo, "<hidden>"); }

// The message area's text, "<hidden>" when it is not shown.
std::string ActiveText() { return e2e::PartText(Hud()->m_pActiveInfoArea, "<hidden>"); }

// Near-white pixels of the lowest quarter of the screen, where the message area lies.
int CountMessagePixels(const std::vector<uint32_t>& pixels)
{
    const int width = e2e::ScreenWidth(), height = e2e::ScreenHeight();
    int count = 0;
    for (int y = height * 3 / 4; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            count += (p >> 16 & 255) > 220 && (p >> 8 & 255) > 220 && (p & 255) > 220 ? 1 : 0;
        }
    return count;
}

// What the intro showed: its video, the pictures it went through, the subtitle found on screen
// (its text and the light pixels in the lower quarter of the screen).
struct IntroSeen
{
    std::string name;
    int pictures = 0, lastFrame = -1;
    std::string subtitle;
    int subtitlePixels = 0;
};
IntroSeen g_intro;

void WatchIntro()
{
    CCore* core = Core();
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
    g_intro.subtitle = text->GetText();
    g_intro.subtitlePixels = CountMessagePixels(Shoot("intro"));
}

// The workshop's inventory in one line: the pile, the carried object, the objects of every tab.
std::string Inventory()
{
    const CInventoryStore& store = GetInventory();
    std::string text = "pile";
    for (const CInventoryObject& arrival : store.m_Arrivals)
        text += " " + arrival.m_Name;
    text += "; carried " + (store.m_Carried.IsEmpty() ? std::string("nothing") : store.m_Carried.m_Name) + "; tabs";
    for (const auto& tab : store.m_Tabs)
        for (const auto& cell : tab)
            if (!cell.second.IsEmpty())
                text += " " + cell.second.m_Name;
    return text;
}

e2e::GameState g_firstGame;
Point g_fan;
std::vector<uint32_t> g_fanStill;
std::set<std::vector<uint32_t>> g_fanTurning;
CQuaternion g_viewAtLink;
int g_linkMouseX = 0, g_linkMouseY = 0;

void Script()
{
    // The main menu and its music.
    g_run.Until("the main menu and its music", [] {
        CMusicManager* music = static_cast<CGameApp*>(Core())->GetMusicManager();
        return MainMenu() && music && music->GetState() == 2;
    });
    g_run.Wait(3000);
    g_run.Do([] {
        e2e::MoveMouseTo(e2e::ScreenWidth() - 40, 20);
        Mark("menu");
    });
    g_run.Wait(3000);
    g_run.Do([] {
        Mark("menu-end");
        Shoot("menu");
        std::fprintf(stderr, "main menu with its music\n");
    });

    // A new game: the intro, then the hall.
    g_run.Click("the new game button", MenuButton("NewGame"));
    g_run.Until("the hall", [] {
        WatchIntro();
        return InScene("Warp_1");
    }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        std::fprintf(stderr, "intro %s: %s pictures, subtitle \"%s\" %s\n", g_intro.name.c_str(),
                     g_intro.pictures >= 20 ? "its" : "too few", g_intro.subtitle.c_str(),
                     g_intro.subtitlePixels > 100 ? "on screen" : "missing");
        g_firstGame = e2e::ReadGameState();
    });

    // The fan, ahead on the right: still, then turning once clicked.
    g_run.MoveTo("the fan", [](Point& point) {
        if (!e2e::ScenePoint("Fan", point))
            return false;
        g_fan = point;
        return true;
    });
    g_run.Wait(500);
    g_run.Do([] { g_fanStill = FanSquare(Shoot("hall"), g_fan); });
    g_run.Click("the fan", [](Point& point) {
        point = g_fan;
        return true;
    });
    g_run.Until("the fan to turn", [] {
        const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
        const std::vector<uint32_t> fan = FanSquare(pixels, g_fan);
        if (fan != g_fanStill && g_fanTurning.insert(fan).second && g_fanTurning.size() <= 2)
            Shoot("fan-turning");
        return g_fanTurning.size() >= 2;
    });
    g_run.Do([] {
        std::fprintf(stderr, "the fan turns: two pictures that differ\n");
        // A can of the shooter knocked down, as a hit does.
        e2e::RunOrFail("WARP_1.CanHit('Ca1')");
    });

    // Through the door ahead, to the workshop, and to its desk.
    GoThrough("ToWarp2", "Warp_2");
    g_run.Do([] {
        Mark("workshop");
        Shoot("workshop");
        std::fprintf(stderr, "in the workshop\n");
    });
    g_run.Wait(3000);
    g_run.Do([] { Mark("workshop-end"); });
    g_run.Click("the desk", SceneItem("ToDesk"));
    g_run.Until("the desk", [] { return InScene("Desk"); });
    g_run.Wait(300);
    g_run.Do([] {
        const std::vector<uint32_t> shot = Shoot("desk-message");
        std::fprintf(stderr, "desk message: %s, %s\n", ActiveText().c_str(),
                     CountMessagePixels(shot) > 100 ? "on screen" : "not on screen");
    });
    g_run.Click("the key", SceneItem("DeskKey"));
    g_run.Until("the key taken", [] { return HasObject("Key", true); });
    g_run.Do([] { std::fprintf(stderr, "taken: %s\n", InfoLine().c_str()); });
    g_run.Click("the note", SceneItem("DeskNote"));
    // The note opens the journal over the desk; its back-to-game button closes it.
    g_run.Until("the journal", [] { return HasObject("Note", true) && Core()->GetCurrentInterface() != Hud(); });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the journal's back button", GameButton());
    g_run.Until("the desk again", [] { return InScene("Desk"); });
    g_run.Wait(300);
    g_run.Do([] {
        CGameInterface* page = Hud();
        CItem* held = page->m_pInHand && page->m_pInHand->m_bVisible ? page->m_pInHand->GetObject() : nullptr;
        Shoot("desk-taken");
        std::fprintf(stderr, "taken, in hand: %s; %s\n", held ? held->GetName().c_str() : "nothing",
                     DeskState().c_str());
    });

    // Saved from the in-game menu.
    g_run.Click("the game's menu button", GameButton());
    g_run.Until("the in-game menu", [] { return MenuPage() == "Game"; });
    g_run.Wait(300);
    g_run.Do([] { Shoot("game-menu"); });
    g_run.Click("the save link", MenuLink("Game", "GameLinks", 2));
    g_run.Until("the save page", [] { return MenuPage() == "Save"; });
    g_run.Wait(300);
    g_run.Click("the new slot", MenuLink("Save", "SaveLinks", 1));
    g_run.Until("the save", [] {
        auto* list = Item<CLstBoxItem>("SaveList");
        return test::Exists(g_users + "/Profile1/Save.001") && list->GetCount() == 2 &&
               Core()->GetSaveManager()->IsThumbnailLoaded();
    });
    g_run.Wait(300);
    g_run.Do([] {
        auto* list = Item<CLstBoxItem>("SaveList");
        const std::vector<uint32_t> shot = Shoot("save-page");
        std::fprintf(stderr, "saved: %s, thumbnail %s\n", std::string(list->GetLine(0)).substr(0, 9).c_str(),
                     ThumbnailPixels(shot, "SaveThumb") > 20000 ? "shown" : "missing");
    });
    g_run.Click("the save page's way back", MenuLink("Save", "SaveLinks", 2));
    g_run.Click("the way back to the game", MenuLink("Game", "GameLinks", 1));
    g_run.Until("the desk after the save", [] { return InScene("Desk"); });
    g_run.Wait(300);

    // Off the desk by its band, back to the hall and up the stairs to the attic.
    GoThrough("Leave", "Warp_2");
    TurnTo("ToWarp1", false);
    GoThrough("ToWarp1", "Warp_1");
    TurnTo("ToWarp3", true);
    g_run.Click("the stairs", SceneItem("ToWarp3"));
    g_run.Until("the attic", [] {
        CCore* core = Core();
        return core->IsCurLevel() && std::string(core->GetCurSceneName()) == "Warp_3" && !core->IsZoneTransition() &&
               !core->IsVideoPlaying() && !core->IsTransitionRunning();
    });
    g_run.Wait(300);
    g_run.Do([] {
        const e2e::Heading h = e2e::CameraHeading();
        const bool level = std::fabs(h.yaw) < 1.0f && std::fabs(h.pitch) < 1.0f && std::fabs(h.roll) < 1.0f;
        Shoot("attic");
        std::fprintf(stderr, "attic: %s\n", level ? "level, ahead" : "askew");
        if (!level)
            std::fprintf(stderr, "yaw %.1f, pitch %.1f, roll %.1f\n", h.yaw, h.pitch, h.roll);
    });

    // The guardian's greeting ends, then the subjects are proposed as links; one is picked.
    g_run.Until("the subjects", [] { return !e2e::ChoiceTexts().empty(); });
    g_run.Wait(300);
    g_run.MoveTo("the first subject", e2e::Choice(5110));
    g_run.Wait(300);
    g_run.Do([] {
        Shoot("subjects");
        std::fprintf(stderr, "subjects shown: %s\n", e2e::ChoiceTexts().c_str());
    });
    // A click just beside the last subject, the note in hand: no drop, the list stays.
    g_run.Click("beside the last subject", [](Point& point) {
        const std::vector<e2e::ShownChoice> choices = e2e::ShownChoices();
        if (choices.empty())
            return false;
        point = {choices.back().right + e2e::ScreenWidth() / 20, (choices.back().top + choices.back().bottom) / 2};
        return true;
    });
    g_run.Wait(300);
    g_run.Do([] {
        const std::string log = test::ReadFile(g_log);
        std::fprintf(stderr, "a click beside the subjects, the note in hand: %s, %s\n",
                     log.find("dropped on Dialogue") == std::string::npos ? "nothing dropped"
                                                                          : "dropped on the dialogue",
                     e2e::ChoiceTexts().empty() ? "the subjects gone" : "the subjects still proposed");
    });
    g_run.Click("the first subject", e2e::Choice(5110));
    g_run.Until("the subject to be picked", [] { return e2e::Evaluate("GameState.askedAbout") == "5110"; });
    g_run.Do([] {
        CWarpItem::GetViewFrame().GetOrientation(g_viewAtLink, RootFrame);
        g_linkMouseX = MouseX;
        g_linkMouseY = MouseY;
    });
    // The subject's line spoken, the mouse where it was and the view still; the others proposed.
    g_run.Until("the subject's line", [] { return Hud()->IsDialogPlaying(); });
    g_run.Until("the subjects again", [] { return !Hud()->IsDialogPlaying() && !e2e::ChoiceTexts().empty(); });
    g_run.Wait(300);
    g_run.Do([] {
        CQuaternion view;
        CWarpItem::GetViewFrame().GetOrientation(view, RootFrame);
        const bool still = view.x == g_viewAtLink.x && view.y == g_viewAtLink.y && view.z == g_viewAtLink.z &&
                           view.w == g_viewAtLink.w;
        Shoot("subjects-again");
        std::fprintf(stderr, "subject %s picked: mouse %s, view %s; then %s\n",
                     e2e::Evaluate("GameState.askedAbout").c_str(),
                     MouseX == g_linkMouseX && MouseY == g_linkMouseY ? "kept" : "moved", still ? "still" : "turning",
                     e2e::ChoiceTexts().c_str());
    });

    // "Goodbye" closes the list; a click on the guardian then opens the conversation again: his
    // line, then the subjects, the one asked among them.
    g_run.Click("goodbye", e2e::Choice(5113));
    g_run.Until("the list to close", [] { return e2e::ChoiceTexts().empty(); });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the guardian", SceneItem("Guardian"));
    g_run.Until("the guardian's line", [] { return Hud()->IsDialogPlaying(); });
    g_run.Do([] { Shoot("guardian-again"); });
    g_run.Until("the subjects after goodbye",
                [] { return !Hud()->IsDialogPlaying() && !e2e::ChoiceTexts().empty(); });
    g_run.Do([] { std::fprintf(stderr, "after goodbye, the guardian clicked: %s\n", e2e::ChoiceTexts().c_str()); });

    // The list left open, the main menu, and the save loaded.
    g_run.Click("the game's menu button", GameButton());
    g_run.Until("the in-game menu", [] { return MenuPage() == "Game"; });
    g_run.Wait(300);
    g_run.Click("the main menu link", MenuLink("Game", "GameLinks", 7));
    // Leaving the game asks first: yes.
    g_run.Click("yes to leaving the game", e2e::StepList::MessageBoxButton("MsgBox_Button1"));
    g_run.Until("the main menu", [] { return MainMenu() && !Core()->IsCurLevel(); });
    g_run.Wait(300);
    g_run.Click("the load button", MenuButton("Load"));
    g_run.Until("the load page", [] { return MenuPage() == "Load" && Core()->GetSaveManager()->IsThumbnailLoaded(); });
    g_run.Wait(300);
    g_run.Do([] {
        auto* list = Item<CLstBoxItem>("LoadList");
        const std::vector<uint32_t> shot = Shoot("load-page");
        std::fprintf(stderr, "load page: %d line(s), %s, thumbnail %s\n", list->GetCount(),
                     std::string(list->GetLine(0)).substr(0, 9).c_str(),
                     ThumbnailPixels(shot, "LoadThumb") > 20000 ? "shown" : "missing");
    });
    g_run.Click("the load link", MenuLink("Load", "LoadLinks", 1));
    g_run.Until("the loaded desk", [] { return InScene("Desk"); });
    g_run.Wait(500);
    g_run.Do([] {
        Shoot("loaded-desk");
        std::fprintf(stderr, "loaded on the desk: %s; subjects %s, dialogue %s\n", DeskState().c_str(),
                     e2e::ChoiceTexts().empty() ? "gone" : e2e::ChoiceTexts().c_str(),
                     Hud()->IsDialogPlaying() ? "playing" : "over");
    });
    // Past the menu music's fade-out (2 s) with a margin.
    g_run.Wait(2500);
    g_run.Do([] { Mark("loaded"); });
    g_run.Wait(3000);
    g_run.Do([] { Mark("loaded-end"); });

    // The workshop's menu: the main menu over the workshop, and back.
    g_run.Do([] { e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 3); });
    RightClick();
    g_run.Until("the workshop", [] { return Workshop() && Workshop()->m_bReady; });
    g_run.Wait(SETTLE_MS);
    g_run.Click("the workshop's menu button", PageWidget("Menu"));
    g_run.Until("the main menu over the workshop", [] { return MainMenu() != nullptr; });
    g_run.Wait(300);
    g_run.Do([] {
        Shoot("menu-over-workshop");
        std::fprintf(stderr, "the workshop's menu: the main menu, %s\n",
                     MainMenu()->GetMenuGroup()->FindByName("Back") ? "with its way back" : "no way back");
    });
    g_run.Click("the menu's back button", MenuButton("Back"));
    g_run.Until("the workshop again", [] { return Workshop() && Workshop()->m_bReady; });
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        Shoot("workshop-again");
        std::fprintf(stderr, "back in the workshop: %s\n", Inventory().c_str());
    });

    // A new game from there: the intro with no screen over it, then a game as fresh as the first.
    g_run.Click("the workshop's menu button", PageWidget("Menu"));
    g_run.Until("the main menu over the workshop", [] { return MainMenu() != nullptr; });
    g_run.Wait(300);
    g_run.Click("the new game button", MenuButton("NewGame"));
    // The game behind the menu is left: the player says yes.
    g_run.Click("yes to a new game", e2e::StepList::MessageBoxButton("MsgBox_Button1"));
    g_run.Until("the intro", [] { return Core()->IsVideoPlaying(); });
    g_run.Do([] {
        std::fprintf(stderr, "the second intro: %s\n",
                     Core()->GetOpenPage() || Core()->GetCurrentInterface() != Hud() ? "a screen over it" : "alone");
    });
    g_run.Until("the hall of the new game", [] { return InScene("Warp_1"); }, 60000);
    g_run.Wait(SETTLE_MS);
    g_run.Do([] {
        Shoot("new-game-hall");
        const std::string differences =
            e2e::GameStateDifferences(g_firstGame, e2e::ReadGameState(), &e2e::StartsMayDiffer);
        std::fprintf(stderr, "the new game: %s\n",
                     differences.empty() ? "as fresh as the first" : ("unlike the first in\n" + differences).c_str());
    });

    // Quit from the main menu.
    g_run.Click("the game's menu button", GameButton());
    g_run.Click("the main menu link", MenuLink("Game", "GameLinks", 7));
    // Leaving the game asks first: yes.
    g_run.Click("yes to leaving the game", e2e::StepList::MessageBoxButton("MsgBox_Button1"));
    g_run.Until("the main menu", [] { return MainMenu() && !Core()->IsCurLevel(); });
    g_run.Wait(300);
    g_run.Do([] { std::fprintf(stderr, "quit\n"); });
    g_run.Click("the quit button", MenuButton("Quit"));
}

[[noreturn]] void RunGame(const std::string& soundFile)
{
    // The mixer's output goes to the file, in real time.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", soundFile.c_str(), 1);
    Script();
    e2e::RunSteps(g_run, "story e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, TheStoryPlaysFromTheMenuToTheAtticBackThroughASaveAndAgainAsANewGame)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample);
    g_users = dir / "Users";
    g_log = dir / "inst/bin/report.log";
    g_marksPath = dir / "marks";
    const std::string soundFile = dir / "sound.raw";

    EXPECT_EXIT(RunGame(soundFile), ::testing::ExitedWithCode(0),
                "main menu with its music\n"
                "intro VIDEO\\\\INTRO.QMV: its pictures, subtitle \"[^\"]+\" on screen\n"
                "the fan turns: two pictures that differ\n"
                "in the workshop\n"
                "desk message: Quelque chose est pos. sur le bureau\\., on screen\n"
                "taken: Vous prenez : une cl. de laiton\n"
                "taken, in hand: Note; key held yes, drawn no; note held yes, drawn no; mushroom drawn yes\n"
                "saved: Le bureau, thumbnail shown\n"
                "attic: level, ahead\n"
                "subjects shown: Parler de la porte, Parler du champignon, Demander ce que veut dire le signe, Au "
                "revoir\n"
                "a click beside the subjects, the note in hand: nothing dropped, the subjects still proposed\n"
                "subject 5110 picked: mouse kept, view still; then Parler de la porte, Parler du champignon, "
                "Demander ce que veut dire le signe, Au revoir\n"
                "after goodbye, the guardian clicked: Parler de la porte, Parler du champignon, Demander ce que "
                "veut dire le signe, Au revoir\n"
                "load page: 1 line\\(s\\), Le bureau, thumbnail shown\n"
                "loaded on the desk: key held yes, drawn no; note held yes, drawn no; mushroom drawn yes; subjects "
                "gone, dialogue over\n"
                "the workshop's menu: the main menu, with its way back\n"
                "back in the workshop: [^\n]*Key[^\n]*\n"
                "the second intro: alone\n"
                "the new game: as fresh as the first\n"
                "quit\n"
                "ended");
    SetProgramPath("");

    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    // The menu's music asks only after the streams it has made.
    EXPECT_EQ(log.find("Son introuvable"), std::string::npos) << log;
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
