/*
 * Implements the surface kinds: the shared setup and lock-bit handling of CSurface, a scoped lock,
 * a plain buffer surface whose lock does nothing, and a memory surface that puts its mip chain, or
 * its palette and pixels, in one heap block. Lock on a CMemorySurface saves the level-0
 * description and points pixels, width, height and pitch at the level asked for. Unlock restores
 * the saved values, so each Lock must be paired with one Unlock. Buffer surfaces mark ownership of
 * their pixel memory with SURFACE_OWNS_MEMORY; memory surfaces mark it with the block pointer.
 */
#include "display/Surface.h"

#include <cstdlib>

// ---------------------------------------------------------------------------------------------
// CSurface

CSurface::CSurface() = default;

CSurface::CSurface(uint32_t w, uint32_t h, const CPixelFormat& f, int32_t p, uint32_t fl, uint32_t levels)
{
    Init(w, h, f, p, fl, levels);
}

CSurface::~CSurface() = default;

void CSurface::Init(uint32_t w, uint32_t h, const CPixelFormat& f, int32_t p, uint32_t fl, uint32_t levels)
{
    flags = fl;
    height = h;
    width = w;
    format = f;
    levelCount = levels;
    // With a mip chain the pitch is forced to the width, because Allocate and Lock step through
    // the levels as tightly packed width-by-height images.
    if (levels <= 1)
        pitch = p != 0 ? p : int32_t(w);
    else
        pitch = int32_t(w);
    pixels = nullptr;
}

void CSurface::Reset()
{
    pixels = nullptr;
    pitch = 0;
    flags = 0;
}

void CSurface::LockWithFlags(uint32_t lockBits, uint32_t level)
{
    // Only lock bits are taken from lockBits, so the owner bit and the creation flags cannot be
    // changed this way.
    flags |= lockBits & SURFACE_LOCK_MASK;
    Lock(level);
}

// ---------------------------------------------------------------------------------------------
// CSurfaceLock

CSurfaceLock::CSurfaceLock(CSurface& surface, uint32_t lockBits)
{
    // A surface already locked further up is left as it is; m_pSurface stays null, so Release will
    // not unlock it.
    if (surface.IsLocked())
        return;
    surface.flags |= lockBits & SURFACE_LOCK_MASK;
    surface.Lock(0);
    m_pSurface = &surface;
}

void CSurfaceLock::Release()
{
    if (!m_pSurface)
        return;
    CSurface* surface = m_pSurface;
    // Cleared first, so a second Release, or the destructor after Release, does nothing.
    m_pSurface = nullptr;
    surface->flags &= SURFACE_UNLOCK_MASK;
    surface->Unlock();
}

// ---------------------------------------------------------------------------------------------
// CBufferSurface

CBufferSurface::CBufferSurface() = default;

CBufferSurface::CBufferSurface(uint32_t w, uint32_t h, const CPixelFormat& f)
{
    Initialize(w, h, f);
}

CBufferSurface::CBufferSurface(uint32_t w, uint32_t h, const CPixelFormat& f, void* buffer)
{
    Initialize(w, h, f, buffer);
}

CBufferSurface::~CBufferSurface()
{
    FreeBuffer();
}

void CBufferSurface::FreeBuffer()
{
    // A borrowed buffer (owner bit clear) is only forgotten, never deleted.
    if (flags & SURFACE_OWNS_MEMORY)
        delete[] pixels;
    pixels = nullptr;
}

void CBufferSurface::Initialize(uint32_t w, uint32_t h, const CPixelFormat& f)
{
    FreeBuffer();
    Init(w, h, f, 0, SURFACE_OWNS_MEMORY, 1);
    // The size comes from the pitch, which Init set to the width here: 10 x 4 pixels at 32 bits
    // give 4 * 10 * 4 = 160 zero-filled bytes.
    size_t bytes = size_t(f.bitsPerPixel / 8) * size_t(uint32_t(pitch)) * size_t(h);
    pixels = new uint8_t[bytes]();
}

void CBufferSurface::Initialize(uint32_t w, uint32_t h, const CPixelFormat& f, void* buffer)
{
    FreeBuffer();
    Init(w, h, f, 0, 0, 1);
    pixels = static_cast<uint8_t*>(buffer);
}

void CBufferSurface::Release()
{
    FreeBuffer();
    Reset();
}

void CBufferSurface::Lock(uint32_t)
{
}

void CBufferSurface::Unlock()
{
}

// ---------------------------------------------------------------------------------------------
// CMemorySurface

namespace
{
uint8_t* AlignTo64(uint8_t* p)
{
    // Rounds up to the next multiple of 64: 0x1001 becomes 0x1040, and 0x1040 stays as it is.
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
}
} // namespace

CMemorySurface::CMemorySurface() = default;

CMemorySurface::CMemorySurface(uint32_t w, uint32_t h, const CPixelFormat& f, int32_t p, uint32_t levels)
{
    Init(w, h, f, p, SURFACE_OWNS_MEMORY, levels);
    Allocate();
}

CMemorySurface::CMemorySurface(uint32_t w, uint32_t h, const CPixelFormat& f, uint32_t paletteWidth,
                               uint32_t paletteHeight, const CPixelFormat& paletteFormat)
{
    Init(w, h, f, 0, SURFACE_OWNS_MEMORY, 1);
    AllocatePalette(paletteWidth, paletteHeight, paletteFormat);
}

CMemorySurface::~CMemorySurface()
{
    FreeBlock();
}

void CMemorySurface::FreeBlock()
{
    delete[] block;
    block = nullptr;
    blockSize = 0;
    m_bPaletteBlock = false;
}

void CMemorySurface::Initialize(uint32_t w, uint32_t h, const CPixelFormat& f, int32_t p, uint32_t levels)
{
    palette.Release();
    FreeBlock();
    Init(w, h, f, p, SURFACE_OWNS_MEMORY, levels);
    Allocate();
}

void CMemorySurface::Initialize(uint32_t w, uint32_t h, const CPixelFormat& f, uint32_t paletteWidth,
                                uint32_t paletteHeight, const CPixelFormat& paletteFormat)
{
    FreeBlock();
    Init(w, h, f, 0, SURFACE_OWNS_MEMORY, 1);
    AllocatePalette(paletteWidth, paletteHeight, paletteFormat);
}

void CMemorySurface::Release()
{
    palette.Release();
    FreeBlock();
    Reset();
}

void CMemorySurface::Allocate()
{
    const size_t bpp = format.bitsPerPixel / 8;
    // The row size uses the magnitude of the pitch, so a bottom-up surface allocates as many bytes
    // as a top-down one.
    const size_t rowBytes = size_t(pitch < 0 ? -int64_t(pitch) : int64_t(pitch)) * bpp;
    const uint32_t levels = levelCount ? levelCount : 1;

    size_t size = rowBytes * height;
    size_t total = 0;
    // Each level is a quarter of the one before, and the loop stops early once a level shrinks to
    // zero bytes. For 64 x 64 at 4 bytes with 3 levels: 16384 + 4096 + 1024 = 21504 bytes.
    for (uint32_t level = 0; level < levels && size; ++level)
    {
        total += size;
        size >>= 2;
    }

    // The 63 spare bytes let the chain start move up to the next 64-byte boundary inside the
    // block.
    blockSize = total + 63;
    block = new uint8_t[blockSize]();
    m_bPaletteBlock = false;

    uint8_t* chain = AlignTo64(block);
    // With a negative pitch, pixels points at the last row of level 0, so PixelAddress steps
    // backwards from it as y grows.
    if (pitch < 0 && height > 0)
        pixels = chain + rowBytes * (height - 1);
    else
        pixels = chain;
}

void CMemorySurface::AllocatePalette(uint32_t paletteWidth, uint32_t paletteHeight,
                                     const CPixelFormat& paletteFormat)
{
    // The palette entries come first in the block, unaligned, and the pixels follow them directly.
    // The palette surface borrows this memory, so only FreeBlock releases it.
    const size_t paletteBytes = size_t(paletteWidth) * paletteHeight * (paletteFormat.bitsPerPixel / 8);
    const size_t pixelBytes = size_t(width) * height * (format.bitsPerPixel / 8);
    blockSize = paletteBytes + pixelBytes;
    block = new uint8_t[blockSize]();
    m_bPaletteBlock = true;
    palette.Initialize(paletteWidth, paletteHeight, paletteFormat, block);
    pixels = block + paletteBytes;
}

uint8_t* CMemorySurface::GetChainStart() const
{
    if (!block)
        return nullptr;
    // The palette layout is never aligned, so here its chain start is the block itself.
    return m_bPaletteBlock ? block : AlignTo64(block);
}

void CMemorySurface::Lock(uint32_t level)
{
    // The level-0 description is saved even when no level change follows, so Unlock always
    // restores what Lock found.
    savedPixels = pixels;
    savedWidth = width;
    savedHeight = height;
    savedPitch = pitch;
    if (levelCount <= 1 || !block)
        return;
    // A level past the chain would address memory beyond the block: use the last one.
    if (level >= levelCount)
        level = levelCount - 1;

    // Level offsets are summed from level 0: for 64 x 64 at 4 bytes, level 2 starts 16384 + 4096 =
    // 20480 bytes past the chain start and is 16 x 16.
    size_t size = size_t(height) * (format.bitsPerPixel / 8) * width;
    size_t offset = 0;
    for (uint32_t i = 0; i < level; ++i)
    {
        offset += size;
        size >>= 2;
    }
    pixels = GetChainStart() + offset;
    // Shifting a 32-bit value by 32 or more is undefined, hence the explicit zero.
    width = level >= 32 ? 0 : width >> level;
    height = level >= 32 ? 0 : height >> level;
    pitch = int32_t(width);
}

void CMemorySurface::Unlock()
{
    pixels = savedPixels;
    width = savedWidth;
    height = savedHeight;
    pitch = savedPitch;
}
