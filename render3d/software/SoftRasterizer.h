// The software rasterizer's context. The render context owns one; it gives it the target, the
// z-buffer, the viewport and the frame brackets, and the software draw paths give it colours, keys,
// blend factors, textures and palettes, ask it for a mode, push each polygon's vertices and draw.
// Every setter keeps its argument here and precomputes in the shared RasterState
// (RasterState.h) what the routines of the mode table read; no setter fails or reports.
//
// Where the setters' plain rules would let a routine read or write past a surface, the context
// refuses or limits instead: SetTexture admits as textured only a surface whose rows are 2^wl
// texels and which has 2^hl of them, SetPalette only a palette of the 17,920-byte colour block,
// BeginFrame limits the clip bounds to the target and the z-buffer (and to 4096 columns), PushVertex
// ignores vertices past the buffer's 64 slots and SetBlendFactors keeps factors within 0 to 1.
#pragma once
#include "display/PixelFormat.h"
#include "display/ScreenRect.h"
#include "render3d/software/ModeTable.h"
#include "render3d/software/RasterState.h"

#include <cstdint>

class CSurface;

class CSoftRasterizer
{
public:
    // Bytes of the colour block that 8-bit texels are looked up in (the palette surface).
    static constexpr uint32_t kPaletteBlockBytes = 17920;

    CSoftRasterizer();

    // Empties the selection, builds the class index, takes the processor class from the kept
    // feature word and selects "wireframe".
    void Init();

    // ---- Frame.
    void BeginFrame(uint32_t unused = 0);
    void EndFrame();
    void SetViewport(const CScreenRect& viewport);
    const CScreenRect& GetViewport() const { return m_Viewport; }

    // ---- Colours, keys, blend.
    void SetColor(uint32_t argb);
    uint32_t GetColor() const { return m_nColor; }
    void SetColorKey(uint32_t argb);
    uint32_t GetColorKey() const { return m_nKeyColor; }
    void SetColorKeyIndex(uint32_t index);
    // Each factor is limited to 0..1 before it is scaled by 32 (NaN counts as 0).
    void SetBlendFactors(float red, float green, float blue, float alpha);
    // The factors as kept: each stored value x 1/32; alpha 0.
    void GetBlendFactors(float out[4]) const;

    // ---- Surfaces (none of them owned).
    void SetTarget(CSurface* target);
    CSurface* GetTarget() const;
    void SetZBuffer(CSurface* zbuffer);
    CSurface* GetZBuffer() const { return m_pZBuffer; }
    void SetTexture(CSurface* texture);
    CSurface* GetTexture() const { return m_pTexture; }
    void SetPalette(CSurface* palette);
    CSurface* GetPalette() const { return m_pPalette; }

    // The shadow terms that the ShadowFlat modes read: the matrix row by row, the map's bounds and
    // offsets, and the depth bias. No operation of the mesh renderer sets these; this setter is the
    // project's own, used by tests and datatool raster-draw.
    void SetShadowTerms(const float matrix[16], float minU, float minV, float maxU, float maxV, float offsetU,
                        float offsetV, int32_t bias);

    // ---- Processor and z format.
    void SetProcessor(uint32_t features);
    // The z-buffer format of the z mode; a mode without one leaves the record as given.
    CPixelFormat& GetZFormat(CPixelFormat& out) const;

    // ---- Mode selection.
    void SelectMode(uint32_t caps, uint32_t key);
    void Select(uint32_t caps) { SelectMode(caps, m_nKey); }
    const raster::RasterMode* GetMode() const { return m_pMode; }

    // ---- The polygon buffer.
    // x, y and 1/z (the fourth value) of a projected vertex into the slot under the cursor, which
    // moves on; the answer is the new cursor. Past the 64th slot the vertex is ignored.
    raster::SoftVertex* PushVertex(const float vertex[4]);
    // The three colour terms of the slot under the cursor.
    void SetVertexColor(const float terms[3]);
    void DrawPolygon();
    void DrawSplitPolygon();

    const raster::RasterMode* m_pMode = nullptr;
    bool m_bFrameStarted = false;
    CSurface* m_pZBuffer = nullptr;
    CSurface* m_pTexture = nullptr;
    CSurface* m_pPalette = nullptr;
    CScreenRect m_Viewport;
    uint32_t m_nSupportedCaps = 0;
    uint32_t m_nKey = 0;
    uint32_t m_nZMode = 0;
    uint32_t m_nColor = 0;
    uint32_t m_nKeyColor = 0;
    // The palette surface is the colour block directly in front of the texture's first texel, where
    // the 8-bit spans of the processor families read it (the portable ones read the palette).
    bool m_bColourBlockInFront = false;

private:
    void LoadMode(const raster::RasterMode* mode);
    void SetTargetFields(CSurface* target);
    void SetTextureFields(CSurface& texture);
    void ForgetSelectionIfChanged(uint32_t supportedBefore, uint32_t keyBefore);
    void UpdateColourBlock();
    void LimitClipBounds();
};
