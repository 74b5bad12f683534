// The encyclopaedia end to end: the game application starts in a process of its own on a copy of
// the sample data, whose global script fills the database at start. On the desk the book opens the
// encyclopaedia's page; its link list shows the chapter's sub-chapters, a click on the optical
// instruments lists their cards, and a click on the prism shows its title and body beside the
// list. The action links then print the card, switch grey printing on and print the screen, and
// the link back leads to the sub-chapters, then to the desk.
//
// With ALDANE_E2E_SHOTS set, the screens are written there as PNG pictures.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/TxtItem.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"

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

using e2e::Fail;

CCore* Core() { return CCore::PeekCore(); }

void Run(const char* script) { e2e::RunOrFail(script); }

std::string CurrentScene(CCore* core)
{
    const char* scene = core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    return scene ? scene : "";
}

void MoveMouse(int x, int y) { InjectMouseMotion(x - MouseX, y - MouseY); }

void Shoot(const char* name)
{
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    e2e::WriteShot(name, pixels, GetBackBuffer().width, GetBackBuffer().height);
}

CLinkTextItem* Links(CCore* core, const char* name)
{
    CItem* item = core->FindItem(name);
    return item && item->GetKind() == KIND_LINK_TEXT ? static_cast<CLinkTextItem*>(item) : nullptr;
}

// The cards of a link list, in order.
std::string ListOf(const CLinkTextItem* links)
{
    std::string list;
    int32_t last = -1;
    for (const LinkRecord& link : links->m_Links)
        if (link.cardIndex != last)
        {
            list += (list.empty() ? "" : " ") + std::to_string(link.cardIndex);
            last = link.cardIndex;
        }
    return list;
}

// Moves the mouse onto the first piece of the link to the card; false when the list has none.
bool MoveOntoLink(const CLinkTextItem* links, int32_t card)
{
    const float w = float(GetBackBuffer().width), h = float(GetBackBuffer().height);
    for (const LinkRecord& link : links->m_Links)
        if (link.cardIndex == card)
        {
            MoveMouse(int(links->m_X * w) + (link.left + link.right) / 2,
                      int(links->m_Y * h) + (link.top + link.bottom) / 2 - links->m_nScrollOffset);
            g_mark.Set();
            return true;
        }
    return false;
}

std::string CardText(CCore* core)
{
    CItem* item = core->FindItem("EncCard");
    if (!item || item->GetKind() != KIND_TEXT)
        return "<none>";
    std::string text = static_cast<CTxtItem*>(item)->GetText();
    for (size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, "|");
    return text;
}

// A press and, WAIT_MS later, the release of the first button (then step next).
bool g_pressed = false;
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

// Moves onto a link of the list and goes to the clicking step, once the list shows it.
void PointAt(CCore* core, const char* list, int32_t card, int next)
{
    CLinkTextItem* links = Links(core, list);
    if (!links || !g_mark.Waited(WAIT_MS) || !MoveOntoLink(links, card))
        return;
    g_step = next;
}

void Drive(CTimedTask*)
{
    CCore* core = Core();
    if (!core)
        return;
    switch (g_step)
    {
    case 0:
        Run("LoadLevel('Lvl\\\\Level1.lvl') SetStateLevel('Level1', 'Level1', 'Desk', '')");
        g_step = 1;
        break;
    case 1:
        if (CurrentScene(core) != "Desk" || core->IsTransitionRunning())
            return;
        // The book at the desk's top right (sample/levels/Level1.txt places its zone).
        MoveMouse(545, 120);
        g_mark.Set();
        g_step = 2;
        break;
    case 2:
        Click(3);
        break;
    case 3: {
        CLinkTextItem* links = Links(core, "EncLinks");
        if (!links || !g_mark.Waited(WAIT_MS))
            return;
        std::fprintf(stderr, "the encyclopaedia: sub-chapters %s, card %s\n", ListOf(links).c_str(),
                     CardText(core).c_str());
        Shoot("encyclo-subchapters");
        g_step = 4;
        break;
    }
    case 4:
        PointAt(core, "EncLinks", 10, 5);
        break;
    case 5:
        Click(6);
        break;
    case 6: {
        CLinkTextItem* links = Links(core, "EncLinks");
        if (!links || !g_mark.Waited(WAIT_MS) || ListOf(links) == "10 20")
            return;
        std::fprintf(stderr, "the optical instruments: cards %s\n", ListOf(links).c_str());
        g_step = 7;
        break;
    }
    case 7:
        PointAt(core, "EncLinks", 101, 8);
        break;
    case 8:
        Click(9);
        break;
    case 9:
        if (!g_mark.Waited(WAIT_MS) || CardText(core).empty() || CardText(core) == " ")
            return;
        std::fprintf(stderr, "the card: %s\n", CardText(core).c_str());
        Shoot("encyclo-card");
        g_step = 10;
        break;
    // The action links: print the card, grey printing, print the screen, back twice.
    case 10:
        PointAt(core, "EncActions", 1, 11);
        break;
    case 11:
        Click(12);
        break;
    case 12:
        PointAt(core, "EncActions", 3, 13);
        break;
    case 13:
        Click(14);
        break;
    case 14:
        PointAt(core, "EncActions", 2, 15);
        break;
    case 15:
        Click(16);
        break;
    case 16:
        PointAt(core, "EncActions", 4, 17);
        break;
    case 17:
        Click(18);
        break;
    case 18: {
        CLinkTextItem* links = Links(core, "EncLinks");
        if (!links || !g_mark.Waited(WAIT_MS) || ListOf(links) != "10 20")
            return;
        std::fprintf(stderr, "back to the sub-chapters: %s\n", ListOf(links).c_str());
        g_step = 19;
        break;
    }
    case 19:
        PointAt(core, "EncActions", 4, 20);
        break;
    case 20:
        Click(21);
        break;
    case 21:
        if (!g_mark.Waited(WAIT_MS) || core->IsDialogMode())
            return;
        std::fprintf(stderr, "back to the desk: %s\n", CurrentScene(core).c_str());
        Run("ExitGame()");
        g_step = 22;
        break;
    default:
        break;
    }
}

[[noreturn]] void RunGame()
{
    e2e::RunGameApp({{"database e2e failed", &g_step, 22, &Drive, DRIVER_LIMIT_SECONDS}});
}
} // namespace

TEST(EndToEnd, TheDesksEncyclopaediaListsSubChaptersThenCardsAndShowsACard)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(RunGame(), ::testing::ExitedWithCode(0),
                "the encyclopaedia: sub-chapters 10 20, card  \n"
                "the optical instruments: cards 101 102\n"
                "the card: Le prisme\\|\\|Un prisme de verre d\xE9"
                "compose la lumi\xE8"
                "re blanche en couleurs : rouge, orange, jaune, vert, bleu et violet. Voir aussi la loupe.\n"
                "back to the sub-chapters: 10 20\n"
                "back to the desk: Desk\n"
                "ended");
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    for (const char* line : {"Desk: the encyclopaedia", "Encyclo: open", "Encyclo: sub-chapter 10", "Encyclo: card 101",
                             "Encyclo: print card 101: ", "Encyclo: grey 1", "Encyclo: print screen: ",
                             "Encyclo: back to the desk"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    SetProgramPath("");
}
