// The workshop end to end on the sample: the player takes the bench's objects (they arrive in the
// workshop's pile), a right click opens the workshop (a screenshot: tabs, cells, the pile, the
// avatar, the first-opening help), an arrival is stored in an empty cell and the rest with
// "StoreAll"; one strap dropped on the other makes the long strap (the pile gets it back, the
// history button is enabled); two inputs of the three-input rule show the question mark (a
// screenshot), the third completes it; the rule with a QI key raises the QI; the rule with a tool
// plays its voice-over and gives the tool back; the pair that no rule takes shows text 91; a
// right click while carrying the long strap closes the workshop with the strap still carried, the
// scene's script hears "ObjectInHandChanged", and in the attic the strap opens the door's keypad.
//
// A second run plays the hand on the desk with the mouse: the note taken (it is read in the
// journal) is in the hand, and the workshop opened then carries it, and names it once the first
// opening's help has been shown; closed, the note is in the hand
// again. The key then taken goes into the hand in its place, and the workshop opened again carries
// the key and names it, with the note in its pile (screenshots).
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/Inventory.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "resources/StringManager.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eSteps.h"
#include "E2eGame.h"
#include "E2eStory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;
constexpr uint32_t SETTLE_MS = 1500;
constexpr uint32_t CLICK_MS = 120;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

CGameInterface* Hud()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

CAtelierInterface* Workshop()
{
    CCore* core = Core();
    return core ? dynamic_cast<CAtelierInterface*>(core->GetCurrentInterface()) : nullptr;
}

void Run(const char* script) { e2e::RunOrFail(script); }

bool InScene(const char* name)
{
    CCore* core = Core();
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene && std::string(scene) == name && !core->IsTransitionRunning();
}

// The workshop widget whose name begins with the prefix, searched through the groups.
CWidget* WorkshopWidget(const std::string& prefix)
{
    CAtelierInterface* page = Workshop();
    return page ? e2e::FindWidgetByPrefix(page->GetRoot(), prefix) : nullptr;
}

// The screen pixel at the middle of a widget.
void Centre(const CWidget* widget, int& x, int& y)
{
    const float w = float(GetBackBuffer().width), h = float(GetBackBuffer().height);
    x = int((widget->m_X + widget->m_W / 2) * w);
    y = int((widget->m_Y + widget->m_H / 2) * h);
}

void Shot(const char* name)
{
    e2e::WriteShot(name, e2e::ReadBackBuffer(), GetBackBuffer().width, GetBackBuffer().height);
}

std::string Text(int32_t id)
{
    const char* text = Core()->GetStringManager()->GetString(uint32_t(id));
    return text ? text : "";
}

// The workshop in one line: the pile, the carried object, the objects of the shown tab.
std::string Store()
{
    const CInventoryStore& store = GetInventory();
    std::string text = "pile";
    for (const CInventoryObject& arrival : store.m_Arrivals)
        text += " " + arrival.m_Name;
    text += "; carried " + (store.m_Carried.IsEmpty() ? std::string("nothing") : store.m_Carried.m_Name);
    text += "; tab";
    for (int32_t y = 0; y < INVENTORY_ROWS; ++y)
        for (int32_t x = 0; x < INVENTORY_COLUMNS; ++x)
        {
            auto cell = store.m_Tabs[store.m_nCurrentTab].find(InventoryCell(x, y));
            if (cell != store.m_Tabs[store.m_nCurrentTab].end() && !cell->second.IsEmpty())
                text += " " + cell->second.m_Name;
        }
    return text;
}

// The run as a list of steps, each called at every driver pass until it answers true.
using Step = std::function<bool()>;
std::vector<Step> g_steps;
size_t g_next = 0;
int g_step = 0;
e2e::Mark g_mark;
bool g_marked = false;
int32_t g_qi = 0;
std::string g_saved; // the workshop as the save found it

// The in-game interface's message, as the workshop shows its hints and refusals there.
std::string Message()
{
    CWidget* area = Hud()->m_pActiveInfoArea;
    if (!area || !area->m_pItem || area->m_pItem->GetKind() != KIND_TEXT)
        return "<none>";
    return static_cast<CTxtItem*>(area->m_pItem)->GetText();
}

bool Waited(uint32_t ms)
{
    if (!g_marked)
    {
        g_mark.Set();
        g_marked = true;
    }
    if (!g_mark.Waited(ms))
        return false;
    g_marked = false;
    return true;
}

void Add(Step step) { g_steps.push_back(std::move(step)); }
void Do(std::function<void()> action)
{
    Add([action] {
        action();
        return true;
    });
}
void Wait(uint32_t ms)
{
    Add([ms] { return Waited(ms); });
}
// Waits for the condition, failing the run after a long wait.
void Until(const char* what, std::function<bool()> condition)
{
    Add([what, condition] {
        if (condition())
        {
            g_marked = false;
            return true;
        }
        if (Waited(e2e::HANG_MS))
            Fail(std::string("waited too long for ") + what);
        return false;
    });
}
// A click (press, then release) of the button on the workshop widget whose name begins with the
// prefix, the widget looked up when the click starts.
void ClickWidget(const std::string& prefix, int button = 0)
{
    Add([prefix] {
        CWidget* widget = WorkshopWidget(prefix);
        if (!widget)
            Fail("no workshop widget " + prefix + " (" + Store() + ")");
        int x = 0, y = 0;
        Centre(widget, x, y);
        e2e::MoveMouseTo(x, y);
        return true;
    });
    Wait(CLICK_MS);
    Do([button] { InjectMouseButton(button, true); });
    Wait(CLICK_MS);
    Do([button] { InjectMouseButton(button, false); });
    Wait(CLICK_MS);
}
void RightClick()
{
    Do([] { InjectMouseButton(1, true); });
    Wait(CLICK_MS);
    Do([] { InjectMouseButton(1, false); });
    Wait(CLICK_MS);
}

bool Idle()
{
    CAtelierInterface* page = Workshop();
    return page && page->m_bReady && page->m_nCombiState == 0 && !page->IsBusy();
}

const char* const kBench[] = {"SangleCourte",     "SangleMoyenne", "Casserole",  "FruitDeGladiata",
                              "FruitDeVoracia",   "BidonDAcide",   "CotonLunaire", "TonneletDePoudre",
                              "BarreDeFer",       "Plume",         "Caillou"};

void Script()
{
    Do([] { Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Bench', '')"); });
    Until("the bench", [] { return InScene("Bench"); });
    Wait(SETTLE_MS);
    Do([] {
        Shot("workshop-bench");
        // The bench's objects taken as a click takes them; the hand lets the last one go.
        for (const char* object : kBench)
            Run(("BENCH.SpriteNotify('Bench" + std::string(object) + "', 1, 1)").c_str());
        Run("RemDraggedItem('')");
        std::fprintf(stderr, "taken: %s\n", Store().c_str());
        e2e::MoveMouseTo(320, 200);
    });
    Wait(SETTLE_MS);
    RightClick();
    Until("the workshop", [] { return Workshop() != nullptr; });
    Wait(SETTLE_MS);
    Do([] {
        Shot("workshop-open");
        std::fprintf(stderr, "open: %s; help %s\n", Store().c_str(),
                     !Text(3784).empty() && Message() == Text(3784) ? "shown" : Message().c_str());
    });
    // The front arrival into the first cell, then the rest of the pile with "StoreAll".
    ClickWidget("objcaph(");
    ClickWidget("voidinv(0 0)");
    Do([] { std::fprintf(stderr, "stored one: %s\n", Store().c_str()); });
    ClickWidget("StoreAll");
    Do([] { std::fprintf(stderr, "stored all: %s\n", Store().c_str()); });
    // One strap on the other: the long strap flies to the pile; the history is enabled.
    ClickWidget("objinv(SangleCourte ");
    ClickWidget("objinv(SangleMoyenne ");
    Until("the straps combined", [] { return Idle() && !GetInventory().m_Arrivals.empty(); });
    Wait(SETTLE_MS);
    Do([] {
        Shot("workshop-strap");
        CWidget* history = WorkshopWidget("Bricolage");
        std::fprintf(stderr, "straps: %s; history %s\n", Store().c_str(),
                     history && history->m_bEnabled ? "enabled" : "disabled");
    });
    // The history from its button: the straps' row; closing it gives the workshop back.
    ClickWidget("Bricolage");
    Until("the history", [] { return Workshop() == nullptr && Core()->GetCurrentInterface() != Hud(); });
    Wait(SETTLE_MS);
    Do([] {
        Shot("workshop-history");
        std::fprintf(stderr, "history: %zu row\n", GetCombiHistory().size());
        Run("StopPuzzle()");
    });
    Until("the workshop again", [] { return Idle(); });
    Wait(SETTLE_MS);
    // A save made with the workshop open, loaded at the end of the run.
    Do([] {
        Run("UpdateTextSav('Ada') R = SaveGameSav(1, 'Atelier')");
        g_saved = Store();
        std::fprintf(stderr, "saved: %s\n", e2e::Evaluate("R") == "0" ? "yes" : e2e::Evaluate("R").c_str());
    });
    // Two inputs of the three-input rule: the third slot shows the question mark.
    ClickWidget("objinv(Casserole ");
    ClickWidget("objinv(FruitDeGladiata ");
    Until("the pending formula", [] { return Idle() && WorkshopWidget("unknowncmb(") != nullptr; });
    Wait(SETTLE_MS);
    Do([] {
        Shot("workshop-question");
        std::fprintf(stderr, "formula: %s shown\n", WorkshopWidget("unknowncmb(") ? "question mark" : "nothing");
    });
    ClickWidget("objinv(FruitDeVoracia ");
    ClickWidget("unknowncmb(");
    Until("the mix", [] { return Idle() && GetInventory().m_Arrivals.size() >= 2; });
    Do([] { std::fprintf(stderr, "mixed: %s\n", Store().c_str()); });
    // The rule with a QI key: two results, the QI raised the first time.
    Do([] { g_qi = Hud()->GetQI(); });
    ClickWidget("objinv(BidonDAcide ");
    ClickWidget("objinv(CotonLunaire ");
    Until("the guncotton", [] { return Idle() && GetInventory().m_Arrivals.size() >= 4; });
    Do([] {
        std::fprintf(stderr, "guncotton: %s; QI %s\n", Store().c_str(), Hud()->GetQI() > g_qi ? "raised" : "unchanged");
    });
    // The rule with a tool and a voice-over: the keg broken open, the bar back in the pile once
    // the line has been said.
    ClickWidget("objinv(TonneletDePoudre ");
    ClickWidget("objinv(BarreDeFer ");
    Until("the gunpowder", [] { return Idle() && GetInventory().m_Arrivals.size() >= 6; });
    Do([] {
        std::fprintf(stderr, "gunpowder: %s; line %s said\n", Store().c_str(), e2e::Evaluate("AtelierLastVoixOff").c_str());
    });
    // The pair that no rule takes: text 91, nothing moves.
    ClickWidget("objinv(Plume ");
    ClickWidget("objinv(Caillou ");
    Do([] {
        std::fprintf(stderr, "no rule: %s; message %s\n", Store().c_str(), Message() == Text(91) ? "91" : Message().c_str());
    });
    ClickWidget("voidinv(");
    // The long strap out of the pile and carried out of the workshop.
    ClickWidget("StoreAll");
    ClickWidget("objinv(SangleLongue ");
    Do([] { e2e::MoveMouseTo(320, 200); });
    Wait(SETTLE_MS);
    Do([] { Shot("workshop-carrying"); });
    RightClick();
    Until("the workshop closed", [] { return Workshop() == nullptr; });
    Wait(SETTLE_MS);
    Do([] {
        const CInventoryStore& store = GetInventory();
        std::fprintf(stderr, "closed: carried %s%s; the scene heard %s\n", store.m_Carried.m_Name.c_str(),
                     store.m_pDragSprite && Hud()->GetDraggedItem() == static_cast<CItem*>(store.m_pDragSprite) ? " on the HUD" : "",
                     e2e::Evaluate("GLOBAL.objectInHand").c_str());
        Run("SetStateLevel('Level1', 'Level1', 'Warp_3', '')");
    });
    Until("the attic", [] { return InScene("Warp_3") && !Hud()->IsDialogPlaying(); });
    Wait(SETTLE_MS);
    Do([] { Run("StopDialog() WARP_3.ZoneClicNotify('AtticDoor', 1, 1)"); });
    Until("the keypad", [] { return Core()->GetCurrentInterface() != Hud(); });
    Wait(SETTLE_MS);
    Do([] {
        Shot("workshop-keypad");
        std::fprintf(stderr, "the long strap opens the keypad\n");
        Run("StopPuzzle()");
    });
    Until("the attic again", [] { return Core()->GetCurrentInterface() == Hud(); });
    Wait(SETTLE_MS);
    // The save loaded: the workshop shows what it held when the save was made.
    Do([] {
        Run("UpdateTextSav('Ada') R = RestaureGameSav(1)");
        if (e2e::Evaluate("R") != "0")
            Fail("the load answered " + e2e::Evaluate("R"));
    });
    Wait(SETTLE_MS);
    Do([] { e2e::MoveMouseTo(320, 200); });
    RightClick();
    Until("the loaded workshop", [] { return Workshop() != nullptr; });
    Wait(SETTLE_MS);
    Do([] {
        Shot("workshop-loaded");
        std::fprintf(stderr, "loaded: %s\n", Store() == g_saved ? "as saved" : (Store() + " for " + g_saved).c_str());
        g_step = 1;
        Run("ExitGame()");
    });
}

// ---- The hand on the desk.

e2e::StepList g_hand;

// What the hand's frame shows.
std::string InHand()
{
    CItem* held = Hud()->m_pInHand && Hud()->m_pInHand->m_bVisible ? Hud()->m_pInHand->GetObject() : nullptr;
    return held ? held->GetName() : "nothing";
}

// The workshop opened on the desk, as the player sees it: what it carries and says, its pile.
void TellTheWorkshop(const char* when, const char* shot, int32_t objectText)
{
    g_hand.Until("the carried object's text", [objectText] { return Message() == Text(105) + Text(objectText); });
    g_hand.Do([when, shot, objectText] {
        Shot(shot);
        std::fprintf(stderr, "%s: %s; the text names %s\n", when, Store().c_str(),
                     Message() == Text(105) + Text(objectText) ? "it" : Message().c_str());
    });
}

void HandScript()
{
    g_hand.Do([] { Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Desk', '')"); });
    g_hand.Until("the desk", [] { return e2e::InPlayerScene("Desk"); });
    g_hand.Wait(SETTLE_MS);
    // The note, read in the journal as it is taken.
    g_hand.Click("the note", e2e::StepList::SceneItem("DeskNote"));
    g_hand.Until("the journal", [] { return HasObject("Note", true) && Core()->GetCurrentInterface() != Hud(); });
    g_hand.Wait(SETTLE_MS);
    g_hand.Click("the journal's back button", e2e::BackToGame());
    g_hand.Until("the desk again", [] { return e2e::InPlayerScene("Desk"); });
    g_hand.Wait(SETTLE_MS);
    g_hand.Do([] { std::fprintf(stderr, "the note taken: in the hand %s\n", InHand().c_str()); });
    e2e::OpenWorkshop(g_hand, SETTLE_MS);
    g_hand.Do([] {
        Shot("hand-help");
        std::fprintf(stderr, "the first opening's help: %s\n", Message() == Text(3784) ? "shown" : Message().c_str());
    });
    TellTheWorkshop("the workshop", "hand-note", 5131);
    e2e::CloseWorkshop(g_hand, "Desk", SETTLE_MS);
    g_hand.Do([] { std::fprintf(stderr, "closed: in the hand %s\n", InHand().c_str()); });
    // The key, taken into the hand in the note's place.
    g_hand.Click("the key", e2e::StepList::SceneItem("DeskKey"));
    g_hand.Until("the key in the hand", [] { return InHand() == "Key"; });
    g_hand.Wait(SETTLE_MS);
    g_hand.Do([] {
        Shot("hand-key-taken");
        std::fprintf(stderr, "the key taken: in the hand %s\n", InHand().c_str());
    });
    e2e::OpenWorkshop(g_hand, SETTLE_MS);
    TellTheWorkshop("the workshop again", "hand-key", 5130);
    e2e::CloseWorkshop(g_hand, "Desk", SETTLE_MS);
    g_hand.Do([] { std::fprintf(stderr, "closed again: in the hand %s\n", InHand().c_str()); });
    g_hand.EndGame();
}

void Drive(CTimedTask*)
{
    if (!Core() || !Hud() || g_next >= g_steps.size())
        return;
    if (g_steps[g_next]())
        ++g_next;
}

[[noreturn]] void RunGame()
{
    Script();
    e2e::RunGameApp({{"workshop e2e failed", &g_step, 1, &Drive, DRIVER_LIMIT_SECONDS}});
}

[[noreturn]] void RunHand()
{
    HandScript();
    e2e::RunSteps(g_hand, "workshop hand e2e failed", DRIVER_LIMIT_SECONDS);
}
} // namespace

TEST(EndToEnd, TheWorkshopCombinesTheBenchsObjects)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "taken: pile Caillou Plume BarreDeFer TonneletDePoudre CotonLunaire BidonDAcide FruitDeVoracia "
                "FruitDeGladiata Casserole SangleMoyenne SangleCourte; carried nothing; tab\n"
                "open: pile Caillou Plume .* SangleCourte; carried nothing; tab; help shown\n"
                "stored one: pile Plume .* SangleCourte; carried nothing; tab Caillou\n"
                "stored all: pile; carried nothing; tab Caillou Plume BarreDeFer TonneletDePoudre CotonLunaire "
                "BidonDAcide FruitDeVoracia FruitDeGladiata Casserole SangleMoyenne SangleCourte\n"
                "straps: pile SangleLongue; carried nothing; tab Caillou Plume BarreDeFer TonneletDePoudre "
                "CotonLunaire BidonDAcide FruitDeVoracia FruitDeGladiata Casserole; history enabled\n"
                "history: 1 row\n"
                "saved: yes\n"
                "formula: question mark shown\n"
                "mixed: pile MelangeGladiataVoracia SangleLongue; carried nothing; tab Caillou Plume BarreDeFer "
                "TonneletDePoudre CotonLunaire BidonDAcide\n"
                "guncotton: pile Fulmicoton BidonVide MelangeGladiataVoracia SangleLongue; carried nothing; tab "
                "Caillou Plume BarreDeFer TonneletDePoudre; QI raised\n"
                "gunpowder: pile BarreDeFer PoudreAFusil Fulmicoton BidonVide MelangeGladiataVoracia SangleLongue; "
                "carried nothing; tab Caillou Plume; line 2977 said\n"
                "no rule: pile BarreDeFer .* SangleLongue; carried Plume; tab Caillou; message 91\n"
                "closed: carried SangleLongue on the HUD; the scene heard SangleLongue\n"
                "the long strap opens the keypad\n"
                "loaded: as saved\n"
                "ended");
    SetProgramPath("");
}

TEST(EndToEnd, TheWorkshopCarriesTheObjectInTheHand)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    EXPECT_EXIT(RunHand(), ::testing::ExitedWithCode(0),
                "the note taken: in the hand Note\n"
                "the first opening's help: shown\n"
                "the workshop: pile; carried Note; tab; the text names it\n"
                "closed: in the hand Note\n"
                "the key taken: in the hand Key\n"
                "the workshop again: pile Note; carried Key; tab; the text names it\n"
                "closed again: in the hand Key\n"
                "ended");
    SetProgramPath("");
}
