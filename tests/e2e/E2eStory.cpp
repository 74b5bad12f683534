/*
 * Builds the story's runs out of StepList steps. Finders turn a menu button, a page widget, the
 * back-to-game button or a bench place into a screen point, and helpers chain clicks, waits and
 * conditions to open the workshop, save, load, knock cans down, use the telescope and set the
 * control box. Scripted solutions handle the cabinet's drawers and the keypad. The helpers only
 * add steps, and each step runs later when the driver reaches it, so state shared between the
 * steps of one helper lives in shared_ptr captures. A puzzle's plan is read from its page's own
 * state at the moment the page is first quiet, then played one gesture at a time.
 */
#include "E2eStory.h"

#include "E2eGame.h"
#include "E2eScene.h"
#include "game/app/Menus.h"
#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/puzzles/Balance.h"
#include "game/puzzles/BoitierDeCommande.h"
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/EducateurHarmonique.h"
#include "game/puzzles/Ideogrammes.h"
#include "game/puzzles/LongueVue.h"
#include "game/puzzles/Polygones.h"
#include "game/puzzles/PorteNez.h"
#include "game/puzzles/Robinet.h"
#include "platform/input/InputEvents.h"
#include "scene/LstBoxItem.h"
#include "scene/SprItem.h"
#include "scene/Widget.h"
#include "sound/SoundManager.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e
{
// The game's HUD page, taken as the core's main interface; null when there is no core or the main
// interface is of another kind, so callers that dereference it directly assume the game is
// running.
CGameInterface* Hud()
{
    CCore* core = CCore::PeekCore();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

// A menu that exists but is not displayed counts as none, so a finder built on it waits instead of
// aiming at a hidden button.
CMenuInterface* MainMenu()
{
    CMenuInterface* menu = Current<CMenuInterface>();
    return menu && menu->IsDisplayed() ? menu : nullptr;
}

// Finds the main menu's button by its exact name in the menu group; the name is captured as a
// pointer, so it must outlive the step, as a string literal does.
StepList::Where MenuButton(const char* name)
{
    return [name](Point& point) {
        CMenuInterface* menu = MainMenu();
        CWidget* widget = menu && menu->GetMenuGroup() ? menu->GetMenuGroup()->FindByName(name) : nullptr;
        if (!widget)
            return false;
        point = WidgetPoint(widget);
        return true;
    };
}

// Finds the first widget of the current page whose name starts with prefix, searching from the
// page's root; a hidden widget counts as not found, so the click keeps waiting for it.
StepList::Where PageWidgetStarting(const char* prefix)
{
    return [prefix](Point& point) {
        CCore* core = CCore::PeekCore();
        CInterface* page = core ? core->GetCurrentInterface() : nullptr;
        CWidget* widget = page ? FindWidgetByPrefix(page->GetRoot(), prefix) : nullptr;
        if (!widget || !widget->m_bVisible)
            return false;
        point = WidgetPoint(widget);
        return true;
    };
}

// The name is captured by copy, so a temporary string is fine here; the point comes from
// ClickPoint rather than from the widget's middle.
StepList::Where PageControl(const std::string& name)
{
    return [name](Point& point) {
        CWidget* widget = PageWidget(name);
        if (!widget || !widget->m_bVisible)
            return false;
        ClickPoint(widget, point.x, point.y);
        return true;
    };
}

// The HUD's back-to-game button, which opens the game's menu and also leaves puzzle pages; while
// hidden it counts as absent.
StepList::Where BackToGame()
{
    return [](Point& point) {
        CWidget* button = Hud() ? Hud()->m_pBackToGame : nullptr;
        if (!button || !button->m_bVisible)
            return false;
        point = WidgetPoint(button);
        return true;
    };
}

// The bench's picture fills the screen (1024 x 768 drawn): its back row leaves a clean place for
// an object every 160 pixels from 52, 120 pixels square, 120 from the top.
StepList::Where BenchPlace(int k)
{
    // Scales the place's centre from the 1024 x 768 picture to the real screen, multiplying before
    // dividing to keep integer precision: k = 1 on 1280 x 960 gives x = 272 * 1280 / 1024 = 340
    // and y = 180 * 960 / 768 = 225.
    return [k](Point& point) {
        if (!InPlayerScene("Bench"))
            return false;
        point = {(52 + 160 * k + 60) * ScreenWidth() / 1024, (120 + 60) * ScreenHeight() / 768};
        return true;
    };
}

// The workshop takes clicks only when ready, with m_nCombiState at 0 and not busy; opening waits
// for all three.
bool WorkshopIdle()
{
    CAtelierInterface* page = Current<CAtelierInterface>();
    return page && page->m_bReady && page->m_nCombiState == 0 && !page->IsBusy();
}

// The mouse goes to the upper middle of the screen before the right click, away from the edges
// where it would turn the view.
void OpenWorkshop(StepList& run, uint32_t settleMs)
{
    run.Do([] { MoveMouseTo(ScreenWidth() / 2, ScreenHeight() / 3); });
    run.RightClick();
    run.Until("the workshop", [] { return WorkshopIdle(); });
    run.Wait(settleMs);
}

// The same right click closes the workshop; the run waits until the named scene is back under the
// player's control.
void CloseWorkshop(StepList& run, const char* scene, uint32_t settleMs)
{
    run.Do([] { MoveMouseTo(ScreenWidth() / 2, ScreenHeight() / 3); });
    run.RightClick();
    run.Until(scene, [scene] { return InPlayerScene(scene); });
    run.Wait(settleMs);
}

// Opens the game's menu with the back-to-game button and clicks a GameLinks card; as used here, 1
// is back, 2 save, 3 load, 4 quick save and 5 quick load. The 300 ms wait lets the menu page
// settle before the link is looked for.
void GameMenuLink(StepList& run, int link, const char* what)
{
    run.Click("the game's menu button", BackToGame());
    run.Until("the game's menu", [] { return MenuPageName() == "Game"; });
    run.Wait(300);
    run.Click(what, StepList::Link("GameLinks", link));
}

// A quick save returns straight to the scene; atTheSave runs once that has happened, for instance
// to note the state being saved.
void QuickSave(StepList& run, const char* scene, std::function<void()> atTheSave, uint32_t settleMs)
{
    GameMenuLink(run, 4, "the quick save link");
    run.Until("the game after the quick save", [scene] { return InPlayerScene(scene); });
    run.Do(std::move(atTheSave));
    run.Wait(settleMs);
}

void SaveIntoANewSave(StepList& run, std::function<void()> atTheSave, uint32_t settleMs)
{
    // The save list's count before saving, shared between the step that reads it and the one that
    // checks the new line.
    auto listed = std::make_shared<int32_t>(0);
    GameMenuLink(run, 2, "the save link");
    run.Until("the save page", [] { return MenuPageName() == "Save"; });
    run.Wait(300);
    // The count is read in a step rather than while the run is built, because the list exists only
    // once the save page shows; a missing list counts as 0.
    run.Do([listed] {
        auto* list = dynamic_cast<CLstBoxItem*>(CCore::PeekCore()->FindItem("SaveList"));
        *listed = list ? list->GetCount() : 0;
    });
    run.Click("the save page's save link", StepList::Link("SaveLinks", 1));
    // The save is taken as done when the list has grown by exactly one line, e.g. from 3 to 4.
    run.Until("the save", [listed] {
        auto* list = dynamic_cast<CLstBoxItem*>(CCore::PeekCore()->FindItem("SaveList"));
        return list && list->GetCount() == *listed + 1;
    });
    run.Do(std::move(atTheSave));
    run.Click("the save page's back link", StepList::Link("SaveLinks", 2));
    run.Until("the game's menu", [] { return MenuPageName() == "Game"; });
    run.Wait(300);
    run.Click("the game's menu back link", StepList::Link("GameLinks", 1));
    // Back in the game means no menu page showing and the core out of dialog mode.
    run.Until("the game", [] { return MenuPageName().empty() && !CCore::PeekCore()->IsDialogMode(); });
    run.Wait(settleMs);
}

bool BackAfterTheLoad(const char* scene)
{
    return InPlayerScene(scene) && !CCore::PeekCore()->IsDialogMode() && Evaluate("GLOBAL.returningTo") == "nil";
}

void QuickLoad(StepList& run, const char* scene)
{
    GameMenuLink(run, 5, "the quick load link");
    // Loading is allowed 60 s instead of the default hang limit.
    run.Until("the game after the quick load", [scene] { return BackAfterTheLoad(scene); }, 60000);
}

void LoadTheLastSave(StepList& run, const char* scene)
{
    GameMenuLink(run, 3, "the load link");
    run.Until("the load page", [] { return MenuPageName() == "Load"; });
    run.Wait(300);
    // Aims at the last line, index count - 1; with no saves listed the finder keeps answering
    // false and the click waits.
    run.Click("the last save's line", [](Point& point) {
        auto* list = dynamic_cast<CLstBoxItem*>(CCore::PeekCore()->FindItem("LoadList"));
        return list && list->GetCount() > 0 && StepList::ListLine("LoadList", int(list->GetCount()) - 1)(point);
    });
    run.Wait(300);
    run.Click("the load page's load link", StepList::Link("LoadLinks", 1));
    run.Until("the game after the load", [scene] { return BackAfterTheLoad(scene); }, 60000);
}

// Turns the view toward the first of the three cans whose sprite direction is found, records
// SHOOTER.count, throws, and waits for the count to change and the ball to return.
void KnockACanDown(StepList& run, uint32_t settleMs)
{
    auto before = std::make_shared<std::string>();
    run.Do([before] {
        for (const char* can : {"CanA", "CanB", "CanC"})
        {
            C3DVector direction;
            if (SpriteDirection(can, direction))
            {
                *before = Evaluate("SHOOTER.count");
                LookAlong(direction);
                return;
            }
        }
        // Reached only when none of the three cans gives a direction; the count tells how many
        // were already down.
        Fail("no can stands after " + Evaluate("SHOOTER.count") + " down");
    });
    run.Wait(settleMs);
    run.Click("the ball", StepList::SceneItem("Throw"));
    run.Until("the can down", [before] { return Evaluate("SHOOTER.count") != *before; }, 8000);
    run.Until("the ball back", [] { return Evaluate("WARP_1.ballFlying") == "nil"; });
}

void LookThroughTheTelescope(StepList& run, uint32_t settleMs)
{
    // Turns right until the window is in the still part of the view, so the click cannot turn it.
    run.TurnTo("Window", true, settleMs);
    run.Click("the window", StepList::SceneItem("Window"));
    // The telescope's commentary counts as started once its current line is not -1, and as ended
    // when it is -1 again with no dialogue playing.
    run.Until("the telescope's comments", [] {
        auto* telescope = Current<CLongueVueInterface>();
        return telescope && telescope->GetCurrentLine() != -1;
    });
    run.Until("the comments to end", [] {
        auto* telescope = Current<CLongueVueInterface>();
        return telescope && telescope->GetCurrentLine() == -1 && !Hud()->IsDialogPlaying();
    }, 60000);
    run.Wait(300);
    run.Click("the telescope's back button", BackToGame());
    run.Until("the attic after the telescope", [] { return InPlayerScene("Warp_3"); });
    run.Wait(settleMs);
}

void SetTheControlBox(StepList& run, uint32_t settleMs)
{
    run.Click("the control box's drawer", StepList::SceneItem("DrawerControlBox"));
    run.Until("the control box", [] { return Current<CBoitierDeCommandeInterface>() != nullptr; });
    run.Wait(settleMs);
    // One click per step of the needle, BEAM_LEFT times for the left one and BEAM_RIGHT times for
    // the right.
    for (int i = 0; i < CBoitierDeCommandeInterface::BEAM_LEFT; ++i)
        run.Click("the left needle's raising arrow", PageWidgetStarting("WFlecheD1"));
    for (int i = 0; i < CBoitierDeCommandeInterface::BEAM_RIGHT; ++i)
        run.Click("the right needle's raising arrow", PageWidgetStarting("WFlecheD2"));
    run.Until("the remark on the beam", [] {
        auto* box = Current<CBoitierDeCommandeInterface>();
        return box && box->GetCurrentLine() == CBoitierDeCommandeInterface::LINE_BEAM;
    });
    // Logs the needles' values and whether the beam shows.
    run.Do([] {
        auto* box = Current<CBoitierDeCommandeInterface>();
        std::fprintf(stderr, "the control box: needles at %d and %d, the beam %s\n", box->GetLeftValue(),
                     box->GetRightValue(), box->GetBeam() && box->GetBeam()->IsVisible() ? "shown" : "hidden");
    });
    run.Until("the remark to end", [] {
        auto* box = Current<CBoitierDeCommandeInterface>();
        return box && box->GetCurrentLine() == -1 && !Hud()->IsDialogPlaying();
    });
    // The back button is pressed by hand instead of with Click: the press draws a remark, the
    // button is held until that remark ends, and only then is it released, after which the cabinet
    // returns.
    run.MoveTo("the control box's back button", BackToGame());
    run.Wait(200);
    run.Do([] { InjectMouseButton(0, true); });
    run.Until("the remark drawn by the press to end", [] {
        auto* box = Current<CBoitierDeCommandeInterface>();
        return box && box->GetCurrentLine() == -1 && !Hud()->IsDialogPlaying();
    });
    run.Wait(200);
    run.Do([] { InjectMouseButton(0, false); });
    run.Until("the cabinet after the control box", [] { return InPlayerScene("Cabinet"); });
    run.Wait(settleMs);
}

namespace
{
// What a player does on a puzzle's page, one gesture at a time: the pointer onto a widget, a
// press, a release, or a wait until the page is ready for the next.
struct Gesture
{
    // MOVE puts the pointer on the widget; PRESS and RELEASE work the left button where the
    // pointer is; AWAIT holds the queue until ready answers true.
    enum Kind
    {
        MOVE,
        PRESS,
        RELEASE,
        AWAIT
    } kind;
    // The page widget's name, used only by MOVE.
    std::string widget;
    // The condition tested by AWAIT; null for the other kinds.
    std::function<bool()> ready;
};
using Gestures = std::deque<Gesture>;

// A click on the page's widget: onto it, press, release.
void AddClick(Gestures& gestures, const std::string& widget)
{
    // PRESS and RELEASE take no widget; they act where MOVE left the pointer.
    gestures.push_back({Gesture::MOVE, widget, nullptr});
    gestures.push_back({Gesture::PRESS, "", nullptr});
    gestures.push_back({Gesture::RELEASE, "", nullptr});
}

// Whether the page takes the mouse: no line is spoken over it and the pointer shows.
bool Quiet()
{
    // Both a spoken line and a hidden cursor mean the page is not yet taking the mouse.
    CCore* core = CCore::PeekCore();
    return core && Hud() && !Hud()->IsDialogPlaying() && core->GetFlags().m_bCursorShown != 0;
}

// The pause between two gestures, counted from the end of the last one.
constexpr uint32_t GESTURE_MS = 200;

// Plays the gestures that plan gives once the page is there and quiet: each GESTURE_MS after the
// last, never while a transition holds the buttons.
void PlayGestures(StepList& run, const char* what, std::function<Gestures()> plan)
{
    // Shared across the step's passes: the queue, whether it has been planned, and when the last
    // gesture ended.
    auto gestures = std::make_shared<Gestures>();
    auto planned = std::make_shared<bool>(false);
    auto mark = std::make_shared<Mark>();
    run.Add([what, plan, gestures, planned, mark] {
        if (!*planned)
        {
            // The plan is made only once the page is quiet, so it reads the puzzle's state as the
            // player would first see it.
            if (!Quiet())
                return false;
            *gestures = plan();
            *planned = true;
            // Setting the mark here makes even the first gesture wait GESTURE_MS.
            mark->Set();
        }
        if (gestures->empty())
            return true;
        CCore* core = CCore::PeekCore();
        // A due gesture still waits while a transition holds the buttons.
        if (!mark->Waited(GESTURE_MS) || core->IsTransitionRunning())
            return false;
        // Copied, because the front is popped below.
        const Gesture gesture = gestures->front();
        switch (gesture.kind)
        {
        case Gesture::MOVE:
        {
            CWidget* widget = PageWidget(gesture.widget);
            if (!widget)
                Fail(std::string(what) + ": no widget " + gesture.widget);
            int x = 0, y = 0;
            ClickPoint(widget, x, y);
            MoveMouseTo(x, y);
            break;
        }
        case Gesture::PRESS:
        case Gesture::RELEASE:
            InjectMouseButton(0, gesture.kind == Gesture::PRESS);
            break;
        case Gesture::AWAIT:
            // An AWAIT stays at the front and is tested again at each pass; once it holds, the
            // next gesture waits GESTURE_MS from that moment.
            if (!gesture.ready())
                return false;
            break;
        }
        gestures->pop_front();
        mark->Set();
        // False even after the last pop; the next pass finds the queue empty and ends the step.
        return false;
    });
}

template <class Page>
void OpenDrawer(StepList& run, const char* drawer, uint32_t settleMs)
{
    // Clicks the drawer in the scene and waits until its puzzle page of type Page is current.
    run.Click(drawer, StepList::SceneItem(drawer));
    run.Until(drawer, [] { return Current<Page>() != nullptr; });
    run.Wait(settleMs);
}

void BackInTheCabinet(StepList& run, const char* drawer, uint32_t settleMs)
{
    // Solving a drawer ends back in the cabinet; up to 60 s is allowed for that return.
    run.Until(drawer, [] { return InPlayerScene("Cabinet"); }, 60000);
    run.Wait(settleMs);
    run.Do([drawer] { std::fprintf(stderr, "%s solved\n", drawer); });
}

// The pick grids: the cells that carry the answer's ideograms clicked.
void SolveTaps(StepList& run)
{
    PlayGestures(run, "the taps", [] {
        Gestures gestures;
        // The cells come from the board's answer, in its order, as read when the page first turns
        // quiet.
        for (int32_t cell : Current<CRobinetInterface>()->GetBoard()->answer)
            AddClick(gestures, "CASEROBINET(" + std::to_string(cell) + ")");
        return gestures;
    });
}

void SolveGrid(StepList& run)
{
    PlayGestures(run, "the grid", [] {
        Gestures gestures;
        // For each required ideogram in order, every cell that shows it is clicked.
        for (int32_t ideogram : CIdeogrammesInterface::REQUIRED)
            for (int32_t cell = 0; cell < CPickGridPage::CELLS; ++cell)
                if (CIdeogrammesInterface::IDEOGRAMS[cell] == ideogram)
                    AddClick(gestures, "IDEOGRAM(" + std::to_string(cell) + ")");
        return gestures;
    });
}

void SolveLevers(StepList& run)
{
    PlayGestures(run, "the levers", [] {
        Gestures gestures;
        // Each 'G' of SEQUENCE pulls Levier0, any other letter pulls Levier1.
        for (const char* side = CPorteNezInterface::SEQUENCE; *side; ++side)
            AddClick(gestures, *side == 'G' ? "Levier0" : "Levier1");
        return gestures;
    });
}

// The light isotope alone on the left pan against another on the right: one weighing finds it.
void SolveScale(StepList& run)
{
    PlayGestures(run, "the scale", [] {
        CBalanceInterface* scale = Current<CBalanceInterface>();
        const int32_t light = scale->GetLightIsotope();
        // Any isotope other than the light one does: 1 when the light one is 0, else 0.
        const int32_t other = light == 0 ? 1 : 0;
        Gestures gestures;
        for (auto [isotope, pan] : {std::pair<int32_t, const char*>{light, "LEFT"}, {other, "RIGHT"}})
        {
            // Drags the isotope's widget, named by its number, onto the pan: press on it, move,
            // release over the pan.
            gestures.push_back({Gesture::MOVE, std::to_string(isotope), nullptr});
            gestures.push_back({Gesture::PRESS, "", nullptr});
            gestures.push_back({Gesture::MOVE, pan, nullptr});
            gestures.push_back({Gesture::RELEASE, "", nullptr});
        }
        AddClick(gestures, "BUTTON");
        return gestures;
    });
}

// The shape of each problem's result pressed once the last answer has been judged, until the
// shutter is open.
void SolveShapes(StepList& run)
{
    // Runs its own cycle instead of a planned queue, because each problem shows only after the
    // last answer is judged; phase 0 moves onto the result's shape, 1 presses and 2 releases.
    auto mark = std::make_shared<Mark>();
    auto phase = std::make_shared<int>(0);
    run.Add([mark, phase] {
        CPolygonesInterface* shapes = Current<CPolygonesInterface>();
        // The step ends when the shapes' page has gone.
        if (!shapes)
            return true;
        // Waits between gestures, while the page is not quiet, while an answer is pending and once
        // progress reaches PROGRESS_END.
        if (!mark->Waited(GESTURE_MS) || !Quiet() || shapes->IsAnswerPending() ||
            shapes->GetProgress() == CPolygonesInterface::PROGRESS_END)
            return false;
        if (*phase == 0)
        {
            const CShapeProblem* problem = shapes->GetProblem();
            if (!problem)
                Fail("the shapes show no problem");
            CWidget* shape = shapes->GetShape(CPolygonesInterface::NumberToSlot(problem->result));
            int x = 0, y = 0;
            ClickPoint(shape, x, y);
            MoveMouseTo(x, y);
        }
        else
            InjectMouseButton(0, *phase == 1);
        *phase = (*phase + 1) % 3;
        mark->Set();
        return false;
    });
}

// Each lunar key, then the ideogram key of the note it plays, every note heard to its end.
void SolveEducator(StepList& run)
{
    PlayGestures(run, "the educator", [] {
        CEducateurHarmoniqueInterface* educator = Current<CEducateurHarmoniqueInterface>();
        // True when no note of the keys is playing, or when the page has gone, so a closing page
        // cannot hold the queue.
        auto silent = [] {
            CEducateurHarmoniqueInterface* page = Current<CEducateurHarmoniqueInterface>();
            if (!page)
                return true;
            for (int32_t note = 0; note < CEducateurHarmoniqueInterface::KEYS; ++note)
                if (page->GetSoundManager()->IsSndPlaying(CEducateurHarmoniqueInterface::NoteName(note)))
                    return false;
            return true;
        };
        Gestures gestures;
        for (int32_t key = 0; key < CEducateurHarmoniqueInterface::KEYS; ++key)
        {
            // Every key is clicked only after silence, so each note is heard to its end before the
            // next click.
            gestures.push_back({Gesture::AWAIT, "", silent});
            AddClick(gestures, "LUNAIRE(" + std::to_string(key) + ")");
            gestures.push_back({Gesture::AWAIT, "", silent});
            AddClick(gestures, "IDEO(" + std::to_string(educator->GetHiddenNote(key)) + ")");
        }
        return gestures;
    });
}
} // namespace

// Opens the named drawer with its page type and adds that puzzle's solution; every known drawer
// then waits to be back in the cabinet.
void SolveDrawer(StepList& run, const char* drawer, uint32_t settleMs)
{
    const std::string name = drawer;
    if (name == "DrawerTaps")
    {
        OpenDrawer<CRobinetInterface>(run, drawer, settleMs);
        SolveTaps(run);
    }
    else if (name == "DrawerGrid")
    {
        OpenDrawer<CIdeogrammesInterface>(run, drawer, settleMs);
        SolveGrid(run);
    }
    else if (name == "DrawerLevers")
    {
        OpenDrawer<CPorteNezInterface>(run, drawer, settleMs);
        SolveLevers(run);
    }
    else if (name == "DrawerScale")
    {
        OpenDrawer<CBalanceInterface>(run, drawer, settleMs);
        SolveScale(run);
    }
    else if (name == "DrawerShapes")
    {
        OpenDrawer<CPolygonesInterface>(run, drawer, settleMs);
        SolveShapes(run);
    }
    else if (name == "DrawerEducator")
    {
        OpenDrawer<CEducateurHarmoniqueInterface>(run, drawer, settleMs);
        SolveEducator(run);
    }
    else
        Fail("no drawer " + name);
    BackInTheCabinet(run, drawer, settleMs);
}

namespace
{
// The keypad's keys for an answer: the units digit first (the one edited at the start), then the
// twenties digit; each digit is bars of five, then dots; then the key that submits.
std::deque<std::string> KeypadAnswer(int twenties, int units)
{
    // For twenties 1 and units 7 the keys are BAR, POINT, POINT, ANSWER(0), POINT, CANCEL; a digit
    // of 0 adds no key.
    std::deque<std::string> keys;
    auto digit = [&keys](int value) {
        for (int i = 0; i < value / 5; ++i)
            keys.push_back("BAR");
        for (int i = 0; i < value % 5; ++i)
            keys.push_back("POINT");
    };
    digit(units);
    keys.push_back("ANSWER(0)");
    digit(twenties);
    keys.push_back("CANCEL");
    return keys;
}
} // namespace

void AnswerTheKeypad(StepList& run)
{
    // Logs the question asked, then clicks the keys for the page's expected twenties and units.
    PlayGestures(run, "the keypad", [] {
        CClavierNumeriqueInterface* keypad = Current<CClavierNumeriqueInterface>();
        std::fprintf(stderr, "keypad: %d twenties and %d units asked\n", keypad->GetQuestionTwenties(),
                     keypad->GetQuestionUnits());
        Gestures gestures;
        for (const std::string& key : KeypadAnswer(keypad->GetExpectedTwenties(), keypad->GetExpectedUnits()))
            AddClick(gestures, key);
        return gestures;
    });
}
} // namespace e2e
