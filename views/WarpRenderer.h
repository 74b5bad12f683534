// The software texture mapper of the panorama faces: it draws each face of the cube, already
// clipped and projected by the cube's software draw, as a perspective-correct textured polygon.
//
// The renderer holds the drawing set-up (target, viewport, texture, depth buffer, depth texture
// and mask), decides once from the processor's feature word which processor class it runs on, and
// for every face selects the polygon, trapezoid and span routines of the warp family
// (views/WarpRoutines.h) that fit the class and the drawing mode. The routines take no arguments:
// they read the process-wide rasterizer state (views/WarpState.h), which the set-up operations
// fill, and the caller runs the selected polygon routine on the vertex list.
//
// A frame: SetViewport, SetTarget and SetZBuffer; lock the target and BeginFrame; for each face
// lock its picture, SetTexture, SetDepthTexture, SelectRoutine, fill the vertex list and run the
// polygon slot when it is set; EndFrame and unlock.
//
// Two things are kept safe that the set-up would otherwise trust: the clip bounds never reach
// outside the target (and depth buffer), and a selection whose span would write wider pixels than
// the target holds, or read wider texels than the texture holds, leaves the polygon slot empty.
#pragma once
#include "display/ScreenRect.h"
#include "views/FaceMask.h"
#include "views/WarpRoutines.h"
#include "views/WarpState.h"

#include <cstdint>

class CSurface;

// The processor class, from the processor feature word; its value is byte 0 of the mode word.
enum WarpCpuClass : uint8_t
{
    WARP_CPU_C = 1,
    WARP_CPU_P5 = 2,
    WARP_CPU_MMX = 4,
    WARP_CPU_PII = 8,
    WARP_CPU_K63D = 16,
    WARP_CPU_K7 = 64,
    WARP_CPU_PIV = 128,
};

// The class of a processor feature word (bit 0 floating-point unit, 15 conditional moves, 23 MMX,
// 26 SSE2, 31 3DNow!).
WarpCpuClass GetWarpCpuClass(uint32_t features);

// State flags.
enum : uint32_t
{
    WARP_FLAG_ZBUFFER = 0x6,
    WARP_FLAG_TEXTURE = 0x8,
    WARP_FLAG_DEPTH_TEXTURE_16 = 0x10,
    WARP_FLAG_TARGET = 0x20,
    WARP_FLAG_DEPTH_TEXTURE = 0x2000, // 8, 24 or 32 bits
    WARP_FLAG_TEXTURE_32 = 0x4000,    // more than 16 bits
    WARP_MODE_FLAGS = 0xE03E,
};

// Drawing modes (the state flags that select).
enum : uint32_t
{
    WARP_MODE_TEXTURE_16 = 0x28,
    WARP_MODE_TEXTURE_32 = 0x4028,
    WARP_MODE_DEPTH = 0x2006,
};

// Target kinds, byte 1 of the mode word.
enum : uint8_t
{
    WARP_TARGET_8 = 1,
    WARP_TARGET_16 = 2,
    WARP_TARGET_R5G6B5 = 4,
    WARP_TARGET_24 = 8,
    WARP_TARGET_32 = 16,
};

// Request bits of SelectRoutine.
enum : uint32_t
{
    WARP_REQUEST_FILTER = 0x20000,
    WARP_REQUEST_DEPTH_COPY = 0x20000000,
};

// Request word of the panorama's faces: plain (not filtered) texturing.
constexpr uint32_t WARP_REQUEST_PANORAMA = 0x8020000A;

// The routines chosen for a class, mode and request; nothing selected when selected is false.
struct WarpSelection
{
    bool selected = false;
    WarpFamily polygon = WarpFamily::Portable;
    WarpFamily trapezoid = WarpFamily::Portable;
    WarpSpanKind span = WarpSpanKind::Portable16;
    const char* name = "";
};

// The selection table. targetBits and depthBits are the bits per pixel of the target and of the
// depth buffer. The MMX class has no routine for textures of more than 16 bits: it takes the
// portable row.
WarpSelection ChooseWarpRoutines(WarpCpuClass cpu, uint32_t mode, uint32_t request, uint32_t targetBits,
                                 uint32_t depthBits);

class CWarpRenderer
{
public:
    // Class from the processor feature word of the core's detection.
    CWarpRenderer();
    CWarpRenderer(const CWarpRenderer&) = delete;
    CWarpRenderer& operator=(const CWarpRenderer&) = delete;

    void SetProcessorClass(uint32_t features);
    // Stores the viewport, disables the mask and publishes the clip bounds.
    void SetViewport(const CScreenRect& viewport);
    // Copies the mask and enables it: drawing only within its marked blocks and bounds.
    void SetMask(const CFaceMask& mask);
    void SetTarget(CSurface* target);
    void SetZBuffer(CSurface* depth);
    // The texture must be locked while drawing from it; its first texel is taken here.
    void SetTexture(CSurface* texture);
    void SetDepthTexture(CSurface* depthTexture);
    // The depth planes of the depth mode: for a 32-bit depth buffer, and for a 16-bit one with the
    // offset added to every value.
    void SetDepthPlanes(const WarpDepthPlane& plane32, const WarpDepthPlane& plane16, uint32_t offset16);
    // The target (and depth buffer) must be locked before, and stay locked until EndFrame.
    void BeginFrame();
    void EndFrame() { m_bInFrame = false; }
    // Chooses the polygon, trapezoid and span routines for the set-up and the request; the polygon
    // slot stays empty when nothing fits.
    void SelectRoutine(uint32_t request);

    const CScreenRect& GetViewport() const { return m_Viewport; }
    CSurface* GetTarget() const { return m_pTarget; }
    CSurface* GetZBuffer() const { return m_pZBuffer; }
    CSurface* GetTexture() const { return m_pTexture; }
    CSurface* GetDepthTexture() const { return m_pDepthTexture; }
    bool IsInFrame() const { return m_bInFrame; }
    bool IsMaskEnabled() const { return m_bMaskEnabled; }
    uint32_t GetStateFlags() const { return m_nStateFlags; }
    uint32_t GetModeWord() const { return m_nModeWord; }
    WarpCpuClass GetProcessorClass() const { return WarpCpuClass(m_nModeWord & 0xFF); }
    uint8_t GetTargetKind() const { return uint8_t(m_nModeWord >> 8); }

private:
    // Whether texture coordinates take the packed form (15 fraction bits) for this texture.
    bool UsesPackedScales(const CSurface* texture) const;
    void PublishTexture(const CSurface& texture, bool depth);
    void PublishClip();

    bool m_bInFrame = false;
    CSurface* m_pZBuffer = nullptr;
    CSurface* m_pTexture = nullptr;
    CSurface* m_pDepthTexture = nullptr;
    CScreenRect m_Viewport;
    CFaceMask m_Mask;
    bool m_bMaskEnabled = false;
    uint32_t m_nStateFlags = 0;
    uint32_t m_nModeWord = 0;
    CSurface* m_pTarget = nullptr;
};
