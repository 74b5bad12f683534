/*
 * Prints through a GDI-style API to a private CUPS daemon and to a PDF file, then checks the jobs
 * and files that come out. Each test's SetUp points the process at the private daemon and picks a
 * temporary PDF path for this process; TearDown deletes that file and clears the variable that
 * sends the file printer's output there. DrawPage is the page body every test shares: the same
 * frame and picture plus a chosen line of text, which the checks find again through the PDF text
 * and info helpers. The default device string read from the profile shows which destination the
 * environment selects.
 */
#include "platform/gdi/Gdi.h"
#include "platform/print/Print.h"
#include "support/PrivateCups.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
class PrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cups.Find()) << "needs the private CUPS daemon (ctest fixture aldane_cups)";
        m_cups.Use();
        // The process id in the name keeps test processes running at the same time from writing to
        // one shared file.
        m_file = std::filesystem::temp_directory_path() / ("aldane-print-" + std::to_string(getpid()) + ".pdf");
    }
    void TearDown() override
    {
        // Removing a path that was never written is not an error, so tests that print nothing
        // still tear down.
        std::filesystem::remove(m_file);
        // Without this, the default device seen by later tests would stay the file printer.
        unsetenv("ALDANE_PRINT_FILE");
    }

    // Returns the default device as "name,driver,port"; ",,," is the fallback when there is no
    // default, which the unreachable-server test expects.
    std::string Profile()
    {
        char buffer[512];
        GetProfileStringA("windows", "device", ",,,", buffer, sizeof buffer);
        return buffer;
    }

    // A one-page document: a line of text, a black frame and a 2 x 1 picture.
    static void DrawPage(HDC dc, const char* text)
    {
        ASSERT_GT(StartPage(dc), 0);
        // A negative height asks for the character height in device units, so at the 600 units per
        // inch checked below the text is about 0.22 inch tall.
        HFONT font = CreateFontA(-132, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY,
                                 VARIABLE_PITCH, "Arial");
        HGDIOBJ old = SelectObject(dc, font);
        // The text box spans the page width less 100 units on each side, down to y 1000;
        // DT_WORDBREAK wraps long text inside it.
        RECT box{100, 100, GetDeviceCaps(dc, HORZRES) - 100, 1000};
        DrawTextA(dc, text, -1, &box, DT_WORDBREAK | DT_NOCLIP);
        RECT page{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
        FrameRect(dc, &page, GetStockObject(BLACK_BRUSH));
        // Two 32-bit BI_RGB pixels in 0x00RRGGBB order, the first red and the second blue.
        const uint32_t pixels[2] = {0xFF0000, 0x0000FF};
        BITMAPINFO info{};
        // Field order: size, width 2, height 1, one plane, 32 bits, no compression, image size 0,
        // then the two resolutions and no palette.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 1, 1, 32, BI_RGB, 0, 3936, 3936, 0, 0};
        // StretchDIBits returns the number of scan lines copied, 1 for this one-row source, which
        // is stretched to 2000 x 1000 at (1000, 2000).
        EXPECT_EQ(1, StretchDIBits(dc, 1000, 2000, 2000, 1000, 0, 0, 2, 1, pixels, &info, DIB_RGB_COLORS, SRCCOPY));
        // The font is deselected before it is deleted, so the DC never holds a deleted object.
        SelectObject(dc, old);
        DeleteObject(font);
        ASSERT_GT(EndPage(dc), 0);
    }

    test::PrivateCups m_cups;
    std::filesystem::path m_file;
};

// The name becomes the job title that the tests read back; there is no output file and no
// datatype.
DOCINFOA Doc(const char* name) { return DOCINFOA{20, name, nullptr, nullptr, 0}; }
} // namespace

TEST_F(PrintTest, TheDefaultDestinationTakesAPdfJobWithItsSettingsAsOptions)
{
    EXPECT_EQ("capture,CUPS,CUPS:", Profile());
    // A short buffer is cut, never overrun.
    char small[4];
    // The return is the number of characters copied without the terminator: 3 fit in 4 bytes.
    EXPECT_EQ(3u, GetProfileStringA("windows", "device", ",,,", small, sizeof small));
    EXPECT_STREQ("cap", small);

    struct Case
    {
        short quality;
        const char* option;
    };
    // Draft and low share the lowest quality value, while medium and high map to the next two.
    const Case cases[] = {{DMRES_DRAFT, "print-quality=3"},
                          {DMRES_LOW, "print-quality=3"},
                          {DMRES_MEDIUM, "print-quality=4"},
                          {DMRES_HIGH, "print-quality=5"}};
    for (const Case& c : cases)
    {
        HANDLE printer = nullptr;
        ASSERT_TRUE(OpenPrinterA("capture", &printer, nullptr));
        // With no buffers and mode 0 the call returns the DEVMODE size the caller has to supply.
        const long size = DocumentPropertiesA(nullptr, printer, "capture", nullptr, nullptr, 0);
        ASSERT_EQ(static_cast<long>(sizeof(DEVMODEA)), size);
        DEVMODEA settings{};
        ASSERT_EQ(IDOK, DocumentPropertiesA(nullptr, printer, "capture", &settings, nullptr, DM_OUT_BUFFER));
        // The raw queue lists nothing as supported but gives defaults for all three.
        ASSERT_EQ(DM_PRINTQUALITY | DM_COLOR | DM_ORIENTATION, settings.dmFields);
        EXPECT_EQ(DMCOLOR_COLOR, settings.dmColor);
        settings.dmPrintQuality = c.quality;
        // Passing the changed settings as both input and output merges the chosen quality in, and
        // CreateDCA receives that merged copy.
        ASSERT_EQ(IDOK, DocumentPropertiesA(nullptr, printer, "capture", &settings, &settings,
                                            DM_IN_BUFFER | DM_OUT_BUFFER));
        HDC dc = CreateDCA("CUPS", "capture", "CUPS:", &settings);
        ASSERT_NE(nullptr, dc);
        EXPECT_EQ(600, GetDeviceCaps(dc, LOGPIXELSX));
        EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_BITBLT);
        // Read before StartDocA, so the job made on this pass can be told apart from earlier ones.
        const size_t before = m_cups.Jobs().size();
        DOCINFOA doc = Doc("PrintCard");
        ASSERT_GT(StartDocA(dc, &doc), 0);
        DrawPage(dc, "Le chapitre des plantes");
        ASSERT_GT(EndDoc(dc), 0) << GetLastPrintError();
        const std::string job = m_cups.WaitForJob(before);
        ASSERT_FALSE(job.empty());
        EXPECT_EQ("PrintCard", test::JobFile(job, ".title"));
        const std::string options = test::JobFile(job, ".options");
        // Each quality must appear as its own option, and colour comes from the defaults.
        EXPECT_NE(std::string::npos, options.find(c.option)) << options;
        EXPECT_NE(std::string::npos, options.find("print-color-mode=color")) << options;
        EXPECT_EQ("1", test::PdfInfo(job, "Pages"));
        EXPECT_NE(std::string::npos, test::PdfText(job).find("Le chapitre des plantes"));
        DeleteDC(dc);
        ClosePrinter(printer);
    }
}

TEST_F(PrintTest, TheFilePrinterWritesAnA4DocumentWithRealTextReplacingTheFile)
{
    {
        // A large old file shows that the printer truncates rather than writing over the start:
        // the final size check needs the file to shrink.
        std::ofstream old(m_file);
        old << std::string(100000, 'x');
    }
    // Setting the variable switches the default device to the file printer.
    setenv("ALDANE_PRINT_FILE", m_file.c_str(), 1);
    EXPECT_EQ("Aldane PDF,PDF,FILE:", Profile());
    HDC dc = CreateDCA("PDF", "Aldane PDF", "FILE:", nullptr);
    ASSERT_NE(nullptr, dc);
    // A4 at 600 units per inch: 210 mm and 297 mm give 4960 by 7015 device units.
    EXPECT_EQ(4960, GetDeviceCaps(dc, HORZRES));
    EXPECT_EQ(7015, GetDeviceCaps(dc, VERTRES));
    DOCINFOA doc = Doc("PrintChapter");
    ASSERT_GT(StartDocA(dc, &doc), 0);
    EXPECT_EQ(SP_ERROR, StartDocA(dc, &doc)); // one document at a time
    DrawPage(dc, "\xC9t\xE9 \xE0 la for\xEAt"); // code page 1252
    DrawPage(dc, "Seconde page");
    ASSERT_GT(EndDoc(dc), 0) << GetLastPrintError();
    const std::string pdf = m_file.string();
    EXPECT_EQ("2", test::PdfInfo(pdf, "Pages"));
    EXPECT_NE(std::string::npos, test::PdfInfo(pdf, "Page size").find("595.2")); // A4 in points
    EXPECT_EQ("PrintChapter", test::PdfInfo(pdf, "Title"));
    // The code page 1252 bytes drawn on page one must come back in their UTF-8 encoding in the
    // extracted text.
    EXPECT_NE(std::string::npos, test::PdfText(pdf, 1).find("\xC3\x89t\xC3\xA9 \xC3\xA0 la for\xC3\xAAt"));
    EXPECT_NE(std::string::npos, test::PdfText(pdf, 2).find("Seconde page"));
    EXPECT_LT(std::filesystem::file_size(m_file), 100000u);
    DeleteDC(dc);
}

TEST_F(PrintTest, ADocumentWithoutPagesIsCancelled)
{
    setenv("ALDANE_PRINT_FILE", m_file.c_str(), 1);
    HDC dc = CreateDCA("PDF", "Aldane PDF", "FILE:", nullptr);
    ASSERT_NE(nullptr, dc);
    DOCINFOA doc = Doc("PrintCard");
    ASSERT_GT(StartDocA(dc, &doc), 0);
    // EndDoc without any page fails and leaves no file behind.
    EXPECT_EQ(SP_ERROR, EndDoc(dc));
    EXPECT_NE(std::string::npos, GetLastPrintError().find("no page"));
    EXPECT_FALSE(std::filesystem::exists(m_file));
    DeleteDC(dc);

    // The same through CUPS: no job reaches the queue.
    unsetenv("ALDANE_PRINT_FILE");
    dc = CreateDCA("CUPS", "capture", "CUPS:", nullptr);
    ASSERT_NE(nullptr, dc);
    const size_t before = m_cups.Jobs().size();
    ASSERT_GT(StartDocA(dc, &doc), 0);
    EXPECT_EQ(SP_ERROR, EndDoc(dc));
    DeleteDC(dc);
    // A document after it arrives alone.
    dc = CreateDCA("CUPS", "capture", "CUPS:", nullptr);
    ASSERT_GT(StartDocA(dc, &doc), 0);
    DrawPage(dc, "Apres");
    ASSERT_GT(EndDoc(dc), 0);
    const std::string job = m_cups.WaitForJob(before);
    // Exactly one new job shows that the empty document never entered the queue.
    EXPECT_EQ(before + 1, m_cups.Jobs().size());
    EXPECT_NE(std::string::npos, test::PdfText(job).find("Apres"));
    DeleteDC(dc);
}

TEST_F(PrintTest, AnUnreachableServerHasNoDefaultPrinterAndFailsTheDocument)
{
    // The DC is made while the private daemon can still be reached.
    HDC dc = CreateDCA("CUPS", "capture", "CUPS:", nullptr);
    ASSERT_NE(nullptr, dc);
    DOCINFOA doc = Doc("Screenshot");
    ASSERT_GT(StartDocA(dc, &doc), 0);
    DrawPage(dc, "Perdu");

    // A port where nothing listens.
    setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    EXPECT_EQ(",,,", Profile());
    HANDLE printer = nullptr;
    EXPECT_FALSE(OpenPrinterA("capture", &printer, nullptr));
    EXPECT_EQ(nullptr, CreateDCA("CUPS", "capture", "CUPS:", nullptr));
    // StartDocA and the page succeeded before the server changed, yet the failure comes at EndDoc.
    EXPECT_EQ(SP_ERROR, EndDoc(dc));
    EXPECT_NE(std::string::npos, GetLastPrintError().find("cannot reach")) << GetLastPrintError();
    DeleteDC(dc);
    // Calling Use again moves the process back to the private daemon instead of leaving it on the
    // dead port.
    m_cups.Use();
}
