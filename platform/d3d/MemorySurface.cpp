/*
 * Backs a reference-counted surface with a zero-filled byte vector whose rows are packed at width
 * times bytes per pixel. Device access hands out a view of that vector and counts the accesses. An
 * attached z-buffer is held by reference until it is replaced or the surface is destroyed.
 */
#include "platform/d3d/MemorySurface.h"

CD3DMemorySurface* CD3DMemorySurface::Create(uint32_t width, uint32_t height, d3d::PixelKind kind)
{
    uint32_t bpp = d3d::BytesPerPixel(kind);
    // Width 2, height 3 as R5G6B5 gives pitch 4 and a 12-byte buffer. An unknown kind has zero
    // bytes per pixel and is refused.
    if (!width || !height || !bpp || width > 0x10000 || height > 0x10000)
        return nullptr;
    auto* s = new CD3DMemorySurface();
    s->m_Width = width;
    s->m_Height = height;
    s->m_Kind = kind;
    s->m_Pitch = static_cast<size_t>(width) * bpp;
    s->m_Bytes.assign(s->m_Pitch * height, 0);
    return s;
}

CD3DMemorySurface::~CD3DMemorySurface()
{
    if (m_Depth)
        m_Depth->Release();
}

ULONG CD3DMemorySurface::AddRef()
{
    return ++m_Refs;
}

ULONG CD3DMemorySurface::Release()
{
    ULONG refs = --m_Refs;
    if (refs == 0)
        delete this;
    return refs;
}

HRESULT CD3DMemorySurface::BeginDeviceAccess(d3d::SurfaceView& view)
{
    if (m_Lost)
        return d3d::DDERR_SURFACELOST;
    view = Lock();
    ++m_Accesses;
    return d3d::D3D_OK;
}

void CD3DMemorySurface::EndDeviceAccess()
{
    --m_Accesses;
}

void CD3DMemorySurface::AttachDepth(CD3DMemorySurface* depth)
{
    // AddRef comes before Release, so attaching the surface already held cannot free it in
    // between.
    if (depth)
        depth->AddRef();
    if (m_Depth)
        m_Depth->Release();
    m_Depth = depth;
}

d3d::SurfaceView CD3DMemorySurface::Lock()
{
    d3d::SurfaceView v;
    v.bits = m_Bytes.data();
    v.pitch = static_cast<std::ptrdiff_t>(m_Pitch);
    v.width = m_Width;
    v.height = m_Height;
    v.kind = m_Kind;
    return v;
}
