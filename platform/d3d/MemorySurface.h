// A plain memory surface the device can draw into and sample: the device's own binding for
// tools, tests and benchmarks, independent of DirectDraw.
#pragma once
#include "platform/d3d/Direct3D.h"

#include <cstring>
#include <vector>

class CD3DMemorySurface final : public IDirect3DSurfaceMemory
{
public:
    // A surface of that size and layout, zero-filled, with one reference (null for an empty
    // size or an unknown layout).
    static CD3DMemorySurface* Create(uint32_t width, uint32_t height, d3d::PixelKind kind);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT BeginDeviceAccess(d3d::SurfaceView& view) override;
    void EndDeviceAccess() override;
    IDirect3DSurfaceMemory* GetAttachedDepth() override { return m_Depth; }

    // Attaches a z-buffer (the surface keeps a reference on it); null detaches.
    void AttachDepth(CD3DMemorySurface* depth);
    // The pixel memory, as a lock gives it.
    d3d::SurfaceView Lock();
    void Unlock() {}
    // A lost surface refuses device access with DDERR_SURFACELOST.
    void SetLost(bool lost) { m_Lost = lost; }
    // Device accesses under way.
    int Accesses() const { return m_Accesses; }

    template <typename T>
    T Pixel(uint32_t x, uint32_t y) const
    {
        T v;
        std::memcpy(&v, m_Bytes.data() + y * m_Pitch + x * sizeof(T), sizeof(T));
        return v;
    }
    template <typename T>
    void SetPixel(uint32_t x, uint32_t y, T v)
    {
        std::memcpy(m_Bytes.data() + y * m_Pitch + x * sizeof(T), &v, sizeof(T));
    }
    uint32_t Width() const { return m_Width; }
    uint32_t Height() const { return m_Height; }

private:
    CD3DMemorySurface() = default;
    ~CD3DMemorySurface() override;
    ULONG m_Refs = 1;
    uint32_t m_Width = 0, m_Height = 0;
    size_t m_Pitch = 0;
    d3d::PixelKind m_Kind = d3d::PixelKind::Unknown;
    std::vector<uint8_t> m_Bytes;
    CD3DMemorySurface* m_Depth = nullptr;
    bool m_Lost = false;
    int m_Accesses = 0;
};
