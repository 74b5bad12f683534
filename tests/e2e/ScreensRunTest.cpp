// Every in-game page and puzzle screen of the sample at the screen size it runs at, end to end:
// the game application starts in a process of its own on a copy of the sample data; in the hall
// the player holds some objects, money, a learned ideogram, the journal's note and the board's
// clues. The in-game display shows its gauges and counters, then each screen is opened in turn as
// its script opens it. On each, every clickable picture must lie where its click lands and nothing
// may be cut off by the screen's edge; then one of its controls is clicked at the middle of its
// picture, as a player clicks what he sees (an isotope is carried to a pan), and what the screen
// did is reported. Screenshots of each screen go to ALDANE_E2E_SHOTS.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/Enquete.h"
#include "game/app/Journal.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/IdeogramBook.h"
#include "game/inventory/Inventory.h"
#include "game/puzzles/Balance.h"
#include "game/puzzles/ClavierNumerique.h"
#include "game/puzzles/EducateurHarmonique.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/ButtonItem.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 240.0;
constexpr uint32_t SETTLE_MS = 800;
constexpr uint32_t CLICK_MS = 150;
constexpr uint32_t EFFECT_MS = 500;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }
CGameInterface* Hud() { return Core() ? dynamic_cast<CGameInterface*>(Core()->GetMainInterface()) : nullptr; }
void Run(const char* script) { e2e::RunOrFail(script); }
template <class Page> Page* Current() { return dynamic_cast<Page*>(Core()->GetCurrentInterface()); }

bool InHall()
{
    CCore* core = Core();
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene && std::string(scene) == "Warp_1" && core->GetCurrentInterface() == core->GetMainInterface() &&
           !core->IsTransitionRunning() && !core->GetOpenPage();
}

// The first widget of the current page whose name begins with the prefix.
CWidget* PageWidget(const std::string& prefix)
{
    CWidget* widget = e2e::FindWidgetByPrefix(Core()->GetCurrentInterface()->GetRoot(), prefix);
    if (!widget)
        Fail("no widget " + prefix);
    return widget;
}

std::string Misplaced() { return e2e::MisplacedPictures(Core()->GetCurrentInterface()); }

// What a click did as a player hears it: the in-game interface's script hears the pages' sound
// events (the last one since the click), else the line a character said about it.
std::string HeardSound()
{
    const std::string sound = e2e::Evaluate("E2E_SOUND");
    if (!sound.empty())
        return sound;
    CWidget* area = Hud()->m_pActiveInfoArea;
    auto* text = area && area->m_bVisible && area->m_pItem ? dynamic_cast<CTxtItem*>(area->m_pItem) : nullptr;
    return "said \"" + (text ? text->GetText() : std::string()) + "\"";
}

// The objects of the workshop's shown tab, in their cells' order.
std::string TabObjects()
{
    const CInventoryStore& store = GetInventory();
    std::string text;
    for (int32_t y = 0; y < INVENTORY_ROWS; ++y)
        for (int32_t x = 0; x < INVENTORY_COLUMNS; ++x)
        {
            auto cell = store.m_Tabs[store.m_nCurrentTab].find(InventoryCell(x, y));
            if (cell != store.m_Tabs[store.m_nCurrentTab].end() && !cell->second.IsEmpty())
                text += (text.empty() ? "" : " ") + cell->second.m_Name;
        }
    return text;
}

// The pure red pixels around a widget (2 pixels beyond its edges).
int RedPixels(CWidget* widget)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    const int width = int(GetBackBuffer().width), height = int(GetBackBuffer().height);
    const int left = int(widget->m_X * float(width)) - 2, top = int(widget->m_Y * float(height)) - 2;
    const int right = int((widget->m_X + widget->m_W) * float(width)) + 2;
    const int bottom = int((widget->m_Y + widget->m_H) * float(height)) + 2;
    int red = 0;
    for (int y = std::max(0, top); y < std::min(height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(width, right); ++x)
        {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            red += (p >> 16 & 255) > 200 && (p >> 8 & 255) < 40 && (p & 255) < 40;
        }
    return red;
}

// The information line as the player sees it.
std::string InfoLine()
{
    CWidget* line = Hud()->m_pTxtInfo;
    auto* text = line && line->m_bVisible && line->m_pItem ? dynamic_cast<CTxtItem*>(line->m_pItem) : nullptr;
    return text ? "\"" + text->GetText() + "\"" : std::string("hidden");
}

// The text of the text area at the bottom of the screen, "none" when it has none.
std::string TextArea()
{
    CWidget* area = Hud()->m_pActiveInfoArea;
    auto* text = area && area->m_pItem ? dynamic_cast<CTxtItem*>(area->m_pItem) : nullptr;
    return text ? "\"" + text->GetText() + "\"" : std::string("none");
}

// One screen of the tour: how its script opens it, the name of its shot, the widget a player
// clicks on it (with, for a drag, where he lets go), and what is reported once the click has had
// its effect.
struct Screen
{
    const char* name;
    const char* open;
    const char* control;
    const char* dropOn;
    std::function<std::string()> effect;
    // A control the mouse rests on before the screen closes, whose hint shows on the
    // information line (or where the report says); and how long the screen stays open at least.
    const char* hover = nullptr;
    uint32_t lingerMs = 0;
    std::function<std::string()> hoverReport = InfoLine;
};

const std::vector<Screen>& Screens()
{
    static const std::vector<Screen> screens = {
        // Opened while the note just taken is announced on the information line: the line has
        // gone, with the taken object's frame, when the workshop closes.
        {"workshop", "SendCommandInterface('OpenInventory', '')", "StoreAll", nullptr,
         [] { return "stored: " + TabObjects() + "; misplaced " + Misplaced(); }, nullptr, 3500},
        {"journal", "StartPuzzle('Journal')", "JournalWPic", nullptr,
         [] {
             auto* journal = Current<CJournalInterface>();
             return std::string("the note full screen ") + (journal && journal->m_pPicture->m_bVisible ? "yes" : "no");
         }},
        {"board", "StartPuzzle('Enquete')", "WCacheVignette_01", nullptr,
         [] {
             auto* board = Current<CEnqueteInterface>();
             // The text's arrows are drawn beside the text area, where the display draws its own.
             std::string arrows;
             for (CButtonItem2* arrow : {board->m_pTxtUp, board->m_pTxtDown})
             {
                 RECT rect{};
                 const bool drawn = arrow && e2e::PictureRect(arrow, rect);
                 arrows += drawn && rect.left >= 900 && rect.right <= 952 && rect.top >= 600 ? "beside" : "astray";
                 arrows += arrow == board->m_pTxtUp ? " and " : "";
             }
             return std::string("the key large ") + (board && board->m_pMainClue ? "yes" : "no") +
                    ", arrows " + arrows;
         }},
        {"book", "StartPuzzle('Ideogramme')", "Previous", nullptr,
         [] { return "page " + std::to_string(BookCurrentPage()) + " of " + std::to_string(BookPageCount()); }},
        {"history", "StartPuzzle('CombiHistory')", nullptr, nullptr, nullptr},
        {"taps", "nPuzzleRobinetL = 25 StartPuzzle('Robinet')", "CASEROBINET(1)", nullptr, HeardSound},
        {"grid", "StartPuzzle('Ideogrammes')", "IDEOGRAM(0)", nullptr, HeardSound},
        {"levers", "StartPuzzle('PorteNez')", "Levier0", nullptr, HeardSound},
        {"controlbox", "StartPuzzle('BoitierDeCommande')", "WFlecheD1", nullptr, HeardSound},
        {"shapes", "StartPuzzle('Polygones')", "WForme10", nullptr, HeardSound},
        {"educator", "StartPuzzle('EducateurHarmonique')", "LUNAIRE(0)", nullptr,
         [] {
             auto* educator = Current<CEducateurHarmoniqueInterface>();
             return std::string("key 0 lit ") + (educator && educator->GetLunarState(0) != 0 ? "yes" : "no") +
                    ", white diode " + (educator && educator->GetWhiteDiodeFrame() == 1 ? "on" : "off");
         }},
        {"scale", "StartPuzzle('Balance')", "0", "LEFT",
         [] {
             auto* scale = Current<CBalanceInterface>();
             return "isotopes on the left pan: " + std::to_string(scale ? scale->GetLeftPan().size() : 0);
         },
         "1", 0, TextArea},
        {"keypad", "StartPuzzle('ClavierNumerique')", "BAR", nullptr,
         [] {
             auto* keypad = Current<CClavierNumeriqueInterface>();
             return "units " + std::to_string(keypad ? keypad->GetAnswerUnits() : -1);
         },
         "CANCEL"},
        {"telescope", "StartPuzzle('LongueVue')", nullptr, nullptr, nullptr},
        {"vending", "StartPuzzle('Distributeur')", "objdistrib(Lampe", nullptr,
         [] {
             return std::string("the question asked: ") + (Core()->GetOpenPage() ? Core()->GetOpenPage()->GetName() : "") +
                    ", outlined in red: " + (RedPixels(PageWidget("MsgBox_Txt")) > 0 ? "yes" : "no");
         }},
        {"letter", "StartPuzzle('ZoomLettreDechiree')", nullptr, nullptr, nullptr},
        {"ashes", "StartPuzzle('ZoomPapierBrule')", nullptr, nullptr, nullptr},
        {"books", "StartPuzzle('ZoomLivresFormules')", nullptr, nullptr, nullptr},
    };
    return screens;
}

size_t g_screen = 0;
int g_step = 0;
bool g_skipped = false;
e2e::Mark g_mark;

void Shoot(const std::string& name)
{
    e2e::WriteShot("screen-" + name, e2e::ReadBackBuffer(), GetBackBuffer().width, GetBackBuffer().height);
}

// The rows of the water can's panel in which its level bar is drawn (the bar's blue,
// tools/datatool/HudArt.cpp), out of the bar's 90.
int WaterRows(CGameInterface* hud)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    const int width = int(GetBackBuffer().width), height = int(GetBackBuffer().height);
    CWidget* panel = hud->m_Bidon.m_pPanel;
    const int left = int(panel->m_X * float(width)), top = int(panel->m_Y * float(height));
    const int right = left + int(panel->m_W * float(width)), bottom = top + int(panel->m_H * float(height));
    int rows = 0;
    for (int y = top; y < bottom && y < height; ++y)
    {
        int blue = 0;
        for (int x = left; x < right && x < width; ++x)
        {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            blue += std::abs(int(p >> 16 & 255) - 0x30) < 24 && std::abs(int(p >> 8 & 255) - 0x80) < 24 &&
                    std::abs(int(p & 255) - 0xE0) < 24;
        }
        rows += blue > 20 ? 1 : 0;
    }
    return rows;
}

// The money counter as it reads on the screen: each digit's lit segments (the seven-segment
// digits of tools/datatool/HudArt.cpp, 20 x 29, lit in yellow) looked up in the digits' table;
// "?" for a digit that is none.
std::string ReadMoney(CGameInterface* hud)
{
    static const char* const SEGMENTS[10] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg",
                                             "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
    static const struct
    {
        char segment;
        int x, y;
    } probes[] = {{'a', 10, 4}, {'b', 16, 9}, {'c', 16, 19}, {'d', 10, 25}, {'e', 4, 19}, {'f', 4, 9}, {'g', 10, 14}};
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    const int width = int(GetBackBuffer().width);
    std::string read;
    for (CWidget* digit : hud->m_Argent.m_pDigits)
    {
        RECT rect{};
        if (!e2e::PictureRect(digit->m_pItem, rect))
            Fail("a money digit without its picture");
        std::string lit;
        for (const auto& probe : probes)
        {
            const uint32_t p = pixels[size_t(rect.top + probe.y) * size_t(width) + size_t(rect.left + probe.x)];
            if ((p >> 16 & 255) > 200 && (p >> 8 & 255) > 180 && (p & 255) < 140)
                lit += probe.segment;
        }
        char shown = '?';
        for (int n = 0; n < 10; ++n)
            if (lit == SEGMENTS[n])
                shown = char('0' + n);
        read += shown;
    }
    return read;
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    CGameInterface* hud = Hud();
    if (!core || !hud)
        return;
    switch (g_step)
    {
    case 0:
        Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Warp_1', '')");
        // Away from the edges, where the view turns.
        e2e::MoveMouseTo(512, 384);
        g_step = 1;
        break;
    case 1:
        if (!InHall())
            return;
        // What the player has found so far, and the sounds the pages make heard by the script.
        Run("StockVendingMachine() GameState.money = 200 GameState.deskKeyTaken = 1 GameState.noteRead = 1 "
            "SendCommand('AddNewsPicture', '5300 Jpg\\\\J_Note.jpg lire') SendCommand('AddNewsText', '5301') "
            "SendCommandInterface('AddKnownIdeogram', '8')");
        Run("E2E_SOUND = '' E2E_OLD_HUD = INTERFACE.ActionNotify function INTERFACE.ActionNotify(i, a, d, v) "
            "if a == 'SoundEvent' then E2E_SOUND = i end return E2E_OLD_HUD(i, a, d, v) end");
        for (const char* object : {"Lampe", "Loupe", "Corde", "SangleCourte", "Casserole", "Key"})
            Run(("SendCommandInterface('AddItemToInventory', '" + std::string(object) + "')").c_str());
        // The display's gauges and counters, the held and the taken objects, the information line.
        Run("SendCommandInterface('DisplayBidon', '1') SendCommandInterface('SetBidonLevel', '50') "
            "SendCommandInterface('DisplayArgent', '1') SendCommandInterface('SetArgent', '200') "
            "SendCommandInterface('DisplayQI', '1') SendCommandInterface('SetQI', '42') "
            "INTERFACE.TakeObject('Note') SendCommandInterface('DisplayTakenObject', '')");
        g_mark.Set();
        g_step = 2;
        break;
    case 2:
        if (!g_mark.Waited(SETTLE_MS))
            return;
        Shoot("display");
        std::fprintf(stderr, "display: misplaced %s; water can at 50: %s; money reads %s; information line %s\n",
                     Misplaced().c_str(),
                     std::abs(WaterRows(hud) - 45) <= 3 ? "half its bar" : std::to_string(WaterRows(hud)).c_str(),
                     ReadMoney(hud).c_str(), InfoLine().c_str());
        // The hand lets the note go before the tour.
        Run("RemDraggedItem('')");
        g_step = 10;
        break;
    case 10:
        if (!InHall())
            return;
        if (g_screen == Screens().size())
        {
            Run("ExitGame()");
            g_step = 100;
            return;
        }
        Run(Screens()[g_screen].open);
        g_mark.Set();
        g_step = 11;
        break;
    case 11:
    {
        if (!g_mark.Waited(SETTLE_MS) || core->GetCurrentInterface() == core->GetMainInterface())
            return;
        const Screen& screen = Screens()[g_screen];
        Shoot(screen.name);
        std::fprintf(stderr, "%s: misplaced %s", screen.name, Misplaced().c_str());
        if (!screen.control)
        {
            std::fprintf(stderr, "\n");
            g_step = 15;
            break;
        }
        g_mark.Set();
        g_step = 111;
        break;
    }
    case 111:
        // A character's line at the opening takes the mouse: a click cuts it short, as a player
        // cuts it.
        if (!g_mark.Waited(CLICK_MS))
            return;
        if (MouseButtons & 1u)
        {
            InjectMouseButton(0, false);
            g_mark.Set();
            return;
        }
        if (hud->m_bDialoguePlaying && !g_skipped)
        {
            g_skipped = true;
            InjectMouseButton(0, true);
            g_mark.Set();
            return;
        }
        g_skipped = false;
        {
            int x, y;
            e2e::ClickPoint(PageWidget(Screens()[g_screen].control), x, y);
            e2e::MoveMouseTo(x, y);
            Run("E2E_SOUND = ''");
        }
        g_mark.Set();
        g_step = 12;
        break;
    case 12:
        if (!g_mark.Waited(CLICK_MS))
            return;
        InjectMouseButton(0, true);
        g_mark.Set();
        g_step = 13;
        break;
    case 13:
        if (!g_mark.Waited(CLICK_MS))
            return;
        if (const char* drop = Screens()[g_screen].dropOn)
        {
            int x, y;
            e2e::ClickPoint(PageWidget(drop), x, y);
            e2e::MoveMouseTo(x, y);
            g_mark.Set();
            g_step = 131;
            return;
        }
        [[fallthrough]];
    case 131:
        if (!g_mark.Waited(CLICK_MS))
            return;
        InjectMouseButton(0, false);
        g_mark.Set();
        g_step = 14;
        break;
    case 14:
        if (!g_mark.Waited(EFFECT_MS))
            return;
        Shoot(std::string(Screens()[g_screen].name) + "-clicked");
        std::fprintf(stderr, "; clicked %s: %s", Screens()[g_screen].control, Screens()[g_screen].effect().c_str());
        if (const char* hover = Screens()[g_screen].hover)
        {
            int x, y;
            e2e::ClickPoint(PageWidget(hover), x, y);
            e2e::MoveMouseTo(x, y);
            g_mark.Set();
            g_step = 16;
            break;
        }
        std::fprintf(stderr, "\n");
        g_step = 15;
        break;
    case 16:
        if (!g_mark.Waited(EFFECT_MS))
            return;
        std::fprintf(stderr, "; over %s: %s\n", Screens()[g_screen].hover,
                     Screens()[g_screen].hoverReport().c_str());
        g_step = 15;
        break;
    case 15:
        // Closed as its back-to-game button closes it (a question over it first), then the next
        // one from the hall.
        if (!g_mark.Waited(std::max(CLICK_MS, Screens()[g_screen].lingerMs)))
            return;
        if (core->GetOpenPage())
        {
            Run("StopPuzzle()");
            g_mark.Set();
            return;
        }
        g_step = 17;
        break;
    case 17:
        // What the screen leaves on the information line in the hall.
        if (!InHall() || !g_mark.Waited(EFFECT_MS))
            return;
        if (InfoLine() != "hidden")
            std::fprintf(stderr, "after %s the information line shows %s in the hall\n", Screens()[g_screen].name,
                         InfoLine().c_str());
        ++g_screen;
        g_step = 10;
        break;
    default:
        break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"screens e2e failed", &g_step, 100, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, EveryInGameScreenShowsItsControlsWhereTheirClicksLand)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    // Each screen: no picture astray, and what its control did when clicked at its picture. The
    // money reads 0200 in its digits; the keypad's keys give their own hints; the question over
    // the vending machine has no red frame; no information line follows the player out of a
    // screen into the hall.
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "display: misplaced none; water can at 50: half its bar; money reads 0200; information line "
                "\"Vous prenez : un billet pli\xE9\"\n"
                "workshop: misplaced none; clicked StoreAll: stored: Note Key Casserole SangleCourte Corde Loupe "
                "Lampe; misplaced none\n"
                "journal: misplaced none; clicked JournalWPic: the note full screen yes\n"
                "board: misplaced none; clicked WCacheVignette_01: the key large yes, arrows beside and beside\n"
                "book: misplaced none; clicked Previous: page 1 of 2\n"
                "history: misplaced none\n"
                "taps: misplaced none; clicked CASEROBINET\\(1\\): P_ButtonClick\n"
                "grid: misplaced none; clicked IDEOGRAM\\(0\\): P_ButtonClick\n"
                "levers: misplaced none; clicked Levier0: P_Serrure_Marche\n"
                "controlbox: misplaced none; clicked WFlecheD1: said \"Le miroir est pr\xEAt, mais la machine \xE0 "
                "lumen ne r\xE9pond pas encore.\"\n"
                // The key's sound, or the answer it gave if it was judged already.
                "shapes: misplaced none; clicked WForme10: P_PT_(Touche|MauvaiseReponse|BonneReponse)\n"
                "educator: misplaced none; clicked LUNAIRE\\(0\\): key 0 lit yes, white diode on\n"
                // An isotope is dragged onto a pan: its hint says so.
                "scale: misplaced none; clicked 0: isotopes on the left pan: 1; over 1: \"Un isotope : "
                "faites-le glisser sur un plateau\"\n"
                "keypad: misplaced none; clicked BAR: units 5; over CANCEL: \"Valider la r\xE9ponse\"\n"
                "telescope: misplaced none\n"
                "vending: misplaced none; clicked objdistrib\\(Lampe: the question asked: MsgBox, outlined in red: "
                "no\n"
                "letter: misplaced none\n"
                "ashes: misplaced none\n"
                "books: misplaced none\n"
                "ended");
    SetProgramPath("");
}
