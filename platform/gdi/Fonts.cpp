// Fonts: fontconfig finds the face, FreeType scales and renders it.
#include "platform/gdi/GdiInternal.h"
#include "platform/system/CodePage.h"

#include <fontconfig/fontconfig.h>

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace gdi
{
namespace
{
// Fonts made by CreateFontA and not yet deleted. IsLiveFont checks handles against it, so a
// deleted handle fails instead of being dereferenced.
std::set<HFONT>& LiveFonts()
{
    static auto* fonts = new std::set<HFONT>(); // never destroyed: the core's teardown at exit uses it
    return *fonts;
}

// Device contexts between RegisterDC and UnregisterDC; DeleteObject walks them to take a deleted
// font out of each.
std::set<HDC>& LiveDCs()
{
    static auto* dcs = new std::set<HDC>(); // never destroyed: the core's teardown at exit uses it
    return *dcs;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Windows face names and the metric-compatible families that stand in for them.
std::string MapFamily(const std::string& face)
{
    static const std::map<std::string, std::string> families = {
        {"arial", "Liberation Sans"},
        {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"},
        {"microsoft sans serif", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},
        {"verdana", "Liberation Sans"},
        {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},
        {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},
        {"ms gothic", "IPAGothic"},
        {"ms pgothic", "IPAPGothic"},
        {"ms ui gothic", "IPAPGothic"},
        {"ms mincho", "IPAMincho"},
        {"ms pmincho", "IPAPMincho"},
    };
    // Matching ignores case and drops one script suffix: "Arial CE" becomes "arial ce", then
    // "arial", then Liberation Sans. The name must be longer than the suffix, so " ce" alone is
    // kept.
    std::string key = Lower(face);
    // Windows adds a script to some names ("Arial CE", "Arial Cyr").
    for (const char* suffix : {" ce", " cyr", " greek", " tur", " baltic"})
    {
        size_t n = std::strlen(suffix);
        if (key.size() > n && key.compare(key.size() - n, n, suffix) == 0)
        {
            key.resize(key.size() - n);
            break;
        }
    }
    auto it = families.find(key);
    if (it != families.end())
        return it->second;
    // A name not in the table passes through in its original case; an empty one falls back to
    // Liberation Sans.
    return face.empty() ? std::string("Liberation Sans") : face;
}

// The language a character set asks the face to cover (null: any face will do).
const char* CharSetLanguage(DWORD charSet)
{
    // Sets not listed, such as ANSI_CHARSET, DEFAULT_CHARSET and EASTEUROPE_CHARSET, ask for no
    // language, so DEFAULT_CHARSET asks for none even under code page 932.
    switch (charSet)
    {
    case SHIFTJIS_CHARSET:
        return "ja";
    case HANGUL_CHARSET:
    case JOHAB_CHARSET:
        return "ko";
    case GB2312_CHARSET:
        return "zh-cn";
    case CHINESEBIG5_CHARSET:
        return "zh-tw";
    case HEBREW_CHARSET:
        return "he";
    case ARABIC_CHARSET:
        return "ar";
    case THAI_CHARSET:
        return "th";
    case GREEK_CHARSET:
        return "el";
    case RUSSIAN_CHARSET:
        return "ru";
    default:
        return nullptr;
    }
}

// The character set that DEFAULT_CHARSET stands for: the one of the process's code page.
DWORD ProcessCharSet()
{
    // Only these three code pages are mapped; any other answers ANSI_CHARSET. SetUpFont uses the
    // answer only for tmCharSet.
    switch (GetACP())
    {
    case 932:
        return SHIFTJIS_CHARSET;
    case 1250:
        return EASTEUROPE_CHARSET;
    case 1251:
        return RUSSIAN_CHARSET;
    default:
        return ANSI_CHARSET;
    }
}

// One fontconfig match: file and index open the face in FreeType, and weight and slant keep
// fontconfig's defaults when the match lacks them. found is false when there is no file or the
// required language is not covered.
struct Resolved
{
    bool found = false;
    std::string file;
    int index = 0;
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

bool g_fcReady = false;

void EnsureFontconfig()
{
    if (!g_fcReady)
    {
        FcInit();
        g_fcReady = true;
    }
}

// With a language, a match whose language set is missing or has no entry for it is rejected. A
// different territory still counts: asking "zh-tw" of a face that lists only "zh-cn" is kept.
Resolved MatchPattern(FcPattern* pattern, const char* language)
{
    Resolved r;
    // FcFontMatch expects the configuration and default substitutions to have been applied to the
    // pattern first.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(nullptr, pattern, &result);
    if (!font)
        return r;
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch)
    {
        r.found = true;
        r.file = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch)
            r.index = index;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
            r.family = reinterpret_cast<const char*>(family);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &r.weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &r.slant);
        if (language)
        {
            FcLangSet* langs = nullptr;
            if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch ||
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(language)) == FcLangDifferentLang)
                r.found = false;
        }
    }
    FcPatternDestroy(font);
    return r;
}

FcPattern* BasePattern(int weight, bool italic, bool fixedPitch)
{
    FcPattern* p = FcPatternCreate();
    // Weight 0 or below means FW_NORMAL and anything above 1000 is capped, then converted from the
    // OpenType scale to fontconfig's. Only scalable faces are asked for, as MakeFont rejects the
    // rest.
    FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(weight <= 0 ? FW_NORMAL : std::min(weight, 1000)));
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    if (fixedPitch)
        FcPatternAddInteger(p, FC_SPACING, FC_MONO);
    return p;
}

using FaceKey = std::tuple<std::string, int, bool, std::string, bool>;
// Keyed by lowercased mapped family, weight, italic, language ("" for none) and fixed pitch.
// Failed lookups are cached as well, until FlushFaceCache clears the map.
std::map<FaceKey, Resolved>& FaceCache()
{
    static auto* cache = new std::map<FaceKey, Resolved>(); // never destroyed: the core's teardown at exit uses it
    return *cache;
}

// Three tries, each later one only when the earlier failed: the family with the language, then any
// face for the language, then the family with no language. fixedPitch shapes only the second. "MS
// Gothic" with SHIFTJIS_CHARSET asks for IPAGothic covering "ja", then any "ja" face, then
// whatever IPAGothic resolves to.
Resolved Resolve(const std::string& faceName, int weight, bool italic, DWORD charSet, bool fixedPitch)
{
    EnsureFontconfig();
    const std::string family = MapFamily(faceName);
    const char* language = CharSetLanguage(charSet);
    // Names that map to the same family ("Arial", "arial cyr") share one entry.
    FaceKey key{Lower(family), weight, italic, language ? language : "", fixedPitch};
    auto it = FaceCache().find(key);
    if (it != FaceCache().end())
        return it->second;

    // The named family first; when it does not cover the character set's language, the face
    // that fontconfig prefers for that language.
    FcPattern* p = BasePattern(weight, italic, false);
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (language)
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    Resolved r = MatchPattern(p, language);
    FcPatternDestroy(p);
    if (!r.found && language)
    {
        p = BasePattern(weight, italic, fixedPitch);
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(language));
        r = MatchPattern(p, language);
        FcPatternDestroy(p);
    }
    // The last try accepts a face that does not cover the language rather than failing.
    if (!r.found)
    {
        p = BasePattern(weight, italic, false);
        FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        r = MatchPattern(p, nullptr);
        FcPatternDestroy(p);
    }
    FaceCache()[key] = r;
    return r;
}

// Halves round away from zero: 2.5 gives 3, -2.5 gives -3.
long Round(double v) { return std::lround(v); }

// Sizes the face and fills the metrics; false when the face cannot be used.
bool SetUpFont(HFONT__* f)
{
    FT_Face face = f->face;
    // A zero units_per_EM falls back to 2048 so the divisions below stay defined.
    const double upem = face->units_per_EM ? face->units_per_EM : 2048;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const TT_HoriHeader* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    // Without an OS/2 table FreeType's ascender and descender are used; the descender is negative,
    // hence the negation.
    double winAscent = os2 ? os2->usWinAscent : face->ascender;
    double winDescent = os2 ? os2->usWinDescent : -face->descender;
    if (winAscent + winDescent <= 0)
    {
        winAscent = upem * 0.8;
        winDescent = upem * 0.2;
    }

    double em;
    // Negative height is the em size in pixels. Positive height is the cell height: with upem
    // 2048, ascent 1800, descent 500, height 23 gives em = 23*2048/2300 = 20.48. Zero is treated
    // as cell height 16.
    if (f->height < 0)
        em = -static_cast<double>(f->height);
    else if (f->height > 0)
        em = f->height * upem / (winAscent + winDescent);
    else
        em = 16.0 * upem / (winAscent + winDescent);
    // Very large heights are capped at an em of 4096 pixels.
    em = std::min(em, 4096.0);

    double avgUnits = (os2 && os2->xAvgCharWidth > 0) ? os2->xAvgCharWidth : upem / 2;
    double emX = em;
    // A width scales the horizontal em so the average character is that wide: em 20, upem 2048 and
    // average 1000 units give about 9.77 pixels, so width 5 makes emX about 10.24. The 1e-6 guards
    // against dividing by zero.
    if (f->width > 0)
        emX = std::min(4096.0, em * f->width / std::max(1e-6, avgUnits * em / upem));

    // Sizes are 26.6 fixed point, at least 1/64 pixel; at 72 dpi FreeType's points equal pixels.
    FT_F26Dot6 sizeX = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(Round(emX * 64)));
    FT_F26Dot6 sizeY = std::max<FT_F26Dot6>(1, static_cast<FT_F26Dot6>(Round(em * 64)));
    if (FT_Set_Char_Size(face, sizeX, sizeY, 72, 72) != 0)
        return false;
    f->emSize = sizeY / 64.0;
    f->emSizeX = sizeX / 64.0;

    const double scale = em / upem;
    const double scaleX = emX / upem;
    int ascent = static_cast<int>(Round(winAscent * scale));
    int descent = static_cast<int>(Round(winDescent * scale));
    if (f->height > 0)
        descent = f->height - ascent;

    // Synthetic bold thickens by em/24 pixels, at least 1: em 20 gives 1, em 48 gives 2. The same
    // amount is added to advances here and in GetGlyph.
    f->boldStrength = f->syntheticBold ? std::max(1, static_cast<int>(Round(em / 24.0))) : 0;

    TEXTMETRICA& m = f->metrics;
    m = TEXTMETRICA{};
    m.tmAscent = ascent;
    m.tmDescent = descent;
    m.tmHeight = ascent + descent;
    // Internal leading is the cell height above the em size, never negative.
    m.tmInternalLeading = std::max(0, m.tmHeight - static_cast<int>(Round(em)));
    if (hhea)
    {
        double lineGap = hhea->Line_Gap;
        // External leading is hhea's line gap less the amount by which the Windows cell exceeds
        // hhea's ascender-to-descender span (Descender is negative), never below 0.
        double extra = lineGap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender));
        m.tmExternalLeading = std::max(0, static_cast<int>(Round(extra * scale)));
    }
    m.tmAveCharWidth = std::max(1, static_cast<int>(Round(avgUnits * scaleX))) + f->boldStrength;
    m.tmMaxCharWidth =
        std::max(m.tmAveCharWidth, static_cast<int>(Round(face->max_advance_width * scaleX)) + f->boldStrength);
    m.tmWeight = f->weight <= 0 ? FW_NORMAL : f->weight;
    m.tmOverhang = 0;
    m.tmDigitizedAspectX = 96;
    m.tmDigitizedAspectY = 96;
    // These character range fields are fixed values, whatever the face covers.
    m.tmFirstChar = 0x1E;
    m.tmLastChar = 0xFF;
    m.tmDefaultChar = 0x1F;
    m.tmBreakChar = 0x20;
    m.tmItalic = f->italic ? 1 : 0;
    m.tmUnderlined = f->underline ? 1 : 0;
    m.tmStruckOut = f->strikeOut ? 1 : 0;
    const bool fixed = FT_IS_FIXED_WIDTH(face);
    // The bit is set for a face that is not fixed width, as the header describes; the family bits
    // come from the request's high nibble.
    m.tmPitchAndFamily =
        static_cast<BYTE>((fixed ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | (f->pitchAndFamily & 0xF0));
    DWORD charSet = f->charSet == DEFAULT_CHARSET ? ProcessCharSet() : f->charSet;
    m.tmCharSet = static_cast<BYTE>(charSet);

    f->underlineThickness = std::max(1, static_cast<int>(Round(face->underline_thickness * scale)));
    // FreeType gives the underline position as negative below the baseline; it is negated into
    // pixels below the baseline, at least 1. Without an OS/2 table the strikeout sits at 0.26 em.
    f->underlinePosition = std::max(1, static_cast<int>(Round(-face->underline_position * scale)));
    f->strikeOutPosition = static_cast<int>(Round((os2 ? os2->yStrikeoutPosition : upem * 0.26) * scale));
    return true;
}

HFONT MakeFont(int height, int width, int weight, bool italic, bool underline, bool strikeOut, DWORD charSet,
               DWORD quality, DWORD pitchAndFamily, const char* faceName)
{
    auto f = std::make_unique<HFONT__>();
    f->height = height;
    // A negative width counts as 0, which keeps the natural width. Only the low byte of the
    // character set is kept.
    f->width = std::max(0, width);
    f->weight = weight;
    f->italic = italic;
    f->underline = underline;
    f->strikeOut = strikeOut;
    f->charSet = charSet & 0xFF;
    f->quality = quality;
    f->pitchAndFamily = pitchAndFamily;
    f->faceName = faceName ? faceName : "";
    f->mono = quality == NONANTIALIASED_QUALITY;
    f->codePage = CharSetCodePage(f->charSet);
    f->table = &GetCodePageTable(f->codePage);

    // Only two weights are resolved: 600 and above asks for FW_BOLD, anything lower, 500 included,
    // for FW_NORMAL.
    const bool wantBold = weight >= 600;
    Resolved r = Resolve(f->faceName, wantBold ? FW_BOLD : FW_NORMAL, italic, f->charSet,
                         (pitchAndFamily & 3) == FIXED_PITCH);
    if (!r.found)
        return nullptr;
    FT_Face face = nullptr;
    // The unique_ptr frees the font on each failure. Until f->face is set the FreeType face is
    // freed by hand; after that the destructor frees it.
    if (FT_New_Face(Library(), r.file.c_str(), r.index, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face))
    {
        FT_Done_Face(face);
        return nullptr;
    }
    // Without a Unicode charmap the first charmap is used, so GlyphOfChar's codes are read in that
    // encoding.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 && face->num_charmaps > 0)
        FT_Set_Charmap(face, face->charmaps[0]);
    f->face = face;
    f->file = r.file;
    f->faceIndex = r.index;
    f->family = r.family;
    // fontconfig may report the requested style for a face that it would embolden or slant
    // itself: the face's own tables say what it really is.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) || (os2 && os2->usWeightClass >= 600);
    const bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // Bold and italic are only synthesised when asked for and the loaded face lacks them.
    f->syntheticBold = wantBold && !faceBold;
    f->syntheticItalic = italic && !faceItalic;
    if (!SetUpFont(f.get()))
        return nullptr;
    return f.release();
}
} // namespace

// Recursive because locked functions call others that lock again, such as AddFontResourceA calling
// FlushFaceCache.
std::recursive_mutex& Lock()
{
    // Never destroyed, as the tables it guards.
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

FT_Library Library()
{
    // FreeType is initialised once, on the first call, by the static's initialiser.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        return lib;
    }();
    return library;
}

bool IsLiveFont(HFONT font)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    // The stock font is never in LiveFonts but still counts as live.
    return font && (LiveFonts().count(font) != 0 || font == StockFont());
}

bool IsLiveDC(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return dc && LiveDCs().count(dc) != 0;
}

void RegisterDC(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LiveDCs().insert(dc);
}

void UnregisterDC(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LiveDCs().erase(dc);
}

HFONT StockFont()
{
    // Made once, on the first call: a 13-pixel em of "Arial" (Liberation Sans). If that fails it
    // stays null, and callers of FontOf check for null.
    static HFONT stock = [] {
        HFONT f = MakeFont(-13, 0, FW_NORMAL, false, false, false, DEFAULT_CHARSET, ANTIALIASED_QUALITY,
                           VARIABLE_PITCH, "Arial");
        if (f)
            f->stock = true;
        return f;
    }();
    return stock;
}

HFONT FontOf(HDC dc)
{
    // The dc is not checked here; callers check IsLiveDC first. A stale font falls back to the
    // stock font.
    HFONT f = dc->state.font;
    if (f && IsLiveFont(f))
        return f;
    return StockFont();
}

void FlushFaceCache()
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    FaceCache().clear();
}
} // namespace gdi

using namespace gdi;

HFONT__::~HFONT__()
{
    if (face)
        FT_Done_Face(face);
}

uint32_t HFONT__::GlyphOfChar(char32_t c) const
{
    // Code 0 answers glyph 0 without a lookup; FT_Get_Char_Index also answers 0 for an unmapped
    // character.
    if (c == 0)
        return 0;
    return FT_Get_Char_Index(face, c);
}

const Glyph& HFONT__::GetGlyph(uint32_t index, bool needBitmap)
{
    // The per-font cache is keyed by glyph index. A valid entry has metrics and a rendered one
    // also has coverage, so a later bitmap request on a metrics-only entry loads it again.
    Glyph& g = glyphs[index];
    if (g.valid && (g.rendered || !needBitmap))
        return g;
    g.valid = true;
    // Embedded bitmaps are skipped so the shear and emboldening below always act on outlines.
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    // Glyphs that fail to load or are not outlines get a zero advance and are marked rendered, so
    // they are never retried.
    if (FT_Load_Glyph(face, index, flags) != 0 || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    {
        g.advance = 0;
        g.rendered = true;
        return g;
    }
    FT_GlyphSlot slot = face->glyph;
    if (syntheticItalic)
    {
        // 16.16 matrix {xx, xy, yx, yy}: x becomes x + y*0x0366A/0x10000, so points lean right in
        // proportion to their height.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    if (boldStrength > 0)
        FT_Outline_EmboldenXY(&slot->outline, boldStrength * 64, 0);
    // Adding 32 before the shift rounds the 26.6 advance to the nearest pixel: 600 (9.375 pixels)
    // gives 9.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6) + boldStrength;
    if (slot->outline.n_points > 0)
    {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // The control box is rounded outward to whole pixels: left and bottom down, right and top
        // up; the arithmetic shift floors negatives too, so -10 gives -1.
        const long left = box.xMin >> 6;
        const long right = (box.xMax + 63) >> 6;
        const long top = (box.yMax + 63) >> 6;
        const long bottom = box.yMin >> 6;
        g.left = static_cast<int>(left);
        g.width = static_cast<int>(right - left);
        g.top = static_cast<int>(top);
        g.rows = static_cast<int>(top - bottom);
    }
    else
    {
        g.left = g.width = g.top = g.rows = 0;
    }
    // A metrics-only load leaves rendered false, so a later bitmap request renders.
    if (!needBitmap)
        return g;
    g.rendered = true;
    if (slot->outline.n_points == 0)
        return g;
    // A render failure leaves the coverage empty but marks the glyph rendered.
    if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
        return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.bitmapLeft = slot->bitmap_left;
    g.bitmapTop = slot->bitmap_top;
    g.bitmapWidth = static_cast<int>(bm.width);
    g.bitmapRows = static_cast<int>(bm.rows);
    // Coverage is one byte per pixel, 0 to 255, top row first, whatever FreeType's pixel mode.
    g.coverage.assign(static_cast<size_t>(g.bitmapWidth) * g.bitmapRows, 0);
    for (int row = 0; row < g.bitmapRows; ++row)
    {
        const unsigned char* src = bm.buffer + static_cast<long>(row) * bm.pitch;
        // A negative pitch stores rows bottom-up, so row 0 is read from the far end.
        if (bm.pitch < 0)
            src = bm.buffer + static_cast<long>(g.bitmapRows - 1 - row) * -bm.pitch;
        uint8_t* dst = &g.coverage[static_cast<size_t>(row) * g.bitmapWidth];
        for (int col = 0; col < g.bitmapWidth; ++col)
        {
            // Mono bitmaps pack 8 pixels per byte with the leftmost in the high bit, expanded to 0
            // or 255. Grey maps with fewer levels are scaled: 16 levels make 15 into 255.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                dst[col] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                dst[col] = bm.num_grays == 256 ? src[col] : static_cast<uint8_t>(src[col] * 255 / (bm.num_grays - 1));
        }
    }
    return g;
}

ABC HFONT__::AbcOfCode(uint32_t code)
{
    // Cached codes are 0 to 255, or 0 to 65535 when the table is double-byte; others are computed
    // on every call.
    if (code < 65536 && (code < 256 || table->doubleByte))
    {
        if (abcWidths.empty())
        {
            abcWidths.resize(table->doubleByte ? 65536 : 256);
            abcKnown.assign(abcWidths.size(), false);
        }
        if (abcKnown[code])
            return abcWidths[code];
    }
    const Glyph& g = GetGlyph(GlyphOfChar(table->DecodeCode(code)), false);
    ABC abc;
    // An advance of 9 with ink from 1 to 8 gives {1, 7, 1}; a blank glyph is {0, advance, 0}.
    if (g.width > 0)
        abc = {g.left, g.width, g.advance - g.left - g.width};
    else
        abc = {0, g.advance, 0};
    // The same range as the cache check, since abcWidths was sized for it; while it is empty
    // nothing is stored.
    if (code < abcWidths.size())
    {
        abcWidths[code] = abc;
        abcKnown[code] = true;
    }
    return abc;
}

HFONT CreateFontA(int height, int width, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD /*outPrecision*/, DWORD /*clipPrecision*/,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    HFONT f = MakeFont(height, width, weight, italic != 0, underline != 0, strikeOut != 0, charSet, quality,
                       pitchAndFamily, faceName);
    // Only fonts that were made are registered; a null result is answered without one.
    if (f)
        LiveFonts().insert(f);
    return f;
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    bool handled = false;
    // Bitmaps and brushes are tried first; a handle claimed there answers that result.
    BOOL result = DeleteBitmapOrBrush(object, handled);
    if (handled)
        return result;
    HFONT f = static_cast<HFONT>(object);
    // Deleting the stock font does nothing and answers TRUE.
    if (f && f == StockFont())
        return TRUE;
    if (!f || LiveFonts().erase(f) == 0)
        return FALSE;
    // Device contexts holding the font are switched to the stock font before it is freed, so none
    // keeps a dangling pointer.
    for (HDC dc : LiveDCs())
        if (dc->state.font == f)
            dc->state.font = StockFont();
    delete f;
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    // Both indexes share the single stock font; every other index goes to StockBrush.
    if (index == SYSTEM_FONT || index == DEFAULT_GUI_FONT)
        return StockFont();
    return StockBrush(index);
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    if (IsLiveBitmap(static_cast<HBITMAP>(object)))
        return SelectBitmap(dc, static_cast<HBITMAP>(object));
    HFONT f = static_cast<HFONT>(object);
    if (!IsLiveDC(dc) || !IsLiveFont(f))
        return nullptr;
    // The previous font comes through FontOf, so a dc with a stale font reports the stock font.
    HFONT previous = FontOf(dc);
    dc->state.font = f;
    return previous;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    if (!IsLiveDC(dc))
        return nullptr;
    if (type == OBJ_BITMAP)
        return dc->bitmap ? dc->bitmap : StockBitmap();
    if (type != OBJ_FONT)
        return nullptr;
    return FontOf(dc);
}

int GetTextFaceA(HDC dc, int size, char* faceName)
{
    if (!IsLiveDC(dc))
        return 0;
    HFONT f = FontOf(dc);
    if (!f)
        return 0;
    const std::string& family = f->family;
    // A null buffer or size 0 or less answers the size needed including the terminator. The name
    // is fontconfig's family, not the requested one.
    if (!faceName || size <= 0)
        return static_cast<int>(family.size()) + 1;
    // At most size-1 characters are copied and their count returned: "Liberation Sans" into size 8
    // gives "Liberat" and 7.
    size_t n = std::min(family.size(), static_cast<size_t>(size - 1));
    std::memcpy(faceName, family.data(), n);
    faceName[n] = 0;
    return static_cast<int>(n);
}

std::string GetFontFilePath(HFONT font)
{
    if (!IsLiveFont(font))
        return {};
    return font->file;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics)
{
    if (!IsLiveDC(dc) || !metrics)
        return FALSE;
    HFONT f = FontOf(dc);
    if (!f)
        return FALSE;
    *metrics = f->metrics;
    return TRUE;
}

BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths)
{
    if (!IsLiveDC(dc) || !widths || last < first)
        return FALSE;
    HFONT f = FontOf(dc);
    if (!f)
        return FALSE;
    // widths must hold last-first+1 entries; the break at the largest UINT keeps ++code from
    // wrapping round to 0.
    for (UINT code = first; code <= last; ++code)
    {
        widths[code - first] = f->AbcOfCode(code);
        if (code == 0xFFFFFFFFu)
            break;
    }
    return TRUE;
}

DWORD GetFontLanguageInfo(HDC dc)
{
    if (!IsLiveDC(dc))
        return GCP_ERROR;
    HFONT f = FontOf(dc);
    if (!f)
        return 0;
    // Goes by tmCharSet, so a DEFAULT_CHARSET font under code page 932 reports GCP_DBCS.
    switch (f->metrics.tmCharSet)
    {
    case SHIFTJIS_CHARSET:
    case HANGUL_CHARSET:
    case JOHAB_CHARSET:
    case GB2312_CHARSET:
    case CHINESEBIG5_CHARSET:
        return GCP_DBCS;
    case HEBREW_CHARSET:
        return GCP_REORDER;
    case ARABIC_CHARSET:
        return GCP_REORDER | GCP_GLYPHSHAPE | GCP_LIGATE;
    case THAI_CHARSET:
        return GCP_DIACRITIC;
    default:
        return 0;
    }
}

// fontconfig loses a few bytes while it parses the system's configuration (once per process), and
// the session-bus library that SDL's X11 input method loads keeps its own to the end of the
// process: the leak checker of the sanitizer builds is told so.
extern "C" const char* __lsan_default_suppressions()
{
    // One suppression per line, each matching leaks whose stack passes through the named library.
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

// The suppressed leak is expected: no statistics of it on the program's standard error.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
