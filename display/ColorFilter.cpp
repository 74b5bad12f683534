/*
 * Tints the picture by adding a colour to each pixel, each channel saturating. Software drawing
 * copies the back buffer into a screen-sized system-memory surface, adds the colour there, through
 * lookup tables for 16-bit pixels or a per-byte add otherwise, and copies the result back; under
 * Direct3D a screen hook draws the colour instead. The three file-wide tables are shared by every
 * filter and must be filled by BuildColorAddTables before AddColor16 reads them, which SetColor
 * and DrawSoftware both do.
 */
#include "display/ColorFilter.h"

#include "display/ScreenHooks.h"

#include <algorithm>

namespace
{
// Indexed [amount][byte]; each entry is a saturated channel already shifted to its place in the
// pixel, so the three entries for one pixel add without overlapping.
uint32_t g_blueTable[32][256];
uint32_t g_greenTable[32][256];
uint32_t g_redTable[32][256];
} // namespace

void BuildColorAddTables(int kind)
{
    if (kind != 16 && kind != 15)
        return;
    // The 5-bit amount is doubled for the 6-bit green of 5:6:5. Example: amount 4 on green 60
    // gives min(63, 60 + 8) = 63.
    const uint32_t greenMax = kind == 16 ? 63 : 31;
    const uint32_t greenShift = kind == 16 ? 1 : 0;
    const uint32_t redTake = kind == 16 ? 3 : 2;
    const uint32_t redPlace = kind == 16 ? 11 : 10;
    for (uint32_t i = 0; i < 32; ++i)
        for (uint32_t c = 0; c < 256; ++c)
        {
            g_blueTable[i][c] = std::min(31u, (c & 0x1F) + i);
            g_greenTable[i][c] = std::min(greenMax, (c & greenMax) + (i << greenShift)) << 5;
            // Indexed by the pixel's high byte, so red is first shifted down by 3 (5:6:5) or 2
            // (5:5:5).
            g_redTable[i][c] = std::min(31u, ((c >> redTake) & 0x1F) + i) << redPlace;
        }
}

uint32_t GetColorAddEntry(int table, uint32_t amount, uint32_t byte)
{
    // Masking keeps both indices inside the tables.
    amount &= 31;
    byte &= 255;
    return table == 0 ? g_blueTable[amount][byte] : table == 1 ? g_greenTable[amount][byte] : g_redTable[amount][byte];
}

void AddColor32(void* pixels, uint32_t red, uint32_t green, uint32_t blue, int32_t width, int32_t height,
                int32_t pitch)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    const uint32_t add[4] = {(blue & 31) * 8, (green & 31) * 8, (red & 31) * 8, 0};
    uint8_t* row = static_cast<uint8_t*>(pixels);
    // Pitch counts pixels, so each row step is pitch times 4 bytes.
    for (int32_t y = 0; y < height; ++y, row += ptrdiff_t(pitch) * 4)
    {
        uint8_t* p = row;
        for (int32_t x = 0; x < width; ++x, p += 4)
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::min(255u, uint32_t(p[c]) + add[c]));
    }
}

void AddColor16(void* pixels, uint32_t red, uint32_t green, uint32_t blue, int32_t width, int32_t height,
                int32_t pitch)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    red &= 31;
    green &= 31;
    blue &= 31;
    uint16_t* row = static_cast<uint16_t*>(pixels);
    for (int32_t y = 0; y < height; ++y, row += ptrdiff_t(pitch))
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t p = row[x];
            row[x] = static_cast<uint16_t>(g_blueTable[blue][p & 0xFF] + g_redTable[red][p >> 8] +
                                           g_greenTable[green][(p >> 5) & 0xFF]);
        }
}

CColorFilter::CColorFilter() = default;

CColorFilter::~CColorFilter() { Release(); }

void CColorFilter::InitializeSurface()
{
    CScreenInfo screen;
    if (!GetEngineScreen(screen))
        return;
    m_Surface.Initialize(screen.width, screen.height, screen.format, DDS_SYSTEM_MEMORY);
}

bool CColorFilter::SetColor(const uint32_t& colour)
{
    Release();
    m_Color = colour;
    CScreenInfo screen;
    if (GetEngineScreen(screen) && screen.direct3D)
        return true;
    InitializeSurface();
    BuildColorAddTables(16);
    return true;
}

void CColorFilter::SetColorValue(const uint32_t& colour) { m_Color = colour; }

void CColorFilter::Release() { m_Surface.Release(); }

void CColorFilter::Draw()
{
    CScreenInfo screen;
    if (GetEngineScreen(screen) && screen.direct3D)
        DrawDirect3D();
    else
        DrawSoftware();
}

void CColorFilter::DrawSoftware()
{
    if (m_Surface.pitch == 0)
    {
        // Made here as SetColor makes it, with the add tables of the 5:6:5 layout: a colour
        // given through SetColorValue alone is drawn the same.
        InitializeSurface();
        BuildColorAddTables(16);
    }
    // Still 0 when the screen could not be queried, and nothing is drawn.
    if (m_Surface.pitch == 0)
        return;
    CDirectDrawSurface& back = GetBackBuffer();
    Blit(m_Surface, back, 0x1000000);
    m_Surface.flags |= SURFACE_LOCK_READ | SURFACE_LOCK_WRITE;
    m_Surface.Lock(0);
    // Channels drop to 5 bits; AddColor32 multiplies them back by 8, so a red of 0x9F adds 152 (19
    // x 8) and its low three bits are lost.
    uint32_t red = ((m_Color >> 16) & 0xFF) >> 3;
    uint32_t green = ((m_Color >> 8) & 0xFF) >> 3;
    uint32_t blue = (m_Color & 0xFF) >> 3;
    // The surface is the screen's size and format, so the back buffer's size bounds the add.
    int32_t width = int32_t(std::min(back.width, m_Surface.width));
    int32_t height = int32_t(std::min(back.height, m_Surface.height));
    if ((back.format.bitsPerPixel & ~7u) == 16)
        AddColor16(m_Surface.pixels, red, green, blue, width, height, m_Surface.pitch);
    else
        AddColor32(m_Surface.pixels, red, green, blue, width, height, m_Surface.pitch);
    m_Surface.flags &= SURFACE_UNLOCK_MASK;
    m_Surface.Unlock();
    Blit(back, m_Surface, 0x1000000);
}

void CColorFilter::DrawDirect3D()
{
    // Releasing leaves pitch 0, so a later software draw rebuilds the surface at the current
    // screen size.
    if (m_Surface.pitch != 0)
        m_Surface.Release();
    if (GetScreenHooks().drawColorQuad)
        GetScreenHooks().drawColorQuad(m_Color);
}
