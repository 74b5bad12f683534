// Printing with no printer end to end: the game application starts in a process of its own on a
// copy of the sample data, goes to the desk and opens the encyclopaedia as its book does. With no
// print server to ask there is no default printer: a click on the link that prints the screen
// prints nothing, and the player is told in the message box over the page, whose one button says
// "OK". A click on it closes the box, and the page is the player's again.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "scene/MsgBox.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;
constexpr uint32_t WAIT_MS = 300;
// The encyclopaedia's action link that prints the screen.
constexpr int32_t PRINT_SCREEN_LINK = 2;

int g_step = 0;
e2e::Mark g_mark;
bool g_pressed = false;

using e2e::Fail;

std::string CurrentScene(CCore* core)
{
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

bool BoxShown(CCore* core)
{
    CInterface* page = core->GetCurrentInterface();
    return page && page->IsMessageBoxShown() && CMsgBox::GetBox();
}

// The middle of the first piece of a link of the page's link list, on the screen.
bool MoveOntoLink(CCore* core, const char* list, int32_t card)
{
    CItem* item = core->FindItem(list);
    if (!item || item->GetKind() != KIND_LINK_TEXT)
        return false;
    const auto* links = static_cast<CLinkTextItem*>(item);
    const float w = float(GetBackBuffer().width), h = float(GetBackBuffer().height);
    for (const LinkRecord& link : links->m_Links)
        if (link.cardIndex == card)
        {
            e2e::MoveMouseTo(int(links->m_X * w) + (link.left + link.right) / 2,
                             int(links->m_Y * h) + (link.top + link.bottom) / 2 - links->m_nScrollOffset);
            return true;
        }
    return false;
}

// The middle of a widget of the message box, on the screen: where the box placed it when it last
// drew it, at its size within the box.
bool MoveOntoBoxWidget(const char* name)
{
    const CWidgetGroup* box = CMsgBox::GetBox();
    const CWidget* widget = e2e::FindWidget(CMsgBox::GetBox(), name);
    if (!widget)
        return false;
    const float w = float(GetBackBuffer().width), h = float(GetBackBuffer().height);
    e2e::MoveMouseTo(int((widget->m_fPlacedX + widget->m_W * box->m_W * 0.5f) * w),
                     int((widget->m_fPlacedY + widget->m_H * box->m_H * 0.5f) * h));
    return true;
}

// The text of a widget of the message box ("MsgBox_Txt", the message; "MsgBox_Txt1", the first
// button's caption), its line ends shown as "|".
std::string BoxText(const char* name = "MsgBox_Txt")
{
    const CWidget* widget = e2e::FindWidget(CMsgBox::GetBox(), name);
    const CItem* item = widget ? widget->m_pItem : nullptr;
    if (!item || item->GetKind() != KIND_TEXT)
        return "<none>";
    std::string text = static_cast<const CTxtItem*>(item)->GetText();
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, "|");
    return text;
}

// A press and, WAIT_MS later, the release of the first button (then step next).
void Click(int next)
{
    if (!g_mark.Waited(WAIT_MS))
        return;
    InjectMouseButton(0, !g_pressed);
    g_pressed = !g_pressed;
    g_mark.Set();
    if (!g_pressed)
        g_step = next;
}

void Drive(CTimedTask*)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    switch (g_step)
    {
    case 0:
        e2e::RunOrFail("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Desk', '')");
        g_step = 1;
        break;
    case 1:
        if (CurrentScene(core) != "Desk" || core->IsTransitionRunning())
            return;
        // The book's click, as its zone hands it to the desk's script.
        e2e::RunOrFail("DESK.ZoneClicNotify('DeskBook', 1, 1)");
        g_mark.Set();
        g_step = 2;
        break;
    case 2:
        // A port where no print server listens: there is no default printer.
        if (!g_mark.Waited(WAIT_MS) || !MoveOntoLink(core, "EncActions", PRINT_SCREEN_LINK))
            return;
        setenv("CUPS_SERVER", "127.0.0.1:1", 1);
        g_mark.Set();
        g_step = 3;
        break;
    case 3:
        Click(4);
        break;
    case 4:
        if (!BoxShown(core))
        {
            if (g_mark.Waited(e2e::HANG_MS))
                Fail("no message box");
            return;
        }
        if (!g_mark.Waited(WAIT_MS) || !MoveOntoBoxWidget("MsgBox_Button1"))
            return;
        std::fprintf(stderr, "told: %s [%s]\n", BoxText().c_str(), BoxText("MsgBox_Txt1").c_str());
        e2e::WriteShot("print-failure-box", e2e::ReadBackBuffer(), GetBackBuffer().width, GetBackBuffer().height);
        g_mark.Set();
        g_step = 5;
        break;
    case 5:
        Click(6);
        break;
    case 6:
        if (BoxShown(core))
        {
            if (g_mark.Waited(e2e::HANG_MS))
                Fail("the box stays");
            return;
        }
        std::fprintf(stderr, "box closed, the encyclopaedia %s\n", core->IsDialogMode() ? "open" : "gone");
        e2e::RunOrFail("ExitGame()");
        g_step = 7;
        break;
    default:
        break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"print failure e2e failed", &g_step, 7, &Drive, DRIVER_LIMIT_SECONDS}}); }
} // namespace

TEST(EndToEnd, PrintingWithNoPrinterTellsThePlayerInTheMessageBox)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");
    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "told: Aucune imprimante n'a re\xE7u le document\\. \\[OK\\]\n"
                "box closed, the encyclopaedia open\n"
                "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    for (const char* line : {"Encyclo: open", "CPrintManager \\ CreatePrinter : Aucune imprimante par d\xC3\xA9"
                                              "faut !",
                             "Encyclo: print screen: -1", "Encyclo: message box closed"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    SetProgramPath("");
}
