// The print manager: the card page's layout, text fitting, and documents printed through the
// private CUPS daemon, read back with poppler.
#include "core/Core.h"
#include "core/GameParts.h"
#include "game/inventory/DataBase.h"
#include "game/inventory/PrintManager.h"
#include "platform/gdi/Gdi.h"
#include "platform/jpeg/Jpeg.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "resources/StringTable.h"
#include "support/PrivateCups.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <cstdio>
#include <string>
#include <vector>

// Equality and printing for RECT let EXPECT_EQ compare layout boxes and show both sides on
// failure.
inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace
{
// An Arial font of the given height, without antialiasing, for measuring text in a memory DC.
HFONT Arial(int height)
{
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, VARIABLE_PITCH,
                       "Arial");
}

// Two links, @5[...] and @14[...], whose markup the printed page must drop while keeping the words
// in the brackets.
const char* kBody = "La lumi\xE8re blanche traverse le @5[prisme] et se d\xE9\x63ompose en @14[couleurs].";

// Each test gets a fresh core with its file manager rooted at a temporary directory, a string
// file, a red and blue picture, and a database holding chapter 1, sub-chapter 12 and cards 4 and
// 9. Tests that set ALDANE_PRINT_FILE read the PDF from that path rather than from a daemon job.
class PrintManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cups.Find()) << "needs the private CUPS daemon (ctest fixture aldane_cups)";
        cups.Use();
        core = new CCore();
        CCore::SetCore(core);
        core->GetFileManager()->SetDevMode(true);
        core->GetFileManager()->SetRootPath(dir.Path().c_str());
        // The ids given below point at these strings: 101 and 201 for the chapter and sub-chapter,
        // 301 to 304 for card 4's parts, and 305 for card 9's title.
        LoadStrings({{101, "", "Sciences"}, {201, "", "Optique"}, {301, "", "Le prisme"}, {302, "", kBody},
                     {303, "", "Un prisme de verre sur la table du laboratoire."}, {304, "", "Photographie"},
                     {305, "", "La loupe"}});
        base = core->GetDataBase();
        ASSERT_NE(nullptr, base);
        WritePicture("Img\\prisme.jpg", 400, 300);
        base->AddChapter(1, 101);
        base->AddSubChapter(1, 12, 201);
        CDataBaseCard card;
        card.m_chapter = 1;
        card.m_subChapter = 12;
        card.m_titleId = 301;
        card.m_textId = 302;
        card.m_pictureTextId = 303;
        card.m_pictureLineId = 304;
        card.m_fileName = "Img\\prisme.jpg";
        ASSERT_TRUE(base->AddCard(4, &card));
        // Card 9 reuses the same record, so it shares card 4's chapter, sub-chapter, body and
        // picture lines, with its own title and an empty file name.
        card.m_titleId = 305;
        card.m_fileName = "";
        ASSERT_TRUE(base->AddCard(9, &card));
    }
    void TearDown() override
    {
        printer.DeletePrinter();
        CCore::SetCore(nullptr);
        // A path set by one test is cleared so it does not carry into the next.
        unsetenv("ALDANE_PRINT_FILE");
    }

    void WriteData(const std::string& name, const std::string& bytes)
    {
        // Data files go under CMN/CMN in the temporary root, with backslashes turned into slashes
        // and missing directories made first.
        std::string path = dir.Path() + "/CMN/CMN/" + name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        test::MakeDirs(path.substr(0, path.find_last_of('/')));
        test::WriteFile(path, bytes);
    }
    void LoadStrings(const std::vector<CStringRecord>& records)
    {
        std::vector<unsigned char> bytes;
        // The records are encoded by BuildStringFile, written as Txt\Strings.bin and read back
        // through the string manager.
        ASSERT_TRUE(BuildStringFile(records, bytes, nullptr));
        WriteData("Txt\\Strings.bin", std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(core->GetStringManager()->Load("Txt\\Strings.bin"));
    }
    // A picture that is red on its left half and blue on its right half.
    void WritePicture(const std::string& name, int width, int height)
    {
        std::vector<unsigned char> bgr(static_cast<size_t>(width) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                unsigned char* p = &bgr[(static_cast<size_t>(y) * width + x) * 3];
                // Bytes are blue, green, red. The left half gets red 255 and the right half blue
                // 255; with a width of 4097 columns 0 to 2047 are red and the middle column, 2048,
                // falls in the blue half.
                p[0] = x < width / 2 ? 0 : 255;
                p[2] = x < width / 2 ? 255 : 0;
                p[1] = 0;
            }
        std::vector<unsigned char> jpeg;
        ASSERT_TRUE(JpegEncode(bgr.data(), width, height, width * 3, JPEG_COLOR_BGR, 90, jpeg));
        WriteData(name, std::string(jpeg.begin(), jpeg.end()));
    }
    template <typename F> std::string Logged(F&& operation)
    {
        // Debug output is captured only while the core's log is on, and returned as text.
        test::DebugCapture capture;
        core->SetLog(true);
        operation();
        core->SetLog(false);
        return capture.Text();
    }
    // The order in which the texts appear in the text of a PDF page (-1 for a missing one).
    static std::vector<long> Positions(const std::string& text, const std::vector<std::string>& words)
    {
        std::vector<long> at;
        for (const std::string& word : words)
        {
            const size_t p = text.find(word);
            at.push_back(p == std::string::npos ? -1 : static_cast<long>(p));
        }
        return at;
    }

    test::PrivateCups cups;
    test::TempDir dir;
    CCore* core = nullptr;
    CDataBase* base = nullptr;
    CPrintManager printer;
};
} // namespace

TEST(PrintLayout, ThePageIsLaidOutInPerMilleOfThePrintableArea)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT small = Arial(92);
    // Text part with chapter and sub-chapter, and a 4:3 picture.
    CCardPageLayout l = CPrintManager::LayOutPage(4800, 6600, true, true, true, 400, 300, nullptr, dc, small);
    EXPECT_EQ(96u, l.margin);
    EXPECT_EQ(132u, l.topMargin);
    EXPECT_EQ(105u, l.step);
    EXPECT_EQ(132u, l.bodyFont);
    EXPECT_EQ(92u, l.pictureFont);
    EXPECT_EQ(237, l.chapter.bottom - l.chapter.top);
    EXPECT_EQ(198, l.subChapter.bottom - l.subChapter.top);
    EXPECT_EQ(171, l.title.bottom - l.title.top);
    EXPECT_EQ(l.chapter.bottom, l.subChapter.top);
    EXPECT_EQ(l.subChapter.bottom + 2 * 132, l.title.top);
    EXPECT_EQ((RECT{1010, l.title.bottom + 132, 1010 + 2780, l.title.bottom + 132 + 2085}), l.picture);
    EXPECT_EQ(l.picture.bottom, l.pictureLine.top); // no picture text
    EXPECT_EQ((RECT{96, l.pictureLine.bottom + 132, 4704, 6468}), l.body);
    EXPECT_EQ((RECT{96, 132, 4704, 6468}), l.fullPage);

    // Without a chapter the title starts at the top margin.
    l = CPrintManager::LayOutPage(4800, 6600, false, false, true, 0, 0, nullptr, dc, small);
    EXPECT_EQ(132, l.title.top);
    EXPECT_EQ(l.title.bottom + 132, l.body.top);

    // The picture alone: as high as the page allows less a step, then narrowed to the content
    // width, and the block centred down the page.
    l = CPrintManager::LayOutPage(4800, 6600, false, false, false, 400, 300, nullptr, dc, small);
    // The height allowed is 6336 - 105 = 6231, which at 4:3 would need 8308 in width, more than
    // the 4608 between margins. So the width becomes 4608 and the height 4608 * 3 / 4 = 3456.
    EXPECT_EQ((RECT{96, 132 + 1387, 4704, 132 + 1387 + 3456}), l.picture);
    EXPECT_EQ(l.picture.bottom + 105, l.pictureLine.bottom);

    // A picture text grows its box by steps while it overflows, four steps at most.
    const std::string longText(3000, 'x');
    std::string words;
    for (int i = 0; i < 400; ++i)
        words += "mot ";
    // One word fits in a single step; 400 words would need more but stop at four steps of 105, and
    // the picture line follows the text box directly.
    for (auto [text, steps] : {std::pair<const char*, uint32_t>{"court", 1}, {words.c_str(), 4}})
    {
        l = CPrintManager::LayOutPage(4800, 6600, false, false, false, 300, 400, text, dc, small);
        EXPECT_EQ(steps, l.pictureTextSteps) << text;
        EXPECT_EQ(static_cast<LONG>(steps * 105), l.pictureText.bottom - l.pictureText.top);
        EXPECT_EQ(l.pictureText.bottom, l.pictureLine.top);
    }
    DeleteObject(small);
    DeleteDC(dc);
}

TEST(PrintLayout, FitTextCutsBetweenWordsAndSkipsTheBlanksAfterTheCut)
{
    CPrintManager printer;
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = Arial(20);
    SelectObject(dc, font);
    SIZE word{};
    GetTextExtentPoint32A(dc, "alpha beta", 10, &word);
    TEXTMETRICA m{};
    GetTextMetricsA(dc, &m);
    // The box is exactly as wide as alpha beta and two lines high.
    const RECT twoLines{0, 0, word.cx, 2 * m.tmHeight};
    struct Case
    {
        const char* text;
        RECT box;
        bool answer;
        size_t length;
        const char* rest; // null: none
    };
    // In the second case the piece is alpha beta gamma, 16 bytes. In the third, 18 bytes take in
    // the space and tab after gamma, and the rest starts at delta past the last space. Whole text,
    // empty text and a box lower than one line all answer true with no rest, the last with length
    // 0.
    const Case cases[] = {
        {"alpha beta", twoLines, true, 10, nullptr},                            // the whole text fits
        {"alpha beta gamma delta epsilon", twoLines, false, 16, "delta epsilon"}, // two lines of words
        // Blanks at the end of a line take no room: the piece keeps them, the rest skips the others.
        {"alpha beta gamma \t delta", twoLines, false, 18, "delta"},
        {"alphabetagammadelta epsilon", RECT{0, 0, word.cx, m.tmHeight / 2}, true, 0, nullptr}, // nothing fits
        {"", twoLines, true, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // Starting values that the cases never expect show that both outputs are written every
        // time.
        size_t length = 99;
        const char* rest = "unset";
        EXPECT_EQ(c.answer, printer.FitText(c.text, dc, c.box, font, length, rest)) << c.text;
        EXPECT_EQ(c.length, length) << c.text;
        if (c.rest)
            EXPECT_STREQ(c.rest, rest) << c.text;
        else
            EXPECT_EQ(nullptr, rest) << c.text;
    }
    // The font selected before is selected again.
    HFONT other = Arial(30);
    SelectObject(dc, other);
    size_t length;
    const char* rest;
    printer.FitText("alpha", dc, twoLines, font, length, rest);
    EXPECT_EQ(other, GetCurrentObject(dc, OBJ_FONT));

    std::string links = "@3[A] @14[B]";
    // StripLinks keeps only the words inside the brackets and answers true for a text that held
    // links.
    EXPECT_TRUE(printer.StripLinks(links));
    EXPECT_EQ("A B", links);
    DeleteDC(dc);
    DeleteObject(font);
    DeleteObject(other);
}

TEST(PrintLayout, GreyIsTheWeightedSumOfTheChannelsRowByPaddedRow)
{
    // 2 x 2 pixels: rows of 6 bytes padded to 8; blue, green, red.
    uint8_t pixels[16] = {255, 0, 0, 0, 255, 0, 0xEE, 0xEE, 0, 0, 255, 255, 255, 255, 0xEE, 0xEE};
    // The expected values match 0.114 blue + 0.587 green + 0.299 red, truncated, in all three
    // channels: blue 29, green 149, red 76, white 255. The two 0xEE padding bytes of each row are
    // left unchanged.
    ASSERT_TRUE(ConvertToGrey(pixels, 2, 2));
    const uint8_t expected[16] = {29, 29, 29, 149, 149, 149, 0xEE, 0xEE, 76, 76, 76, 255, 255, 255, 0xEE, 0xEE};
    EXPECT_EQ(0, std::memcmp(expected, pixels, sizeof pixels));
    EXPECT_FALSE(ConvertToGrey(nullptr, 2, 2));
}

TEST_F(PrintManagerTest, ACardWithItsPictureIsOneA4PageInTheOrderOfItsParts)
{
    // The job count before printing lets WaitForJob wait for the new job; the time taken is only
    // printed.
    const size_t before = cups.Jobs().size();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(printer.PrintCard("Sciences", "Optique", "Le prisme", kBody, "Un prisme de verre.", "Photographie",
                                  "Img\\prisme.jpg"));
    const auto took = std::chrono::steady_clock::now() - start;
    std::printf("A card with its picture became a PDF job in %lld ms\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    const std::string job = cups.WaitForJob(before);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ("PrintCard", test::JobFile(job, ".title"));
    EXPECT_EQ("1", test::PdfInfo(job, "Pages"));
    // 595.2 points is the A4 width.
    EXPECT_NE(std::string::npos, test::PdfInfo(job, "Page size").find("595.2"));
    const std::string text = test::PdfText(job);
    // Each part must be found, each after the one before: chapter, sub-chapter, title, picture
    // text, picture line, then body.
    const std::vector<long> at = Positions(text, {"Sciences", "Optique", "Le prisme", "Un prisme de verre.",
                                                  "Photographie", "traverse le prisme et se"});
    for (size_t i = 0; i < at.size(); ++i)
        ASSERT_GE(at[i], 0) << i << "\n" << text;
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_LT(at[i - 1], at[i]) << i << "\n" << text;
    EXPECT_EQ(std::string::npos, text.find("@5")); // the links' markup is gone

    // The picture: red then blue, centred across the page, under the title.
    test::PdfRaster page;
    ASSERT_TRUE(page.Load(job, 1, 50));
    int red[4], blue[4];
    // Red means strong red with little green and blue, and blue the reverse. The checks read [0]
    // and [2] of each box across the page and [1] and [3] down it.
    ASSERT_TRUE(page.Box([](const unsigned char* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }, red));
    ASSERT_TRUE(page.Box([](const unsigned char* p) { return p[2] > 200 && p[0] < 60 && p[1] < 60; }, blue));
    // The red half must end where the blue half starts, within 2 pixels, and the pair's middle
    // must lie within 3 pixels of the page's middle.
    EXPECT_LT(red[2], blue[0] + 2);
    EXPECT_NEAR((red[0] + blue[2]) / 2.0, page.width / 2.0, 3);
    EXPECT_GT(red[1], page.height / 10);
    EXPECT_LT(red[3], page.height / 2);
}

TEST_F(PrintManagerTest, ALongBodyRunsOnAtMostTenPages)
{
    std::string body;
    for (int i = 0; i < 8000; ++i)
        body += "mot" + std::to_string(i) + " ";
    const size_t before = cups.Jobs().size();
    ASSERT_TRUE(printer.PrintCard(nullptr, nullptr, "Titre", body.c_str(), nullptr, nullptr, nullptr));
    const std::string job = cups.WaitForJob(before);
    ASSERT_FALSE(job.empty());
    EXPECT_EQ("10", test::PdfInfo(job, "Pages"));
    EXPECT_EQ(std::string::npos, test::PdfText(job).find("mot7999")); // the text after the tenth piece
    EXPECT_NE(std::string::npos, test::PdfText(job, 2).find("mot"));

    // A body whose first word does not fit (it starts with more line ends than the box holds)
    // prints no body, on no page.
    const std::string word = std::string(400, '\n') + "www suite";
    const size_t before2 = cups.Jobs().size();
    ASSERT_TRUE(printer.PrintCard(nullptr, nullptr, "Titre", word.c_str(), nullptr, nullptr, nullptr));
    const std::string job2 = cups.WaitForJob(before2);
    EXPECT_EQ("1", test::PdfInfo(job2, "Pages"));
    EXPECT_EQ(std::string::npos, test::PdfText(job2).find("www"));
}

TEST_F(PrintManagerTest, ChaptersAndTheDatabasePrintEveryCardWithTheNamesOnTheFirst)
{
    // With ALDANE_PRINT_FILE set, the PDF is read straight from this path, each print replacing
    // the file.
    setenv("ALDANE_PRINT_FILE", (dir.Path() + "/out.pdf").c_str(), 1);
    // Without pictures: cards 4 and 9, one page each.
    ASSERT_TRUE(printer.PrintChapter(1, false));
    const std::string pdf = dir.Path() + "/out.pdf";
    EXPECT_EQ("2", test::PdfInfo(pdf, "Pages"));
    EXPECT_EQ("PrintChapter", test::PdfInfo(pdf, "Title"));
    // The chapter name appears only on the first page; page 2, card 9, shows its own title, La
    // loupe.
    EXPECT_NE(std::string::npos, test::PdfText(pdf, 1).find("Sciences"));
    EXPECT_EQ(std::string::npos, test::PdfText(pdf, 2).find("Sciences"));
    EXPECT_NE(std::string::npos, test::PdfText(pdf, 2).find("La loupe"));

    // With pictures card 9, whose file name is empty, prints no page.
    ASSERT_TRUE(printer.PrintDatabase(true));
    EXPECT_EQ("1", test::PdfInfo(pdf, "Pages"));
    EXPECT_EQ("PrintDatabase", test::PdfInfo(pdf, "Title"));

    EXPECT_FALSE(printer.PrintChapter(77, false)); // no such chapter
}

TEST_F(PrintManagerTest, FailuresAreLoggedAndAnswerFalse)
{
    // A picture larger than a page can use.
    WritePicture("Img\\large.jpg", 4097, 2);
    // The 4097-pixel-wide picture is the only part given; the call fails and the log says the
    // document was cancelled with no page.
    std::string log = Logged([&] {
        EXPECT_FALSE(printer.PrintCard(nullptr, nullptr, nullptr, nullptr, "", "Ligne", "Img\\large.jpg"));
    });
    EXPECT_NE(std::string::npos, log.find("CPrintManager \\ EndDoc : the document has no page: cancelled\n")) << log;

    // A queue that refuses jobs: the document is lost with a word, and no print answers success
    // (the chapter and the database included, whose pages were made).
    const std::string host = " -h " + cups.server;
    // cupsreject makes the capture queue refuse jobs until cupsaccept runs, both against the
    // private daemon's server.
    test::RunCommand("cupsreject" + host + " capture");
    log = Logged([&] {
        EXPECT_FALSE(printer.PrintCard(nullptr, nullptr, "Titre", "Corps", nullptr, nullptr, nullptr));
        EXPECT_FALSE(printer.PrintChapter(1, false));
        EXPECT_FALSE(printer.PrintDatabase(false));
    });
    test::RunCommand("cupsaccept" + host + " capture");
    EXPECT_NE(std::string::npos, log.find("CPrintManager \\ EndDoc : the print server refused the job")) << log;

    // No default printer: every document fails with the same line.
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    log = Logged([&] {
        EXPECT_FALSE(printer.PrintCard(nullptr, nullptr, "Titre", "Corps", nullptr, nullptr, nullptr));
        EXPECT_FALSE(printer.PrintChapter(1, true));
        EXPECT_FALSE(printer.PrintDatabase(true));
        EXPECT_FALSE(printer.Screenshot());
    });
    const std::string line = "CPrintManager \\ CreatePrinter : Aucune imprimante par défaut !\n";
    size_t count = 0;
    // Each search starts one byte past the last match, so each occurrence is counted once.
    for (size_t p = log.find(line); p != std::string::npos; p = log.find(line, p + 1))
        ++count;
    EXPECT_EQ(4u, count) << log;
    EXPECT_EQ(nullptr, printer.m_dc);
    // Use is called again because CUPS_SERVER was overwritten above.
    cups.Use();
}

TEST_F(PrintManagerTest, PrintCardTakesTheCardsPartsByMode)
{
    const std::string pdf = dir.Path() + "/card.pdf";
    setenv("ALDANE_PRINT_FILE", pdf.c_str(), 1);
    CGameParts* parts = GetGameParts();
    ASSERT_NE(nullptr, parts);
    struct Case
    {
        int mode;
        bool chapter, body, picture;
    };
    // Mode 0 prints the chapter and body without the picture, mode 1 only the picture part, marked
    // by its line Photographie, and mode 2 everything; each print replaces card.pdf.
    for (const Case& c : {Case{0, true, true, false}, Case{1, false, false, true}, Case{2, true, true, true}})
    {
        ASSERT_TRUE(parts->PrintCard(&printer, base, 4, c.mode)) << c.mode;
        const std::string text = test::PdfText(pdf);
        EXPECT_EQ(c.chapter, text.find("Sciences") != std::string::npos) << c.mode;
        EXPECT_EQ(c.body, text.find("traverse") != std::string::npos) << c.mode;
        EXPECT_EQ(c.picture, text.find("Photographie") != std::string::npos) << c.mode;
    }
    EXPECT_FALSE(parts->PrintCard(&printer, base, 77, 2)); // no such card

    // Greyscale pictures have no colour left.
    printer.m_greyscale = true;
    ASSERT_TRUE(parts->PrintCard(&printer, base, 4, 1));
    test::PdfRaster page;
    ASSERT_TRUE(page.Load(pdf, 1, 30));
    int coloured[4];
    EXPECT_FALSE(page.Box(
        [](const unsigned char* p) { return std::abs(p[0] - p[1]) > 24 || std::abs(p[1] - p[2]) > 24; }, coloured));
}
