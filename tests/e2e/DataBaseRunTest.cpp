// The encyclopaedia end to end: the game application starts in a process of its own on a copy of the sample
// data, whose global script fills the database at start. On the desk the book opens the encyclopaedia's page;
// its link list shows the chapter's sub-chapters and the card's place the book's introduction and picture, a
// click on the optical instruments lists their cards, and a click on the prism shows its title and body
// beside the list, and under them its picture, as the printed card has it. The action links then print the
// card, switch grey printing on and print the screen, and the link back leads to the sub-chapters (the
// introduction again), then to the desk. There the chapter and the whole database are printed, and with no
// print server to ask, "PrintCard" answers -1.
//
// The run prints through the private CUPS daemon (ctest fixture aldane_cups), whose queue is the
// default: its capture folder receives the card's page, the grey screenshot, the chapter and the
// database as four PDF jobs, read back with poppler.
//
// With ALDANE_E2E_SHOTS set, the screens and the printed PDFs are written there.
#include "core/Core.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"
#include "scene/JpegItem.h"
#include "scene/TxtItem.h"
#include "support/PrivateCups.h"
#include "support/TestSupport.h"
#include "E2eDriver.h"
#include "E2eGame.h"
#include "E2eScene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr double DRIVER_LIMIT_SECONDS = 120.0;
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
            e2e::MoveMouseTo(int(links->m_X * w) + (link.left + link.right) / 2,
                             int(links->m_Y * h) + (link.top + link.bottom) / 2 - links->m_nScrollOffset);
            g_mark.Set();
            return true;
        }
    return false;
}

// The card's picture item and whether the screen shows it in its place: the prism's spectrum
// (red and violet rays) inside the recess at (541, 300), 320 x 240 pixels of the 1024 x 768 page.
std::string CardPicture(CCore* core)
{
    CItem* item = core->FindItem("EncPicture");
    if (!item || item->GetKind() != KIND_JPEG || !item->IsVisible())
        return "<none>";
    const std::vector<uint32_t> pixels = e2e::ReadBackBuffer();
    const uint32_t width = GetBackBuffer().width, height = GetBackBuffer().height;
    int red = 0, violet = 0;
    for (uint32_t y = 300 * height / 768; y < 540 * height / 768; ++y)
        for (uint32_t x = 541 * width / 1024; x < 861 * width / 1024; ++x)
        {
            const uint32_t p = pixels[size_t(y) * width + x];
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            red += r > 200 && g < 80 && b < 80;
            violet += r > 120 && b > 170 && g < 100;
        }
    return static_cast<CJpegItem*>(item)->m_File + (red > 50 && violet > 50 ? ", in its place" : ", not seen");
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
        // The book at the desk's top right, where its zone lies.
        {
            int x = 0, y = 0;
            if (!e2e::ZonePoint("DeskBook", x, y))
                Fail("the encyclopaedia is not on the screen");
            e2e::MoveMouseTo(x, y);
        }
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
        std::fprintf(stderr, "the book's picture: %s\n", CardPicture(core).c_str());
        // The links in the tone of the game's menu pages, not the engine's plain green.
        {
            CLinkTextItem* actions = Links(core, "EncActions");
            std::fprintf(stderr, "the links' colours: list %08X, actions %08X\n", unsigned(links->m_nLinkColour),
                         actions ? unsigned(actions->m_nLinkColour) : 0u);
        }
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
        if (!g_mark.Waited(WAIT_MS) || e2e::Evaluate("ENCYCLO.card") != "101")
            return;
        std::fprintf(stderr, "the card: %s\n", CardText(core).c_str());
        std::fprintf(stderr, "the card's picture: %s\n", CardPicture(core).c_str());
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
        const std::string card = CardText(core);
        std::fprintf(stderr, "back to the sub-chapters: %s, card %s\n", ListOf(links).c_str(),
                     card.substr(0, card.find('|')).c_str());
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
        // The chapter without pictures, the database with them.
        std::fprintf(stderr, "chapter %s\n", e2e::Evaluate("PrintChapter(1, 0)").c_str());
        std::fprintf(stderr, "database %s\n", e2e::Evaluate("PrintDatabase(1)").c_str());
        // A port where no print server listens: there is no default printer.
        setenv("CUPS_SERVER", "127.0.0.1:1", 1);
        std::fprintf(stderr, "no printer %s\n", e2e::Evaluate("PrintCard(101, 2)").c_str());
        Run("ExitGame()");
        g_step = 22;
        break;
    default:
        break;
    }
}

[[noreturn]] void RunGame() { e2e::RunGameApp({{"database e2e failed", &g_step, 22, &Drive, DRIVER_LIMIT_SECONDS}}); }

// Where the texts stand in the text of a PDF, in order: the offset of each, npos from the first
// that is missing or out of order on.
std::vector<size_t> InOrder(const std::string& text, const std::vector<std::string>& parts)
{
    std::vector<size_t> at;
    size_t from = 0;
    for (const std::string& part : parts)
    {
        size_t found = from == std::string::npos ? std::string::npos : text.find(part, from);
        at.push_back(found);
        from = found == std::string::npos ? found : found + part.size();
    }
    return at;
}

void ExpectInOrder(const std::string& pdf, const std::vector<std::string>& parts)
{
    const std::string text = test::PdfText(pdf);
    const std::vector<size_t> at = InOrder(text, parts);
    for (size_t i = 0; i < parts.size(); ++i)
        EXPECT_NE(at[i], std::string::npos) << "\"" << parts[i] << "\" in order in " << pdf << ":\n" << text;
}

bool Coloured(const unsigned char* p)
{
    return std::abs(p[0] - p[1]) > 24 || std::abs(p[1] - p[2]) > 24 || std::abs(p[0] - p[2]) > 24;
}
bool NotWhite(const unsigned char* p) { return p[0] < 200 || p[1] < 200 || p[2] < 200; }
} // namespace

TEST(EndToEnd, TheDesksEncyclopaediaListsSubChaptersThenCardsAndShowsACard)
{
    const char* sample = std::getenv("ALDANE_DATA_DIR");
    ASSERT_NE(sample, nullptr);
    test::PrivateCups cups;
    ASSERT_TRUE(cups.Find()) << "needs the private CUPS daemon (ctest fixture aldane_cups)";
    cups.Use();
    const size_t before = cups.Jobs().size();
    test::TempDir dir;
    e2e::PrepareGameRun(dir, sample, "sLoadAndSet=Save.001\r\n");

    EXPECT_EXIT(
        RunGame(), ::testing::ExitedWithCode(0),
        "the encyclopaedia: sub-chapters 10 20, card Le cabinet de curiosit\xE9s\\|\\|Les fiches de l'oncle "
        "sur les objets de sa maison\\. Choisissez \xE0 gauche une partie, puis une fiche : elle s'affiche sur "
        "cette page avec son image, et s'imprime d'ici\\.\n"
        "the book's picture: Jpg\\\\B_Cabinet.jpg, in its place\n"
        "the links' colours: list FFCDB996, actions FFCDB996\n"
        "the optical instruments: cards 101 102\n"
        "the card: Le prisme\\|\\|Un prisme de verre d\xE9"
        "compose la lumi\xE8"
        "re blanche en couleurs : rouge, orange, jaune, vert, bleu et violet. Voir aussi la loupe.\n"
        "the card's picture: Jpg\\\\B_Prisme.jpg, in its place\n"
        "back to the sub-chapters: 10 20, card Le cabinet de curiosit\xE9s\n"
        "back to the desk: Desk\n"
        "chapter 0\n"
        "database 0\n"
        "no printer -1\n"
        "ended");
    cups.Use();
    const std::string log = test::ReadFile(dir / "inst/bin/report.log");
    for (const char* line :
         {"Desk: the encyclopaedia", "Encyclo: open", "Encyclo: sub-chapter 10", "Encyclo: card 101",
          "Encyclo: print card 101: 0", "Encyclo: grey 1", "Encyclo: print screen: 0", "Encyclo: back to the desk",
          "CPrintManager \\ CreatePrinter : Aucune imprimante par d\xC3\xA9"
          "faut !"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("LUA ERROR"), std::string::npos) << log;
    SetProgramPath("");

    // Four documents reached the queue: the card, the screenshot, the chapter and the database
    // (the last one may still be on its way to the capture folder).
    ASSERT_FALSE(cups.WaitForJob(before + 3).empty()) << "four documents captured";
    const std::vector<std::string> jobs = cups.Jobs();
    ASSERT_EQ(before + 4, jobs.size());
    const std::string& card = jobs[before];
    const std::string& screenshot = jobs[before + 1];
    const std::string& chapter = jobs[before + 2];
    const std::string& database = jobs[before + 3];
    if (const char* keep = std::getenv("ALDANE_E2E_SHOTS"))
        for (const std::string& pdf : jobs)
            test::RunCommand("cp '" + pdf + "' '" + keep + "/encyclo-" + test::JobFile(pdf, ".title") + ".pdf'");
    const std::vector<std::pair<std::string, std::string>> documents = {
        {card, "PrintCard"}, {screenshot, "Screenshot"}, {chapter, "PrintChapter"}, {database, "PrintDatabase"}};
    for (const auto& [pdf, title] : documents)
    {
        EXPECT_EQ(title, test::JobFile(pdf, ".title")) << pdf;
        EXPECT_EQ(title, test::PdfInfo(pdf, "Title")) << pdf;
        EXPECT_NE(std::string::npos, test::PdfInfo(pdf, "Page size").find("595.2")) << pdf; // A4
    }

    // The card: one page, the chapter, the sub-chapter, the title, then the body.
    EXPECT_EQ("1", test::PdfInfo(card, "Pages"));
    ExpectInOrder(card, {"Le cabinet de curiosit\xC3\xA9s", "Instruments d'optique", "Le prisme",
                         "Un prisme de verre", "Voir aussi la loupe."});
    // Its picture stands under the title, centred across the page; the greyscale was not on yet.
    test::PdfRaster page;
    ASSERT_TRUE(page.Load(card, 1, 40));
    int picture[4];
    ASSERT_TRUE(page.Box(Coloured, picture)) << "the card's picture is in colour";
    EXPECT_NEAR(picture[0], page.width - 1 - picture[2], 3) << "centred";
    EXPECT_GT(picture[1], page.height / 8) << "under the title";

    // The screenshot, with greyscale on: the game's picture centred on the page, grey only.
    EXPECT_EQ("1", test::PdfInfo(screenshot, "Pages"));
    test::PdfRaster shot;
    ASSERT_TRUE(shot.Load(screenshot, 1, 40));
    int area[4];
    ASSERT_TRUE(shot.Box(NotWhite, area));
    EXPECT_NEAR(area[1], shot.height - 1 - area[3], 3);
    EXPECT_NEAR(area[0], shot.width - 1 - area[2], 3);
    EXPECT_NEAR((area[3] - area[1]) * 4, (area[2] - area[0]) * 3, 12) << "the 4:3 picture";
    int coloured[4];
    EXPECT_FALSE(shot.Box(Coloured, coloured)) << "greyscale pixels are grey";

    // The chapter without pictures: a page a card, sub-chapter by sub-chapter, each sub-chapter's
    // first page with the chapter's and the sub-chapter's names.
    EXPECT_EQ("3", test::PdfInfo(chapter, "Pages"));
    ExpectInOrder(chapter,
                  {"Le cabinet de curiosit\xC3\xA9s", "Instruments d'optique", "Le prisme", "Un prisme de verre",
                   "La loupe", "Une lentille convexe", "Le cabinet de curiosit\xC3\xA9s", "Objets trouv\xC3\xA9s",
                   "La vieille cl\xC3\xA9", "Une cl\xC3\xA9 de laiton"});
    EXPECT_NE(std::string::npos, test::PdfText(chapter, 3).find("La vieille cl\xC3\xA9"));
    EXPECT_EQ(std::string::npos, test::PdfText(chapter).find("Prisme de verre taill")) << "no picture texts";
    // The database with pictures: every card has its own (none shows an empty frame), each page
    // with its picture's texts.
    EXPECT_EQ("3", test::PdfInfo(database, "Pages"));
    ExpectInOrder(database, {"Le cabinet de curiosit\xC3\xA9s", "Instruments d'optique", "Le prisme",
                             "Prisme de verre taill\xC3\xA9", "Collection du cabinet", "Un prisme de verre",
                             "La loupe", "Loupe de poche", "La vieille cl\xC3\xA9", "Cl\xC3\xA9 de laiton"});
}
