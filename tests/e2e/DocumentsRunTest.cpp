// The document screens end to end: the game application starts in a process of its own on a copy
// of the sample data, the player takes the note from the desk and the journal opens over the
// in-game display (the news in its columns, the note's picture among them, the page buttons of a
// journal of one page); a click on the picture shows the note full screen and another hides it;
// the back-to-game button closes the journal and the in-game parts come back as they were. In
// the hall, the notice board opens the investigation board, which shows the clues of the key and
// of the note under their covers, with the key's hint text under the mouse. In the English game
// the same run shows the English words drawn in the pictures: the board's title on the screen is
// the one datatool draws from the English string listing, not the French one.
//
// With ALDANE_E2E_SHOTS set, the screens are written there as PNG pictures.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/app/Enquete.h"
#include "game/app/GameApp.h"
#include "game/app/Journal.h"
#include "game/hud/GameInterface.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/Inventory.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eSteps.h"
#include "E2eGame.h"
#include "tools/MeshViewPictures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 60.0;
constexpr uint32_t WAIT_MS = 300;

int g_step = 0;
e2e::Mark g_mark;
// Where the run writes the screen that shows the investigation board (a PPM picture).
std::string g_boardScreen;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

CGameInterface* Hud()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

void Run(const char* script) { e2e::RunOrFail(script); }

std::string CurrentScene(CCore* core)
{
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

// The middle of a widget of the root in screen pixels.
void MoveOnto(const CWidget* widget)
{
    const float w = float(GetBackBuffer().width), h = float(GetBackBuffer().height);
    float x = widget->m_X + widget->m_W * 0.5f, y = widget->m_Y + widget->m_H * 0.5f;
    // A child of a column: the column's place and size.
    for (const CWidgetGroup* parent = widget->m_pParent; parent && parent->m_pParent; parent = parent->m_pParent)
    {
        x = parent->m_X + x * parent->m_W;
        y = parent->m_Y + y * parent->m_H;
    }
    e2e::MoveMouseTo(int(x * w), int(y * h));
}

void Shoot(const char* name)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    e2e::WriteShot(name, pixels, GetBackBuffer().width, GetBackBuffer().height);
}

std::string Message(CGameInterface* hud)
{
    CWidget* area = hud->m_pActiveInfoArea;
    if (!area || !area->m_bVisible || !area->m_pItem || area->m_pItem->GetKind() != KIND_TEXT)
        return "<hidden>";
    return static_cast<CTxtItem*>(area->m_pItem)->GetText();
}

const char* YesNo(bool on) { return on ? "yes" : "no"; }

CJournalInterface* Journal(CCore* core) { return dynamic_cast<CJournalInterface*>(core->GetCurrentInterface()); }
CEnqueteInterface* Board(CCore* core) { return dynamic_cast<CEnqueteInterface*>(core->GetCurrentInterface()); }

// A press and, WAIT_MS later, the release of the first button (step, step + 1, then next).
bool g_pressed = false;
bool Click(int next)
{
    if (!g_mark.Waited(WAIT_MS))
        return false;
    InjectMouseButton(0, !g_pressed);
    g_pressed = !g_pressed;
    g_mark.Set();
    if (!g_pressed)
        g_step = next;
    return false;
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
        Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Desk', '')");
        g_step = 1;
        break;
    case 1:
    {
        // The note where the desk draws it.
        e2e::Point note;
        if (CurrentScene(core) != "Desk" || core->IsTransitionRunning() || !e2e::ScenePoint("DeskNote", note))
            return;
        e2e::MoveMouseTo(note.x, note.y);
        g_mark.Set();
        g_step = 2;
        break;
    }
    case 2:
        Click(3);
        break;
    case 3: {
        CJournalInterface* journal = Journal(core);
        if (!journal || !g_mark.Waited(WAIT_MS))
            return;
        const SJournalState& list = GetJournal();
        std::string buttons;
        for (CWidget* w : {journal->m_pStart, journal->m_pPrevious, journal->m_pNext, journal->m_pEnd})
            buttons += w && w->m_pItem && w->m_pItem->m_bEnabled ? '1' : '0';
        std::fprintf(stderr, "journal open: %zu entries, page %d of %d, buttons %s, columns %zu and %zu\n",
                     list.entries.size(), list.currentPage, list.pageCount, buttons.c_str(),
                     journal->m_pLeft->m_Children.size(), journal->m_pRight->m_Children.size());
        std::fprintf(stderr, "over the display: back to game %s, info line %s, held object %s\n",
                     YesNo(hud->m_pBackToGame->m_bVisible), YesNo(hud->m_pTxtInfo->m_bVisible),
                     YesNo(hud->m_pInHand->m_bVisible));
        Shoot("journal-open");
        CWidget* picture = journal->GetRoot()->FindByName("JournalWPic( 0 Jpg\\J_Note.jpg )");
        if (!picture || !picture->m_bEnabled)
            Fail("no picture thumbnail to open");
        MoveOnto(picture);
        g_mark.Set();
        g_step = 4;
        break;
    }
    case 4:
        Click(5);
        break;
    case 5: {
        CJournalInterface* journal = Journal(core);
        if (!journal || !journal->m_pPicture->m_bVisible || !g_mark.Waited(WAIT_MS))
            return;
        std::fprintf(stderr, "the note full screen: %s\n", journal->m_pPicture->m_pItem->GetName().c_str());
        Shoot("journal-picture");
        g_step = 6;
        break;
    }
    case 6:
        Click(7);
        break;
    case 7: {
        CJournalInterface* journal = Journal(core);
        if (!journal || journal->m_pPicture->m_bVisible || !g_mark.Waited(WAIT_MS))
            return;
        std::fprintf(stderr, "the picture hidden\n");
        MoveOnto(hud->m_pBackToGame);
        g_mark.Set();
        g_step = 8;
        break;
    }
    case 8:
        Click(9);
        break;
    case 9:
        if (Journal(core) || core->GetCurrentInterface() != hud || !g_mark.Waited(WAIT_MS))
            return;
        std::fprintf(stderr, "back to the game: back to game %s, held object %s (%s), part of the display %s\n",
                     YesNo(hud->m_pBackToGame->m_bVisible), YesNo(hud->m_pInHand->m_bVisible),
                     hud->m_pInHand->GetObject() ? hud->m_pInHand->GetObject()->GetName().c_str() : "nothing",
                     YesNo(hud->m_pInHand->m_pParent == hud->GetRoot()));
        Shoot("journal-closed");
        // The key too, then to the hall.
        {
            e2e::Point key;
            if (!e2e::ScenePoint("DeskKey", key))
                Fail("the desk's key is not drawn");
            e2e::MoveMouseTo(key.x, key.y);
        }
        g_mark.Set();
        g_step = 10;
        break;
    case 10:
        Click(11);
        break;
    case 11:
        if (!HasObject("Key", true))
            return;
        Run("SetStateLevel('Level1', 'Level1', 'Warp_1', 'Front')");
        g_step = 12;
        break;
    case 12: {
        if (CurrentScene(core) != "Warp_1" || core->IsTransitionRunning())
            return;
        // The notice board left of the door, where the hall draws it.
        e2e::Point board;
        if (!e2e::ScenePoint("Board", board))
            return;
        e2e::MoveMouseTo(board.x, board.y);
        g_mark.Set();
        g_step = 13;
        break;
    }
    case 13:
        Click(14);
        break;
    case 14: {
        CEnqueteInterface* board = Board(core);
        if (!board || !g_mark.Waited(WAIT_MS))
            return;
        // Each answer lasts until the next command.
        const std::string key = board->SendCommand("IsIndiceDisplayed", "1");
        const std::string note = board->SendCommand("IsIndiceDisplayed", "2");
        const std::string other = board->SendCommand("IsIndiceDisplayed", "3");
        std::fprintf(stderr, "the board: key %s, note %s, clue 3 %s; fade running %s\n", key.c_str(), note.c_str(),
                     other.c_str(), YesNo(board->m_Fade.m_bActive != 0));
        MoveOnto(board->m_pCoverWidgets[0]);
        g_mark.Set();
        g_step = 15;
        break;
    }
    case 15: {
        if (!g_mark.Waited(WAIT_MS))
            return;
        std::fprintf(stderr, "over the key's cover: %s\n", Message(hud).c_str());
        Shoot("enquete-board");
        {
            const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
            const uint32_t width = GetBackBuffer().width, height = GetBackBuffer().height;
            std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
            for (uint32_t p : pixels)
                ppm += {char(p >> 16), char(p >> 8), char(p)};
            test::WriteFile(g_boardScreen, ppm);
        }
        Run("ExitGame()");
        g_step = 16;
        break;
    }
    default:
        break;
    }
}

[[noreturn]] void RunGame()
{
    e2e::RunGameApp({{"documents e2e failed", &g_step, 16, &Drive, DRIVER_LIMIT_SECONDS}});
}
} // namespace

namespace
{
// Runs the story of the documents in the language; the key's hint is its text in that language.
// The screen of the board is written to the folder's "board.ppm".
void RunInLanguage(const test::TempDir& dir, const char* language, const std::string& keyHint)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    std::string config = test::ReadFile(dir / "inst/bin/config.ini");
    config.replace(config.find("LOC=FR"), 6, std::string("LOC=") + language);
    test::WriteFile(dir / "inst/bin/config.ini", config);
    g_boardScreen = dir / "board.ppm";

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "journal open: 3 entries, page 1 of 1, buttons 0000, columns 3 and 0\n"
                "over the display: back to game yes, info line no, held object no\n"
                "the note full screen: JpgPicture\n"
                "the picture hidden\n"
                "back to the game: back to game no, held object yes \\(Note\\), part of the display yes\n"
                "the board: key 1, note 1, clue 3 0; fade running no\n"
                "over the key's cover: " +
                    keyHint +
                    "\n"
                    "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    for (const char* line : {"Desk: Note taken from the desk", "Journal: open", "Journal: closed",
                             "Warp_1: the notice board", "Enquete: open, key 1, note 1"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    SetProgramPath("");
}

// How far the screen's pixels of a box lie from a picture's, on average over the channels.
double Distance(const meshview::Picture& screen, const meshview::Picture& picture, int x0, int y0, int x1, int y1)
{
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const uint32_t a = screen.At(x, y), b = picture.At(x, y);
            for (int shift : {0, 8, 16})
                sum += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
        }
    return sum / (3.0 * (x1 - x0) * (y1 - y0));
}
} // namespace

TEST(EndToEnd, TheNoteOpensTheJournalAndTheNoticeBoardShowsTheClues)
{
    test::TempDir dir;
    RunInLanguage(dir, "FR",
                  "La cl\xE9 trouv\xE9"
                  "e sur le bureau de l'atelier");
}

TEST(EndToEnd, TheEnglishGameShowsTheEnglishWordsOfThePictures)
{
    test::TempDir dir;
    RunInLanguage(dir, "UK", "The key found on the workshop's desk");
    meshview::Picture screen;
    ASSERT_TRUE(meshview::ReadPpm(dir / "board.ppm", screen));
    ASSERT_EQ(screen.width, 1024);
    // The board's background as datatool draws it from each language's listing.
    const char* source = std::getenv("ALDANE_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    double distance[2] = {};
    const char* languages[2] = {"UK", "FR"};
    for (int i = 0; i < 2; ++i)
    {
        const std::string drawn = dir / (std::string(languages[i]) + ".ppm");
        const test::ToolRun run = test::Datatool(dir, "doc-art board-back " + drawn + " --strings " +
                                                          std::string(source) + "/sample/strings/" + languages[i] +
                                                          ".txt");
        ASSERT_EQ(run.code, 0) << run.err;
        meshview::Picture picture;
        ASSERT_TRUE(meshview::ReadPpm(drawn, picture));
        // The title's box, right of the clues, above the large clue's frame.
        distance[i] = Distance(screen, picture, 640, 40, 1020, 125);
    }
    EXPECT_LT(distance[0], 6.0) << "the English title on the screen";
    EXPECT_GT(distance[1], distance[0] * 3) << "not the French one";
}
