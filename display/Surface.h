// Surfaces: a rectangle of pixels of a known format, possibly with a chain of mip levels,
// reached through a pixel pointer and a pitch that are valid only while the surface is locked.
//
// The lock protocol, followed by every routine that touches pixels:
//  1. When (flags & SURFACE_LOCK_MASK) != 0 the surface is already locked further up: use it as
//     it is, neither lock nor unlock it.
//  2. Otherwise set the bit saying what will be done (SURFACE_LOCK_WRITE for a destination,
//     SURFACE_LOCK_READ for a source, both for read-and-write work) and call Lock(0); the bits
//     are set before the call so that Lock sees them.
//  3. Work through pixels, pitch, width and height.
//  4. When step 2 locked it: flags &= SURFACE_UNLOCK_MASK (keeps the owner bit), then Unlock().
//  5. With several surfaces: lock destination, source, palette in that order and unlock them in
//     the same order, each only when this routine locked it.
// CSurfaceLock below does steps 1, 2 and 4 for one surface.
#pragma once
#include <cstddef>
#include <cstdint>

#include "display/PixelFormat.h"

enum : uint32_t
{
    SURFACE_CREATION_MASK = 0x0FFFFFFF, // creation flags of the concrete kind
    SURFACE_LOCK_READ = 0x10000000,
    SURFACE_LOCK_WRITE = 0x20000000,
    SURFACE_OWNS_MEMORY = 0x40000000,
    SURFACE_LOCK_OTHER = 0x80000000, // locked, with no read or write meaning of its own
    SURFACE_LOCK_MASK = 0xB0000000,
    SURFACE_UNLOCK_MASK = 0x4FFFFFFF,
};

class CSurface
{
public:
    CSurface();
    CSurface(uint32_t width, uint32_t height, const CPixelFormat& format, int32_t pitch, uint32_t flags,
             uint32_t levels);
    virtual ~CSurface();

    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    // Makes pixels, width, height and pitch describe the given mip level (the protocol passes 0).
    virtual void Lock(uint32_t level) = 0;
    // Ends the lock and puts back the level-0 description.
    virtual void Unlock() = 0;

    // Sets flags, size, format and level count; the pitch is the given one with one level (the
    // width when it is 0) and the width with several levels; pixels becomes null.
    void Init(uint32_t width, uint32_t height, const CPixelFormat& format, int32_t pitch, uint32_t flags,
              uint32_t levels);
    // pixels null, pitch 0, flags 0; size, level count and format stay.
    void Reset();
    // flags |= lockBits & SURFACE_LOCK_MASK, then Lock(level). The caller clears the bits and
    // unlocks when done.
    void LockWithFlags(uint32_t lockBits, uint32_t level);

    bool IsLocked() const { return (flags & SURFACE_LOCK_MASK) != 0; }
    uint32_t BytesPerPixel() const { return format.bitsPerPixel / 8; }
    // Address of pixel (x, y): pixels + (y * pitch + x) * bytes per pixel.
    uint8_t* PixelAddress(int32_t x, int32_t y) const
    {
        return pixels + (ptrdiff_t(y) * pitch + x) * ptrdiff_t(BytesPerPixel());
    }

    uint32_t flags = 0;
    uint32_t levelCount = 0; // 1 = no mip chain
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t pitch = 0; // in pixels; negative for a bottom-up memory surface
    uint8_t* pixels = nullptr;
    CPixelFormat format;
};

// Steps 1, 2 and 4 of the lock protocol for one surface. Release() ends the lock taken here
// (the destructor does it when Release was not called), so that routines with several surfaces
// can unlock them in protocol order.
class CSurfaceLock
{
public:
    CSurfaceLock(CSurface& surface, uint32_t lockBits);
    ~CSurfaceLock() { Release(); }
    CSurfaceLock(const CSurfaceLock&) = delete;
    CSurfaceLock& operator=(const CSurfaceLock&) = delete;

    void Release();
    bool LockedHere() const { return m_pSurface != nullptr; }

private:
    CSurface* m_pSurface = nullptr;
};

// A plain pixel buffer, owned (owner bit set) or borrowed; its lock and unlock do nothing.
class CBufferSurface : public CSurface
{
public:
    CBufferSurface();
    // Owns a zero-filled buffer of width x height pixels (pitch = width).
    CBufferSurface(uint32_t width, uint32_t height, const CPixelFormat& format);
    // Wraps the caller's buffer, which stays the caller's (pitch = width).
    CBufferSurface(uint32_t width, uint32_t height, const CPixelFormat& format, void* buffer);
    ~CBufferSurface() override;

    void Initialize(uint32_t width, uint32_t height, const CPixelFormat& format);
    void Initialize(uint32_t width, uint32_t height, const CPixelFormat& format, void* buffer);
    void Release();

    void Lock(uint32_t level) override;
    void Unlock() override;

private:
    void FreeBuffer();
};

// A surface in system memory that holds its whole mip chain in one 64-byte-aligned block, or,
// in the palette variant, its palette entries followed by its pixels in one block.
class CMemorySurface : public CSurface
{
public:
    CMemorySurface();
    CMemorySurface(uint32_t width, uint32_t height, const CPixelFormat& format, int32_t pitch = 0,
                   uint32_t levels = 1);
    CMemorySurface(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t paletteWidth,
                   uint32_t paletteHeight, const CPixelFormat& paletteFormat);
    ~CMemorySurface() override;

    void Initialize(uint32_t width, uint32_t height, const CPixelFormat& format, int32_t pitch = 0,
                    uint32_t levels = 1);
    void Initialize(uint32_t width, uint32_t height, const CPixelFormat& format, uint32_t paletteWidth,
                    uint32_t paletteHeight, const CPixelFormat& paletteFormat);
    void Release();

    void Lock(uint32_t level) override;
    void Unlock() override;

    // First byte of the 64-byte-aligned level chain (null when empty).
    uint8_t* GetChainStart() const;

    uint8_t* block = nullptr;   // the heap block (pixels, and the palette in the palette variant)
    size_t blockSize = 0;       // bytes allocated for block
    CBufferSurface palette;     // view of the palette entries; never owns its memory
    uint8_t* savedPixels = nullptr;
    uint32_t savedWidth = 0;
    uint32_t savedHeight = 0;
    int32_t savedPitch = 0;

private:
    void Allocate();
    void AllocatePalette(uint32_t paletteWidth, uint32_t paletteHeight, const CPixelFormat& paletteFormat);
    void FreeBlock();
    bool m_bPaletteBlock = false;
};
