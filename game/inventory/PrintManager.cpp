// The print manager: cards, chapters, the whole database and screenshots on the default printer.
#include "game/inventory/PrintManager.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/PixelFormat.h"
#include "display/Surface.h"
#include "game/inventory/DataBase.h"
#include "game/inventory/StripLinks.h"
#include "platform/gdi/Gdi.h"
#include "platform/print/Print.h"
#include "platform/system/CodePage.h"
#include "platform/window/Window.h"
#include "resources/FileManager.h"
#include "scene/PictureDraw.h"
#include "views/JpegStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// The largest picture side a page can use: what a picture item takes on the screen.
constexpr int32_t kMaxPictureSide = static_cast<int32_t>(PICTURE_MAX_SIDE);

// The core's character set when a core exists, else DEFAULT_CHARSET; the fonts and the code page
// used to step through text both follow it.
DWORD CharSet()
{
    CCore* core = CCore::PeekCore();
    return core ? static_cast<DWORD>(core->GetCharSet()) : DEFAULT_CHARSET;
}

unsigned CodePage() { return CharSetCodePage(CharSet()); }

// The height is in printer device units and the width is left to GDI; antialiasing is turned off
// for the printed glyphs.
HFONT ArialFont(uint32_t height)
{
    return CreateFontA(static_cast<int>(height), 0, 0, 0, FW_NORMAL, 0, 0, 0, CharSet(), 0, 0, NONANTIALIASED_QUALITY,
                       VARIABLE_PITCH, "Arial");
}

// The next token of text from pos: separators skipped, then the run up to the next one.
bool NextToken(const std::string& text, size_t& pos, const char* separators, std::string& token)
{
    // Answers false when only separators remain after pos, so a device string with fewer than
    // three fields makes CreatePrinter fail.
    size_t begin = text.find_first_not_of(separators, pos);
    if (begin == std::string::npos)
        return false;
    size_t end = text.find_first_of(separators, begin);
    if (end == std::string::npos)
        end = text.size();
    token = text.substr(begin, end - begin);
    pos = end;
    return true;
}

// The profile's default printer whole, however long its names are.
std::string DefaultDevice()
{
    // When the value is cut, GetProfileStringA answers size - 1, so a count below that proves the
    // whole string fit; otherwise the buffer doubles: 120, 240, 480 and so on.
    std::vector<char> buffer(120, 0);
    while (true)
    {
        const DWORD n = GetProfileStringA("windows", "device", ",,,", buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n + 1 < buffer.size())
            return std::string(buffer.data(), n);
        buffer.assign(buffer.size() * 2, 0);
    }
}

RECT Rect(uint32_t left, uint32_t top, uint32_t right, uint32_t bottom)
{
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The bottom of text measured in a box of the width of box, from its top.
LONG MeasuredBottom(HDC dc, const char* text, size_t length, const RECT& box)
{
    // DT_CALCRECT only measures: r keeps its left, top and width, and its bottom becomes where the
    // word-wrapped text ends; nothing is drawn.
    RECT r = box;
    DrawTextA(dc, text, static_cast<int>(length), &r, DT_CALCRECT | DT_NOCLIP | DT_WORDBREAK);
    return r.bottom;
}

// Each printed page starts white, with a thin black border around the whole printable area.
void DrawPageFrame(HDC dc, uint32_t width, uint32_t height, HBRUSH white, HBRUSH black)
{
    const RECT page = Rect(0, 0, width, height);
    FillRect(dc, &page, white);
    FrameRect(dc, &page, black);
}

void DrawIn(HDC dc, HFONT font, const char* text, RECT box, UINT format)
{
    // The previous font is selected back, so the caller's DC keeps its state.
    HGDIOBJ old = SelectObject(dc, font);
    DrawTextA(dc, text, -1, &box, format);
    SelectObject(dc, old);
}
} // namespace

// Works on 24-bit DIB rows padded to a multiple of 4 bytes; for example, width 5 gives 15 bytes,
// rounded up to 16. Each pixel is stored as blue, green, red, so p[2] is red in the
// 0.299/0.587/0.114 weighting.
bool ConvertToGrey(uint8_t* pixels, int32_t width, int32_t height)
{
    if (!pixels)
        return false;
    const size_t rowBytes = (static_cast<size_t>(std::max(0, width)) * 3 + 3) & ~static_cast<size_t>(3);
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* p = pixels + static_cast<size_t>(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x, p += 3)
        {
            const double grey = 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
            const uint8_t g = static_cast<uint8_t>(std::clamp(static_cast<int>(grey), 0, 255));
            p[0] = p[1] = p[2] = g;
        }
    }
    return true;
}

CPrintManager::~CPrintManager() { DeletePrinter(); }

bool CPrintManager::Create()
{
    DeletePrinter();
    return true;
}

// Both handles are nulled after release, so this can be called repeatedly; CreatePrinter, the
// destructor and every failure path call it unconditionally.
bool CPrintManager::DeletePrinter()
{
    if (m_dc)
        DeleteDC(m_dc);
    m_dc = nullptr;
    if (m_printer)
        ClosePrinter(m_printer);
    m_printer = nullptr;
    return true;
}

bool CPrintManager::CreatePrinter()
{
    DeletePrinter();

    // The profile value holds name, driver and port. The name is cut only at commas, so it may
    // contain spaces; the driver and port are cut at commas and spaces.
    const std::string device = DefaultDevice();
    std::string name, driver, port;
    size_t pos = 0;
    if (!NextToken(device, pos, ",", name) || !NextToken(device, pos, ", ", driver) ||
        !NextToken(device, pos, ", ", port))
    {
        LogPrintf("CPrintManager \\ CreatePrinter : Aucune imprimante par défaut !\n");
        return false;
    }
    // The handle is nulled on failure so that DeletePrinter never passes it to ClosePrinter.
    if (!OpenPrinterA(name.c_str(), &m_printer, nullptr))
    {
        m_printer = nullptr;
        LogPrintf("CPrintManager \\ CreatePrinter : Impossible d'ouvrir l'imprimante par défaut !\n");
        return false;
    }
    // With no buffers and mode 0, the call answers the size the driver's DEVMODE needs, its
    // private bytes included. The buffer is never smaller than the public structure.
    const long size = DocumentPropertiesA(nullptr, m_printer, name.c_str(), nullptr, nullptr, 0);
    std::vector<uint8_t> buffer;
    try
    {
        buffer.assign(static_cast<size_t>(std::max<long>(size, static_cast<long>(sizeof(DEVMODEA)))), 0);
    }
    catch (const std::bad_alloc&)
    {
        LogPrintf("CPrintManager \\ CreatePrinter : Erreur d'allocation mémoire de la structure DEVMODE !\n");
        DeletePrinter();
        return false;
    }
    auto* settings = reinterpret_cast<DEVMODEA*>(buffer.data());
    if (DocumentPropertiesA(nullptr, m_printer, name.c_str(), settings, nullptr, DM_OUT_BUFFER) != IDOK)
    {
        DeletePrinter();
        LogPrintf("CPrintManager \\ CreatePrinter : Impossible de récupérer les propriétés de l'imprimante par défaut !\n");
        return false;
    }
    // Only what the printer supports changes.
    if (settings->dmFields & DM_COLOR)
        settings->dmColor = m_monochrome ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR;
    if (settings->dmFields & DM_ORIENTATION)
        settings->dmOrientation = m_landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (settings->dmFields & DM_PRINTQUALITY)
        settings->dmPrintQuality = static_cast<short>(m_quality);
    // Hands the changed fields back to the driver, which merges them and writes the resulting
    // settings over the same buffer; CreateDCA then builds the DC from them.
    if (DocumentPropertiesA(nullptr, m_printer, name.c_str(), settings, settings, DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
    {
        DeletePrinter();
        LogPrintf("CPrintManager \\ CreatePrinter : Impossible de modifier les propriétés de l'imprimante par défaut !\n");
        return false;
    }
    m_dc = CreateDCA(driver.c_str(), name.c_str(), port.c_str(), settings);
    if (!m_dc)
    {
        DeletePrinter();
        return false;
    }
    // A printer that cannot take bitmaps is refused, because card pictures and screenshots are
    // drawn with StretchBlt and StretchDIBits.
    if (!(GetDeviceCaps(m_dc, RASTERCAPS) & RC_BITBLT))
    {
        DeletePrinter();
        LogPrintf("CPrintManager \\ CreatePrinter : L'imprimante par défaut n'est pas capable d'imprimer une image !\n");
        return false;
    }
    return true;
}

// Uses m_dc, so it must follow a successful CreatePrinter. StartDocA's result is not checked, so
// this answers true in every case.
bool CPrintManager::StartDocument(const char* name)
{
    DOCINFOA info{20, name, nullptr, nullptr, 0};
    StartDocA(m_dc, &info);
    return true;
}

// EndDoc answers a positive value on success; on failure the print error text is logged.
bool CPrintManager::EndDocument()
{
    if (EndDoc(m_dc) > 0)
        return true;
    LogPrintf("CPrintManager \\ EndDoc : %s\n", GetLastPrintError().c_str());
    return false;
}

// Each card is a document of its own on a freshly created printer DC. EndDocument runs even when
// the page failed, so the started document is always ended.
bool CPrintManager::PrintCard(const char* chapter, const char* subChapter, const char* title, const char* text,
                              const char* pictureText, const char* pictureLine, const char* pictureFile)
{
    if (!CreatePrinter())
        return false;
    StartDocument("PrintCard");
    const bool printed = PrintPage(chapter, subChapter, title, text, pictureText, pictureLine, pictureFile);
    const bool delivered = EndDocument();
    return printed && delivered;
}

bool CPrintManager::PrintChapter(int32_t chapter, bool withPictures)
{
    if (!CreatePrinter())
        return false;
    StartDocument("PrintChapter");
    const bool printed = PrintChapterPages(chapter, withPictures);
    const bool delivered = EndDocument();
    return printed && delivered;
}

// Answers only whether the document ended; chapters that fail inside PrintChapterPages are skipped
// without affecting the result.
bool CPrintManager::PrintDatabase(bool withPictures)
{
    if (!CreatePrinter())
        return false;
    StartDocument("PrintDatabase");
    CCore* core = CCore::PeekCore();
    CDataBase* base = core ? core->GetDataBase() : nullptr;
    if (base)
    {
        // The order is copied: the pages only read the database.
        std::vector<int32_t> chapters;
        for (const auto& entry : base->GetChapterOrder())
            chapters.push_back(entry->first);
        for (int32_t chapter : chapters)
            PrintChapterPages(chapter, withPictures);
    }
    return EndDocument();
}

// Needs a DC and an open document. The chapter and sub-chapter names go only on the first card of
// each sub-chapter; later cards pass null, so LayOutPage gives them no heading rows. Without
// withPictures, the picture arguments are null and PrintPage prints text only.
bool CPrintManager::PrintChapterPages(int32_t chapterHandle, bool withPictures)
{
    if (!m_dc)
        return false;
    CCore* core = CCore::PeekCore();
    CDataBase* base = core ? core->GetDataBase() : nullptr;
    CDataBaseChapter* chapter = base ? base->GetChapterByHandle(chapterHandle) : nullptr;
    if (!chapter)
        return false;
    const std::string chapterName = CDataBase::Text(chapter->m_nameId);
    for (auto& sub : chapter->m_subChapters)
    {
        const std::string subName = CDataBase::Text(sub.second.m_nameId);
        bool first = true;
        for (const auto& cardEntry : sub.second.m_cardOrder)
        {
            const CDataBaseCard& card = cardEntry->second;
            const std::string title = CDataBase::Text(card.m_titleId);
            const std::string body = CDataBase::Text(card.m_textId);
            const std::string pictureText = CDataBase::Text(card.m_pictureTextId);
            const std::string pictureLine = CDataBase::Text(card.m_pictureLineId);
            PrintPage(first ? chapterName.c_str() : nullptr, first ? subName.c_str() : nullptr, title.c_str(),
                      body.c_str(), withPictures ? pictureText.c_str() : nullptr,
                      withPictures ? pictureLine.c_str() : nullptr, withPictures ? card.m_fileName.c_str() : nullptr);
            first = false;
        }
    }
    return true;
}

// Every size is a thousandth-based share of the page. On a 4800 x 6800 device this gives margin M
// 96, top margin T 136, step S 108, body font 136 and picture font 95.
CCardPageLayout CPrintManager::LayOutPage(uint32_t W, uint32_t H, bool hasChapter, bool hasSubChapter, bool hasText,
                                          int32_t pictureWidth, int32_t pictureHeight, const char* pictureText,
                                          HDC dc, HFONT pictureFont)
{
    CCardPageLayout l;
    l.width = W;
    l.height = H;
    const uint32_t M = W * 20 / 1000;
    const uint32_t T = H * 20 / 1000;
    const uint32_t S = H * 16 / 1000;
    l.margin = M;
    l.topMargin = T;
    l.step = S;
    l.chapterFont = H * 36 / 1000;
    l.subChapterFont = H * 28 / 1000;
    l.titleFont = H * 26 / 1000;
    l.bodyFont = H * 20 / 1000;
    l.pictureFont = H * 14 / 1000;
    l.fullPage = Rect(M, T, W - M, H - T);

    uint32_t textBottom = T;
    if (hasText)
    {
        uint32_t titleTop = T;
        if (hasChapter)
        {
            l.chapter = Rect(M, T, W - M, T + H * 36 / 1000);
            uint32_t last = static_cast<uint32_t>(l.chapter.bottom);
            if (hasSubChapter)
            {
                l.subChapter = Rect(M, last, W - M, last + H * 30 / 1000);
                last = static_cast<uint32_t>(l.subChapter.bottom);
            }
            // Two top margins separate the headings from the title.
            titleTop = last + 2 * T;
        }
        l.title = Rect(M, titleTop, W - M, titleTop + H * 26 / 1000);
        textBottom = static_cast<uint32_t>(l.title.bottom);
    }

    const bool hasPicture = pictureWidth > 0 && pictureHeight > 0;
    if (hasPicture)
    {
        const double ratio = static_cast<double>(pictureWidth) / static_cast<double>(pictureHeight);
        const uint32_t available = H - 2 * T;
        // With text, the picture takes 31.6% of the page height. Alone, it takes what is left
        // after the margins, one step for the picture line and four steps reserved for picture
        // text. At H 6800 these give 2148 and 6528 - 108 - 432 = 5988.
        uint32_t h = hasText ? H * 316 / 1000 : available - S - (pictureText ? 4 * S : 0);
        uint32_t w = static_cast<uint32_t>(h * ratio);
        // A picture too wide for the margins is capped and its height follows the ratio; for
        // example, ratio 3 at h 2148 gives 6444, above 4608, so w becomes 4608 and h 1536.
        if (w > W - 2 * M)
        {
            w = W - 2 * M;
            h = static_cast<uint32_t>(w / ratio);
        }
        const uint32_t left = (W - w) / 2;
        const uint32_t top = hasText ? textBottom + T : T;
        l.picture = Rect(left, top, left + w, top + h);
        uint32_t below = top + h;
        if (pictureText)
        {
            // The box grows by a step while the text overflows it, measured at most four times.
            RECT box = Rect(left, below, left + w, below + S);
            HGDIOBJ old = SelectObject(dc, pictureFont);
            uint32_t measurements = 1;
            LONG bottom = MeasuredBottom(dc, pictureText, std::strlen(pictureText), box);
            // Stopping at four measurements lets the box grow by at most three steps; longer text
            // is drawn past it, since the text is drawn with DT_NOCLIP.
            while (bottom > box.bottom && measurements < 4)
            {
                box.bottom += static_cast<LONG>(S);
                bottom = MeasuredBottom(dc, pictureText, std::strlen(pictureText), box);
                ++measurements;
            }
            SelectObject(dc, old);
            l.pictureText = box;
            l.pictureTextSteps = measurements;
            below = static_cast<uint32_t>(box.bottom);
        }
        l.pictureLine = Rect(left, below, left + w, below + S);
        if (!hasText)
        {
            // The block is centred down the page.
            const LONG shift = static_cast<LONG>((available - h - S - l.pictureTextSteps * S) / 2);
            for (RECT* r : {&l.picture, &l.pictureText, &l.pictureLine})
                if (r->right > r->left)
                {
                    r->top += shift;
                    r->bottom += shift;
                }
        }
        textBottom = static_cast<uint32_t>(l.pictureLine.bottom);
    }
    // The body runs from one top margin below the last block down to the bottom margin.
    if (hasText)
        l.body = Rect(M, textBottom + T, W - M, H - T);
    return l;
}

// The first piece must fit the body box under the headings and picture; each later piece fills the
// full-page box. There are at most 10 pieces, and any text beyond them is not printed.
std::vector<std::string> CPrintManager::CutBody(const char* text, HDC dc, const CCardPageLayout& layout, HFONT bodyFont)
{
    std::vector<std::string> pieces;
    std::string body = text ? text : "";
    // The text passes through StripLinks before it is measured, so the pieces are cut from the
    // text that is drawn.
    StripLinks(body);
    const char* rest = body.c_str();
    while (rest && *rest && pieces.size() < 10)
    {
        const RECT& box = pieces.empty() ? layout.body : layout.fullPage;
        size_t length = 0;
        const char* next = nullptr;
        FitText(rest, dc, box, bodyFont, length, next);
        // FitText fits nothing when even the text up to the first blank is too tall; a piece that
        // holds the whole rest leaves next null, which also ends the loop.
        if (length == 0)
            break;
        pieces.emplace_back(rest, length);
        rest = next;
    }
    return pieces;
}

// Prints a first page with the headings, title, first body piece and picture, then one page for
// each further piece. Answers false, printing nothing, without a DC, with neither a title and text
// nor a picture line and file, or when the picture does not load.
bool CPrintManager::PrintPage(const char* chapter, const char* subChapter, const char* title, const char* text,
                              const char* pictureText, const char* pictureLine, const char* pictureFile)
{
    if (!m_dc)
        return false;
    // Text needs both the title and the body; a picture needs both its line and its file.
    const bool hasText = title && text;
    const bool hasPicture = pictureLine && pictureFile;
    if (!hasText && !hasPicture)
        return false;
    const uint32_t W = static_cast<uint32_t>(std::max(0, GetDeviceCaps(m_dc, HORZRES)));
    const uint32_t H = static_cast<uint32_t>(std::max(0, GetDeviceCaps(m_dc, VERTRES)));

    HDC memory = nullptr;
    HBITMAP picture = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    int32_t pictureWidth = 0, pictureHeight = 0;
    if (hasPicture)
    {
        memory = CreateCompatibleDC(m_dc);
        if (!memory)
            return false;
        picture = LoadPicture(pictureFile, memory, pictureWidth, pictureHeight, m_greyscale);
        if (!picture)
        {
            DeleteDC(memory);
            return false;
        }
        oldBitmap = SelectObject(memory, picture);
    }

    // A layout with nothing on it only supplies the font heights, which depend on the page height
    // alone. The fonts must exist before the real layout measures the picture text with
    // pictureFont.
    const CCardPageLayout probe = LayOutPage(W, H, false, false, false, 0, 0, nullptr, m_dc, nullptr);
    HFONT chapterFont = ArialFont(probe.chapterFont);
    HFONT subChapterFont = ArialFont(probe.subChapterFont);
    HFONT titleFont = ArialFont(probe.titleFont);
    HFONT bodyFont = ArialFont(probe.bodyFont);
    HFONT pictureFont = ArialFont(probe.pictureFont);
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    HBRUSH black = CreateSolidBrush(0);

    // Picture text is passed only when a picture is drawn, so a text-only page reserves no box for
    // it.
    const CCardPageLayout layout = LayOutPage(W, H, chapter != nullptr, subChapter != nullptr, hasText, pictureWidth,
                                              pictureHeight, hasPicture ? pictureText : nullptr, m_dc, pictureFont);
    const std::vector<std::string> pieces = hasText ? CutBody(text, m_dc, layout, bodyFont) : std::vector<std::string>();

    StartPage(m_dc);
    DrawPageFrame(m_dc, W, H, white, black);
    if (hasText)
    {
        if (chapter)
        {
            DrawIn(m_dc, chapterFont, chapter, layout.chapter, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            if (subChapter)
                DrawIn(m_dc, subChapterFont, subChapter, layout.subChapter, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        DrawIn(m_dc, titleFont, title, layout.title, DT_VCENTER | DT_SINGLELINE);
        if (!pieces.empty())
            DrawIn(m_dc, bodyFont, pieces[0].c_str(), layout.body, DT_WORDBREAK | DT_NOCLIP);
    }
    if (hasPicture)
    {
        const RECT& r = layout.picture;
        StretchBlt(m_dc, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, pictureWidth, pictureHeight,
                   SRCCOPY);
        FrameRect(m_dc, &r, black);
        if (pictureText)
            DrawIn(m_dc, pictureFont, pictureText, layout.pictureText, DT_WORDBREAK | DT_NOCLIP);
        DrawIn(m_dc, pictureFont, pictureLine, layout.pictureLine, DT_VCENTER | DT_SINGLELINE);
    }
    EndPage(m_dc);
    // Each further piece gets a page of its own in the full-page box, with a frame but no
    // headings.
    for (size_t i = 1; i < pieces.size(); ++i)
    {
        StartPage(m_dc);
        DrawPageFrame(m_dc, W, H, white, black);
        DrawIn(m_dc, bodyFont, pieces[i].c_str(), layout.fullPage, DT_WORDBREAK | DT_NOCLIP);
        EndPage(m_dc);
    }

    for (HFONT font : {chapterFont, subChapterFont, titleFont, bodyFont, pictureFont})
        if (font)
            DeleteObject(font);
    DeleteObject(white);
    DeleteObject(black);
    if (memory)
    {
        // The bitmap is selected out of the memory DC before it is deleted, because GDI does not
        // delete a bitmap still selected into a DC.
        SelectObject(memory, oldBitmap);
        DeleteObject(picture);
        DeleteDC(memory);
    }
    return true;
}

// Answers true with the full length when all of the text fits, or true with length 0 and rest null
// when nothing up to a blank fits. Otherwise it answers false, with length ending before a blank
// and rest at the next non-blank character.
bool CPrintManager::FitText(const char* text, HDC dc, const RECT& box, HFONT font, size_t& length, const char*& rest)
{
    length = 0;
    rest = nullptr;
    if (!text)
        return true;
    HGDIOBJ old = SelectObject(dc, font);
    const size_t total = std::strlen(text);
    bool whole = false;
    size_t fitting = 0;
    if (MeasuredBottom(dc, text, total, box) <= box.bottom)
        whole = true;
    else
    {
        // The prefixes that end before each blank, longer and longer: a longer one never takes
        // fewer lines, so the first that does not fit ends the search.
        const unsigned codePage = CodePage();
        // Steps by CharLength in the page's code page, at least one byte, so the loop always
        // advances and blanks are found only at character starts.
        for (size_t i = 0; i < total; i += std::max<size_t>(1, CharLength(codePage, text + i, total - i)))
            if (IsBlank(text[i]) && i > 0)
            {
                if (MeasuredBottom(dc, text, i, box) > box.bottom)
                    break;
                fitting = i;
            }
    }
    if (old)
        SelectObject(dc, old);
    if (whole)
    {
        length = total;
        return true;
    }
    if (fitting == 0)
        return true;
    length = fitting;
    const char* next = text + fitting;
    // The blanks between pieces are skipped, so the next page does not start with them.
    while (IsBlank(*next))
        ++next;
    rest = next;
    return false;
}

bool CPrintManager::StripLinks(std::string& text) { return ::StripLinks(text, CodePage()); }

// Decodes a JPEG through the core's file manager into a 24-bit DIB section. width and height are
// written only on success. A picture with either side above kMaxPictureSide, or a missing core,
// file manager or file, gives null.
HBITMAP CPrintManager::LoadPicture(const char* file, HDC memoryDC, int32_t& width, int32_t& height, bool greyscale)
{
    CCore* core = CCore::PeekCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    int handle = 0;
    if (!files || !file || !files->Open(&handle, file, "rb"))
        return nullptr;
    std::vector<uint8_t> rows;
    int32_t w = 0, h = 0;
    bool decoded = false;
    try
    {
        CJpegStream stream(files, handle);
        if (stream.ReadParams() == JPEG_OK)
        {
            w = stream.GetWidth();
            h = stream.GetHeight();
            if (w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide)
            {
                CMemorySurface pixels(static_cast<uint32_t>(w), static_cast<uint32_t>(h), CPixelFormat::FromId(PF_R8G8B8));
                CSurfaceLock lock(pixels, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
                if (stream.ReadImage(pixels) == JPEG_OK && pixels.pixels)
                {
                    // Bottom-up rows padded to 4 bytes, as the DIB takes them.
                    const size_t rowBytes = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
                    rows.assign(rowBytes * static_cast<size_t>(h), 0);
                    for (int32_t y = 0; y < h; ++y)
                        std::memcpy(rows.data() + static_cast<size_t>(h - 1 - y) * rowBytes, pixels.PixelAddress(0, y),
                                    static_cast<size_t>(w) * 3);
                    decoded = true;
                }
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        // A failed allocation in the decoder, the surface or the row buffer turns into a null
        // result, after the file is closed.
        decoded = false;
    }
    // Reached on every path after a successful Open, so the handle is always closed.
    files->Close(handle);
    if (!decoded)
        return nullptr;
    if (greyscale)
        ConvertToGrey(rows.data(), w, h);

    BITMAPINFO info{};
    // The positive height marks the rows as bottom-up, matching the flipped copy above; the fields
    // are 24 bits, uncompressed, with no palette.
    info.bmiHeader = {40, w, h, 1, 24, BI_RGB, static_cast<DWORD>(static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 3),
                      3936, 3936, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memoryDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap)
        return nullptr;
    // SetDIBits copies the prepared rows into the section; a failure deletes the bitmap and gives
    // null.
    if (SetDIBits(memoryDC, bitmap, 0, static_cast<UINT>(h), rows.data(), &info, DIB_RGB_COLORS) == 0)
    {
        DeleteObject(bitmap);
        return nullptr;
    }
    width = w;
    height = h;
    return bitmap;
}

// Prints the game window's client area, scaled to the page height or width with its proportions
// kept, centred and framed. Answers true only when the stretch copied rows and the document ended.
bool CPrintManager::Screenshot()
{
    if (!CreatePrinter())
        return false;
    const uint32_t W = static_cast<uint32_t>(std::max(0, GetDeviceCaps(m_dc, HORZRES)));
    const uint32_t H = static_cast<uint32_t>(std::max(0, GetDeviceCaps(m_dc, VERTRES)));
    CCore* core = CCore::PeekCore();
    HWND window = core ? core->GetWindowHandle() : nullptr;
    if (!window)
        return false;
    HDC windowDC = GetDC(window);
    if (!windowDC)
        return false;
    HDC memory = CreateCompatibleDC(windowDC);
    if (!memory)
    {
        ReleaseDC(window, windowDC);
        return false;
    }
    RECT client{};
    GetClientRect(window, &client);
    const int32_t w = client.right - client.left, h = client.bottom - client.top;
    BITMAPINFO info{};
    info.bmiHeader = {40, w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    // A window without a client area has nothing to print.
    HBITMAP bitmap = w > 0 && h > 0 ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    HGDIOBJ oldBitmap = bitmap ? SelectObject(memory, bitmap) : nullptr;
    bool printed = false;
    // The window's pixels are copied into the DIB section so that bits can be greyed and stretched
    // to the printer.
    if (oldBitmap && BitBlt(memory, 0, 0, w, h, windowDC, 0, 0, SRCCOPY))
    {
        if (m_greyscale)
            ConvertToGrey(static_cast<uint8_t*>(bits), w, h);
        // For example, a 1280 x 720 client on a 4800 x 6800 page: 6800 x 1.78 gives width 12088,
        // which is too wide, so the image becomes 4800 x 2700, with top (6800 - 2700) / 2 = 2050.
        const double ratio = static_cast<double>(w) / static_cast<double>(h);
        uint32_t width = static_cast<uint32_t>(H * ratio);
        uint32_t height = H;
        if (width > W)
        {
            width = W;
            height = static_cast<uint32_t>(W / ratio);
        }
        const uint32_t left = (W - width) / 2, top = (H - height) / 2;
        // The document starts only after the capture succeeds; once started, it is ended whether
        // or not the stretch worked.
        StartDocument("Screenshot");
        StartPage(m_dc);
        const int rows = StretchDIBits(m_dc, static_cast<int>(left), static_cast<int>(top), static_cast<int>(width),
                                       static_cast<int>(height), 0, 0, w, h, bits, &info, DIB_RGB_COLORS, SRCCOPY);
        // StretchDIBits answers the number of scan lines copied, with 0 or GDI_ERROR on failure.
        if (rows > 0 && static_cast<UINT>(rows) != GDI_ERROR)
        {
            HBRUSH black = CreateSolidBrush(0);
            const RECT frame = Rect(left, top, left + width, top + height);
            FrameRect(m_dc, &frame, black);
            DeleteObject(black);
            printed = true;
        }
        EndPage(m_dc);
        if (!EndDocument())
            printed = false;
    }
    // The original bitmap goes back into the memory DC before the DIB section is deleted, then
    // both DCs are released.
    if (oldBitmap)
        SelectObject(memory, oldBitmap);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDC);
    return printed;
}
