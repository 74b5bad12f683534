// Lays out and draws arbitrary bytes: the first bytes choose the settings, the rest is the text.
#include "display/RectList.h"
#include "display/TextBlock.h"
#include "display/TextManager.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/system/CodePage.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first six bytes are the settings; a shorter input has no text to lay out.
    if (size < 6)
        return 0;
    // Static: each font is created once and reused by every later input.
    static HFONT western = CreateFontA(-13, 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, 0, 0, 4, 2, "Arial");
    static HFONT japanese = CreateFontA(16, 0, 0, 0, 700, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 4, 2, "Arial");
    const bool dbcs = data[0] & 1;
    // Bit 0 of data[0] picks the double-byte page and the Japanese font together.
    SetACP(dbcs ? 932 : 1252);

    static std::vector<uint16_t> pixels(96 * 64);
    HDC dc = CreateSurfaceDC(pixels.data(), 96 * 2, 96, 64, 16, 0, 0, 0);
    CTextManager tm;
    tm.CheckVersion(TEXT_LIBRARY_VERSION);
    // data[0] bits 1 to 3 give the script override (0 to 7) and bits 4 to 5 the line-end mode (0
    // to 3).
    tm.m_Font.m_nScriptOverride = (data[0] >> 1) & 7;
    tm.m_Font.m_nLineEndMode = (data[0] >> 4) & 3;
    tm.m_Font.Select(dc, dbcs ? japanese : western);
    // Left and width are signed bytes, so data[1]=0xF0 with data[2]=0x80 gives left -16 and right
    // -144, left of left.
    tm.m_Area.left = static_cast<int8_t>(data[1]);
    tm.m_Area.right = tm.m_Area.left + static_cast<int8_t>(data[2]);
    tm.m_Area.top = 0;
    tm.m_Area.bottom = data[3];
    // data[4]=23 gives hAlign 3 and vAlign (23/5)%4 = 0.
    tm.m_Layout.hAlign = data[4] % 5;
    tm.m_Layout.vAlign = (data[4] / 5) % 4;
    tm.m_bBreakLongWords = data[5] & 1;
    tm.m_bWholeLinesOnly = data[5] & 2;
    tm.m_bClipToArea = data[5] & 4;
    tm.m_bDraw = data[5] & 8;
    tm.m_Layout.justifyLastLines = data[5] & 16;

    std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
    // The manager points into text, which must live until Draw returns.
    tm.m_Text.text = text.c_str();
    tm.m_Text.length = static_cast<int>(text.size());
    CRectList lines;
    CTextBlock block;
    // The block takes the middle half: a 20-byte text adds 10 bytes from offset 5.
    if (text.size() > 4)
        block.AddText(text.c_str() + text.size() / 4, static_cast<int>(text.size() / 2), 1);
    tm.Draw(dc, &lines, &block);
    for (TextRunRect* r = block.GetFirstLine(); r; r = block.GetNextLine())
    {
    }
    ReleaseSurfaceDC(dc);
    // Restores the single-byte page for the next input.
    SetACP(1252);
    return 0;
}
