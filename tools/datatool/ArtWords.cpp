/*
 * Reads the string listing named by "--strings" into one process-wide map by id and draws those
 * texts into RGB pictures with GDI in bold Arial. TakePictureWords has to run before PictureWord
 * and DrawWords, because those two only read the map; with no listing the map stays empty,
 * PictureWord answers "" and DrawWords draws nothing. Widths are measured in a memory device
 * context, and drawing uses a surface context laid over the picture's own pixel buffer.
 */
#include "tools/datatool/ArtWords.h"

#include "tools/datatool/Datatool.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/SurfaceDC.h"
#include "resources/StringTable.h"

#include <map>

namespace datatool
{
namespace
{
// The texts of the listing this run was given, by id; empty without one.
std::map<uint32_t, std::string>& Words()
{
    // A function-local static, so the one map is made on first use and shared by every caller in
    // the run.
    static std::map<uint32_t, std::string> texts;
    return texts;
}

// The game's face at a cell height, in the Western code page.
HFONT GameFace(int height)
{
    // A positive height asks GDI for that cell height, which is what DrawWords shrinks.
    return CreateFontA(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, VARIABLE_PITCH,
                       "Arial");
}

// The text's width at the height, measured in a device context without pixels.
int Measure(HDC dc, HFONT font, const std::string& text)
{
    // GetTextExtentPoint32A measures with whatever font is selected, so the font is selected
    // first.
    SelectObject(dc, font);
    SIZE size{};
    // A failed measure counts as width 0.
    if (!GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size))
        return 0;
    return int(size.cx);
}
} // namespace

bool TakePictureWords(std::vector<std::string>& args, std::string& error)
{
    // Only the first "--strings" is acted on, since the function returns once it has handled it;
    // with none present the map is left as it is.
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] != "--strings")
            continue;
        if (i + 1 >= args.size())
        {
            error = "--strings needs a listing";
            return false;
        }
        const std::string path = args[i + 1];
        // The flag and its path are both erased, so the caller counts only its own positional
        // arguments.
        args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
        std::vector<unsigned char> bytes;
        if (!ReadWholeFile(path, bytes))
        {
            error = CannotRead(path);
            return false;
        }
        std::vector<CStringRecord> records;
        std::string why;
        if (!ParseStringListing(std::string(bytes.begin(), bytes.end()), records, &why))
        {
            error = "'" + path + "': " + why;
            return false;
        }
        std::map<uint32_t, std::string>& words = Words();
        // Cleared so that no text from an earlier listing stays among this one's.
        words.clear();
        for (const CStringRecord& record : records)
            if (!words.emplace(record.id, record.text).second)
            {
                error = "'" + path + "': the id " + std::to_string(record.id) + " is given twice";
                return false;
            }
        // All 40 ids from 7500 to 7539 must be present; any gap fails the read.
        for (uint32_t id = WORD_FIRST; id <= WORD_LAST; ++id)
            if (!words.count(id))
            {
                error = "'" + path + "' has no text " + std::to_string(id) + " for the pictures' words";
                return false;
            }
        return true;
    }
    return true;
}

std::string PictureWord(PictureWordId id)
{
    const std::map<uint32_t, std::string>& words = Words();
    auto it = words.find(id);
    // An id missing from the map gives "".
    return it != words.end() ? it->second : std::string();
}

int WordsWidth(const std::string& text, int height)
{
    // A memory context without a bitmap is enough to measure text.
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = GameFace(height);
    // If either the context or the font could not be made, the width is 0.
    const int width = dc && font ? Measure(dc, font, text) : 0;
    if (font)
        DeleteObject(font);
    if (dc)
        DeleteDC(dc);
    return width;
}

int DrawWords(Image& image, const std::string& text, int cx, int top, int height, Colour c, int maxWidth)
{
    // Empty text, a picture that is not 3-channel, or a height of zero or less draws nothing and
    // answers 0.
    if (text.empty() || image.channels != 3 || height <= 0)
        return 0;
    int cell = height;
    // Shrinks one pixel at a time down to no less than half the height; e.g. height 18 with text
    // that never fits stops at cell 9. Each try creates and frees a context and a font.
    while (maxWidth > 0 && cell > height / 2 && WordsWidth(text, cell) > maxWidth)
        --cell;
    // Red in the first byte of each pixel, as the picture lays its channels.
    HDC dc = CreateSurfaceDC(image.pixels.data(), int(image.width) * 3, int(image.width), int(image.height), 24,
                             0x0000FF, 0x00FF00, 0xFF0000);
    // The font is made at the cell that was chosen, which may be smaller than the height asked
    // for.
    HFONT font = GameFace(cell);
    int width = 0;
    if (dc && font)
    {
        width = Measure(dc, font, text);
        // Transparent mode leaves the picture's pixels visible between the glyphs.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(c.r, c.g, c.b));
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        // A smaller face keeps the line's middle where the full one would have it.
        const int y = top + (height - cell) / 2;
        // The text is centred by its measured width, e.g. cx 570 and width 100 start it at x 520;
        // with height 16 and cell 12 its top sits at top + 2.
        TextOutA(dc, cx - width / 2, y, text.c_str(), int(text.size()));
    }
    if (font)
        DeleteObject(font);
    if (dc)
        ReleaseSurfaceDC(dc);
    // The width is the one measured at the cell actually used, or 0 if the context or the font
    // failed.
    return width;
}
} // namespace datatool
