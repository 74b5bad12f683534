// Printing the database's cards and chapters and a picture of the game window on the
// system's default printer.
//
// Each document re-opens the default printer (CreatePrinter), lays its pages out in per-mille
// of the printable area and ends with EndDoc, which delivers it (a CUPS job, or the file of
// the file printer: platform/print). The printer and its device context stay open until the
// next document, DeletePrinter or the manager's destruction. Failures write a line to the log
// and answer false.
#pragma once
#include "platform/gdi/GdiTypes.h"
#include "platform/system/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// 24-bit pixels (blue, green, red) of rows padded to 4 bytes, as a 24-bit DIB holds them,
// turned to grey in place: 0.299 red + 0.587 green + 0.114 blue. False for a null buffer.
bool ConvertToGrey(uint8_t* pixels, int32_t width, int32_t height);

// The rectangles of a card's page, in device units (see CPrintManager::LayOutPage).
struct CCardPageLayout
{
    uint32_t width = 0, height = 0; // the printable area
    uint32_t margin = 0, topMargin = 0, step = 0;
    uint32_t chapterFont = 0, subChapterFont = 0, titleFont = 0, bodyFont = 0, pictureFont = 0;
    RECT chapter{}, subChapter{}, title{};
    RECT picture{}, pictureText{}, pictureLine{};
    RECT body{}, fullPage{};
    uint32_t pictureTextSteps = 0;
};

class CPrintManager
{
public:
    // No printer, no device context, quality -3, portrait, colour, no greyscale.
    CPrintManager() = default;
    virtual ~CPrintManager();
    CPrintManager(const CPrintManager&) = delete;
    CPrintManager& operator=(const CPrintManager&) = delete;

    // DeletePrinter; true.
    bool Create();
    // Opens the default printer and makes its device context (logs each failure).
    bool CreatePrinter();
    // Deletes the device context, then closes the printer; true.
    bool DeletePrinter();

    // Each document answers false when it was not delivered (no page, or a queue or file that
    // refused it) besides its own failures: a print that never reached the printer is never
    // answered as done, so that the player can be told.
    // One document of one card; the seven values may be null (see PrintPage).
    bool PrintCard(const char* chapter, const char* subChapter, const char* title, const char* text,
                   const char* pictureText, const char* pictureLine, const char* pictureFile);
    // One document of a chapter's cards; false when the chapter is not found.
    bool PrintChapter(int32_t chapter, bool withPictures);
    // One document of every chapter; true for its pages unless the document was not delivered.
    bool PrintDatabase(bool withPictures);
    // One document of the game window's picture fitted to the page.
    bool Screenshot();

    // A card's page(s): the text part when title and text are given, the picture part when the
    // picture line and file are given; nothing without either part.
    bool PrintPage(const char* chapter, const char* subChapter, const char* title, const char* text,
                   const char* pictureText, const char* pictureLine, const char* pictureFile);
    bool PrintChapterPages(int32_t chapter, bool withPictures);

    // How much of text fits into box in font on dc: length := the length of the piece, rest :=
    // what follows it (blanks skipped) or null. True when the whole text fits or no prefix does
    // (length 0), false when it was cut.
    bool FitText(const char* text, HDC dc, const RECT& box, HFONT font, size_t& length, const char*& rest);
    // Removes the link markup of a text ("@12[X]" becomes "X"); false (text unchanged) when a
    // link number has more than 15 digits.
    bool StripLinks(std::string& text);
    // The JPEG picture file as a 24-bit DIB section made on the memory device context, and
    // its size; null when it cannot be read or is larger than 16384 pixels a side.
    HBITMAP LoadPicture(const char* file, HDC memoryDC, int32_t& width, int32_t& height, bool greyscale);

    // The page layout of a card on a printable area of width x height units: a picture of
    // pictureWidth x pictureHeight (0: none) and, measured on dc in the picture font, its text.
    // hasChapter/hasSubChapter/hasText say which bands are laid out.
    static CCardPageLayout LayOutPage(uint32_t width, uint32_t height, bool hasChapter, bool hasSubChapter,
                                      bool hasText, int32_t pictureWidth, int32_t pictureHeight, const char* pictureText,
                                      HDC dc, HFONT pictureFont);
    // The body text cut into at most ten pieces: the first for the body box, the others for
    // the full page box.
    std::vector<std::string> CutBody(const char* text, HDC dc, const CCardPageLayout& layout, HFONT bodyFont);

    HANDLE m_printer = nullptr;
    HDC m_dc = nullptr;
    int32_t m_quality = -3; // the DMRES values: -4 high, -3 medium, -2 low, -1 draft
    bool m_landscape = false;
    bool m_monochrome = false;
    bool m_greyscale = false;

private:
    bool StartDocument(const char* name);
    // EndDoc; a document that was not delivered logs why and answers false.
    bool EndDocument();
};
