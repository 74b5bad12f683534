// A double click acts once, end to end: the game application starts in a process of its own on a
// copy of the sample data, and at each place of one table (the ways in and out of the scenes, the
// menu's pages that close or load on the press, the close buttons where the game's menu button
// stands, the save page's "Sauvegarder", the skips, the conversation, the workshop's objects, the
// main menu's "About" box, which any click closes, over the menu's buttons) the player clicks
// once, then, from the same start, twice in a row as an impatient player does (the second press
// 0.1 to 0.35 s after the first, the pointer still, through the real input path). What the game
// shows afterwards and what it did (the zones clicked, the menu's links followed, the saves
// written and loaded) must be the same. Where a control is meant to be pressed again and again
// (the keypad's keys, the shooter's throw, the load list's own double click), also when something
// the click did not do changes what the player sees between the presses (the game saved by a
// script), and for a second click after the double-click time, the second press acts: the
// outcome differs. The pointer is an absolute one, as the X server's is under xdotool's moves:
// the engine's own moves of the mouse (centring it as a scene is left) leave it where the player
// put it.
#include "core/Core.h"
#include "display/Input.h"
#include "game/app/Comics.h"
#include "game/app/MediaViewer.h"
#include "game/app/Menus.h"
#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/ClavierNumerique.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "scene/Item.h"
#include "scene/MsgBox.h"
#include "scene/Scene.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "views/ZoneItem.h"
#include "E2eChoices.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"
#include "E2eSteps.h"
#include "E2eStory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 300.0;
// A place reached, before the click.
constexpr uint32_t SETTLE_MS = 800;
// From the first press to what the click did.
constexpr uint32_t OUTCOME_MS = 1000;
// Longer than the lines a screen speaks as it opens.
constexpr uint32_t QUIET_MS = 15000;

using e2e::Point;
using e2e::StepList;

StepList g_run;
// Whether the workshop held an object in hand when a try began.
bool g_carried = false;

CCore* Core() { return CCore::PeekCore(); }
CInterface* Page()
{
    CInterface* page = Core()->GetCurrentInterface();
    return page != Core()->GetMainInterface() ? page : nullptr;
}
std::string Scene()
{
    const char* name = Core()->IsCurLevel() ? Core()->GetCurSceneName() : nullptr;
    return name ? name : "";
}

// ---- Reaching a place.

// Whatever a click left over the game's page goes: a box, the menu, a screen, a movie, a line.
void Tidy()
{
    g_run.Add([mark = e2e::Mark(), begun = false]() mutable {
        const bool clean = !Core()->GetOpenPage() && !Core()->IsVideoPlaying() && !Core()->IsDialogMode() &&
                           !e2e::Hud()->IsDialogPlaying() && !e2e::Hud()->m_bMultipleChoiceShown &&
                           e2e::MessageBoxText().empty();
        if (begun && !mark.Waited(300))
            return false;
        if (clean && begun && !Core()->IsTransitionRunning())
            return true;
        begun = true;
        mark.Set();
        if (Core()->IsVideoPlaying())
            Core()->StopVideo();
        e2e::RunOrFail("CloseMessageBox() DisplayMenu(0) RemDraggedItem('') INTERFACE.EndConversation()");
        if (Core()->GetOpenPage())
            e2e::RunOrFail("StopPuzzle()");
        if (e2e::Hud()->IsDialogPlaying())
            e2e::Hud()->StopDialog();
        return false;
    });
}

// The scene shown with the view of that name (a fixed view has none), the pointer resting in the
// middle. The attic is entered as from its chest's close-up: the guardian does not greet.
void InScene(const char* scene, const char* view)
{
    Tidy();
    g_run.Do([scene, view] {
        e2e::MoveMouseTo(e2e::ScreenWidth() / 2, e2e::ScreenHeight() / 2);
        e2e::RunOrFail(("if bInGame ~= 1 then bInGame = 1 LoadLevel('Lvl\\\\Level1.lvl') end WARP_3_FROM_CHEST = 1 "
                        "SetStateLevel('Level1', 'Level1', '" +
                        std::string(scene) + "', '" + view + "')")
                           .c_str());
    });
    g_run.Until(scene, [scene] { return e2e::InPlayerScene(scene); });
    g_run.Wait(SETTLE_MS);
}

// The panorama turned so that the middle of the zone lies at (x, y) of the screen.
void Facing(const char* zone, int x, int y)
{
    g_run.Do([zone, x, y] {
        C3DVector direction;
        if (!e2e::ZoneDirection(zone, direction))
            e2e::Fail(std::string("no zone ") + zone);
        float yaw = 0.0f, pitch = 0.0f;
        e2e::HeadingOf(direction, yaw, pitch);
        for (int i = 0; i < 12; ++i)
        {
            e2e::Look(yaw, pitch);
            int sx = 0, sy = 0;
            if (!e2e::ScreenPointOf(direction, sx, sy))
                e2e::Fail(std::string("the zone ") + zone + " went off the screen");
            yaw += float(sx - x) * 0.06f;
            pitch += float(sy - y) * 0.06f;
        }
    });
    g_run.Wait(300);
}

// The in-game menu's page of that name over the hall.
void MenuPage(const char* page)
{
    InScene("Warp_1", "Front");
    g_run.Do([page] { e2e::RunOrFail(("SLOTS.OpenPage('" + std::string(page) + "')").c_str()); });
    g_run.Until(page, [page] { return e2e::MenuPageName() == page && !Core()->IsTransitionRunning(); });
    g_run.Wait(SETTLE_MS);
}

// A screen opened over the hall by its script, once it has said what it says as it opens.
void Screen(const char* open)
{
    InScene("Warp_1", "Front");
    g_run.Do([open] { e2e::RunOrFail(open); });
    g_run.Until("the screen", [] { return Page() != nullptr; });
    g_run.Wait(SETTLE_MS);
    g_run.Until(
        "a quiet screen", [] { return !e2e::Hud()->IsDialogPlaying() && !Page()->IsDialogPlaying(); }, QUIET_MS);
}

// The main menu, its buttons open.
void MainMenu()
{
    Tidy();
    g_run.Do([] {
        if (!e2e::MainMenu())
            e2e::RunOrFail("SLOTS.MainMenu()");
    });
    g_run.Until("the main menu", [] { return e2e::MainMenu() != nullptr && !Core()->IsTransitionRunning(); });
    g_run.Wait(SETTLE_MS);
}

// The attic's guardian proposing his subjects.
void Conversation()
{
    InScene("Warp_3", "Front");
    g_run.Do([] { e2e::RunOrFail("INTERFACE.StartAtticDialogue(nil)"); });
    g_run.Until(
        "the subjects", [] { return e2e::Hud()->m_bMultipleChoiceShown; }, QUIET_MS);
    g_run.Wait(SETTLE_MS);
}

// A click of the left button as a player makes it, once the place is found.
void ClickOn(const char* what, StepList::Where where)
{
    g_run.MoveTo(what, where);
    g_run.Add([] { return g_run.Waited(300) && !Core()->IsTransitionRunning(); });
    g_run.Do([] { InjectMouseButton(0, true); });
    g_run.Do([] { InjectMouseButton(0, false); });
    g_run.Wait(SETTLE_MS);
}

// The load page over the hall with its first save picked.
void LoadPageWithASave()
{
    MenuPage("Load");
    ClickOn("the first save", StepList::ListLine("LoadList", 0));
}

// The game's menu page "Game" over the hall, with a quick save to load.
void GameMenuWithAQuickSave()
{
    InScene("Warp_1", "Front");
    g_run.Do([] { e2e::RunOrFail("SLOTS.QuickSave()"); });
    MenuPage("Game");
}

// The bonus gallery's grid, from the main menu.
void Gallery()
{
    MainMenu();
    ClickOn("Bonus", e2e::MenuButton("Bonus"));
    g_run.Until("the gallery", [] {
        auto* gallery = e2e::Current<CMediaViewerInterface>();
        return gallery && gallery->GetGallery().m_bGrid && !Core()->IsTransitionRunning();
    });
    g_run.Wait(SETTLE_MS);
}

// The main menu's "About" box, which any click closes.
void AboutBox()
{
    MainMenu();
    ClickOn("À propos", e2e::MenuButton("About"));
    g_run.Until("the About box", [] { return !e2e::MessageBoxText().empty(); });
    g_run.Wait(SETTLE_MS);
}

// The middle of where the box lies over the main menu's button of that name.
StepList::Where BoxOverMenuButton(const char* name)
{
    return [name](Point& point) {
        CWidget* box = CMsgBox::GetBox();
        CMenuInterface* menu = e2e::MainMenu();
        CWidget* widget = menu && menu->GetMenuGroup() ? menu->GetMenuGroup()->FindByName(name) : nullptr;
        if (!box || !widget)
            return false;
        const float w = float(e2e::ScreenWidth()), h = float(e2e::ScreenHeight());
        const int left = int(std::max(box->m_X, widget->m_X) * w) + 1;
        const int right = int(std::min(box->m_X + box->m_W, widget->m_X + widget->m_W) * w);
        const int top = int(std::max(box->m_Y, widget->m_Y) * h) + 1;
        const int bottom = int(std::min(box->m_Y + box->m_H, widget->m_Y + widget->m_H) * h);
        if (left >= right || top >= bottom)
            e2e::Fail(std::string("the About box lies beside ") + name);
        point = {(left + right) / 2, (top + bottom) / 2};
        return true;
    };
}

// Where the gallery's thumbnail of the first entry of that type is drawn.
StepList::Where Thumbnail(int32_t type)
{
    return [type](Point& point) {
        auto* gallery = e2e::Current<CMediaViewerInterface>();
        for (int n = 0; gallery && n < CMediaViewerInterface::THUMBNAILS; ++n)
        {
            const int32_t entry = gallery->GetGallery().EntryOfThumbnail(n);
            if (entry >= 0 && gallery->GetEntries()[size_t(entry)].m_nType == type &&
                gallery->GetThumbnail(n)->m_bVisible)
            {
                point = e2e::WidgetPoint(gallery->GetThumbnail(n));
                return true;
            }
        }
        return false;
    };
}

// Where the conversation's subject whose text id the expression gives is drawn; over the
// guardian where the subject's text lies over him.
StepList::Where Subject(const char* id)
{
    return [id](Point& point) {
        const int32_t subject = std::atoi(e2e::Evaluate(id).c_str());
        CScene* scene = Core()->PeekCurScene();
        auto* guardian = scene ? dynamic_cast<CZoneItem*>(scene->FindItem("Guardian")) : nullptr;
        for (const e2e::ShownChoice& choice : e2e::ShownChoices())
            if (choice.id == subject && guardian)
                for (int y = choice.top + 2; y < choice.bottom - 1; y += 2)
                    for (int x = choice.left + 2; x < choice.right - 1; x += 4)
                        if (guardian->HitTest(x, y))
                        {
                            point = {x, y};
                            return true;
                        }
        return e2e::ChoicePoint(subject, point);
    };
}

StepList::Where At(int x, int y)
{
    return [x, y](Point& point) {
        point = {x * e2e::ScreenWidth() / 1024, y * e2e::ScreenHeight() / 768};
        return true;
    };
}

// ---- What a click did.

// The lines of the game's log that say what the player did: a zone or a sprite clicked, a link
// of the menu followed, a save written or loaded, a subject chosen, the menu or the talk opened.
bool IsAct(const std::string& line)
{
    static const char* const acts[] = {" 1 1",
                                       ": throw",
                                       "Game: link",
                                       "Slots: save",
                                       "Slots: load",
                                       "Slots: quick",
                                       "Slots: question",
                                       "MenusInterface2: Clic",
                                       "Interface: subject",
                                       "Interface: the player",
                                       "Interface: game menu",
                                       "Encyclo: back"};
    for (const char* act : acts)
        if (line.find(act) != std::string::npos)
            return true;
    return false;
}

size_t g_logMark = 0;

std::string LogText()
{
    const char* log = std::getenv("ALDANE_E2E_LOG");
    return log ? test::ReadFile(log) : "";
}

std::string Acts()
{
    const std::string log = LogText();
    std::string acts;
    for (std::string line : e2e::LogLines(log.substr(std::min(g_logMark, log.size())), &IsAct))
    {
        // A new save is the next slot at each try.
        if (const size_t slot = line.find("slot "); slot != std::string::npos)
            line.replace(slot + 5, line.find(':', slot) - slot - 5, "n");
        acts += (acts.empty() ? "" : "; ") + line;
    }
    return acts;
}

// What the player sees, and what the click did since its first press.
std::string Outcome(std::string (*more)())
{
    std::string seen = "in " + Scene();
    if (CInterface* page = Page())
        seen += std::string(", screen ") + typeid(*page).name();
    if (!e2e::MenuPageName().empty())
        seen += ", menu " + e2e::MenuPageName();
    if (!e2e::MessageBoxText().empty())
        seen += ", box \"" + e2e::MessageBoxText() + "\"";
    if (Core()->IsVideoPlaying())
        seen += ", a movie";
    if (auto* gallery = e2e::Current<CMediaViewerInterface>())
        seen += gallery->IsMoviePlaying()       ? ", the gallery's movie"
                : gallery->GetGallery().m_bGrid ? ", the grid"
                                                : ", an entry";
    if (e2e::Hud()->IsDialogPlaying())
        seen += ", line " + e2e::Evaluate("SendCommandInterface('CurrentRetort', '')");
    if (e2e::Hud()->m_bMultipleChoiceShown)
        seen += ", subjects";
    for (CInterface* page : {Core()->GetMainInterface(), Page()})
        if (CItem* held = page ? page->GetDraggedItem() : nullptr)
            seen += ", in hand " + held->GetName();
    if (!GetInventory().m_Carried.IsEmpty())
        seen += ", carried " + GetInventory().m_Carried.m_Name;
    if (more)
        seen += ", " + more();
    return seen + "; did: " + Acts();
}

// ---- The places.

struct Place
{
    const char* name;
    // The run that goes there (each run is a process of its own).
    int run;
    // Adds the steps that bring the game there, the pointer not yet on the place.
    void (*reach)();
    StepList::Where where;
    // The second press after the first.
    uint32_t gapMs;
    // A control meant to be pressed again and again, or a second click after the double-click
    // time: the second press acts.
    bool again = false;
    // What else the click changes there.
    std::string (*more)() = nullptr;
    // A script the game runs of itself between the first click's release and the second press.
    const char* meanwhile = nullptr;
};

enum Run
{
    FIXED_VIEWS,
    DOORS,
    MENU,
    SCREENS,
    TALK,
    FRONT,
};

std::string KeypadUnits()
{
    auto* keypad = e2e::Current<CClavierNumeriqueInterface>();
    return keypad ? "keypad " + std::to_string(keypad->GetAnswerUnits()) : std::string("no keypad");
}

const Place kPlaces[] = {
    // The ways in and out of the scenes: the next scene's way lies under the pointer.
    {"the desk's way in", FIXED_VIEWS, [] { InScene("Warp_2", "Front"); }, At(382, 676), 200},
    {"the desk's way out", FIXED_VIEWS, [] { InScene("Desk", ""); }, At(382, 700), 100},
    {"the bench's way out", FIXED_VIEWS, [] { InScene("Bench", ""); }, At(512, 700), 350},
    {"the cabinet's way out", FIXED_VIEWS, [] { InScene("Cabinet", ""); }, At(512, 700), 250},
    {"the cabinet's way in", FIXED_VIEWS,
     [] {
         InScene("Warp_2", "Front");
         Facing("ToCabinet", 420, 300);
     },
     At(264, 168), 150},
    {"the bench's way in", FIXED_VIEWS,
     [] {
         InScene("Warp_2", "Front");
         Facing("ToBench", 512, 680);
     },
     At(512, 680), 300},
    {"the workshop's door to the hall", DOORS,
     [] {
         InScene("Warp_2", "Front");
         Facing("ToWarp1", 512, 400);
     },
     At(512, 400), 200},
    {"the attic's stairs down", DOORS,
     [] {
         InScene("Warp_3", "Front");
         Facing("ToWarp1", 512, 500);
     },
     At(512, 500), 300},
    {"the hall's stairs up", DOORS, [] { InScene("Warp_1", "Right"); }, StepList::SceneItem("ToWarp3"), 200},
    {"the desk's way in, clicked again later", DOORS, [] { InScene("Warp_2", "Front"); }, At(382, 676), 650, true},
    {"the shooter's throw", DOORS, [] { InScene("Warp_1", "Back"); }, StepList::SceneItem("Throw"), 200, true},
    // Menu pages that close or load on the press, over the hall's door.
    {"the load page's Charger", MENU, &LoadPageWithASave, StepList::Link("LoadLinks", 1), 200},
    {"Chargement rapide", MENU, &GameMenuWithAQuickSave, StepList::Link("GameLinks", 5), 150},
    {"Sauvegarde rapide", MENU, [] { MenuPage("Game"); }, StepList::Link("GameLinks", 4), 300},
    {"Reprendre la partie", MENU, [] { MenuPage("Game"); }, StepList::Link("GameLinks", 1), 200},
    {"Sauvegarder into a new save", MENU,
     [] {
         MenuPage("Save");
         ClickOn("the new save's line", [](Point& point) {
             const int lines = std::atoi(e2e::Evaluate("SLOTS.count").c_str());
             return StepList::ListLine("SaveList", lines)(point);
         });
     },
     StepList::Link("SaveLinks", 1), 250},
    {"the load list's own double click", MENU, [] { MenuPage("Load"); }, StepList::ListLine("LoadList", 0), 200,
     true},
    // Close buttons where the game's menu button stands.
    {"the notice board's close button", SCREENS, [] { Screen("StartPuzzle('Enquete')"); }, e2e::BackToGame(), 200},
    {"the taps' close button", SCREENS, [] { Screen("StartPuzzle('Robinet')"); }, e2e::BackToGame(), 300},
    {"the telescope's close button", SCREENS, [] { Screen("bFirstTimeIn39L = 1 StartPuzzle('LongueVue')"); },
     e2e::BackToGame(), 150},
    {"the vending machine's close button", SCREENS, [] { Screen("StartPuzzle('Distributeur')"); }, e2e::BackToGame(),
     350},
    {"the encyclopaedia's Retour", SCREENS,
     [] {
         InScene("Desk", "");
         g_run.Do([] { e2e::RunOrFail("DisplayMenu(1) ActivatePage(GetMenuPtr(), 'Encyclo')"); });
         g_run.Until("the encyclopaedia", [] { return e2e::MenuPageName() == "Encyclo"; });
         g_run.Wait(SETTLE_MS);
     },
     At(581, 655), 200},
    {"the keypad's dot", SCREENS, [] { Screen("nPuzzle6SC = 6 StartPuzzle('ClavierNumerique')"); },
     e2e::PageControl("POINT"), 200, true, &KeypadUnits},
    // What changes between the presses, the click did not change: the second press acts.
    {"the keypad's dot, the game saved by a script between the presses", SCREENS,
     [] { Screen("nPuzzle6SC = 6 StartPuzzle('ClavierNumerique')"); }, e2e::PageControl("POINT"), 250, true,
     &KeypadUnits, "SLOTS.QuickSave()"},
    // The conversation and the workshop's objects.
    {"the guardian's answer", TALK, [] { Conversation(); }, Subject("INTERFACE.ATTIC_SUBJECTS[1][2]"), 200},
    {"Au revoir", TALK, [] { Conversation(); }, Subject("INTERFACE.SUBJECT_LEAVE"), 250},
    {"an object in the workshop's tab", TALK,
     [] {
         // What the last try took goes back to its place first.
         g_run.Do([] {
             g_carried = e2e::Current<CAtelierInterface>() && !GetInventory().m_Carried.IsEmpty();
             if (g_carried)
                 InjectMousePlacement(220, 115, 220 - MouseX, 115 - MouseY);
         });
         g_run.Wait(300);
         g_run.Do([] { InjectMouseButton(0, g_carried); });
         g_run.Do([] { InjectMouseButton(0, false); });
         InScene("Warp_1", "Front");
         g_run.Do([] {
             e2e::RunOrFail("if IsItemInInventory('BarreDeFer') ~= 1 then "
                            "SendCommandInterface('AddItemToInventory', 'BarreDeFer') end "
                            "SendCommandInterface('OpenInventory', '')");
         });
         g_run.Until("the workshop", e2e::WorkshopIdle);
         g_run.Wait(SETTLE_MS);
         ClickOn("the workshop's store-all", e2e::PageWidgetStarting("StoreAll"));
         g_run.Until("the workshop", e2e::WorkshopIdle);
     },
     At(220, 115), 350},
    // The About box, which any click closes, over the menu's buttons.
    {"the About box over Charger une partie", FRONT, &AboutBox, BoxOverMenuButton("Load"), 150},
    {"the About box over Crédits", FRONT, &AboutBox, BoxOverMenuButton("Credits"), 250},
    {"the About box over Nouvelle partie", FRONT, &AboutBox, BoxOverMenuButton("NewGame"), 150},
    // What the main menu starts.
    {"Nouvelle partie", FRONT, &MainMenu, e2e::MenuButton("NewGame"), 200},
    {"Crédits", FRONT, &MainMenu, e2e::MenuButton("Credits"), 150},
    {"the main menu's Charger", FRONT,
     [] {
         MainMenu();
         ClickOn("Charger une partie", e2e::MenuButton("Load"));
         g_run.Until("the load page", [] { return e2e::MenuPageName() == "Load"; });
         g_run.Wait(SETTLE_MS);
         ClickOn("the first save", StepList::ListLine("LoadList", 0));
     },
     StepList::Link("LoadLinks", 1), 300},
    {"the gallery's movie", FRONT, &Gallery, Thumbnail(MEDIA_VIDEO), 200},
    {"the comics' panels", FRONT,
     [] {
         Gallery();
         ClickOn("the comics", Thumbnail(MEDIA_COMICS));
         g_run.Until("the comics", [] {
             auto* comics = e2e::Current<CComicsInterface>();
             return comics && comics->m_nPanel >= 0;
         });
         g_run.Wait(SETTLE_MS);
     },
     At(512, 384), 200, false,
     [] {
         auto* comics = e2e::Current<CComicsInterface>();
         return comics ? "panel " + std::to_string(comics->m_nPanel) : std::string("no comics");
     }},
};

void Try(const Place& place, bool twice)
{
    place.reach();
    g_run.Add([&place] {
        Point point;
        if (!place.where(point))
        {
            if (g_run.Waited(e2e::HANG_MS))
                e2e::Fail(std::string("waited too long for ") + place.name);
            return false;
        }
        InjectMousePlacement(point.x, point.y, point.x - MouseX, point.y - MouseY);
        return true;
    });
    g_run.Add([] { return g_run.Waited(300) && !Core()->IsTransitionRunning(); });
    static e2e::Mark firstPress;
    static std::string once;
    g_run.Do([] {
        g_logMark = LogText().size();
        firstPress.Set();
        InjectMouseButton(0, true);
    });
    g_run.Do([] { InjectMouseButton(0, false); });
    if (place.meanwhile)
    {
        // Once the game has heard the release.
        g_run.Add([] { return firstPress.Waited(100); });
        g_run.Do([&place] { e2e::RunOrFail(place.meanwhile); });
    }
    if (twice)
    {
        g_run.Add([gap = place.gapMs] { return firstPress.Waited(gap); });
        g_run.Do([] { InjectMouseButton(0, true); });
        g_run.Do([] { InjectMouseButton(0, false); });
    }
    g_run.Add([] { return firstPress.Waited(OUTCOME_MS); });
    g_run.Do([&place, twice] {
        const std::string outcome = Outcome(place.more);
        if (!twice)
        {
            once = outcome;
            return;
        }
        if ((outcome == once) == place.again)
            std::fprintf(stderr, "%s: one click: %s\n  two clicks: %s\n", place.name, once.c_str(), outcome.c_str());
    });
}

void Script(int run)
{
    g_run.Do([] {
        e2e::RunOrFail("bInGame = 1 GameState.doorOpen = 1 StockVendingMachine() GameState.money = 200 "
                       "LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
    });
    g_run.Until("the hall", [] { return e2e::InPlayerScene("Warp_1"); });
    if (run == MENU || run == FRONT)
    {
        // A save made in the hall, facing its door.
        InScene("Warp_1", "Front");
        g_run.Do([] { e2e::RunOrFail("UpdateGameSav() SLOTS.List() SLOTS.Save(SLOTS.count + 1)"); });
    }
    // The attic visited: its picture story joins the bonus gallery.
    if (run == FRONT)
        InScene("Warp_3", "Front");
    if (run == TALK)
        g_run.Do([] {
            e2e::RunOrFail("SendCommandInterface('AddItemToInventory', 'Lampe') "
                           "SendCommandInterface('AddItemToInventory', 'BarreDeFer')");
        });
    for (const Place& place : kPlaces)
        if (place.run == run)
        {
            Try(place, false);
            Try(place, true);
        }
    g_run.Do([] { std::fprintf(stderr, "done\n"); });
    Tidy();
    g_run.EndGame();
}

[[noreturn]] void RunGame(int run)
{
    Script(run);
    e2e::RunSteps(g_run, "double click e2e failed", DRIVER_LIMIT_SECONDS);
}

void ExpectEachPlaceActsOnce(int run)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    EXPECT_EXIT(RunGame(run), ::testing::ExitedWithCode(0), "^done\nended");
    SetProgramPath("");
}
} // namespace

TEST(EndToEnd, ADoubleClickIntoOrOutOfTheDeskBenchOrCabinetActsOnce) { ExpectEachPlaceActsOnce(FIXED_VIEWS); }

TEST(EndToEnd, ADoubleClickThroughADoorOrUpTheStairsActsOnce) { ExpectEachPlaceActsOnce(DOORS); }

TEST(EndToEnd, ADoubleClickOnAMenuLinkThatClosesOrLoadsActsOnce) { ExpectEachPlaceActsOnce(MENU); }

TEST(EndToEnd, ADoubleClickOnACloseButtonActsOnce) { ExpectEachPlaceActsOnce(SCREENS); }

TEST(EndToEnd, ADoubleClickInTheConversationOrTheWorkshopActsOnce) { ExpectEachPlaceActsOnce(TALK); }

TEST(EndToEnd, ADoubleClickThatStartsAMovieOrAPageDoesNotSkipIt) { ExpectEachPlaceActsOnce(FRONT); }
