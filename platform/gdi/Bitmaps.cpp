// Bitmaps, brushes, fills and copies between device contexts.
//
// A bitmap keeps its rows as Windows lays them out in memory (a DIB section bottom-up unless
// its height was negative), so the callers that write its bits directly see what they expect;
// a memory device context reaches them from the top row with a signed pitch. Copies go through
// one routine that reads the source as 0x00RRGGBB and writes either the destination's pixels or
// its device (a printer records the picture).
#include "platform/gdi/GdiDevice.h"
#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <set>

using namespace gdi;

namespace
{
// The largest picture memory a bitmap or a copy takes.
constexpr uint64_t kMaxBitmapBytes = uint64_t(1) << 30;

// Holds every non-stock bitmap made here, so a handle can be checked before use. It is guarded by
// Lock(). It is allocated once and never freed, so it stays usable while other statics are
// destroyed.
std::set<HBITMAP>& LiveBitmaps()
{
    static auto* bitmaps = new std::set<HBITMAP>();
    return *bitmaps;
}

// Holds the solid brushes made by CreateSolidBrush, kept the same way as LiveBitmaps. Stock
// brushes live in StockBrushes instead.
std::set<const void*>& LiveBrushes()
{
    static auto* brushes = new std::set<const void*>();
    return *brushes;
}

// Holds five stock brushes, in the order StockBrush indexes them, running from white through light
// grey, grey and dark grey to black. The lambda fills them on the first call only, since a static
// local is initialised once, even across threads.
HBRUSH__* StockBrushes()
{
    static HBRUSH__ brushes[5] = {};
    static bool made = [] {
        const COLORREF colours[5] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        for (int i = 0; i < 5; ++i)
        {
            brushes[i].stock = true;
            brushes[i].colour = colours[i];
        }
        return true;
    }();
    (void)made;
    return brushes;
}

// What a BITMAPINFO describes.
struct DibFormat
{
    int width = 0;
    int height = 0; // rows, positive
    int bitsPerPixel = 0;
    // Set when biHeight was negative, meaning the first row in memory is the top one.
    bool topDown = false;
    // Red, green and blue masks, in that order.
    uint32_t masks[3] = {};
    // Bytes per stored row, each row padded to a multiple of 4.
    long stride = 0;
    // Equals stride times height, and is at most kMaxBitmapBytes.
    uint64_t bytes = 0;
};

// Accepts uncompressed 16, 24 or 32 bit pixels with explicit colours, or bit fields at 16 and 32
// bits. Any other header returns false and may leave f partly filled.
bool ReadDibFormat(const BITMAPINFO* info, UINT usage, DibFormat& f)
{
    if (!info || usage != DIB_RGB_COLORS)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // INT32_MIN is refused because negating it on the lines below would overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN ||
        h.biPlanes != 1)
        return false;
    f.width = h.biWidth;
    f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    f.topDown = h.biHeight < 0;
    f.bitsPerPixel = h.biBitCount;
    switch (h.biBitCount)
    {
    case 16:
        // The 5-5-5 layout is the default for 16 bits when no bit fields are given.
        f.masks[0] = 0x7C00, f.masks[1] = 0x03E0, f.masks[2] = 0x001F;
        break;
    case 24:
    case 32:
        f.masks[0] = 0xFF0000, f.masks[1] = 0x00FF00, f.masks[2] = 0x0000FF;
        break;
    default:
        return false;
    }
    // 24-bit pixels with bit fields fail this test, so the else branch below refuses them.
    if (h.biCompression == BI_BITFIELDS && h.biBitCount != 24)
    {
        // The three masks follow a 40-byte header (and lie at the same place in the larger ones).
        std::memcpy(f.masks, reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER), sizeof(f.masks));
        // A zero mask would leave a channel with no bits.
        if (!f.masks[0] || !f.masks[1] || !f.masks[2])
            return false;
    }
    else if (h.biCompression != BI_RGB)
        return false;
    // Rows are padded to whole 32-bit words, e.g. 3 pixels at 24 bits are 72 bits, and (72 + 31) /
    // 32 * 4 = 12 bytes. The sum is done in 64 bits so wide images cannot overflow before the size
    // check.
    const uint64_t rowBytes = (static_cast<uint64_t>(f.width) * f.bitsPerPixel + 31) / 32 * 4;
    f.bytes = rowBytes * static_cast<uint64_t>(f.height);
    if (f.bytes > kMaxBitmapBytes)
        return false;
    f.stride = static_cast<long>(rowBytes);
    return true;
}

// Pixels seen from their top row.
struct PixelView
{
    const uint8_t* top = nullptr;
    // Bytes from one row to the next going down; negative for bottom-up memory.
    long pitch = 0;
    int width = 0;
    int height = 0;
    // Bytes per pixel.
    int bytes = 0;
    // Red, green and blue channel descriptions used to unpack each pixel.
    Channel channels[3];

    // Returns the pixel at column x and row y, counted from the top, as 0x00RRGGBB, with each
    // channel brought to 8 bits by To8. The caller keeps x and y inside the view.
    uint32_t Rgb(int x, int y) const
    {
        uint32_t p = ReadPixel(top + static_cast<long>(y) * pitch + static_cast<long>(x) * bytes, bytes);
        return (To8(channels[0], p) << 16) | (To8(channels[1], p) << 8) | To8(channels[2], p);
    }
};

// Views a context's own pixels. It fails for a context that is not live and for one without
// pixels, such as a memory context holding the stock bitmap.
bool ViewOfDC(HDC dc, PixelView& v)
{
    if (!IsLiveDC(dc) || !dc->pixels)
        return false;
    v.top = dc->pixels;
    v.pitch = dc->pitch;
    v.width = dc->width;
    v.height = dc->height;
    v.bytes = dc->bytesPerPixel;
    std::copy(dc->channels, dc->channels + 3, v.channels);
    return true;
}

// For bottom-up memory the view starts at the last stored row and steps backwards, e.g. height 4
// and stride 12 give top = memory + 36 and pitch -12.
PixelView ViewOfDib(const void* bits, const DibFormat& f)
{
    PixelView v;
    const uint8_t* memory = static_cast<const uint8_t*>(bits);
    v.top = f.topDown ? memory : memory + f.stride * (f.height - 1);
    v.pitch = f.topDown ? f.stride : -f.stride;
    v.width = f.width;
    v.height = f.height;
    // bitsPerPixel is 16, 24 or 32 here, so this is 2, 3 or 4.
    v.bytes = f.bitsPerPixel / 8;
    for (int i = 0; i < 3; ++i)
        v.channels[i] = MakeChannel(f.masks[i]);
    return v;
}

// Creates a zero-filled bitmap and registers it as live. It returns nullptr without throwing when
// either allocation fails.
HBITMAP NewBitmap(int width, int height, int bitsPerPixel, const uint32_t masks[3], bool topDown, long stride,
                  uint64_t bytes)
{
    auto* b = new (std::nothrow) HBITMAP__();
    if (!b)
        return nullptr;
    try
    {
        b->memory.assign(static_cast<size_t>(bytes), 0);
    }
    catch (const std::bad_alloc&)
    {
        delete b;
        return nullptr;
    }
    b->width = width;
    b->height = height;
    b->bitsPerPixel = bitsPerPixel;
    std::copy(masks, masks + 3, b->masks);
    b->topDown = topDown;
    b->stride = stride;
    // The bitmap is registered only once it is fully built, so IsLiveBitmap never sees a half-made
    // one.
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LiveBitmaps().insert(b);
    return b;
}

// Copies the source rectangle (xs, ys, ws, hs of the view) into the destination rectangle,
// nearest pixel; negative sizes mirror, source pixels outside the view are not drawn.
bool Copy(HDC dc, int x, int y, int w, int h, const PixelView& src, int xs, int ys, int ws, int hs, DWORD rop)
{
    if (!IsLiveDC(dc))
        return false;
    // BLACKNESS and WHITENESS ignore the source, which may be empty here. They fill the
    // destination rectangle after putting its corners in order.
    if (rop == BLACKNESS || rop == WHITENESS)
    {
        RECT r{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
        FillPixels(dc, r, rop == BLACKNESS ? 0x000000 : 0xFFFFFF);
        return true;
    }
    // Any other operation is refused, as is a SRCCOPY with no source pixels.
    if (rop != SRCCOPY || !src.top)
        return false;
    // An empty rectangle on either side succeeds with nothing drawn.
    if (w == 0 || h == 0 || ws == 0 || hs == 0)
        return true;
    // The source rectangle as a top-down picture in the destination's direction.
    const bool mirrorX = (w < 0) != (ws < 0);
    // An axis is mirrored only when exactly one of its two sizes is negative, e.g. w = -10 with ws
    // = 10 flips, but w = -10 with ws = -10 does not.
    const bool mirrorY = (h < 0) != (hs < 0);
    const int sx0 = std::min(xs, xs + ws), sy0 = std::min(ys, ys + hs);
    const int sw = std::abs(ws), sh = std::abs(hs);
    const int dx0 = std::min(x, x + w), dy0 = std::min(y, y + h);
    const int dw = std::abs(w), dh = std::abs(h);
    // The source pixel of a picture column or row.
    auto sourceX = [&](long i) { return sx0 + static_cast<int>(mirrorX ? sw - 1 - i : i); };
    auto sourceY = [&](long j) { return sy0 + static_cast<int>(mirrorY ? sh - 1 - j : j); };

    // A device such as a printer gets the source rectangle unscaled, along with the destination
    // rectangle, and does its own scaling.
    if (dc->device)
    {
        // Four bytes per picture pixel, held to the same limit as a bitmap; the product is taken
        // in 64 bits.
        if (static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh) * 4 > kMaxBitmapBytes)
            return false;
        std::vector<uint32_t> picture;
        try
        {
            // Picture pixels whose source falls outside the view stay white.
            picture.assign(static_cast<size_t>(sw) * static_cast<size_t>(sh), 0xFFFFFF);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        for (long j = 0; j < sh; ++j)
        {
            const int syy = sourceY(j);
            if (syy < 0 || syy >= src.height)
                continue;
            for (long i = 0; i < sw; ++i)
            {
                const int sxx = sourceX(i);
                if (sxx >= 0 && sxx < src.width)
                    picture[static_cast<size_t>(j) * sw + i] = src.Rgb(sxx, syy);
            }
        }
        // The result is whatever the device reports.
        return dc->device->Picture(RECT{dx0, dy0, dx0 + dw, dy0 + dh}, picture.data(), sw, sh);
    }
    // A memory context holding the stock bitmap has nothing to draw into, yet the copy still
    // counts as done.
    if (!dc->pixels)
        return true;
    // Clips the destination rectangle to the context's pixels, working in long so that dx0 + dw
    // cannot overflow int.
    const long left = std::max(0, dx0), right = std::min<long>(dc->width, static_cast<long>(dx0) + dw);
    const long top = std::max(0, dy0), bottom = std::min<long>(dc->height, static_cast<long>(dy0) + dh);
    // Bits outside the three channel masks, such as the fourth byte beside 0xFF0000, 0x00FF00 and
    // 0x0000FF, are read back and kept.
    const uint32_t keep = ~(dc->channels[0].mask | dc->channels[1].mask | dc->channels[2].mask);
    for (long py = top; py < bottom; ++py)
    {
        // Picks the nearest pixel by integer scaling, e.g. with dh = 4 and sh = 2, rectangle rows
        // 0, 1, 2, 3 take picture rows 0, 0, 1, 1.
        const int syy = sourceY((py - dy0) * sh / dh);
        if (syy < 0 || syy >= src.height)
            continue;
        uint8_t* row = dc->pixels + py * dc->pitch;
        for (long px = left; px < right; ++px)
        {
            const int sxx = sourceX((px - dx0) * sw / dw);
            if (sxx < 0 || sxx >= src.width)
                continue;
            const uint32_t rgb = src.Rgb(sxx, syy);
            uint8_t* p = row + px * dc->bytesPerPixel;
            const uint32_t out = (ReadPixel(p, dc->bytesPerPixel) & keep) | From8(dc->channels[0], (rgb >> 16) & 0xFF) |
                                 From8(dc->channels[1], (rgb >> 8) & 0xFF) | From8(dc->channels[2], rgb & 0xFF);
            WritePixel(p, dc->bytesPerPixel, out);
        }
    }
    return true;
}
} // namespace

// ---- the object kinds --------------------------------------------------------------------

bool gdi::IsLiveBitmap(HBITMAP bitmap)
{
    // Lock is recursive, so callers that already hold it, such as SelectBitmap and
    // DeleteBitmapOrBrush, can call this.
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return bitmap && (bitmap == StockBitmap() || LiveBitmaps().count(bitmap) != 0);
}

bool gdi::IsLiveBrush(const void* brush)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    const HBRUSH__* stock = StockBrushes();
    // Stock brushes are recognised by their place in the static array rather than by the set.
    return brush && ((brush >= stock && brush < stock + 5) || LiveBrushes().count(brush) != 0);
}

// Makes a 1 by 1 zero-filled 32-bit bitmap on first use and never frees it. A memory context with
// no other bitmap reports this one as selected.
HBITMAP gdi::StockBitmap()
{
    static HBITMAP__* stock = [] {
        auto* b = new HBITMAP__();
        b->stock = true;
        b->width = b->height = 1;
        b->bitsPerPixel = 32;
        b->masks[0] = 0xFF0000, b->masks[1] = 0x00FF00, b->masks[2] = 0x0000FF;
        b->topDown = true;
        b->stride = 4;
        b->memory.assign(4, 0);
        return b;
    }();
    return stock;
}

// Returns nullptr outside WHITE_BRUSH..BLACK_BRUSH. DeleteBitmapOrBrush never frees the brushes
// returned here.
HBRUSH gdi::StockBrush(int index)
{
    if (index < WHITE_BRUSH || index > BLACK_BRUSH)
        return nullptr;
    return &StockBrushes()[index];
}

// Points the context at the bitmap's top row with a downward pitch and copies its pixel format. A
// null or stock bitmap leaves the context with no pixels, so copies into it draw nothing and
// copies from it fail. This takes no lock itself; SelectBitmap calls it while holding Lock().
void gdi::AttachPixels(HDC dc, HBITMAP bitmap)
{
    if (!bitmap || bitmap->stock)
    {
        dc->pixels = nullptr;
        dc->pitch = 0;
        dc->width = dc->height = 0;
        dc->bytesPerPixel = 0;
        return;
    }
    dc->pixels = bitmap->TopRow();
    dc->pitch = static_cast<int>(bitmap->DownPitch());
    dc->width = bitmap->width;
    dc->height = bitmap->height;
    dc->bytesPerPixel = bitmap->bitsPerPixel / 8;
    for (int i = 0; i < 3; ++i)
        dc->channels[i] = MakeChannel(bitmap->masks[i]);
}

// Selects a bitmap into a memory context and returns the one it replaces, which is the stock
// bitmap when none was selected. It returns nullptr when the context or bitmap is not live, the
// context is not a memory one, or a non-stock bitmap is already selected elsewhere. Selecting what
// is already there returns it unchanged.
HGDIOBJ gdi::SelectBitmap(HDC dc, HBITMAP bitmap)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!IsLiveDC(dc) || !dc->memory || !IsLiveBitmap(bitmap))
        return nullptr;
    HBITMAP previous = dc->bitmap ? dc->bitmap : StockBitmap();
    if (bitmap == previous)
        return previous;
    if (!bitmap->stock && bitmap->selectedInto)
        return nullptr;
    // Unlinking the old bitmap lets it be deleted or selected into another context.
    if (dc->bitmap)
        dc->bitmap->selectedInto = nullptr;
    // The stock bitmap is stored as nullptr and is never linked, so any number of contexts can
    // hold it.
    dc->bitmap = bitmap->stock ? nullptr : bitmap;
    if (dc->bitmap)
        dc->bitmap->selectedInto = dc;
    AttachPixels(dc, dc->bitmap);
    return previous;
}

// Breaks the link in both directions so the bitmap can be deleted. The context's pixel fields are
// left as they were.
void gdi::ReleaseDCBitmap(HDC dc)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (dc->bitmap)
        dc->bitmap->selectedInto = nullptr;
    dc->bitmap = nullptr;
}

// Deletes a bitmap or a brush. handled tells the caller whether the object was one of these kinds;
// when it is false, the FALSE result says nothing about other kinds. Stock objects report TRUE and
// stay. A bitmap still selected into a context returns FALSE and stays live.
BOOL gdi::DeleteBitmapOrBrush(HGDIOBJ object, bool& handled)
{
    std::lock_guard<std::recursive_mutex> guard(Lock());
    handled = false;
    if (IsLiveBitmap(static_cast<HBITMAP>(object)))
    {
        handled = true;
        HBITMAP bitmap = static_cast<HBITMAP>(object);
        if (bitmap->stock)
            return TRUE;
        if (bitmap->selectedInto)
            return FALSE;
        // The bitmap is unregistered before it is deleted, so no live check can return a freed
        // pointer.
        LiveBitmaps().erase(bitmap);
        delete bitmap;
        return TRUE;
    }
    if (IsLiveBrush(object))
    {
        handled = true;
        auto* brush = static_cast<HBRUSH__*>(object);
        if (brush->stock)
            return TRUE;
        LiveBrushes().erase(brush);
        delete brush;
        return TRUE;
    }
    return FALSE;
}

// ---- bitmaps -------------------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset)
{
    // bits is cleared first, so on any failure the caller sees nullptr.
    if (bits)
        *bits = nullptr;
    DibFormat f;
    // Only bitmaps in their own memory are made; a file-mapping section or a nonzero offset is
    // refused.
    if (section || offset || !ReadDibFormat(info, usage, f))
        return nullptr;
    HBITMAP b = NewBitmap(f.width, f.height, f.bitsPerPixel, f.masks, f.topDown, f.stride, f.bytes);
    // bits points into the bitmap's own memory, so writes through it change the bitmap directly,
    // with rows laid out as the header described.
    if (b && bits)
        *bits = b->memory.data();
    return b;
}

// Takes the pixel format of the context's pixels, or 32-bit 0x00RRGGBB when it has none (a device,
// or the stock bitmap). The result is always top-down.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (!IsLiveDC(dc) || width <= 0 || height <= 0)
        return nullptr;
    int bitsPerPixel = 32;
    uint32_t masks[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    if (dc->pixels)
    {
        bitsPerPixel = dc->bytesPerPixel * 8;
        for (int i = 0; i < 3; ++i)
            masks[i] = dc->channels[i].mask;
    }
    // Uses the same 4-byte row padding and size limit as ReadDibFormat.
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    const uint64_t bytes = rowBytes * static_cast<uint64_t>(height);
    if (bytes > kMaxBitmapBytes)
        return nullptr;
    return NewBitmap(width, height, bitsPerPixel, masks, true, static_cast<long>(rowBytes), bytes);
}

// Writes lines rows of the source, counted from start in memory order, into the bitmap, converting
// each pixel to the bitmap's channels. It returns the number of rows after clamping, or 0 on
// failure.
int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage)
{
    DibFormat f;
    if (!IsLiveBitmap(bitmap) || bitmap->stock || !bits || !ReadDibFormat(info, usage, f))
        return 0;
    if (start >= static_cast<UINT>(f.height) || lines == 0)
        return 0;
    lines = std::min<UINT>(lines, static_cast<UINT>(f.height) - start);
    // The rows given are the source's rows start..start+lines-1 in memory order.
    DibFormat given = f;
    given.height = static_cast<int>(lines);
    const PixelView src = ViewOfDib(bits, given);
    HBITMAP__& b = *bitmap;
    const int bytes = b.bitsPerPixel / 8;
    Channel channels[3];
    for (int i = 0; i < 3; ++i)
        channels[i] = MakeChannel(b.masks[i]);
    const int width = std::min(f.width, b.width);
    for (UINT k = 0; k < lines; ++k)
    {
        // The row counted from the top of the source, then in the bitmap.
        const long sourceRow = f.topDown ? static_cast<long>(start + k) : static_cast<long>(f.height) - 1 - (start + k);
        const long viewRow = f.topDown ? static_cast<long>(k) : static_cast<long>(lines) - 1 - k;
        // Rows past the bitmap's height are skipped but still counted in the result. Columns past
        // either width are left alone.
        if (sourceRow < 0 || sourceRow >= b.height)
            continue;
        uint8_t* row = b.TopRow() + sourceRow * b.DownPitch();
        for (int x = 0; x < width; ++x)
        {
            const uint32_t rgb = src.Rgb(x, static_cast<int>(viewRow));
            // Bits outside the bitmap's masks are written as zero.
            WritePixel(row + static_cast<long>(x) * bytes, bytes,
                       From8(channels[0], (rgb >> 16) & 0xFF) | From8(channels[1], (rgb >> 8) & 0xFF) |
                           From8(channels[2], rgb & 0xFF));
        }
    }
    return static_cast<int>(lines);
}

// Answers only for bitmaps. With out null it returns the size of BITMAP; with a smaller size it
// returns 0.
int GetObjectA(HGDIOBJ object, int size, void* out)
{
    if (!IsLiveBitmap(static_cast<HBITMAP>(object)))
        return 0;
    if (!out)
        return static_cast<int>(sizeof(BITMAP));
    if (size < static_cast<int>(sizeof(BITMAP)))
        return 0;
    HBITMAP b = static_cast<HBITMAP>(object);
    BITMAP bm{};
    bm.bmWidth = b->width;
    bm.bmHeight = b->height;
    bm.bmWidthBytes = static_cast<LONG>(b->stride);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(b->bitsPerPixel);
    // The stock bitmap reports no bits.
    bm.bmBits = b->stock ? nullptr : b->memory.data();
    std::memcpy(out, &bm, sizeof(bm));
    return static_cast<int>(sizeof(BITMAP));
}

// ---- brushes and fills -----------------------------------------------------------------

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto* brush = new (std::nothrow) HBRUSH__();
    if (!brush)
        return nullptr;
    // The top byte of a COLORREF is dropped, leaving 0x00BBGGRR.
    brush->colour = colour & 0xFFFFFF;
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LiveBrushes().insert(brush);
    return brush;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!IsLiveDC(dc) || !rect || !IsLiveBrush(brush))
        return 0;
    // An empty or inverted rectangle draws nothing yet still reports success.
    if (rect->left < rect->right && rect->top < rect->bottom)
        FillPixels(dc, *rect, static_cast<HBRUSH__*>(brush)->colour);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    if (!IsLiveDC(dc) || !rect || !IsLiveBrush(brush))
        return 0;
    const RECT& r = *rect;
    if (r.left >= r.right || r.top >= r.bottom)
        return 1;
    const COLORREF colour = static_cast<HBRUSH__*>(brush)->colour;
    // Draws four one-pixel edges; the corners are filled twice with the same colour.
    FillPixels(dc, RECT{r.left, r.top, r.right, r.top + 1}, colour);
    FillPixels(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, colour);
    FillPixels(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, colour);
    FillPixels(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, colour);
    return 1;
}

// ---- copies --------------------------------------------------------------------------------

int SetStretchBltMode(HDC dc, int mode)
{
    // The mode is only stored and reported; Copy always takes the nearest pixel whatever the mode.
    if (!IsLiveDC(dc) || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    int old = dc->stretchMode;
    dc->stretchMode = mode;
    return old;
}

int GetStretchBltMode(HDC dc) { return IsLiveDC(dc) ? dc->stretchMode : 0; }

BOOL StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource, int widthSource,
                int heightSource, DWORD rop)
{
    PixelView src;
    // The source is viewed only for SRCCOPY. For other operations src stays empty, so the source
    // context is never checked.
    if (rop == SRCCOPY && !ViewOfDC(source, src))
        return FALSE;
    return Copy(dc, x, y, width, height, src, xSource, ySource, widthSource, heightSource, rop) ? TRUE : FALSE;
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSource, int ySource, DWORD rop)
{
    // Both sides have the same size, so no scaling happens.
    return StretchBlt(dc, x, y, width, height, source, xSource, ySource, width, height, rop);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSource, int ySource, int widthSource,
                  int heightSource, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    DibFormat f;
    if (!bits || !ReadDibFormat(info, usage, f))
        return 0;
    const PixelView src = ViewOfDib(bits, f);
    // A bottom-up source counts its rows from the bottom.
    const int top = f.topDown ? ySource : f.height - (ySource + heightSource);
    if (!Copy(dc, x, y, width, height, src, xSource, top, widthSource, heightSource, rop))
        return 0;
    // Reports the absolute source height, even when some rows fell outside.
    return std::abs(heightSource);
}

// ---- capabilities ------------------------------------------------------------------------

int GetDeviceCaps(HDC dc, int index)
{
    if (!IsLiveDC(dc))
        return 0;
    // A device answers for itself. A memory context describes its selected bitmap, with sizes of 0
    // when it has none.
    if (dc->device)
        return dc->device->Caps(index);
    switch (index)
    {
    case HORZRES:
        return dc->width;
    case VERTRES:
        return dc->height;
    case HORZSIZE:
        // Gives millimetres at 96 pixels per inch, since 25.4 / 96 = 254 / 960 mm per pixel, so
        // 960 pixels make 254 mm.
        return dc->width * 254 / 960;
    case VERTSIZE:
        return dc->height * 254 / 960;
    case BITSPIXEL:
        // Returns 32 when there are no pixels, matching what CreateCompatibleBitmap makes in that
        // case.
        return dc->pixels ? dc->bytesPerPixel * 8 : 32;
    case PLANES:
        return 1;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}
