// The ideogram book and the combination history end to end: the game application runs the sample
// from a save that `datatool sav-build` made, whose chunk 8 holds two performed combinations. Loaded in the hall, the history screen opens over the in-game page with
// two rows of pictures and their signs (screenshot); its back-to-game button closes it. In the
// attic the guardian greets the player; asked what the sign means, he teaches the ideogram of
// light and opens his book, which shows its picture and meaning on the last page (screenshot),
// and closes with the back-to-game button; his subjects then come back, and the player takes leave. The game is then saved, both documents emptied as a
// new game empties them, and the save loaded: the ideograms and the history come back.
//
// ALDANE_E2E_SHOTS=<folder> keeps the screenshots there as PNG pictures.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/SaveFile.h"
#include "game/app/CombiHistoryScreen.h"
#include "game/app/IdeogramScreen.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/IdeogramBook.h"
#include "game/puzzles/DistribRegistry.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Clock.h"
#include "platform/system/Process.h"
#include "scene/SaveFormat.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eChoices.h"
#include "E2eDriver.h"
#include "E2eSteps.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 90.0;
constexpr uint32_t SETTLE_MS = 1500;

int g_step = 0;
e2e::Mark g_mark;
int g_clickPhase = 0;
e2e::Mark g_clickMark;

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

CGameInterface* Hud()
{
    CCore* core = Core();
    return core ? dynamic_cast<CGameInterface*>(core->GetMainInterface()) : nullptr;
}

void Run(const char* script) { e2e::RunOrFail(script); }

bool InScene(const char* name)
{
    CCore* core = Core();
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene && std::string(scene) == name && core->GetCurrentInterface() == core->GetMainInterface() &&
           !core->IsTransitionRunning();
}

// A click of the left button on the widget's centre over the driver's passes: the mouse goes
// there, the press, then the release, 150 ms apart; true once the button is up again.
bool ClickWidget(const CWidget* widget)
{
    if (!widget)
        Fail("no widget to click");
    if (g_clickPhase != 0 && !g_clickMark.Waited(150))
        return false;
    g_clickMark.Set();
    switch (g_clickPhase)
    {
    case 0:
    {
        // Where the widget's picture is drawn.
        int x = 0, y = 0;
        e2e::ClickPoint(const_cast<CWidget*>(widget), x, y);
        e2e::MoveMouseTo(x, y);
        break;
    }
    case 1: InjectMouseButton(0, true); break;
    default:
        InjectMouseButton(0, false);
        g_clickPhase = 0;
        return true;
    }
    ++g_clickPhase;
    return false;
}

std::vector<uint32_t> Shoot(const char* name)
{
    std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    e2e::WriteShot(std::string("documents-") + name, pixels, uint32_t(e2e::ScreenWidth()), uint32_t(e2e::ScreenHeight()));
    return pixels;
}

// Pixels of the rectangle (in pixels of the 1024 x 768 layout, brought to the screen) near the colour.
int CountColour(const std::vector<uint32_t>& pixels, int left, int top, int right, int bottom, uint32_t colour)
{
    const int width = e2e::ScreenWidth(), height = e2e::ScreenHeight();
    left = left * width / 1024, right = right * width / 1024;
    top = top * height / 768, bottom = bottom * height / 768;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            bool near = true;
            for (int s : {16, 8, 0})
                near = near && std::abs(int(p >> s & 255) - int(colour >> s & 255)) <= 24;
            count += near ? 1 : 0;
        }
    return count;
}

// A row of the history: "P" for a picture, "." for none; then its signs, "+", "=" or ".".
std::string Row(CCombiHistoryInterface* history, int n)
{
    std::string out;
    for (int i = 0; i < HISTORY_ELEMENTS; ++i)
    {
        CWidget* e = history->m_pRows[n]->FindByName(("elt_" + std::to_string(i)).c_str());
        out += e && e->m_pItem ? "P" : ".";
    }
    out += " ";
    for (int i = 0; i < HISTORY_SIGNS; ++i)
    {
        CWidget* s = history->m_pRows[n]->FindByName(("ope_" + std::to_string(i)).c_str());
        auto* sprite = s ? dynamic_cast<CSprItem*>(s->m_pItem) : nullptr;
        out += !s || !s->m_bVisible ? "." : sprite && sprite->m_nCurrentFrame == SIGN_EQUALS ? "=" : "+";
    }
    return out;
}

// The learned ideograms and the history's records, in one line.
std::string Documents()
{
    std::string text = "ideograms";
    for (int32_t i = 0; i < IDEOGRAM_COUNT; ++i)
        if (IsKnownIdeogram(i))
            text += " " + std::to_string(i);
    text += "; history " + std::to_string(GetCombiHistory().size());
    return text;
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
        g_step = 1;
        break;
    case 1:
        if (!InScene("Warp_1"))
            return;
        Run("UpdateTextSav('Ada') R = RestaureGameSav(1)");
        if (e2e::Evaluate("R") != "0")
            Fail("the built save answered " + e2e::Evaluate("R"));
        std::fprintf(stderr, "built save loaded: %s\n", Documents().c_str());
        Run("StartPuzzle('CombiHistory')");
        g_mark.Set();
        g_step = 2;
        break;
    case 2:
    {
        auto* history = dynamic_cast<CCombiHistoryInterface*>(core->GetCurrentInterface());
        if (!history || !g_mark.Waited(SETTLE_MS))
            return;
        const std::vector<uint32_t> shot = Shoot("history");
        // The signs' cream discs in the first two rows of the panel (tools/datatool/BookArt.cpp).
        std::fprintf(stderr, "history: page %d of %d, rows %s | %s | %s, signs drawn %s\n", HistoryCurrentPage(),
                     HistoryPageCount(), Row(history, 0).c_str(), Row(history, 1).c_str(), Row(history, 2).c_str(),
                     CountColour(shot, 205, 64, 883, 320, 0xF0E4C8) > 100 ? "yes" : "no");
        g_step = 3;
        break;
    }
    case 3:
        if (!ClickWidget(hud->m_pBackToGame))
            return;
        g_step = 4;
        break;
    case 4:
        if (!InScene("Warp_1"))
            return;
        std::fprintf(stderr, "history closed, back-to-game button %s\n",
                     hud->m_pBackToGame->m_pParent == hud->GetRoot() ? "given back" : "kept");
        Run("SetStateLevel('Level1', 'Level1', 'Warp_3', '')");
        g_step = 5;
        break;
    case 5:
        // The guardian's greeting, then his subjects; the player asks about the sign.
        if (!hud->m_bMultipleChoiceShown)
            return;
        Run("INTERFACE.ChooseSubject(5112)");
        g_mark.Set();
        g_step = 6;
        break;
    case 6:
    {
        auto* book = dynamic_cast<CIdeogrammeInterface*>(core->GetCurrentInterface());
        if (!book || !g_mark.Waited(SETTLE_MS))
            return;
        const std::vector<uint32_t> shot = Shoot("book");
        std::string left;
        for (CWidget* child : book->m_pPages[0]->m_Children)
        {
            auto* text = dynamic_cast<CTxtItem*>(child->m_pItem);
            left += std::string(left.empty() ? "" : ", ") + (text ? "\"" + text->GetText() + "\"" : "picture");
        }
        // The sun's yellow on the left page, under the first sign of the alphabet that the guardian
        // teaches with it.
        std::fprintf(stderr, "book: page %d of %d, left page %s, sun drawn %s\n", BookCurrentPage(), BookPageCount(),
                     left.c_str(), CountColour(shot, 77, 280, 480, 460, 0xE0A020) > 100 ? "yes" : "no");
        g_step = 7;
        break;
    }
    case 7:
        if (!ClickWidget(hud->m_pBackToGame))
            return;
        g_step = 8;
        break;
    case 8:
        if (core->GetCurrentInterface() != hud || core->GetOpenPage())
            return;
        // The sign read, its announcement does not follow the player back into the attic.
        std::fprintf(stderr, "book closed, information line %s\n", hud->m_pTxtInfo->m_bVisible ? "shown" : "hidden");
        g_mark.Set();
        g_step = 10;
        break;
    case 10:
        // The conversation goes on: the guardian's subjects come back; the player takes leave.
        if (e2e::ChoiceTexts().empty() && !g_mark.Waited(3000))
            return;
        std::fprintf(stderr, "the guardian's subjects: %s\n",
                     e2e::ChoiceTexts().empty() ? "gone" : e2e::ChoiceTexts().c_str());
        if (hud->m_bMultipleChoiceShown)
            Run("INTERFACE.ChooseSubject(5113)");
        Run("UpdateTextSav('Ada') R = SaveGameSav(2, 'Documents')");
        if (e2e::Evaluate("R") != "0")
            Fail("the save answered " + e2e::Evaluate("R"));
        ResetIdeogramBook();
        ClearCombiHistory();
        std::fprintf(stderr, "after a new game: %s\n", Documents().c_str());
        Run("UpdateTextSav('Ada') R = RestaureGameSav(2)");
        if (e2e::Evaluate("R") != "0")
            Fail("the load answered " + e2e::Evaluate("R"));
        std::fprintf(stderr, "after the load: %s\n", Documents().c_str());
        Run("ExitGame()");
        g_step = 9;
        break;
    default: break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"documents e2e failed", &g_step, 9, &Drive, DRIVER_LIMIT_SECONDS}}); }

CCombiRecord Record(std::vector<const char*> inputs, std::vector<const char*> results)
{
    CCombiRecord record;
    for (const char* name : inputs)
    {
        CCombiElement element;
        element.m_Object = CInventoryObject(name, -1, 0);
        element.m_nState = COMBI_PLACED;
        record.m_Inputs.push_back(element);
    }
    for (const char* name : results)
    {
        CCombiElement element;
        element.m_Object = CInventoryObject(name, 7, 0);
        element.m_nState = COMBI_PLACED;
        record.m_Results.push_back(element);
    }
    return record;
}

// The description of a numbered save that holds only chunk 8, written by the game's own chunk
// writer: no subject played, no ideogram learned but the one every player knows, the vending
// machine empty, two combinations.
std::string BuiltSaveDescription()
{
    ResetIdeogramBook();
    ClearCombiHistory();
    AddCombiHistory(Record({"Key", "Note"}, {"Champignon"}));
    AddCombiHistory(Record({"Key", "Note", "Champignon"}, {"Note", "Key"}));
    CGameSaveManager saves;
    saves.SetChunkOwner(SavePart::Vending, &DistribSaveOwner());
    save::COutput body;
    if (!saves.WriteChunk8(body))
        return "";
    ResetIdeogramBook();
    ClearCombiHistory();

    std::string text = "version 1\ncount 1\nname \"Documents\"\ndate \"01/03/2026 10:00:00\"\nusr 0\n"
                       "thumbnail 1 1\n  px ff000000\nchunk 8 bytes=" +
                       std::to_string(body.Size()) + "\n";
    const std::vector<unsigned char>& bytes = body.Data();
    for (size_t at = 0; at < bytes.size(); at += 32)
    {
        text += "  hex ";
        for (size_t i = at; i < bytes.size() && i < at + 32; ++i)
        {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
            text += hex;
        }
        text += "\n";
    }
    return text;
}
} // namespace

TEST(EndToEnd, TheIdeogramBookAndTheHistoryShowWhatWasLearnedAndComeBackWithASave)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    const std::string description = BuiltSaveDescription();
    ASSERT_FALSE(description.empty());
    test::WriteFile(dir / "built.txt", description);
    test::MakeDirs(dir / "Users/Ada");
    test::ToolRun build = test::Datatool(dir, "sav-build " + dir / "built.txt" + " " + dir / "Users/Ada/Save.001");
    ASSERT_EQ(build.code, 0) << build.err;

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "built save loaded: ideograms 21; history 2\n"
                "history: page 1 of 1, rows PPP.. \\+=\\.\\. \\| PPPPP \\+\\+=\\+ \\| \\.\\.\\.\\.\\. \\.\\.\\.\\., "
                "signs drawn yes\n"
                "history closed, back-to-game button given back\n"
                "book: page 2 of 2, left page picture, \"Nourriture\", picture, \"Lumi.re\", sun drawn yes\n"
                "book closed, information line hidden\n"
                "the guardian's subjects: Parler de la porte, Parler du champignon, "
                "Demander ce que veut dire le signe, Au revoir\n"
                "after a new game: ideograms 21; history 0\n"
                "after the load: ideograms 0 8 21; history 2\n"
                "ended");
    SetProgramPath("");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    EXPECT_NE(log.find("Interface: the guardian teaches the sign of light"), std::string::npos) << log;
}
