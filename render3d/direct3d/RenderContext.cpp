/*
 * Sets up and routes the render context. The constructor sizes the vertex batch and both mesh
 * renderers. Init writes capability lines to the trace stream, sets the device's fixed states and
 * ties the renderers to the context's state block, rasterizer and settings, then builds the
 * software target and z-buffer at the back buffer's size. Worlds sit in a name-keyed map of owned
 * pointers, and a null name always means the empty key. Textures are released and reloaded by name
 * around a display re-creation. Lights, Gouraud and the depth surface go to the path named by the
 * core's hardware flag at the time of each call.
 */
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/DebugDraw.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXLists.h"
#include "render3d/direct3d/World3D.h"
#include "scene3d/DbScene.h"

#include <ostream>

namespace
{
// The mesh renderers' room: vertices, faces, and the third array.
constexpr uint32_t kRendererVertices = 2048;
constexpr uint32_t kRendererFaces = 2048;
// Passed as the third size argument to both mesh renderers' constructors.
constexpr uint32_t kRendererLights = 16;

// Compared with the vendor id from the DirectDraw device identifier; AdapterVendor answers 0 when
// there is none, which never matches.
constexpr DWORD kNvidiaVendor = 0x10DE;

// Capabilities written to the debug trace stream at start, in this order.
struct CapabilityLine
{
    bool destination; // the destination blend caps, else the source blend caps
    DWORD bit;
    const char* text;
};
// Each entry tests one bit of either the destination or the source blend caps; the lines appear in
// table order.
constexpr CapabilityLine kBlendLines[] = {
    {false, 0x800, "src D3DBLENDCAPS_BOTHSRCALPHA"}, {false, 0x1000, "src D3DPBLENDCAPS_BOTHINVSRCALPHA"},
    {false, 0x10, "src D3DPBLENDCAPS_SRCALPHA"},     {false, 0x20, "src D3DPBLENDCAPS_INVSRCALPHA"},
    {true, 0x10, "dest D3DPBLENDCAPS_SRCALPHA"},     {true, 0x20, "dest D3DPBLENDCAPS_INVSRCALPHA"},
};
constexpr DWORD kSortIndependent = 0x80000; // D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT
// Init sets the alpha function and reference only when the triangle caps report either of these
// alpha-compare bits.
constexpr DWORD kAlphaCompareNeverOrLess = 0x1 | 0x2;

void TraceLine(const char* text)
{
    DebugStream << text << std::endl;
}

void TraceCapabilities(const D3DPRIMCAPS& caps)
{
    for (const CapabilityLine& line : kBlendLines)
        if ((line.destination ? caps.dwDestBlendCaps : caps.dwSrcBlendCaps) & line.bit) TraceLine(line.text);
    if (caps.dwRasterCaps & kSortIndependent) TraceLine("D3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT");
}

DWORD AdapterVendor()
{
    IDirectDraw4* directDraw = GetDirectDraw();
    DDDEVICEIDENTIFIER identifier{};
    // No DirectDraw object and a failed identifier query both answer 0.
    if (!directDraw || FAILED(directDraw->GetDeviceIdentifier(&identifier, 0))) return 0;
    return identifier.dwVendorId;
}

bool IsHardwarePath()
{
    CCore* core = CCore::GetCore();
    // Without a core this is false, so the software members are the ones chosen.
    return core && core->IsHardware();
}
} // namespace

// The extra slot past BATCH_CAPACITY is where setters write a corner that will not fit; both
// cursors start at slot 0, meaning an empty batch with no open polygon.
CRenderContext::CRenderContext()
    : m_Batch(BATCH_CAPACITY + 1), m_MeshRendererDirect3D(kRendererVertices, kRendererFaces, kRendererLights),
      m_MeshRendererSoftware(kRendererVertices, kRendererFaces, kRendererLights)
{
    m_pCursor = m_Batch.data();
    m_pPolygonStart = m_Batch.data();
}

CRenderContext::~CRenderContext()
{
    // A world taken out by DeleteWorld is no longer in the map and is not deleted here.
    for (auto& [name, world] : m_Worlds)
        delete world;
    m_Worlds.clear();
    // Nothing draws once the context goes: the debug drawing's renderer goes with it.
    DestroyDebugRenderer();
}

void CRenderContext::Init()
{
    // These defaults are set before any device query, so the software path starts from them too.
    m_States.m_nModeBits = 0;
    m_States.m_bGouraud = 0;
    m_States.m_bZBuffer = 1;

    // Without a device, the deferred-translucent bit is never set and Preset never runs; only the
    // defaults and the wiring below apply.
    if (IDirect3DDevice3* device = GetD3DDevice())
    {
        const Direct3DDeviceInfo* info = GetCurrentD3DDevice();
        if (info)
        {
            const D3DPRIMCAPS& caps = info->Caps().dpcTriCaps;
            TraceCapabilities(caps);
            if (caps.dwAlphaCmpCaps & kAlphaCompareNeverOrLess)
            {
                device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
                device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 63);
            }
        }
        // SelectMaterial returns MATERIAL_DEFER for colour and alpha-textured materials only while
        // this bit is set.
        m_States.m_nModeBits |= RENDER_MODE_DEFER_TRANSLUCENT;
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // BlendedDepth and BindOpaque write this value back as ZENABLE whenever the z-buffer
        // switch is on.
        m_States.m_nZEnable = D3DZB_TRUE;
        device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, 1);
        device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        m_States.m_bNvidia = AdapterVendor() == kNvidiaVendor ? 1 : 0;
        if (m_States.m_bNvidia) TraceLine("NVIDIA card");
        // Runs last: it writes the stage-0 defaults and the wrap addressing, and resets the
        // fallback colour to 0.
        m_States.Preset();
    }

    // This wiring happens with or without a device; the renderers reach the context only through
    // it, so Init must run before anything is drawn.
    m_MeshRendererDirect3D.m_pContext = this;
    m_MeshRendererDirect3D.m_pStates = &m_States;
    m_MeshRendererSoftware.m_pRasterizer = &m_SoftRasterizer;
    m_MeshRendererSoftware.m_pSoftSettings = &m_SoftSettings;
    m_SoftSettings.m_bSoftGouraud = 0;
    m_SoftSettings.m_bSoftZBuffer = 1;

    const CDirectDrawSurface& back = GetBackBuffer();
    CPixelFormat depthFormat;
    m_ZBuffer.Initialize(back.width, back.height, m_SoftRasterizer.GetZFormat(depthFormat), 0, 1);
    m_SoftTarget.Initialize(back.width, back.height, CPixelFormat::FromId(PF_R5G6B5), 0, 1);
}

void CRenderContext::BeginSpritePolygons(const CRelativeTransform& toCamera, const CCamera& camera,
                                         const CRenderMaterial* material)
{
    // The batch is emptied without being drawn, so any polygons not yet flushed are dropped.
    m_pCursor = BatchStart();
    m_pPolygonStart = m_pCursor;
    m_MeshRendererDirect3D.BeginSpritePolygons(toCamera, camera, material);
}

void CRenderContext::DrawSpritePolygons()
{
    // The renderer writes its sorted deferred polygons into the batch first, so the flush that
    // follows draws them.
    m_MeshRendererDirect3D.DrawDeferredDirect3D();
    FlushVertexBatch();
}

CWorld3D* CRenderContext::CreateWorld(const char* name, const char* dbName)
{
    const std::string key = name ? name : "";
    // A second world under a taken name would be entered nowhere and never deleted.
    if (m_Worlds.count(key)) return nullptr;
    CWorld3D* world = new CWorld3D(dbName, this);
    bool loaded = false;
    // A throwing Load deletes the world before the exception goes on, so nothing leaks and the map
    // is left unchanged.
    try
    {
        loaded = world->Load();
    }
    catch (...)
    {
        delete world;
        throw;
    }
    if (!loaded)
    {
        delete world;
        return nullptr;
    }
    // Entered only after a successful load, so the map never holds a world that failed to load.
    m_Worlds.emplace(key, world);
    return world;
}

CWorld3D* CRenderContext::FindWorld(const char* name) const
{
    auto it = m_Worlds.find(name ? name : "");
    return it == m_Worlds.end() ? nullptr : it->second;
}

bool CRenderContext::DeleteWorld(const char* name)
{
    // Only the map entry goes; the pointer is not deleted.
    return m_Worlds.erase(name ? name : "") != 0;
}

CRenderMaterial* CRenderContext::FindMaterialByName(const char* name)
{
    const std::string wanted = name ? name : "";
    // Linear search over every material, comparing its own m_Name rather than the map key.
    for (auto& [key, material] : m_Materials)
        if (material.m_Name == wanted) return &material;
    return nullptr;
}

bool CRenderContext::LoadDb(const std::string& name, CDbScene& scene)
{
    CCore* core = CCore::GetCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    if (!files) return false;
    return LoadDbFile(files, name.c_str(), scene);
}

void CRenderContext::ReleaseTextures()
{
    // The entries stay in the map so RestoreTextures can reload each one from its m_Name.
    for (auto& [name, texture] : m_Textures)
        texture.m_Surface.Release();
    m_SoftTarget.Release();
}

void CRenderContext::RestoreTextures()
{
    for (auto& [name, texture] : m_Textures)
        texture.m_bPicture = LoadTextureSurface(texture.m_Name, texture.m_Surface);
    const CDirectDrawSurface& back = GetBackBuffer();
    // Made at the back buffer's current size, which may differ from the size before the
    // re-creation.
    m_SoftTarget.Initialize(back.width, back.height, CPixelFormat::FromId(PF_R5G6B5), 0, 1);
}

void CRenderContext::ClearLights()
{
    (IsHardwarePath() ? m_MeshRendererDirect3D : m_MeshRendererSoftware).ClearLights();
}

void CRenderContext::SetGouraud(uint8_t on)
{
    // A switch set on one path does not carry over when the hardware flag changes.
    if (IsHardwarePath())
        m_States.m_bGouraud = on;
    else
        m_SoftSettings.m_bSoftGouraud = on;
}

CSurface* CRenderContext::GetZBuffer()
{
    // The scope operator calls the display's z-buffer function; without it this member would call
    // itself.
    if (IsHardwarePath()) return &::GetZBuffer();
    return &m_ZBuffer;
}

void CRenderContext::SetOcclusionBuffer(COcclusionBuffer* buffer)
{
    // Both renderers get the same pointer, so a change of path keeps the buffer; null clears it in
    // both.
    m_MeshRendererDirect3D.occlusionBuffer = buffer;
    m_MeshRendererSoftware.occlusionBuffer = buffer;
}
