// Sprite sheets: loading through the file manager and the sprite library, the software draw
// into a locked surface, and the Direct3D draw, where each frame goes through one of the core's
// square texture buffers (16 to 128 texels, tiles of 128 beyond) as a quad of the render
// context's deferred list.
#include "views/SprFile.h"

#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXException.h"
#include "display/Surface.h"
#include "display/Window.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "render3d/direct3d/Color.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/Texture.h"
#include "resources/FileManager.h"
#include "views/PanoramaFace.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr int32_t TILE = 128;

// The material and texture of the sprite quads, built on first use and kept until exit. The
// texture only wraps the core's buffer of the quad being drawn.
struct QuadMaterial
{
    CRenderMaterial material;
    CTexture texture;
};

QuadMaterial& SpriteQuadMaterial()
{
    static QuadMaterial quad;
    return quad;
}

// The size of the Direct3D drawing space: the back buffer's, else the screen's.
void DrawingSize(const CCore& core, int32_t& width, int32_t& height)
{
    const CDirectDrawSurface& back = GetBackBuffer();
    width = back.width ? int32_t(back.width) : core.GetScreenWidth();
    height = back.height ? int32_t(back.height) : core.GetScreenHeight();
}

// A point of the screen scaled into the drawing space.
void ToDrawingSpace(const CCore& core, int32_t& x, int32_t& y)
{
    int32_t width = 0, height = 0;
    DrawingSize(core, width, height);
    const int32_t screenWidth = core.GetScreenWidth() ? core.GetScreenWidth() : 1;
    const int32_t screenHeight = core.GetScreenHeight() ? core.GetScreenHeight() : 1;
    x = int32_t(int64_t(x) * width / screenWidth);
    y = int32_t(int64_t(y) * height / screenHeight);
}

// The second colour and flags of the quad's material: translucency, else the core's tint,
// else opaque black.
void SetQuadColour(CRenderMaterial& material, const CCore& core, int32_t translucency)
{
    material.m_Color1.Set(0.0f, 0.0f, 0.0f, 1.0f);
    if (translucency < 31)
    {
        material.m_Color2.Set(1.0f, 1.0f, 1.0f, float(8 * translucency + 7) / 255.0f);
        material.m_nFlags = MATERIAL_TEXTURE_FACTOR;
    }
    else if (core.IsTint())
    {
        ArgbToColor(core.GetTintColor(), material.m_Color2);
        material.m_nFlags = MATERIAL_COLOR | MATERIAL_ADDITIVE;
    }
    else
    {
        material.m_Color2.Set(0.0f, 0.0f, 0.0f, 1.0f);
        material.m_nFlags = 0;
    }
}

// One quad of w x h drawing pixels at (x, y), showing texels (0, 0) to (w, h) of the buffer of
// size texels, drawn at once through the render context's deferred list.
void DrawQuad(CCore& core, CPanoramaFace& buffer, int32_t size, int32_t x, int32_t y, int32_t w, int32_t h,
              int32_t translucency)
{
    IDirect3DDevice3* device = GetD3DDevice();
    CRenderContext* context = core.GetRenderContext();
    if (!device || !context)
        return;
    QuadMaterial& quad = SpriteQuadMaterial();
    quad.texture.m_Surface.Initialize(buffer.texture.surface);
    quad.texture.m_Surface.texture = buffer.texture.texture;
    quad.material.m_pTexture = &quad.texture;
    SetQuadColour(quad.material, core, translucency);

    device->BeginScene();
    context->BeginSpritePolygons(CRelativeTransform(), core.GetScreenCamera(), &quad.material);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
    const float left = float(x) - 0.5f, top = float(y) - 0.5f;
    const float right = float(x + w) - 0.5f, bottom = float(y + h) - 0.5f;
    const float screen[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const float u = float(w) / float(size), v = float(h) / float(size);
    const CTexCoord uv[4] = {{0.0f, 0.0f}, {u, 0.0f}, {u, v}, {0.0f, v}};
    C3DVector corners[4];
    for (int i = 0; i < 4; ++i)
        core.GetScreenCamera().Unproject(corners[i], C3DVector(screen[i][0], screen[i][1], 0.0001f));
    context->m_MeshRendererDirect3D.AddSpritePolygon(corners, uv, 4);
    context->DrawSpritePolygons();
    device->EndScene();
    context->m_MeshRendererDirect3D.m_pCurrentMaterial = nullptr;
    quad.texture.m_Surface.Release();
}

// Draws the part of the frame inside clip into the buffer from texel (0, 0), then the quad.
void DrawThroughBuffer(CCore& core, void* sheet, int32_t size, int32_t x, int32_t y, int32_t frame,
                       const SprZone& quad, const SprTarget& clip, int32_t translucency)
{
    CPanoramaFace* buffer = core.GetTextureBuffer(size);
    if (!buffer || !buffer->texture.surface || buffer->texture.width < uint32_t(size))
        return;
    {
        CSurfaceLock lock(buffer->texture, SURFACE_LOCK_WRITE);
        SprTarget target = clip;
        target.pixels = buffer->texture.pixels;
        target.pitch = buffer->texture.pitch;
        Spr_AffTexture(sheet, &target, x, y, frame);
    }
    DrawQuad(core, *buffer, size, quad.x, quad.y, quad.width, quad.height, translucency);
}
} // namespace

int32_t SpriteTextureSize(int32_t size)
{
    for (int32_t texture = 16; texture <= TILE; texture *= 2)
        if (size < texture)
            return texture;
    return 0;
}

CSprFile::~CSprFile() { CSprFile::Release(); }

void CSprFile::Release()
{
    delete[] m_pSheet;
    m_pSheet = nullptr;
    m_Path[0] = '\0';
    m_nFrameCount = 0;
}

bool CSprFile::Load(const char* path) { return LoadBlock(path, Spr_Load); }

bool CSprFile::LoadWarp(const char* path) { return LoadBlock(path, Spw_Load); }

bool CSprFile::FailLoad(const char* cause)
{
    m_pLoadFailure = cause;
    return false;
}

bool CSprFile::LoadBlock(const char* path, int32_t (*load)(const char*, void*))
{
    m_pLoadFailure = "";
    // An empty name is no file (the message box without a background sheet asks for one).
    if (!path || !*path)
        return FailLoad("sans nom");
    CCore* core = CCore::GetCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    if (!files)
        return FailLoad("introuvable");
    int handle = 0;
    if (!files->Open(&handle, path, "rb"))
    {
        if (handle > 0)
            files->Close(handle);
        return FailLoad("introuvable");
    }
    const long size = files->GetSize(handle);
    if (size <= 0)
    {
        files->Close(handle);
        return FailLoad("vide");
    }
    std::strncpy(m_Path, path, sizeof m_Path - 1);
    m_Path[sizeof m_Path - 1] = '\0';
    files->Close(handle);

    delete[] m_pSheet;
    m_nFrameCount = 0;
    m_pSheet = new (std::nothrow) uint8_t[size_t(size)];
    if (!m_pSheet)
        return FailLoad("trop grand pour la memoire");
    if (const int32_t status = load(path, m_pSheet); status != SPR_OK)
    {
        Release();
        return FailLoad(status == SPR_ERR_READ     ? "tronque"
                        : status == SPR_ERR_FORMAT ? "endommage ou d'un autre format"
                        : status == SPR_ERR_OPEN   ? "introuvable"
                                                   : "illisible");
    }
    // The texel layout follows the core's texture buffers, which the quads are drawn through.
    if (core->IsHardware())
    {
        if (core->GetTextureFormat().bitsPerPixel == 32)
            Spr_TexturePal32(m_pSheet);
        else
            Spr_TexturePal16(m_pSheet);
    }
    m_nFrameCount = Spr_GetNb(m_pSheet);
    m_nTransparency = 31;
    return true;
}

void CSprFile::SetTransparency(int32_t level)
{
    if (level >= 0 && level <= 31)
        m_nTransparency = level;
}

SprTarget CSprFile::ClipFor(int32_t width, int32_t height) const
{
    SprTarget t{};
    t.clipTop = m_nClipTop == -1 ? 0 : m_nClipTop;
    t.clipBottom = m_nClipBottom == -1 ? height : m_nClipBottom;
    t.clipLeft = m_nClipLeft == -1 ? 0 : m_nClipLeft;
    t.clipRight = m_nClipRight == -1 ? width : m_nClipRight;
    return t;
}

void CSprFile::Draw(CSurface* target, int32_t x, int32_t y, int32_t frame, bool locked)
{
    if (!target || !IsValidFrame(frame))
        return;
    CCore* core = CCore::PeekCore();
    if (core && core->IsHardware())
        DrawDirect3D(*target, x, y, frame);
    else
        DrawSoftware(*target, x, y, frame, locked);
}

void CSprFile::DrawSoftware(CSurface& surface, int32_t x, int32_t y, int32_t frame, bool locked)
{
    // The library writes pixels of the screen's layout: a surface of another pixel size would be
    // overrun.
    CCore* core = CCore::PeekCore();
    if (!core || surface.BytesPerPixel() != core->GetScreenFormat().BytesPerPixel())
        return;
    if (locked)
    {
        SprTarget target = ClipFor(int32_t(surface.width), int32_t(surface.height));
        target.pixels = surface.pixels;
        target.pitch = surface.pitch;
        if (m_nTransparency == 31)
            Spr_Aff(m_pSheet, &target, x, y, frame);
        else
            Spr_AffTrs(m_pSheet, &target, x, y, frame, m_nTransparency);
        return;
    }
    CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
    DrawSoftware(surface, x, y, frame, true);
}

void CSprFile::DrawDirect3D(CSurface& surface, int32_t x, int32_t y, int32_t frame)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    ToDrawingSpace(*core, x, y);
    SprTarget clip = ClipFor(int32_t(surface.width), int32_t(surface.height));
    SprZone zone{};
    if (Spr_zonetexture(m_pSheet, &clip, x, y, frame, &zone) != SPR_OK || zone.width <= 0 || zone.height <= 0)
        return;
    const int32_t size = SpriteTextureSize(std::max(zone.width, zone.height));
    if (size != 0)
    {
        const SprTarget quad{nullptr, 0, zone.y, zone.y + zone.height, zone.x, zone.x + zone.width};
        DrawThroughBuffer(*core, m_pSheet, size, x, y, frame, zone, quad, m_nTransparency);
        return;
    }
    // Columns left to right, rows top to bottom, all through the 128 buffer.
    for (int32_t i = 0; TILE * i < zone.width; ++i)
        for (int32_t j = 0; TILE * j < zone.height; ++j)
        {
            const SprZone tile{zone.x + TILE * i, zone.y + TILE * j, std::min(TILE, zone.width - TILE * i),
                               std::min(TILE, zone.height - TILE * j)};
            SprTarget tileClip{};
            tileClip.clipTop = std::max(clip.clipTop, tile.y);
            tileClip.clipBottom = std::min(clip.clipBottom, tileClip.clipTop + TILE);
            tileClip.clipLeft = std::max(clip.clipLeft, tile.x);
            tileClip.clipRight = std::min(clip.clipRight, tileClip.clipLeft + TILE);
            if (tile.width <= 0 || tile.height <= 0)
                continue;
            DrawThroughBuffer(*core, m_pSheet, TILE, x, y, frame, tile, tileClip, m_nTransparency);
        }
}

void CSprFile::DrawCentred(CSurface* target, int32_t frame, bool locked)
{
    if (target)
        Draw(target, int32_t(target->width / 2), int32_t(target->height / 2), frame, locked);
}

int32_t CSprFile::DrawToPrimary(int32_t x, int32_t y, int32_t frame)
{
    if (!IsValidFrame(frame) || !GetPrimarySurface())
        return 0;
    CDirectDrawSurface primary;
    try
    {
        primary.Initialize(GetPrimarySurface());
        CSurfaceLock lock(primary, SURFACE_LOCK_WRITE);
        DrawSoftware(primary, x, y, frame, true);
    }
    catch (const Aldane::CDirectXException& e)
    {
        return e.m_Code;
    }
    return 0;
}

bool CSprFile::GetZone(CSurface* target, int32_t x, int32_t y, int32_t frame, SprZone& zone) const
{
    zone = {0, 0, 0, 0};
    int32_t values[4] = {};
    if (!IsValidFrame(frame) || Spr_Gett(m_pSheet, frame, values) != SPR_OK)
        return false;
    SprTarget grown{nullptr, 0, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
    if (target)
        grown = {nullptr, 0, -values[1], int32_t(target->height) + values[1], -values[0],
                 int32_t(target->width) + values[0]};
    CCore* core = CCore::PeekCore();
    if (core && core->IsHardware())
    {
        ToDrawingSpace(*core, x, y);
        return Spr_zonetexture(m_pSheet, &grown, x, y, frame, &zone) == SPR_OK;
    }
    return Spr_Getz(m_pSheet, &grown, x, y, frame, &zone) == SPR_OK;
}

bool CSprFile::Collision(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t frame) const
{
    return IsValidFrame(frame) && Spr_Collision(m_pSheet, x, y, x0, y0, frame) == 1;
}
