// Windows-shaped font and text services on FreeType and fontconfig.
//
// Fonts are created by face name, height (negative: em size in pixels; positive: cell
// height, ascent + descent; 0: a default size), weight (600 and more is bold, synthesised when
// the face has no bold), italic (slanted when the face has no italic) and character set. The
// character set chooses both the font (a Japanese set asks for a font that covers Japanese)
// and the code page in which the bytes of the "A" text functions are read.
//
// Text is drawn into device contexts over raw pixels (see SurfaceDC.h) or measured in a
// memory device context that has no pixels. Handles are checked against the live objects, so
// a stale or foreign handle makes a call fail instead of crashing.
#pragma once
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <string>

// ---- objects -----------------------------------------------------------------------------

constexpr DWORD OBJ_FONT = 6;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// Character sets.
constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD SYMBOL_CHARSET = 2;
constexpr DWORD SHIFTJIS_CHARSET = 128;
constexpr DWORD HANGUL_CHARSET = 129;
constexpr DWORD JOHAB_CHARSET = 130;
constexpr DWORD GB2312_CHARSET = 134;
constexpr DWORD CHINESEBIG5_CHARSET = 136;
constexpr DWORD GREEK_CHARSET = 161;
constexpr DWORD TURKISH_CHARSET = 162;
constexpr DWORD VIETNAMESE_CHARSET = 163;
constexpr DWORD HEBREW_CHARSET = 177;
constexpr DWORD ARABIC_CHARSET = 178;
constexpr DWORD BALTIC_CHARSET = 186;
constexpr DWORD RUSSIAN_CHARSET = 204;
constexpr DWORD THAI_CHARSET = 222;
constexpr DWORD EASTEUROPE_CHARSET = 238;
constexpr DWORD OEM_CHARSET = 255;

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

constexpr DWORD DEFAULT_QUALITY = 0;
constexpr DWORD NONANTIALIASED_QUALITY = 3;
constexpr DWORD ANTIALIASED_QUALITY = 4;
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FIXED_PITCH = 1;
constexpr DWORD VARIABLE_PITCH = 2;

// A font of the face that fontconfig finds for the name ("Arial" is Liberation Sans); null
// when no scalable font at all can be loaded. Escapement, orientation and the precisions are
// accepted and ignored.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName);
// Deletes a font (a font still selected into a device context is replaced there by the
// stock font). Stock objects are not deleted. False for an unknown handle.
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
// Selects a font into a device context and answers the object selected before (null for an
// unknown device context or object).
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

// The family name of the face behind the device context's font.
int GetTextFaceA(HDC dc, int size, char* faceName);
// The file of the face behind a font ("" for an unknown handle).
std::string GetFontFilePath(HFONT font);

// ---- device contexts -------------------------------------------------------------------

// A memory device context with no pixels: text is measured but drawing changes nothing.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr int MM_TEXT = 1;
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;
constexpr UINT GDI_ERROR = 0xFFFFFFFFu;

COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);

// Pushes the state (colours, background mode, alignment, map mode, font, justification) and
// answers its level (1 for the first); 0 on failure.
int SaveDC(HDC dc);
// A positive level restores that saved state and drops it and every later one; a negative
// level counts back from the last one (-1 is the last). False when there is no such state.
BOOL RestoreDC(HDC dc, int savedDC);

// ---- metrics ---------------------------------------------------------------------------

struct TEXTMETRICA
{
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

constexpr BYTE TMPF_FIXED_PITCH = 0x01; // set for a variable-pitch font (the Windows quirk)
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

struct ABC
{
    int32_t abcA; // from the pen position to the left edge of the ink
    int32_t abcB; // width of the ink
    int32_t abcC; // from the right edge of the ink to the next pen position
};

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// Widths of the codes first..last: a code below 256 is a single byte of the font's code page,
// a larger one a lead byte * 256 + trail byte of a double-byte code page.
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths);
// Width of the text (with the justification set by SetTextJustification) and the cell height.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
// Spreads extra pixels over the next break characters of GetTextExtentPoint32A and of
// ExtTextOutA without a width array; (0, 0) ends it.
BOOL SetTextJustification(HDC dc, int extra, int breakCount);

// ---- output ------------------------------------------------------------------------------

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;
constexpr UINT ETO_RTLREADING = 0x0080;

// Draws the text at (x, y) by the text alignment (top-left by default). With a width array,
// each byte's entry is added to the pen (a double-byte character advances by the sum of its
// two entries); with ETO_GLYPH_INDEX the text is an array of 16-bit glyph indices and count
// their number. The background mode OPAQUE fills the text cell with the background colour
// first; ETO_OPAQUE fills the rectangle, ETO_CLIPPED clips to it. Coverage is blended into the
// pixels in the device context's format.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const int* dx);
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);

// ---- character placement ---------------------------------------------------------------

constexpr DWORD GCP_ERROR = 0x8000;
constexpr DWORD GCP_DBCS = 0x0001;
constexpr DWORD GCP_REORDER = 0x0002;
constexpr DWORD GCP_USEKERNING = 0x0008;
constexpr DWORD GCP_GLYPHSHAPE = 0x0010;
constexpr DWORD GCP_LIGATE = 0x0020;
constexpr DWORD GCP_DIACRITIC = 0x0100;
constexpr DWORD FLI_MASK = 0x103B;
constexpr DWORD GCP_CLASSIN = 0x00080000;
constexpr BYTE GCPCLASS_POSTBOUNDRTL = 0x10;
constexpr WORD GCPGLYPH_LINKAFTER = 0x4000;

struct GCP_RESULTSA
{
    DWORD lStructSize;
    char* lpOutString;
    UINT* lpOrder;   // per character: its position in the output arrays
    int* lpDx;       // per output glyph: its advance
    int* lpCaretPos; // may be null
    char* lpClass;
    WORD* lpGlyphs;  // per output glyph: its glyph index
    UINT nGlyphs;    // in: room of the arrays; out: glyphs written
    int nMaxFit;
};

// Language properties of the selected font: GCP_DBCS for a double-byte character set,
// GCP_REORDER for a right-to-left one, GCP_GLYPHSHAPE and GCP_LIGATE for Arabic.
DWORD GetFontLanguageInfo(HDC dc);
// One glyph per character (a double-byte character is one character), in reading order, or
// reversed with GCP_REORDER for a right-to-left font. Answers the extent (width in the low
// word, height in the high word), 0 on failure.
DWORD GetCharacterPlacementA(HDC dc, const char* text, int count, int maxExtent, GCP_RESULTSA* results,
                             DWORD flags);

// ---- code pages of the character sets --------------------------------------------------

// The code page in which a character set's texts are written (DEFAULT_CHARSET: the process's).
unsigned CharSetCodePage(DWORD charSet);

// ---- installed fonts -------------------------------------------------------------------

// The per-user font folder of fontconfig ($XDG_DATA_HOME/fonts, else ~/.local/share/fonts).
std::string GetUserFontsFolder();
// Makes the font file known to this process; answers the number of faces added (0 on failure).
int AddFontResourceA(const char* fileName);
// Forgets a file added with AddFontResourceA.
BOOL RemoveFontResourceA(const char* fileName);
// Tells the font resolver that the installed fonts changed (what WM_FONTCHANGE does).
void BroadcastFontChange();

// The per-user list of installed fonts (what Windows keeps under the "Fonts" registry key):
// a value name and the font's file name.
BOOL SetInstalledFontValue(const char* valueName, const char* fileName);
BOOL DeleteInstalledFontValue(const char* valueName);
// "" when the value does not exist.
std::string GetInstalledFontValue(const char* valueName);

// ---- bitmaps -------------------------------------------------------------------------------
//
// A memory device context (CreateCompatibleDC) draws into the bitmap selected into it: text,
// fills and copies change the bitmap's pixels. A bitmap is selected into one device context
// at a time and cannot be deleted while it is selected. Device-independent bitmaps hold 16
// (5-5-5, or the masks of BI_BITFIELDS), 24 or 32 bits per pixel; a positive height is a
// bottom-up picture (the first row in memory is the bottom one), a negative one top-down, and
// rows are padded to 4 bytes.

constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_BRUSH = 2;

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

struct BITMAPINFOHEADER
{
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD
{
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// With BI_BITFIELDS the three masks (red, green, blue) follow the header as bmiColors[0..2].
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[3];
};

struct BITMAP
{
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

// A DIB section: its pixels are zeroed and answered in *bits (the caller may write them).
// Null for a bad header, a size that cannot be held, or a failed allocation. The section
// and offset (file mappings) must be null and 0.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);
// A top-down bitmap of the device context's depth (32 bits for a device without pixels).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Copies rows of a DIB (described by info, bottom-up or top-down) into the bitmap, converting
// the pixels: start is the first row counted from the bottom of the source, lines their
// number. Answers the rows copied (0 on failure).
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
// BITMAP for a bitmap (bmBits: its memory for a DIB section); answers the bytes written.
int GetObjectA(HGDIOBJ object, int size, void* out);

// ---- brushes and fills -----------------------------------------------------------------

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;

HBRUSH CreateSolidBrush(COLORREF colour);
// Fills left..right-1 x top..bottom-1.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Draws a border one unit wide just inside the rectangle.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);

// ---- copies --------------------------------------------------------------------------------

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
constexpr int STRETCH_ANDSCANS = BLACKONWHITE;
constexpr int STRETCH_ORSCANS = WHITEONBLACK;
constexpr int STRETCH_DELETESCANS = COLORONCOLOR;
constexpr int STRETCH_HALFTONE = HALFTONE;

// The mode is kept; every mode copies the nearest source pixel.
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

// Copies from a device context with pixels (a memory device context's bitmap, a window's
// device context) into another, stretched to the destination's size; negative sizes mirror.
// The raster operations are SRCCOPY, BLACKNESS and WHITENESS (others fail). Source pixels
// outside the source leave the destination as it was.
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource, DWORD rop);
BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource, int widthSource,
                int heightSource, DWORD rop);
// Copies part of a DIB held by the caller; for a bottom-up DIB ySource counts from the bottom
// row. Answers the rows of the source copied, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                  int heightSource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---- device capabilities -----------------------------------------------------------------

constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int RC_BITBLT = 1;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

// A device context over pixels answers its size in pixels, its depth and 96 per inch.
int GetDeviceCaps(HDC dc, int index);

// ---- formatted text ----------------------------------------------------------------------

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

// Draws the text (count -1: up to its terminating zero) in the rectangle with the selected
// font and colours, measured with the metrics that draw it. Line ends (CR LF, LF or CR) break
// lines; with DT_WORDBREAK lines also break between words at the rectangle's width (a word
// wider than the rectangle stands alone on its line, the blanks at a break are not drawn);
// DT_SINGLELINE keeps one line, placed by DT_VCENTER or DT_BOTTOM. DT_CENTER and DT_RIGHT place
// each line. The drawing is clipped to the rectangle unless DT_NOCLIP. With DT_CALCRECT nothing
// is drawn: the rectangle's right and bottom become those of the text. "&" is drawn as it is.
// Answers the height of the text (from the rectangle's top with DT_VCENTER or DT_BOTTOM), 0 on
// failure.
int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT format);
