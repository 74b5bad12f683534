/*
 * Implements the DirectDraw object, its surfaces, palettes and clippers over plain heap memory,
 * and shows the primary surface's pixels in a window. A CDirectDrawImpl creates a DirectDrawState
 * that every surface it makes shares; through it surfaces see the cooperative level, display mode,
 * window and primary, and an activation observer walks all states to mark exclusive surfaces lost.
 * Lock and GetDC hand out a surface's memory, never both at once. Flip rotates the buffers round
 * the back-buffer chain, and Blt fills, copies, scales and converts between RGB layouts,
 * presenting when the target is the primary. Back buffers and mip levels belong to the surface
 * that made them and are destroyed with it, and file-scope flags let tests force busy or failing
 * results.
 */
#include "platform/ddraw/DirectDraw.h"
#include "platform/system/RefCounted.h"

#include "platform/ddraw/Direct3D.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/system/DirectXErrors.h"
#include "platform/system/SystemLibraries.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

const IID IID_IDirectDraw4 = {0x9C59509A, 0x39BD, 0x11D1, {0x8C, 0x4A, 0x00, 0xC0, 0x4F, 0xD9, 0x30, 0xC5}};
const IID IID_IDirectDraw2 = {0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const IID IID_IDirectDrawSurface3 = {0xDA044E00, 0x69B2, 0x11D0, {0xA1, 0xD5, 0x00, 0xAA, 0x00, 0xB8, 0xDF, 0xBB}};
const IID IID_IDirectDrawSurface4 = {0x0B2B8630, 0xAD35, 0x11D0, {0x8E, 0xA6, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
const IID IID_IDirect3D3 = {0xBB223240, 0xE72B, 0x11D0, {0xA9, 0xB4, 0x00, 0xAA, 0x00, 0xC0, 0x99, 0x3E}};
const IID IID_IDirect3DTexture2 = {0x93281502, 0x8CF8, 0x11D0, {0x89, 0xAB, 0x00, 0xA0, 0xC9, 0x05, 0x41, 0x29}};
const GUID IID_IDirect3DNullDevice = {0x8767DF22, 0xBACC, 0x11D1, {0x89, 0x69, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
const IID IID_IDirect3DSurfaceMemory = {0x5F0E4C21, 0x7D3A, 0x4B8E, {0x9A, 0x61, 0x2C, 0x48, 0xD1, 0x0B, 0x77, 0x3E}};

namespace
{
// Test controls.
bool g_available = true;
DWORD g_deviceVendor = 0;
// Each counter makes that many next calls of Lock, Flip or GetDC fail as busy, one less per
// failure.
int g_busyLocks = 0, g_busyFlips = 0, g_busyDCs = 0;
bool g_textureLockUnsupported = false;
int g_maxFlipBackBuffers = 2;
bool g_canRenderWindowed = true;
int g_presentCount = 0;
bool g_genericBlit = false; // tests: every blit and fill through the per-pixel loops
std::vector<IID> g_refusedInterfaces; // tests: interfaces the objects refuse

// A linear search; the list is empty unless a test refuses interfaces.
bool Refused(REFIID iid)
{
    return std::find(g_refusedInterfaces.begin(), g_refusedInterfaces.end(), iid) != g_refusedInterfaces.end();
}
// Set by SetDirect3DFactory; while null, QueryInterface for IID_IDirect3D3 answers with
// CNullDirect3D.
Direct3DFactory g_d3dFactory = nullptr;

struct Mode
{
    DWORD width, height;
};
// The sizes EnumDisplayModes lists and SetDisplayMode accepts, each at 16 or 32 bits.
const Mode kModes[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}};
const DWORD kModeBits[] = {16, 32};
constexpr DWORD kRefreshRate = 60;

// 16 bits gives the 5-6-5 layout, any other count the 8-8-8 layout with no alpha mask; the callers
// here pass only 16 or 32.
DDPIXELFORMAT RgbFormat(DWORD bits)
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(f);
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = bits;
    if (bits == 16)
    {
        f.dwRBitMask = 0xF800;
        f.dwGBitMask = 0x07E0;
        f.dwBBitMask = 0x001F;
    }
    else
    {
        f.dwRBitMask = 0xFF0000;
        f.dwGBitMask = 0xFF00;
        f.dwBBitMask = 0xFF;
    }
    return f;
}

// Bits of one pixel in memory (0 for block-compressed formats).
DWORD FormatBits(const DDPIXELFORMAT& f)
{
    // Block-compressed formats report 0, which leaves the surface with pitch 0; that pitch is what
    // Lock with a rectangle, GetDC, Blt and GetDeviceMemory refuse.
    if (f.dwFlags & DDPF_FOURCC)
        return 0;
    if (f.dwFlags & (DDPF_ZBUFFER))
        return f.dwZBufferBitDepth;
    return f.dwRGBBitCount;
}

// Position of the lowest set bit: 0xF800 gives 11; an empty mask gives 0.
int MaskShift(uint32_t m)
{
    if (!m)
        return 0;
    int s = 0;
    while (!(m & 1))
    {
        m >>= 1;
        ++s;
    }
    return s;
}
// Length of the run of ones from the lowest set bit: 0xF800 gives 5. Only that first run counts.
int MaskWidth(uint32_t m)
{
    m >>= MaskShift(m);
    int w = 0;
    while (m & 1)
    {
        m >>= 1;
        ++w;
    }
    return w;
}

// Little-endian byte order; bit counts other than 8, 16, 24 and 32 read as 0.
uint32_t ReadPixel(const uint8_t* p, DWORD bits)
{
    switch (bits)
    {
    case 8: return p[0];
    case 16: return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
    case 24: return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    case 32: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: return 0;
    }
}
void WritePixel(uint8_t* p, DWORD bits, uint32_t v)
{
    switch (bits)
    {
    case 8: p[0] = uint8_t(v); break;
    case 16:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        break;
    case 24:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        break;
    case 32: std::memcpy(p, &v, 4); break;
    default: break;
    }
}

// One channel from one layout to another: narrowing keeps the top bits, widening adds zeros.
uint32_t ConvertChannel(uint32_t v, uint32_t from, uint32_t to)
{
    if (!from || !to)
        return 0;
    // d compares the top edges of the two fields. 5-6-5 red 0xF800 (top 16) to 8-8-8 red 0xFF0000
    // (top 24) gives d = -8, so 0xF800 becomes 0xF80000 with the low three bits zero; the other
    // way d = 8 and 0xFF0000 becomes 0xF800.
    int d = (MaskShift(from) + MaskWidth(from)) - (MaskShift(to) + MaskWidth(to));
    uint32_t c = v & from;
    // Shifting a 32-bit value by 32 or more is undefined in C++, so those cases give 0 outright.
    c = d >= 0 ? (d >= 32 ? 0 : c >> d) : (-d >= 32 ? 0 : c << -d);
    return c & to;
}

bool SameLayout(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b)
{
    return a.dwFlags == b.dwFlags && FormatBits(a) == FormatBits(b) && a.dwFourCC == b.dwFourCC &&
           a.dwRBitMask == b.dwRBitMask && a.dwGBitMask == b.dwGBitMask && a.dwBBitMask == b.dwBBitMask &&
           a.dwRGBAlphaBitMask == b.dwRGBAlphaBitMask;
}

// Non-empty and inside the surface, with right and bottom exclusive: {0, 0, 640, 480} is valid for
// a 640 by 480 surface.
bool ValidRect(const RECT& r, DWORD width, DWORD height)
{
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= LONG(width) &&
           r.bottom <= LONG(height);
}

// One channel's move from one layout to another, worked out once for a whole blit: the same
// result as ConvertChannel, without a branch.
struct ChannelMove
{
    uint32_t from = 0, to = 0;
    int right = 0, left = 0;

    ChannelMove() = default;
    ChannelMove(uint32_t f, uint32_t t) : to(t)
    {
        // A zero mask on either side, or a shift of 32 or more, leaves from at 0, so the move
        // yields 0 as ConvertChannel does. At most one of right and left is non-zero.
        if (!f || !t)
            return;
        const int shift = (MaskShift(f) + MaskWidth(f)) - (MaskShift(t) + MaskWidth(t));
        if (shift >= 32 || shift <= -32)
            return;
        from = f;
        right = shift > 0 ? shift : 0;
        left = shift < 0 ? -shift : 0;
    }
    uint32_t operator()(uint32_t v) const { return (((v & from) >> right) << left) & to; }
};

// A whole pixel's move. Every channel move sends each source bit to at most one destination
// bit, so a pixel's move is the OR of its bytes' moves: one table of 256 per source byte.
struct PixelMove
{
    // Four tables of 256 words (4 KiB), filled once per conversion at construction.
    uint32_t byteMoves[4][256] = {};

    PixelMove() = default;
    PixelMove(const DDPIXELFORMAT& f, const DDPIXELFORMAT& t)
    {
        const ChannelMove r(f.dwRBitMask, t.dwRBitMask), g(f.dwGBitMask, t.dwGBitMask), b(f.dwBBitMask, t.dwBBitMask),
            a(f.dwRGBAlphaBitMask, t.dwRGBAlphaBitMask);
        for (int k = 0; k < 4; ++k)
            for (uint32_t v = 0; v < 256; ++v)
            {
                // The byte value placed at byte k of a pixel, so each entry is where those bits
                // land in the destination across all four channels.
                const uint32_t bits = v << (8 * k);
                byteMoves[k][v] = r(bits) | g(bits) | b(bits) | a(bits);
            }
    }
    // Bytes limits the tables consulted to the pixel's size. A 5-6-5 green field spans bytes 0 and
    // 1; each byte's entry carries its part, and the OR rejoins them.
    template <int Bytes> uint32_t Move(uint32_t v) const
    {
        uint32_t out = byteMoves[0][v & 0xFF];
        if constexpr (Bytes > 1)
            out |= byteMoves[1][(v >> 8) & 0xFF];
        if constexpr (Bytes > 2)
            out |= byteMoves[2][(v >> 16) & 0xFF];
        if constexpr (Bytes > 3)
            out |= byteMoves[3][v >> 24];
        return out;
    }
};

// Two and four bytes are single unaligned memcpy loads; one and three go through ReadPixel.
template <int Bytes> uint32_t Load(const uint8_t* p)
{
    if constexpr (Bytes == 2)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    else if constexpr (Bytes == 4)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    else
        return ReadPixel(p, Bytes * 8);
}

template <int Bytes> void Store(uint8_t* p, uint32_t v)
{
    if constexpr (Bytes == 2)
    {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    else if constexpr (Bytes == 4)
        std::memcpy(p, &v, 4);
    else
        WritePixel(p, Bytes * 8, v);
}

// One destination row from the source row: columns[x] is the byte offset of the source pixel of
// column x; move converts between layouts (null: same layout).
template <int SourceBytes, int DestBytes, bool Convert>
void MoveRow(uint8_t* to, const uint8_t* from, const size_t* columns, size_t count, const PixelMove* move)
{
    // columns already holds byte offsets, so a scaled row costs one lookup per pixel.
    for (size_t x = 0; x < count; ++x)
    {
        uint32_t v = Load<SourceBytes>(from + columns[x]);
        if constexpr (Convert)
            v = move->Move<SourceBytes>(v);
        Store<DestBytes>(to + x * DestBytes, v);
    }
}

using RowMover = void (*)(uint8_t*, const uint8_t*, const size_t*, size_t, const PixelMove*);

// Any size other than 1, 2 or 3 takes the 4-byte form; surfaces with a pitch have only 8, 16, 24
// or 32 bits, as CreateSurface enforces.
template <int SourceBytes, bool Convert> RowMover PickRowMover(DWORD destBytes)
{
    switch (destBytes)
    {
    case 1: return &MoveRow<SourceBytes, 1, Convert>;
    case 2: return &MoveRow<SourceBytes, 2, Convert>;
    case 3: return &MoveRow<SourceBytes, 3, Convert>;
    default: return &MoveRow<SourceBytes, 4, Convert>;
    }
}

template <bool Convert> RowMover PickRowMover(DWORD sourceBytes, DWORD destBytes)
{
    switch (sourceBytes)
    {
    case 1: return PickRowMover<1, Convert>(destBytes);
    case 2: return PickRowMover<2, Convert>(destBytes);
    case 3: return PickRowMover<3, Convert>(destBytes);
    default: return PickRowMover<4, Convert>(destBytes);
    }
}

class CDirectDrawImpl;
class CSurfaceImpl;

class CPaletteImpl final : public TRefCounted<IDirectDrawPalette>
{
public:
    // The entry count is fixed at creation; the DWORD flags of SetEntries and GetEntries are not
    // read.
    explicit CPaletteImpl(DWORD count) : m_Entries(count) {}
    HRESULT SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY* entries) override
    {
        // Written as count > size - start so that start + count cannot overflow: with 256 entries,
        // start 250 and count 10 fail because 10 > 6.
        if (!entries || start > m_Entries.size() || count > m_Entries.size() - start)
            return DDERR_INVALIDPARAMS;
        std::copy(entries, entries + count, m_Entries.begin() + start);
        return DD_OK;
    }
    HRESULT GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY* entries) override
    {
        if (!entries || start > m_Entries.size() || count > m_Entries.size() - start)
            return DDERR_INVALIDPARAMS;
        std::copy(m_Entries.begin() + start, m_Entries.begin() + start + count, entries);
        return DD_OK;
    }
    std::vector<PALETTEENTRY> m_Entries;

private:
    ~CPaletteImpl() override = default;
};

class CClipperImpl final : public TRefCounted<IDirectDrawClipper>
{
public:
    // A null window is accepted and clears the clipper's window.
    HRESULT SetHWnd(DWORD, HWND window) override
    {
        if (window && !IsWindow(window))
            return DDERR_INVALIDPARAMS;
        m_Window = window;
        return DD_OK;
    }
    HRESULT GetHWnd(HWND* window) override
    {
        if (!window)
            return DDERR_INVALIDPARAMS;
        *window = m_Window;
        return DD_OK;
    }
    HWND m_Window = nullptr;

private:
    ~CClipperImpl() override = default;
};

// What surfaces share with the DirectDraw object that made them; it outlives the object as
// long as one of its surfaces does.
struct DirectDrawState
{
    // Cleared when the DirectDraw object is released; OnActivation skips such states while
    // surfaces still hold them.
    bool alive = true;
    bool exclusive = false;
    bool fullScreen = false;
    bool modeSet = false;
    HWND window = nullptr;
    DWORD modeWidth = 0, modeHeight = 0, modeBits = 0;
    // Holds no reference; set by CreatePrimary and cleared when that surface is destroyed, so a
    // second primary is refused only while this one lives.
    CSurfaceImpl* primary = nullptr;
    // Every surface built with this state, back buffers and mip levels included; the constructor
    // adds each one and Destroy removes it.
    std::vector<CSurfaceImpl*> surfaces;
};

std::vector<DirectDrawState*>& StateList()
{
    // Allocated once and never destroyed, so it stays usable during static destruction.
    static auto* states = new std::vector<DirectDrawState*>();
    return *states;
}

class CTextureImpl final : public IDirect3DTexture2
{
public:
    // Lives inside its surface and forwards AddRef and Release to it, so all interfaces of one
    // surface share one count.
    explicit CTextureImpl(CSurfaceImpl* surface) : m_pSurface(surface) {}
    HRESULT QueryInterface(REFIID iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT Load(IDirect3DTexture2* source) override;
    IDirectDrawSurface4* GetSurface() override;

private:
    CSurfaceImpl* m_pSurface;
};

class CDeviceMemoryImpl final : public IDirect3DSurfaceMemory
{
public:
    explicit CDeviceMemoryImpl(CSurfaceImpl* surface) : m_pSurface(surface) {}
    uint32_t AddRef() override;
    uint32_t Release() override;
    HRESULT GetDeviceMemory(DDSURFACEDESC2* desc) override;

private:
    CSurfaceImpl* m_pSurface;
};

class CSurfaceImpl final : public IDirectDrawSurface4
{
public:
    CSurfaceImpl(std::shared_ptr<DirectDrawState> state, DWORD width, DWORD height, const DDPIXELFORMAT& format,
                 DWORD caps, DWORD caps2)
        : m_State(std::move(state)), m_Width(width), m_Height(height), m_Format(format), m_Caps(caps), m_Caps2(caps2),
          m_Texture(this), m_DeviceMemory(this)
    {
        m_Bits = FormatBits(format);
        if (format.dwFlags & DDPF_FOURCC)
        {
            // Blocks of 4 x 4 pixels: 8 bytes for DXT1, 16 for the others.
            DWORD blocks = std::max<DWORD>(1, (width + 3) / 4) * std::max<DWORD>(1, (height + 3) / 4);
            // Example: a 10 by 10 surface takes 3 by 3 = 9 blocks; pitch 0 marks the surface as
            // block-compressed for every later check.
            m_Size = blocks * (format.dwFourCC == 0x31545844 ? 8 : 16);
            m_Pitch = 0;
        }
        else
        {
            // Rows round up to whole bytes and then to a multiple of four: 3 pixels at 24 bits are
            // 9 bytes, padded to 12.
            m_Pitch = ((width * m_Bits + 7) / 8 + 3) & ~3u;
            m_Size = size_t(m_Pitch) * height;
        }
        // Value-initialized, so new surfaces start zeroed; at least one byte even for size 0. A
        // failed allocation leaves Valid() false and the creator destroys the surface.
        m_Memory.reset(new (std::nothrow) uint8_t[std::max<size_t>(m_Size, 1)]());
        // Registered even when the allocation failed; Destroy removes it again.
        m_State->surfaces.push_back(this);
    }

    bool Valid() const { return m_Memory != nullptr; }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        if (Refused(iid))
        {
            *out = nullptr;
            return static_cast<HRESULT>(0x80004002u); // no such interface
        }
        if (iid == IID_IDirectDrawSurface4 || iid == IID_IDirectDrawSurface3)
        {
            AddRef();
            *out = static_cast<IDirectDrawSurface4*>(this);
            return DD_OK;
        }
        // Only surfaces created with the texture cap answer the texture interface; the memory
        // interface is offered by all.
        if (iid == IID_IDirect3DTexture2 && (m_Caps & DDSCAPS_TEXTURE))
        {
            AddRef();
            *out = static_cast<IDirect3DTexture2*>(&m_Texture);
            return DD_OK;
        }
        if (iid == IID_IDirect3DSurfaceMemory)
        {
            AddRef();
            *out = static_cast<IDirect3DSurfaceMemory*>(&m_DeviceMemory);
            return DD_OK;
        }
        *out = nullptr;
        return static_cast<HRESULT>(0x80004002u); // no such interface
    }
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        // Releases past zero are ignored. A surface with an owner is not destroyed when its count
        // reaches zero; its owner's Destroy frees it.
        if (m_Refs == 0)
            return 0;
        uint32_t left = --m_Refs;
        if (!left && !m_pOwner)
            Destroy();
        return left;
    }

    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, HANDLE) override
    {
        if (!desc)
            return DDERR_INVALIDPARAMS;
        if (m_Lost)
            return DDERR_SURFACELOST;
        if (g_busyLocks > 0)
        {
            --g_busyLocks;
            return DDERR_SURFACEBUSY;
        }
        if (m_Locked || m_DC)
            return DDERR_SURFACEBUSY;
        // Only video-memory textures, and only while the test switch is on.
        if ((m_Caps & DDSCAPS_TEXTURE) && !(m_Caps & DDSCAPS_SYSTEMMEMORY) && g_textureLockUnsupported)
            return DDERR_UNSUPPORTED;
        uint8_t* p = m_Memory.get();
        if (rect)
        {
            // A rectangle needs a row layout, so block-compressed surfaces can only be locked
            // whole.
            if (!ValidRect(*rect, m_Width, m_Height) || !m_Pitch)
                return DDERR_INVALIDRECT;
            // Example: top 2, left 3 on a 640-wide 32-bit surface (pitch 2560) starts 2 * 2560 + 3
            // * 4 = 5132 bytes in; lPitch stays the full row, so the rectangle's rows are lPitch
            // apart.
            p += size_t(rect->top) * m_Pitch + size_t(rect->left) * (m_Bits / 8);
        }
        Describe(desc);
        desc->dwFlags |= DDSD_LPSURFACE;
        desc->lpSurface = p;
        m_Locked = true;
        return DD_OK;
    }
    HRESULT Unlock(RECT*) override
    {
        // The rectangle is not checked: one Unlock ends the lock, whatever was locked.
        if (!m_Locked)
            return DDERR_NOTLOCKED;
        m_Locked = false;
        return DD_OK;
    }
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override
    {
        if (!desc)
            return DDERR_INVALIDPARAMS;
        Describe(desc);
        return DD_OK;
    }

    HRESULT Blt(RECT* dest, IDirectDrawSurface4* sourceInterface, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    // The blit's pixels row by row: whole rows copied when nothing is scaled or converted, a
    // column table when scaled, the channel moves worked out once when the layouts differ.
    void BlitRows(CSurfaceImpl* source, const RECT& s, const RECT& d, bool sameLayout);

    HRESULT Flip(IDirectDrawSurface4*, DWORD) override
    {
        if (!(m_Caps & DDSCAPS_PRIMARYSURFACE) || m_Chain.empty())
            return DDERR_NOTFLIPPABLE;
        if (!m_State->exclusive)
            return DDERR_NOEXCLUSIVEMODE;
        if (m_Lost)
            return DDERR_SURFACELOST;
        if (g_busyFlips > 0)
        {
            --g_busyFlips;
            return DDERR_SURFACEBUSY;
        }
        if (m_Locked || m_DC)
            return DDERR_SURFACEBUSY;
        // A lock or DC on any buffer of the chain blocks the flip, as the rotation would move
        // memory out from under it.
        for (CSurfaceImpl* s : m_Chain)
            if (s->m_Locked || s->m_DC)
                return DDERR_SURFACEBUSY;
        // The memory turns round the chain: the front shows what the first back buffer held,
        // each back buffer takes the memory of the next, the last one the old front.
        std::unique_ptr<uint8_t[]> front = std::move(m_Memory);
        // With two back buffers holding M1 and M2 and the front M0, the front then shows M1, the
        // first back buffer holds M2 and the second M0.
        m_Memory = std::move(m_Chain.front()->m_Memory);
        for (size_t i = 0; i + 1 < m_Chain.size(); ++i)
            m_Chain[i]->m_Memory = std::move(m_Chain[i + 1]->m_Memory);
        m_Chain.back()->m_Memory = std::move(front);
        // Presents the new front memory to the window at once.
        PresentAll(nullptr);
        return DD_OK;
    }

    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** out) override
    {
        if (!caps || !out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        // The first attached surface whose caps include every requested bit; zero caps match
        // nothing. For a primary that is its first back buffer, for a mip level the next smaller
        // level, and any z-buffer added.
        for (CSurfaceImpl* s : m_Attached)
            if ((s->m_Caps & caps->dwCaps) == caps->dwCaps && caps->dwCaps)
            {
                s->AddRef();
                *out = s;
                return DD_OK;
            }
        return DDERR_NOTFOUND;
    }
    HRESULT AddAttachedSurface(IDirectDrawSurface4* surfaceInterface) override
    {
        auto* s = static_cast<CSurfaceImpl*>(surfaceInterface);
        if (!s || s == this)
            return DDERR_INVALIDPARAMS;
        // Only z-buffers of exactly this size attach.
        if (!(s->m_Caps & DDSCAPS_ZBUFFER) || s->m_Width != m_Width || s->m_Height != m_Height)
            return DDERR_CANNOTATTACHSURFACE;
        if (std::find(m_Attached.begin(), m_Attached.end(), s) != m_Attached.end())
            return DDERR_SURFACEALREADYATTACHED;
        // The reference taken here is kept in m_Referenced and dropped by Destroy.
        s->AddRef();
        m_Attached.push_back(s);
        m_Referenced.push_back(s);
        return DD_OK;
    }
    HRESULT SetPalette(IDirectDrawPalette* palette) override
    {
        // AddRef comes before Release so that setting the palette already set cannot free it.
        if (palette)
            palette->AddRef();
        if (m_pPalette)
            m_pPalette->Release();
        m_pPalette = palette;
        return DD_OK;
    }
    HRESULT GetPalette(IDirectDrawPalette** palette) override
    {
        if (!palette)
            return DDERR_INVALIDPARAMS;
        *palette = m_pPalette;
        if (!m_pPalette)
            return DDERR_NOPALETTEATTACHED;
        m_pPalette->AddRef();
        return DD_OK;
    }
    HRESULT SetClipper(IDirectDrawClipper* clipper) override
    {
        if (clipper)
            clipper->AddRef();
        if (m_pClipper)
            m_pClipper->Release();
        m_pClipper = clipper;
        return DD_OK;
    }
    HRESULT GetDC(HDC* dc) override
    {
        if (!dc)
            return DDERR_INVALIDPARAMS;
        *dc = nullptr;
        if (m_Lost)
            return DDERR_SURFACELOST;
        if (g_busyDCs > 0)
        {
            --g_busyDCs;
            return DDERR_WASSTILLDRAWING;
        }
        if (m_DC)
            return DDERR_DCALREADYCREATED;
        if (m_Locked)
            return DDERR_SURFACEBUSY;
        if (!m_Pitch)
            return DDERR_NODC;
        HDC created = CreateSurfaceDC(m_Memory.get(), int(m_Pitch), int(m_Width), int(m_Height), int(m_Bits),
                                 m_Format.dwRBitMask, m_Format.dwGBitMask, m_Format.dwBBitMask);
        if (!created)
            return DDERR_CANTCREATEDC;
        // The DC holds the surface as a lock does: Lock, Blt and Flip answer busy until ReleaseDC.
        m_DC = created;
        *dc = created;
        return DD_OK;
    }
    HRESULT ReleaseDC(HDC dc) override
    {
        if (!m_DC || dc != m_DC)
            return DDERR_NODC;
        ReleaseSurfaceDC(m_DC);
        m_DC = nullptr;
        return DD_OK;
    }
    HRESULT IsLost() override { return m_Lost ? DDERR_SURFACELOST : DD_OK; }
    HRESULT Restore() override
    {
        if (!m_Lost)
            return DD_OK;
        // An exclusive object restores only while the application is active; otherwise the surface
        // stays lost.
        if (m_State->exclusive && !IsApplicationActive())
            return DDERR_WRONGMODE;
        m_Lost = false;
        return DD_OK;
    }

    void Describe(DDSURFACEDESC2* desc) const
    {
        // The caller's dwSize is kept (sizeof when zero), but a full DDSURFACEDESC2 is cleared
        // either way.
        DWORD size = desc->dwSize ? desc->dwSize : sizeof(DDSURFACEDESC2);
        std::memset(desc, 0, sizeof(DDSURFACEDESC2));
        desc->dwSize = size;
        // Pitch for surfaces with rows, linear size for block-compressed ones.
        desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT |
                        (m_Pitch ? DDSD_PITCH : DDSD_LINEARSIZE) | (m_Levels > 1 ? DDSD_MIPMAPCOUNT : 0);
        desc->dwWidth = m_Width;
        desc->dwHeight = m_Height;
        if (m_Pitch)
            desc->lPitch = LONG(m_Pitch);
        else
            desc->dwLinearSize = DWORD(m_Size);
        // m_Levels counts this level and the smaller ones below it.
        desc->dwMipMapCount = m_Levels;
        desc->dwBackBufferCount = DWORD(m_Chain.size());
        desc->ddpfPixelFormat = m_Format;
        desc->ddsCaps.dwCaps = m_Caps;
        desc->ddsCaps.dwCaps2 = m_Caps2;
    }

    // Shows the primary's memory in its window (the whole client area).
    void PresentAll(const RECT* dest)
    {
        HWND window = m_State->window;
        // Nothing is shown without a window or for a block-compressed surface; each present adds
        // one to GetDirectDrawPresentCount.
        if (!window || !m_Pitch)
            return;
        PresentPixels(window, m_Memory.get(), int(m_Width), int(m_Height), int(m_Pitch), int(m_Bits),
                      m_Format.dwRBitMask, m_Format.dwGBitMask, m_Format.dwBBitMask, dest);
        ++g_presentCount;
    }

    // Frees everything at once, whatever the counts: owned back buffers and mip levels are
    // destroyed outright, while referenced z-buffers only lose the reference taken when attached.
    void Destroy()
    {
        if (m_DC)
            ReleaseSurfaceDC(m_DC);
        m_DC = nullptr;
        if (m_pPalette)
            m_pPalette->Release();
        if (m_pClipper)
            m_pClipper->Release();
        for (CSurfaceImpl* s : m_Referenced)
            s->Release();
        for (CSurfaceImpl* s : m_Owned)
            s->Destroy();
        auto& list = m_State->surfaces;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (m_State->primary == this)
            m_State->primary = nullptr;
        delete this;
    }

    std::shared_ptr<DirectDrawState> m_State;
    DWORD m_Width, m_Height;
    DDPIXELFORMAT m_Format;
    DWORD m_Caps, m_Caps2;
    DWORD m_Bits = 0;
    DWORD m_Pitch = 0;
    size_t m_Size = 0;
    // The mip count from this level down; 1 when the surface has no mip chain.
    DWORD m_Levels = 1;
    std::unique_ptr<uint8_t[]> m_Memory;
    // Starts at 1, the reference handed to the creator.
    uint32_t m_Refs = 1;
    bool m_Locked = false;
    bool m_Lost = false;
    HDC m_DC = nullptr;
    CSurfaceImpl* m_pOwner = nullptr;         // the surface that created this one implicitly
    std::vector<CSurfaceImpl*> m_Owned;       // implicit surfaces: back buffers, mip levels
    std::vector<CSurfaceImpl*> m_Chain;       // the back buffers of a flip chain (primary)
    std::vector<CSurfaceImpl*> m_Attached;    // found by GetAttachedSurface
    std::vector<CSurfaceImpl*> m_Referenced;  // attached with a reference (z-buffer)
    IDirectDrawPalette* m_pPalette = nullptr;
    IDirectDrawClipper* m_pClipper = nullptr;
    CTextureImpl m_Texture;
    CDeviceMemoryImpl m_DeviceMemory;

private:
    ~CSurfaceImpl() override = default;
};

uint32_t CDeviceMemoryImpl::AddRef() { return m_pSurface->AddRef(); }
uint32_t CDeviceMemoryImpl::Release() { return m_pSurface->Release(); }
HRESULT CDeviceMemoryImpl::GetDeviceMemory(DDSURFACEDESC2* desc)
{
    if (!desc)
        return DDERR_INVALIDPARAMS;
    if (m_pSurface->m_Lost)
        return DDERR_SURFACELOST;
    if (!m_pSurface->m_Pitch)
        return DDERR_UNSUPPORTED; // block-compressed
    m_pSurface->Describe(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // The memory as it is now: after a Flip this is the buffer the rotation put here, so the
    // device asks again after each flip.
    desc->lpSurface = m_pSurface->m_Memory.get();
    return DD_OK;
}

HRESULT CTextureImpl::QueryInterface(REFIID iid, void** out) { return m_pSurface->QueryInterface(iid, out); }
uint32_t CTextureImpl::AddRef() { return m_pSurface->AddRef(); }
uint32_t CTextureImpl::Release() { return m_pSurface->Release(); }
IDirectDrawSurface4* CTextureImpl::GetSurface() { return m_pSurface; }
HRESULT CTextureImpl::Load(IDirect3DTexture2* source)
{
    if (!source)
        return DDERR_INVALIDPARAMS;
    auto* from = static_cast<CSurfaceImpl*>(source->GetSurface());
    CSurfaceImpl* to = m_pSurface;
    if (from == to)
        return DD_OK; // loading a texture from itself only makes its memory exist
    if (!SameLayout(from->m_Format, to->m_Format) || from->m_Width != to->m_Width || from->m_Height != to->m_Height)
        return DDERR_INVALIDPARAMS;
    if (to->m_Lost || from->m_Lost)
        return DDERR_SURFACELOST;
    if (to->m_Locked)
        return DDERR_SURFACEBUSY;
    // Layout and size already match, so both sizes are equal here.
    std::memcpy(to->m_Memory.get(), from->m_Memory.get(), std::min(from->m_Size, to->m_Size));
    return DD_OK;
}

void CSurfaceImpl::BlitRows(CSurfaceImpl* source, const RECT& s, const RECT& d, bool sameLayout)
{
    const LONG dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    const DWORD db = m_Bits / 8, sb = source->m_Bits / 8;
    const size_t sourceRowBytes = size_t(sw) * sb;
    // A surface blitting onto itself reads from a copy of the source rectangle.
    std::vector<uint8_t> copy;
    // The source rectangle's first pixel; for a self-blit it is replaced by a packed copy of the
    // rectangle.
    const uint8_t* sourceFirst = source->m_Memory.get() + size_t(s.top) * source->m_Pitch + size_t(s.left) * sb;
    size_t sourcePitch = source->m_Pitch;
    // The copy lets overlapping rectangles read only the old pixels.
    if (source == this)
    {
        copy.resize(sourceRowBytes * size_t(sh));
        for (LONG y = 0; y < sh; ++y)
            std::memcpy(&copy[size_t(y) * sourceRowBytes], sourceFirst + size_t(y) * sourcePitch, sourceRowBytes);
        sourceFirst = copy.data();
        sourcePitch = sourceRowBytes;
    }
    // Same layout means equal pixel size, so sourceRowBytes is also the destination row length.
    // Heights may still differ: the row mapping below repeats or drops rows.
    const bool wholeRows = sameLayout && sw == dw;
    std::vector<size_t> columns;
    if (!wholeRows)
    {
        columns.resize(size_t(dw));
        // Nearest column by truncation: sw 4, dw 8 gives columns 0,0,1,1,2,2,3,3 and sw 8, dw 4
        // gives 0,2,4,6. The 64-bit product cannot overflow; sb turns the column into a byte
        // offset.
        for (LONG x = 0; x < dw; ++x)
            columns[size_t(x)] = size_t(int64_t(x) * sw / dw) * sb;
    }
    // The 4 KiB table is built once per blit, and only when the layouts differ.
    const std::unique_ptr<PixelMove> move = sameLayout ? nullptr : std::make_unique<PixelMove>(source->m_Format, m_Format);
    const RowMover mover = sameLayout ? PickRowMover<false>(sb, db) : PickRowMover<true>(sb, db);
    for (LONG y = 0; y < dh; ++y)
    {
        // Rows map as columns do: source row y * sh / dh of the rectangle.
        const uint8_t* from = sourceFirst + size_t(int64_t(y) * sh / dh) * sourcePitch;
        uint8_t* to = m_Memory.get() + size_t(d.top + y) * m_Pitch + size_t(d.left) * db;
        if (wholeRows)
            std::memcpy(to, from, sourceRowBytes);
        else
            mover(to, from, columns.data(), size_t(dw), move.get());
    }
}

HRESULT CSurfaceImpl::Blt(RECT* dest, IDirectDrawSurface4* sourceInterface, RECT* sourceRect, DWORD flags,
                          DDBLTFX* fx)
{
    auto* source = static_cast<CSurfaceImpl*>(sourceInterface);
    if (m_Lost || (source && source->m_Lost))
        return DDERR_SURFACELOST;
    if (m_Locked || m_DC || (source && (source->m_Locked || source->m_DC)))
        return DDERR_SURFACEBUSY;
    if (!m_Pitch)
        return DDERR_UNSUPPORTED;
    // A primary outside exclusive mode stands for the desktop: its rectangle is in screen
    // coordinates and is not checked against the surface size.
    bool windowedPrimary = (m_Caps & DDSCAPS_PRIMARYSURFACE) && !m_State->exclusive;
    RECT d = dest ? *dest : RECT{0, 0, LONG(m_Width), LONG(m_Height)};
    if (!windowedPrimary && !ValidRect(d, m_Width, m_Height))
        return DDERR_INVALIDRECT;
    if (flags & DDBLT_COLORFILL)
    {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        if (windowedPrimary)
            return DD_OK; // the desktop is not ours to paint
        // The fill colour is written as a raw pixel value in the surface's own format.
        DWORD bytes = m_Bits / 8;
        const size_t rowBytes = size_t(d.right - d.left) * bytes;
        const uint8_t* first = nullptr;
        for (LONG y = d.top; y < d.bottom; ++y)
        {
            uint8_t* row = m_Memory.get() + size_t(y) * m_Pitch + size_t(d.left) * bytes;
            // The first row is written pixel by pixel and each later one copied from it; with the
            // test switch on every row is written pixel by pixel.
            if (first && !g_genericBlit)
            {
                std::memcpy(row, first, rowBytes);
                continue;
            }
            first = row;
            for (LONG x = d.left; x < d.right; ++x, row += bytes)
                WritePixel(row, m_Bits, fx->dwFillColor);
        }
        // Filling the primary shows it at once.
        if ((m_Caps & DDSCAPS_PRIMARYSURFACE))
            PresentAll(nullptr);
        return DD_OK;
    }
    // Every blit other than a fill needs a source with a row layout.
    if (!source || !source->m_Pitch)
        return DDERR_INVALIDPARAMS;
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, LONG(source->m_Width), LONG(source->m_Height)};
    if (!ValidRect(s, source->m_Width, source->m_Height))
        return DDERR_INVALIDRECT;
    if (windowedPrimary)
    {
        // The back buffer goes straight to the window of the clipper, into the part of its
        // client area that the screen rectangle covers.
        HWND window = nullptr;
        if (m_pClipper)
            m_pClipper->GetHWnd(&window);
        // Without a clipper window, the window from SetCooperativeLevel is used.
        if (!window)
            window = m_State->window;
        if (!window)
            return DDERR_NOCLIPPERATTACHED;
        // The destination corners are screen points; the window's client coordinates place the
        // pixels.
        POINT topLeft{d.left, d.top}, bottomRight{d.right, d.bottom};
        ScreenToClient(window, &topLeft);
        ScreenToClient(window, &bottomRight);
        RECT client{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
        const uint8_t* first = source->m_Memory.get() + size_t(s.top) * source->m_Pitch +
                               size_t(s.left) * (source->m_Bits / 8);
        if (!PresentPixels(window, first, s.right - s.left, s.bottom - s.top, int(source->m_Pitch),
                           int(source->m_Bits), source->m_Format.dwRBitMask, source->m_Format.dwGBitMask,
                           source->m_Format.dwBBitMask, &client))
            return DDERR_GENERIC;
        ++g_presentCount;
        return DD_OK;
    }
    bool same = SameLayout(m_Format, source->m_Format);
    // Conversion happens only between RGB formats whose flags hold nothing but RGB and
    // ALPHAPIXELS; any other pair must match exactly.
    bool convertible = (m_Format.dwFlags & DDPF_RGB) && (source->m_Format.dwFlags & DDPF_RGB) &&
                       !(m_Format.dwFlags & ~(DDPF_RGB | DDPF_ALPHAPIXELS)) &&
                       !(source->m_Format.dwFlags & ~(DDPF_RGB | DDPF_ALPHAPIXELS));
    if (!same && !convertible)
        return DDERR_INVALIDPIXELFORMAT;
    LONG dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    DWORD db = m_Bits / 8, sb = source->m_Bits / 8;
    // The table-driven path unless a test has set g_genericBlit.
    if (!g_genericBlit)
    {
        BlitRows(source, s, d, same);
        if (m_Caps & DDSCAPS_PRIMARYSURFACE)
            PresentAll(nullptr);
        return DD_OK;
    }
    // Copy through a temporary row so that a surface may blit onto itself.
    std::vector<uint32_t> row(static_cast<size_t>(dw));
    std::vector<uint32_t> rows;
    bool self = source == this;
    if (self)
        rows.resize(size_t(dw) * size_t(dh));
    // A self-blit takes two passes: the first reads every row into rows, the second writes them,
    // so overlapping rectangles read only old pixels. Otherwise each row is read and written in
    // one pass through row.
    for (int pass = 0; pass < (self ? 2 : 1); ++pass)
        for (LONG y = 0; y < dh; ++y)
        {
            uint32_t* values = self ? &rows[size_t(y) * size_t(dw)] : row.data();
            if (!self || pass == 0)
            {
                LONG sy = s.top + LONG(int64_t(y) * sh / dh);
                const uint8_t* srow = source->m_Memory.get() + size_t(sy) * source->m_Pitch;
                for (LONG x = 0; x < dw; ++x)
                {
                    LONG sx = s.left + LONG(int64_t(x) * sw / dw);
                    uint32_t v = ReadPixel(srow + size_t(sx) * sb, source->m_Bits);
                    if (!same)
                    {
                        const DDPIXELFORMAT &f = source->m_Format, &t = m_Format;
                        v = ConvertChannel(v, f.dwRBitMask, t.dwRBitMask) |
                            ConvertChannel(v, f.dwGBitMask, t.dwGBitMask) |
                            ConvertChannel(v, f.dwBBitMask, t.dwBBitMask) |
                            ConvertChannel(v, f.dwRGBAlphaBitMask, t.dwRGBAlphaBitMask);
                    }
                    values[x] = v;
                }
            }
            if (!self || pass == 1)
            {
                uint8_t* drow = m_Memory.get() + size_t(d.top + y) * m_Pitch + size_t(d.left) * db;
                for (LONG x = 0; x < dw; ++x)
                    WritePixel(drow + size_t(x) * db, m_Bits, values[x]);
            }
        }
    if (m_Caps & DDSCAPS_PRIMARYSURFACE)
        PresentAll(nullptr);
    return DD_OK;
}

class CNullDirect3D final : public TRefCounted<IDirect3D3>
{
public:
    // Calls the callback for no device, so callers find the list empty.
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID) override
    {
        return callback ? DD_OK : DDERR_INVALIDPARAMS;
    }
    HRESULT EnumZBufferFormats(REFGUID, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID) override
    {
        // Every other request fails as an invalid device.
        return callback ? D3DERR_INVALID_DEVICE : DDERR_INVALIDPARAMS;
    }
    HRESULT CreateDevice(REFGUID, IDirectDrawSurface4*, IDirect3DDevice3** out, void*) override
    {
        if (out)
            *out = nullptr;
        return D3DERR_INVALID_DEVICE;
    }
    HRESULT CreateViewport(IDirect3DViewport3** out, void*) override
    {
        if (out)
            *out = nullptr;
        return D3DERR_INVALID_DEVICE;
    }

private:
    ~CNullDirect3D() override = default;
};

void OnActivation(bool active)
{
    // Only deactivation acts; the surfaces stay lost until Restore or RestoreAllSurfaces succeeds.
    if (active)
        return;
    // An exclusive display loses its surfaces when the application goes to the background.
    for (DirectDrawState* state : StateList())
        if (state->alive && state->exclusive)
            for (CSurfaceImpl* s : state->surfaces)
                s->m_Lost = true;
}

class CDirectDrawImpl final : public IDirectDraw4
{
public:
    CDirectDrawImpl() : m_State(std::make_shared<DirectDrawState>())
    {
        // The state is listed before the observer is added, so OnActivation can reach it.
        StateList().push_back(m_State.get());
        AddActivationObserver(&OnActivation);
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (Refused(iid))
            return static_cast<HRESULT>(0x80004002u); // no such interface
        if (iid == IID_IDirectDraw4 || iid == IID_IDirectDraw2)
        {
            AddRef();
            *out = static_cast<IDirectDraw4*>(this);
            return DD_OK;
        }
        if (iid == IID_IDirect3D3)
        {
            // Each request makes a new IDirect3D3, from the installed factory or the null device,
            // and adds no reference to this object.
            IDirect3D3* d3d = nullptr;
            if (g_d3dFactory)
            {
                HRESULT hr = g_d3dFactory(this, &d3d);
                if (FAILED(hr))
                    return hr;
            }
            else
                d3d = new (std::nothrow) CNullDirect3D();
            if (!d3d)
                return DDERR_OUTOFMEMORY;
            *out = d3d;
            return DD_OK;
        }
        return static_cast<HRESULT>(0x80004002u);
    }
    uint32_t AddRef() override { return ++m_Refs; }
    uint32_t Release() override
    {
        // The last release leaves exclusive mode first, restoring the mode and the window, then
        // marks the state dead and unlists it; surfaces still alive keep it through their
        // shared_ptr.
        uint32_t left = --m_Refs;
        if (!left)
        {
            if (m_State->exclusive)
                LeaveExclusive();
            m_State->alive = false;
            StateList().erase(std::remove(StateList().begin(), StateList().end(), m_State.get()), StateList().end());
            delete this;
        }
        return left;
    }

    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override
    {
        if (!driverCaps && !emulationCaps)
            return DDERR_INVALIDPARAMS;
        for (DDCAPS* caps : {driverCaps, emulationCaps})
        {
            if (!caps)
                continue;
            // The caller's dwSize is kept, sizeof when zero, as Describe does.
            DWORD size = caps->dwSize ? caps->dwSize : sizeof(DDCAPS);
            std::memset(caps, 0, sizeof(DDCAPS));
            caps->dwSize = size;
            caps->dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_PALETTE;
            caps->dwCaps2 = g_canRenderWindowed ? DDCAPS2_CANRENDERWINDOWED : 0;
            caps->dwPalCaps = DDPCAPS_1BIT | DDPCAPS_2BIT | DDPCAPS_4BIT | DDPCAPS_8BIT | DDPCAPS_ALLOW256;
            caps->dwVidMemTotal = caps->dwVidMemFree = 64u << 20;
            caps->ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                   DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE |
                                   DDSCAPS_MIPMAP | DDSCAPS_ZBUFFER;
        }
        return DD_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        bool full = flags & DDSCL_FULLSCREEN, exclusive = flags & DDSCL_EXCLUSIVE, normal = flags & DDSCL_NORMAL;
        // Valid combinations are FULLSCREEN with EXCLUSIVE, or NORMAL alone: EXCLUSIVE without
        // FULLSCREEN fails on full != exclusive, and no flags fails the last test.
        if (full != exclusive || (normal && exclusive) || (!normal && !exclusive))
            return DDERR_INVALIDPARAMS;
        if (exclusive)
        {
            if (!window || !IsWindow(window))
                return DDERR_INVALIDPARAMS;
            m_State->exclusive = m_State->fullScreen = true;
            m_State->window = window;
            SetWindowFullScreen(window, true);
        }
        else
        {
            // Returning to normal leaves exclusive mode, which also restores the display mode.
            if (m_State->exclusive)
                LeaveExclusive();
            if (window && IsWindow(window))
                SetWindowFullScreen(window, false);
            m_State->window = window;
        }
        // CreatePrimary refuses to run until this is set.
        m_LevelSet = true;
        return DD_OK;
    }

    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits, DWORD, DWORD) override
    {
        if (!m_State->exclusive)
            return DDERR_NOEXCLUSIVEMODE;
        // Refresh rate and flags are not read.
        if (!IsMode(width, height, bits))
            return DDERR_INVALIDMODE;
        m_State->modeSet = true;
        m_State->modeWidth = width;
        m_State->modeHeight = height;
        m_State->modeBits = bits;
        SetVirtualDisplayMode(int(width), int(height), int(bits));
        return DD_OK;
    }
    HRESULT RestoreDisplayMode() override
    {
        if (m_State->modeSet)
            SetVirtualDisplayMode(0, 0, 0);
        m_State->modeSet = false;
        return DD_OK;
    }
    HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override
    {
        if (!desc)
            return DDERR_INVALIDPARAMS;
        std::memset(desc, 0, sizeof(*desc));
        desc->dwSize = sizeof(*desc);
        desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
        DWORD w, h, bits;
        ScreenFormat(w, h, bits);
        desc->dwWidth = w;
        desc->dwHeight = h;
        // The pitch assumes no padding: 800 wide at 16 bits gives 1600.
        desc->lPitch = LONG(w * bits / 8);
        desc->dwRefreshRate = kRefreshRate;
        desc->ddpfPixelFormat = RgbFormat(bits);
        return DD_OK;
    }
    HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC2* filter, LPVOID context, LPDDENUMMODESCALLBACK2 callback) override
    {
        if (!callback)
            return DDERR_INVALIDPARAMS;
        // At most ten calls, each size at 16 then 32 bits in table order, ended early when the
        // callback cancels.
        for (const Mode& m : kModes)
            for (DWORD bits : kModeBits)
            {
                if (filter && (filter->dwFlags & DDSD_WIDTH) && filter->dwWidth != m.width)
                    continue;
                if (filter && (filter->dwFlags & DDSD_HEIGHT) && filter->dwHeight != m.height)
                    continue;
                if (filter && (filter->dwFlags & DDSD_PIXELFORMAT) && filter->ddpfPixelFormat.dwRGBBitCount != bits)
                    continue;
                DDSURFACEDESC2 d{};
                d.dwSize = sizeof(d);
                d.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
                d.dwWidth = m.width;
                d.dwHeight = m.height;
                d.lPitch = LONG(m.width * bits / 8);
                d.dwRefreshRate = kRefreshRate;
                d.ddpfPixelFormat = RgbFormat(bits);
                if (callback(&d, context) == DDENUMRET_CANCEL)
                    return DD_OK;
            }
        return DD_OK;
    }

    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** out, void*) override
    {
        if (!desc || !out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (!(desc->dwFlags & DDSD_CAPS))
            return DDERR_INVALIDPARAMS;
        DWORD caps = desc->ddsCaps.dwCaps, caps2 = desc->ddsCaps.dwCaps2;
        if (caps & DDSCAPS_PRIMARYSURFACE)
            return CreatePrimary(desc, out);
        // Surfaces other than the primary need an explicit size from 1 to 16384.
        if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) || desc->dwWidth == 0 ||
            desc->dwHeight == 0 || desc->dwWidth > 16384 || desc->dwHeight > 16384)
            return DDERR_INVALIDPARAMS;
        DDPIXELFORMAT format;
        if (desc->dwFlags & DDSD_PIXELFORMAT)
            format = desc->ddpfPixelFormat;
        else
        {
            // Without a format the surface takes the screen's, as GetDisplayMode reports it.
            DWORD w, h, bits;
            ScreenFormat(w, h, bits);
            format = RgbFormat(bits);
        }
        DWORD bits = FormatBits(format);
        // 1, 2 and 4 bits pass this test only to be refused as unsupported by the next.
        if (!(format.dwFlags & DDPF_FOURCC) && bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16 &&
            bits != 24 && bits != 32)
            return DDERR_INVALIDPIXELFORMAT;
        if (bits < 8 && !(format.dwFlags & DDPF_FOURCC))
            return DDERR_UNSUPPORTEDFORMAT;
        // With neither memory cap asked for, the surface is marked as system memory.
        if (!(caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)))
            caps |= DDSCAPS_SYSTEMMEMORY;
        DWORD levels = 1;
        // The count is read only with the mipmap cap; 0 counts as 1, and more than 16 fails.
        if ((caps & DDSCAPS_MIPMAP) && (desc->dwFlags & DDSD_MIPMAPCOUNT))
            levels = std::max<DWORD>(1, desc->dwMipMapCount);
        if (levels > 16)
            return DDERR_INVALIDPARAMS;
        auto* top = new (std::nothrow) CSurfaceImpl(m_State, desc->dwWidth, desc->dwHeight, format, caps, caps2);
        if (!top || !top->Valid())
        {
            if (top)
                top->Destroy();
            return DDERR_OUTOFMEMORY;
        }
        top->m_Levels = levels;
        CSurfaceImpl* previous = top;
        // Each level halves both sizes, never below 1: 256 by 64 with four levels gives 256x64,
        // 128x32, 64x16, 32x8 with m_Levels 4, 3, 2, 1. The top owns every level, and each is
        // attached to the one above so GetAttachedSurface walks down.
        for (DWORD level = 1; level < levels; ++level)
        {
            DWORD w = std::max<DWORD>(1, desc->dwWidth >> level), h = std::max<DWORD>(1, desc->dwHeight >> level);
            auto* s = new (std::nothrow) CSurfaceImpl(m_State, w, h, format, caps, caps2);
            if (!s || !s->Valid())
            {
                if (s)
                    s->Destroy();
                // The levels made so far are already in m_Owned, so destroying the top frees them
                // too.
                top->Destroy();
                return DDERR_OUTOFMEMORY;
            }
            s->m_pOwner = top;
            s->m_Levels = levels - level;
            top->m_Owned.push_back(s);
            previous->m_Attached.push_back(s);
            previous = s;
        }
        *out = top;
        return DD_OK;
    }

    HRESULT CreatePalette(DWORD flags, PALETTEENTRY* entries, IDirectDrawPalette** out, void*) override
    {
        if (!out || !entries)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        // The largest size flag wins: 8BIT with 4BIT gives 256 entries.
        DWORD count = (flags & DDPCAPS_8BIT) ? 256 : (flags & DDPCAPS_4BIT) ? 16 : (flags & DDPCAPS_2BIT) ? 4
                                                 : (flags & DDPCAPS_1BIT) ? 2 : 0;
        if (!count)
            return DDERR_INVALIDPARAMS;
        auto* palette = new (std::nothrow) CPaletteImpl(count);
        if (!palette)
            return DDERR_OUTOFMEMORY;
        // The caller's array must hold count entries.
        palette->SetEntries(0, 0, count, entries);
        *out = palette;
        return DD_OK;
    }
    HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, void* outer) override
    {
        return DirectDrawCreateClipper(flags, out, outer);
    }

    HRESULT TestCooperativeLevel() override
    {
        if (m_State->exclusive && !IsApplicationActive())
            return DDERR_NOEXCLUSIVEMODE;
        return DD_OK;
    }
    HRESULT GetDeviceIdentifier(DDDEVICEIDENTIFIER* identifier, DWORD) override
    {
        if (!identifier)
            return DDERR_INVALIDPARAMS;
        *identifier = {};
        // Copying at most size - 1 bytes into the zeroed record leaves each string terminated.
        std::strncpy(identifier->szDriver, "display", sizeof(identifier->szDriver) - 1);
        std::strncpy(identifier->szDescription, "Memory surfaces presented through the window",
                     sizeof(identifier->szDescription) - 1);
        identifier->dwVendorId = g_deviceVendor;
        return DD_OK;
    }
    HRESULT EnumSurfaces(DWORD flags, DDSURFACEDESC2*, LPVOID context, LPDDENUMSURFACESCALLBACK2 callback) override
    {
        if (!callback || !(flags & DDENUMSURFACES_DOESEXIST))
            return DDERR_INVALIDPARAMS;
        // A copy: the callback may release (and so destroy) what it is given.
        std::vector<CSurfaceImpl*> surfaces = m_State->surfaces;
        // Each surface gets a reference that passes to the callback with it; after a cancel, the
        // ones not yet handed out are released here.
        for (CSurfaceImpl* s : surfaces)
            s->AddRef();
        size_t next = 0;
        for (; next < surfaces.size(); ++next)
        {
            DDSURFACEDESC2 desc{};
            desc.dwSize = sizeof desc;
            surfaces[next]->Describe(&desc);
            if (callback(surfaces[next], &desc, context) == DDENUMRET_CANCEL)
            {
                ++next;
                break;
            }
        }
        for (; next < surfaces.size(); ++next)
            surfaces[next]->Release();
        return DD_OK;
    }
    HRESULT RestoreAllSurfaces() override
    {
        if (m_State->exclusive && !IsApplicationActive())
            return DDERR_WRONGMODE;
        for (CSurfaceImpl* s : m_State->surfaces)
            s->m_Lost = false;
        return DD_OK;
    }

private:
    ~CDirectDrawImpl() override = default;

    static bool IsMode(DWORD width, DWORD height, DWORD bits)
    {
        // Any listed size at 16 or 32 bits.
        for (const Mode& m : kModes)
            if (m.width == width && m.height == height && (bits == 16 || bits == 32))
                return true;
        return false;
    }

    void ScreenFormat(DWORD& w, DWORD& h, DWORD& bits) const
    {
        // The mode set by SetDisplayMode applies only while exclusive; otherwise the desktop's
        // size, at 16 bits when the desktop is 16 and 32 for any other depth.
        if (m_State->exclusive && m_State->modeSet)
        {
            w = m_State->modeWidth;
            h = m_State->modeHeight;
            bits = m_State->modeBits;
            return;
        }
        w = DWORD(std::max(1, GetSystemMetrics(SM_CXSCREEN)));
        h = DWORD(std::max(1, GetSystemMetrics(SM_CYSCREEN)));
        bits = GetDesktopBitsPerPixel() == 16 ? 16 : 32;
    }

    void LeaveExclusive()
    {
        RestoreDisplayMode();
        if (m_State->window && IsWindow(m_State->window))
            SetWindowFullScreen(m_State->window, false);
        m_State->exclusive = m_State->fullScreen = false;
    }

    HRESULT CreatePrimary(DDSURFACEDESC2* desc, IDirectDrawSurface4** out)
    {
        if (!m_LevelSet)
            return DDERR_NOCOOPERATIVELEVELSET;
        if (m_State->primary)
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        DWORD caps = desc->ddsCaps.dwCaps;
        DWORD backBuffers = (desc->dwFlags & DDSD_BACKBUFFERCOUNT) ? desc->dwBackBufferCount : 0;
        bool flip = (caps & DDSCAPS_FLIP) != 0;
        // Flipping needs exclusive mode, the complex cap and 1 to g_maxFlipBackBuffers back
        // buffers; without the flip cap any back buffer count is refused.
        if (flip)
        {
            if (!m_State->exclusive)
                return DDERR_NOEXCLUSIVEMODE;
            if (!(caps & DDSCAPS_COMPLEX) || backBuffers == 0)
                return DDERR_INVALIDCAPS;
            if (int(backBuffers) > g_maxFlipBackBuffers)
                return DDERR_OUTOFVIDEOMEMORY;
        }
        else if (backBuffers)
            return DDERR_INVALIDCAPS;
        DWORD w, h, bits;
        ScreenFormat(w, h, bits);
        DDPIXELFORMAT format = RgbFormat(bits);
        // With neither memory cap asked for, the primary is marked as video memory.
        if (!(caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY)))
            caps |= DDSCAPS_VIDEOMEMORY;
        auto* primary = new (std::nothrow) CSurfaceImpl(m_State, w, h, format, caps | DDSCAPS_FRONTBUFFER, 0);
        if (!primary || !primary->Valid())
        {
            if (primary)
                primary->Destroy();
            return DDERR_OUTOFMEMORY;
        }
        for (DWORD i = 0; i < backBuffers; ++i)
        {
            // Every back buffer carries FLIP and drops the primary and front-buffer caps; only the
            // first carries BACKBUFFER.
            DWORD backCaps = (caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER)) | DDSCAPS_FLIP;
            if (i == 0)
                backCaps |= DDSCAPS_BACKBUFFER;
            auto* back = new (std::nothrow) CSurfaceImpl(m_State, w, h, format, backCaps, 0);
            if (!back || !back->Valid())
            {
                if (back)
                    back->Destroy();
                primary->Destroy();
                return DDERR_OUTOFMEMORY;
            }
            // Owned by the primary and kept in chain order; only the first is attached, for
            // GetAttachedSurface.
            back->m_pOwner = primary;
            primary->m_Owned.push_back(back);
            primary->m_Chain.push_back(back);
        }
        if (!primary->m_Chain.empty())
            primary->m_Attached.push_back(primary->m_Chain.front());
        m_State->primary = primary;
        *out = primary;
        return DD_OK;
    }

    std::shared_ptr<DirectDrawState> m_State;
    uint32_t m_Refs = 1;
    bool m_LevelSet = false;
};
} // namespace

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, LPVOID context, DWORD)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // Without a display this succeeds with no callback; otherwise one driver is reported with a
    // null GUID and a null last argument.
    if (!g_available || GetSystemMetrics(SM_CXSCREEN) <= 0)
        return DD_OK; // no display: nothing to report
    char description[] = "Primary Display Driver";
    char name[] = "display";
    callback(nullptr, description, name, context, nullptr);
    return DD_OK;
}

namespace
{
struct EnumAdapter
{
    LPDDENUMCALLBACKA callback;
    LPVOID context;
};
// Adapts the extended callback to the short one by dropping its last argument.
BOOL AdaptEnum(GUID* guid, char* description, char* name, LPVOID context, void*)
{
    auto* a = static_cast<EnumAdapter*>(context);
    return a->callback(guid, description, name, a->context);
}
} // namespace

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, LPVOID context)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    EnumAdapter a{callback, context};
    return DirectDrawEnumerateExA(&AdaptEnum, &a, 0);
}

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, void*)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Only the default driver, named by a null GUID, can be created.
    if (guid)
        return DDERR_INVALIDDIRECTDRAWGUID;
    if (!g_available || GetSystemMetrics(SM_CXSCREEN) <= 0)
        return DDERR_NODIRECTDRAWHW;
    auto* dd = new (std::nothrow) CDirectDrawImpl();
    if (!dd)
        return DDERR_OUTOFMEMORY;
    *out = dd;
    return DD_OK;
}

namespace
{
// ddraw.dll's functions, for the programs that look them up by name.
[[maybe_unused]] const bool g_exportsRegistered = [] {
    RegisterSystemLibraryExport("ddraw.dll", "DirectDrawCreate", reinterpret_cast<FARPROC>(&DirectDrawCreate));
    RegisterSystemLibraryExport("ddraw.dll", "DirectDrawEnumerateA", reinterpret_cast<FARPROC>(&DirectDrawEnumerateA));
    RegisterSystemLibraryExport("ddraw.dll", "DirectDrawEnumerateExA",
                                reinterpret_cast<FARPROC>(&DirectDrawEnumerateExA));
    RegisterSystemLibraryExport("ddraw.dll", "DirectDrawCreateClipper",
                                reinterpret_cast<FARPROC>(&DirectDrawCreateClipper));
    return true;
}();
} // namespace

HRESULT DirectDrawCreateClipper(DWORD, IDirectDrawClipper** out, void*)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = new (std::nothrow) CClipperImpl();
    return *out ? DD_OK : DDERR_OUTOFMEMORY;
}


void SetDirect3DFactory(Direct3DFactory factory) { g_d3dFactory = factory; }

void SetDirectDrawAvailableForTest(bool available) { g_available = available; }
void SetGenericBlitForTest(bool on) { g_genericBlit = on; }
void SetSurfaceBusyForTest(int locks, int flips, int dcs)
{
    g_busyLocks = locks;
    g_busyFlips = flips;
    g_busyDCs = dcs;
}
void SetTextureLockUnsupportedForTest(bool on) { g_textureLockUnsupported = on; }
void SetMaxFlipBackBuffersForTest(int count) { g_maxFlipBackBuffers = count; }
void SetCanRenderWindowedForTest(bool on) { g_canRenderWindowed = on; }
void SetDeviceVendorForTest(DWORD vendor) { g_deviceVendor = vendor; }

void SetInterfaceRefusedForTest(const IID& iid, bool refused)
{
    // Removing first keeps each identifier listed at most once.
    g_refusedInterfaces.erase(std::remove(g_refusedInterfaces.begin(), g_refusedInterfaces.end(), iid),
                              g_refusedInterfaces.end());
    if (refused)
        g_refusedInterfaces.push_back(iid);
}

void ResetDirectDrawForTest()
{
    // Restores every test control to its default; the Direct3D factory and existing objects are
    // left as they are.
    g_refusedInterfaces.clear();
    g_available = true;
    g_deviceVendor = 0;
    g_busyLocks = g_busyFlips = g_busyDCs = 0;
    g_textureLockUnsupported = false;
    g_maxFlipBackBuffers = 2;
    g_canRenderWindowed = true;
    g_presentCount = 0;
    g_genericBlit = false;
}
int GetDirectDrawPresentCount() { return g_presentCount; }
