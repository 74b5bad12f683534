/*
 * Maps the processor feature word to a processor class, picks the polygon, trapezoid and span
 * routines for a class, drawing mode and request, and turns the renderer's set-up calls into
 * fields of the rasterizer state that those routines read. SetTarget, SetZBuffer, SetTexture and
 * SetDepthTexture build the state flags that form the drawing mode. The mode word holds the class
 * in byte 0 and the target kind in byte 1. The calls that change the target, depth buffer,
 * viewport or mask republish the clip bounds, and BeginFrame republishes the surface pointers.
 * SelectRoutine therefore sees whatever the set-up calls before it have left.
 */
#include "views/WarpRenderer.h"

#include "core/Cpu.h"
#include "display/PixelFormat.h"
#include "display/Surface.h"
#include "platform/cpu/Simd.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr uint32_t kFeatureFpu = 1u << 0;
constexpr uint32_t kFeatureCmov = 1u << 15;
constexpr uint32_t kFeatureMmx = 1u << 23;
constexpr uint32_t kFeatureSse2 = 1u << 26;
constexpr uint32_t k3DNow = 1u << 31;

// The smallest c with 2^c >= n (0 for n <= 1).
int32_t CeilLog2(uint32_t n)
{
    int32_t c = 0;
    // The loop doubles until 2^c reaches n: n = 5 passes 1, 2 and 4 and stops at c = 3, since 8 >=
    // 5. n = 0 or 1 gives 0, and n above 2^31 gives 32.
    while (c < 32 && (uint64_t(1) << c) < n)
        ++c;
    return c;
}

// Builds a selection with selected set; the overload below passes one family for both the polygon
// and the trapezoid routine.
WarpSelection Selected(WarpFamily polygon, WarpFamily trapezoid, WarpSpanKind span, const char* name)
{
    return WarpSelection{true, polygon, trapezoid, span, name};
}

WarpSelection Selected(WarpFamily family, WarpSpanKind span, const char* name)
{
    return Selected(family, family, span, name);
}

// Mode 0x28: a texture of at most 16 bits per pixel on the target.
WarpSelection ChooseTexture16(WarpCpuClass cpu, bool filter)
{
    using K = WarpSpanKind;
    // Every class has a routine for 16-bit textures, but only C, PII, PIV and K7 have a filtered
    // one; P5, MMX and K63D ignore the filter bit.
    switch (cpu)
    {
    case WARP_CPU_C: return Selected(WarpFamily::Portable, filter ? K::Portable16Filtered : K::Portable16, "warpC");
    case WARP_CPU_P5: return Selected(WarpFamily::Pentium, K::Pentium16, "warpP5");
    case WARP_CPU_MMX: return Selected(WarpFamily::Pentium, K::Packed16, "warpMMX");
    case WARP_CPU_PII:
        return filter ? Selected(WarpFamily::PentiumII, K::Packed16Filtered, "warp16BFPII")
                      : Selected(WarpFamily::PentiumII, K::Packed16, "warp16PII");
    case WARP_CPU_PIV:
        return filter ? Selected(WarpFamily::PentiumII, K::Packed16Filtered, "warpBFPII")
                      : Selected(WarpFamily::PentiumII, K::Packed16, "warpPII");
    case WARP_CPU_K63D: return Selected(WarpFamily::K62, K::K6_16, "warpK63D");
    // A K7 filters with the Pentium II family and its packed span, but draws unfiltered with the
    // 3DNow! routines.
    case WARP_CPU_K7:
        return filter ? Selected(WarpFamily::PentiumII, K::Packed16Filtered, "warpBFPII(OnK7)")
                      : Selected(WarpFamily::K62, K::K6_16, "warpK63D");
    }
    // A class value outside the enumeration leaves the switch and selects nothing.
    return {};
}

// Mode 0x4028: a texture of more than 16 bits per pixel on a 24- or 32-bit target.
WarpSelection ChooseTexture32(WarpCpuClass cpu, bool filter, bool target32)
{
    using K = WarpSpanKind;
    switch (cpu)
    {
    case WARP_CPU_C:
    case WARP_CPU_P5:
    case WARP_CPU_MMX: // no routine of its own: the portable ones
        if (filter)
            return target32 ? Selected(WarpFamily::Portable, K::Portable32Filtered, "warp32BFC")
                            : Selected(WarpFamily::Portable, K::Portable24Filtered, "warp24BFC");
        // Any target other than 32 bits gets the 24-bit routines. SelectRoutine's size check then
        // rejects an 8- or 16-bit target, since it holds fewer bytes per pixel than these spans
        // need.
        return target32 ? Selected(WarpFamily::Portable, K::Portable32, "warp32C")
                        : Selected(WarpFamily::Portable, K::Portable24, "warp24C");
    case WARP_CPU_PII:
    case WARP_CPU_PIV:
        if (filter)
            return target32 ? Selected(WarpFamily::PentiumII, K::Packed32Filtered, "warp32BFPII")
                            : Selected(WarpFamily::PentiumII, K::Packed24Filtered, "warp24BFPII");
        return target32 ? Selected(WarpFamily::PentiumII, K::Packed32, "warp32PII")
                        : Selected(WarpFamily::PentiumII, K::Packed24, "warp24PII");
    // A filtered K7 takes the Pentium II routines; unfiltered it falls through to the K6-2 ones.
    case WARP_CPU_K7:
        if (filter)
            return target32 ? Selected(WarpFamily::PentiumII, K::Packed32Filtered, "warp32BFPII")
                            : Selected(WarpFamily::PentiumII, K::Packed24Filtered, "warp24BFPII");
        [[fallthrough]];
    case WARP_CPU_K63D:
        return target32 ? Selected(WarpFamily::K62, K::K6_32, "warp32K63D")
                        : Selected(WarpFamily::K62, K::K6_24, "warp24K63D");
    }
    return {};
}

// Mode 0x2006: depth values from a depth texture into the depth buffer.
WarpSelection ChooseDepth(WarpCpuClass cpu, bool depth32, bool copy)
{
    using K = WarpSpanKind;
    switch (cpu)
    {
    case WARP_CPU_C:
    case WARP_CPU_P5:
        return Selected(WarpFamily::Portable, depth32 ? K::PortableDepth32 : K::PortableDepth16, "warpZC");
    case WARP_CPU_MMX:
        return Selected(WarpFamily::Pentium, depth32 ? K::PackedDepth32 : K::PackedDepth16, "warpZMMX");
    // The copy bit of the request matters only for a 32-bit depth buffer on PII and PIV. Any other
    // depth size gets a 16-bit span, and PIV has its own wide one.
    case WARP_CPU_PII:
        if (depth32)
            return Selected(WarpFamily::PentiumII, copy ? K::PackedDepthCopy32 : K::PackedDepth32, "warpZPII");
        return Selected(WarpFamily::PentiumII, K::PackedDepth16, "warpZPII");
    case WARP_CPU_PIV:
        if (depth32)
            return Selected(WarpFamily::PentiumII, copy ? K::PackedDepthCopy32 : K::PackedDepth32, "warpZPII");
        return Selected(WarpFamily::PentiumII, K::WideDepth16, "warpZPIV");
    case WARP_CPU_K63D:
    case WARP_CPU_K7: return Selected(WarpFamily::K62, depth32 ? K::K6Depth32 : K::K6Depth16, "warpZK63D");
    }
    return {};
}

// A missing surface counts as 0 bits. ChooseTexture32 then treats a missing target as not 32-bit,
// and ChooseDepth treats a missing depth buffer as 16-bit.
uint32_t BitsOf(const CSurface* surface) { return surface ? surface->format.bitsPerPixel : 0; }
} // namespace

// 3DNow! is tested first, so bit 31 always gives K63D, or K7 when conditional moves are present,
// whatever else the word holds. Without it, MMX without conditional moves is the MMX class, and
// MMX with them is PII, or PIV with SSE2. A floating-point unit alone gives P5 and an empty word
// gives C.
WarpCpuClass GetWarpCpuClass(uint32_t features)
{
    const bool fpu = features & kFeatureFpu, cmov = features & kFeatureCmov, mmx = features & kFeatureMmx;
    const bool sse2 = features & kFeatureSse2, now3d = features & k3DNow;
    if (now3d)
        return cmov ? WARP_CPU_K7 : WARP_CPU_K63D;
    if (mmx && !cmov)
        return WARP_CPU_MMX;
    if (mmx)
        return sse2 ? WARP_CPU_PIV : WARP_CPU_PII;
    if (fpu)
        return WARP_CPU_P5;
    return WARP_CPU_C;
}

WarpSelection ChooseWarpRoutines(WarpCpuClass cpu, uint32_t mode, uint32_t request, uint32_t targetBits,
                                 uint32_t depthBits)
{
    const bool filter = (request & WARP_REQUEST_FILTER) != 0;
    switch (mode)
    {
    case WARP_MODE_TEXTURE_16: return ChooseTexture16(cpu, filter);
    case WARP_MODE_TEXTURE_32: return ChooseTexture32(cpu, filter, targetBits == 32);
    case WARP_MODE_DEPTH: return ChooseDepth(cpu, depthBits == 32, (request & WARP_REQUEST_DEPTH_COPY) != 0);
    default: return {};
    }
}

// Both fields start as all ones; only a successful SelectRoutine replaces them with the state
// flags and the mode word.
CWarpRenderer::CWarpRenderer()
{
    WarpRasterizerState& state = GetWarpRasterizerState();
    state.capability = 0xFFFFFFFFu;
    state.key = 0xFFFFFFFFu;
    DetectCpu();
    SetProcessorClass(CpuFeatures);
}

void CWarpRenderer::SetProcessorClass(uint32_t features)
{
    // Only byte 0 is replaced; the target kind in byte 1 and the higher bytes stay.
    m_nModeWord = (m_nModeWord & ~0xFFu) | GetWarpCpuClass(features);
}

void CWarpRenderer::SetViewport(const CScreenRect& viewport)
{
    m_Viewport = viewport;
    // The viewport becomes the clip source again until the next SetMask.
    m_bMaskEnabled = false;
    PublishClip();
}

void CWarpRenderer::SetMask(const CFaceMask& mask)
{
    m_Mask = mask;
    m_bMaskEnabled = true;
    WarpRasterizerState& state = GetWarpRasterizerState();
    // A block width of 0 counts as 1, which gives a shift of 0 and a mask of all ones. A width of
    // 8 gives a shift of 3 and a mask of ~7, which clears the low three bits of a column.
    const uint32_t blockWidth = std::max<uint32_t>(m_Mask.GetBlockWidth(), 1);
    state.maskLines = m_Mask.GetLines().data();
    // The count is capped at the int32 maximum so the cast cannot wrap.
    state.maskLineCount = int32_t(std::min<size_t>(m_Mask.GetLines().size(), std::numeric_limits<int32_t>::max()));
    state.maskHalfWidth = int32_t(CFaceMask::kBlocksPerLine * blockWidth / 2);
    state.maskBlockShift = CeilLog2(blockWidth);
    state.maskBlockMask = ~int32_t(blockWidth - 1);
    PublishClip();
}

void CWarpRenderer::SetTarget(CSurface* target)
{
    m_pTarget = target;
    WarpRasterizerState& state = GetWarpRasterizerState();
    state.target = target;
    if (!target)
    {
        m_nStateFlags &= ~WARP_FLAG_TARGET;
        PublishClip();
        return;
    }
    m_nStateFlags |= WARP_FLAG_TARGET;
    const CPixelFormat& format = target->format;
    // The kind starts from the current byte 1, so a target of an unlisted depth keeps the previous
    // kind.
    uint32_t kind = (m_nModeWord >> 8) & 0xFF;
    switch (format.bitsPerPixel)
    {
    case 8: kind = WARP_TARGET_8; break;
    case 16:
        // Only a format equal to R5G6B5 as a whole gets that kind; other 16-bit layouts are the
        // generic 16-bit kind.
        kind = format == CPixelFormat::FromId(PF_R5G6B5) ? WARP_TARGET_R5G6B5 : WARP_TARGET_16;
        // Each channel mask is repeated into both 16-bit halves: a mask of 0x001F gives
        // 0x001F001F.
        state.channelWords[0] = (format.blueMask & 0xFFFF) * 0x10001u;
        state.channelWords[1] = (format.greenMask & 0xFFFF) * 0x10001u;
        // The first shift is the sum of GetMaskWidth of the green and blue masks; the second is 0.
        state.channelShift[0] = uint32_t(GetMaskWidth(format.greenMask) + GetMaskWidth(format.blueMask));
        state.channelShift[1] = 0;
        break;
    case 24:
    case 32:
        kind = format.bitsPerPixel == 24 ? WARP_TARGET_24 : WARP_TARGET_32;
        // 24- and 32-bit targets share the word 0x00FF00FF. An 8-bit target leaves the channel
        // fields as they were.
        state.channelWords[0] = state.channelWords[1] = 0x00FF00FFu;
        break;
    default: break; // the kind stays as it was
    }
    m_nModeWord = (m_nModeWord & ~0xFF00u) | (kind << 8);
    PublishClip();
}

void CWarpRenderer::SetZBuffer(CSurface* depth)
{
    m_pZBuffer = depth;
    if (depth)
        m_nStateFlags |= WARP_FLAG_ZBUFFER;
    else
        m_nStateFlags &= ~WARP_FLAG_ZBUFFER;
    PublishClip();
}

bool CWarpRenderer::UsesPackedScales(const CSurface* texture) const
{
    // C and P5 always use 8 fraction bits, and so does MMX with a texture above 16 bits, matching
    // ChooseTexture32's portable row. A null texture, which PublishTexture passes for depth
    // textures, gives the packed form on MMX, matching ChooseDepth's packed MMX span.
    const WarpCpuClass cpu = GetProcessorClass();
    if (cpu == WARP_CPU_C || cpu == WARP_CPU_P5)
        return false;
    // The MMX class draws textures of more than 16 bits with the portable routines.
    return !(cpu == WARP_CPU_MMX && texture && BitsOf(texture) > 16);
}

void CWarpRenderer::PublishTexture(const CSurface& texture, bool depth)
{
    WarpRasterizerState& state = GetWarpRasterizerState();
    const uint32_t w = texture.width, h = texture.height;
    const int32_t pitch = texture.pitch;
    (depth ? state.depthTexels : state.texels) = texture.pixels;
    state.texturePitch = pitch;
    // The product is taken in 64 bits and then truncated to int32: height 480 with pitch 1280
    // gives 613120, and a height of 0 gives 0.
    state.lastRowOffset = int32_t(h > 0 ? int64_t(h - 1) * pitch : 0);
    // The pitch goes in the high 16 bits and 1 in the low 16: a pitch of 640 gives 0x02800001,
    // stored in both words.
    state.pitchWord[0] = state.pitchWord[1] = uint32_t(pitch) * 65536u + 1u;
    state.textureWidth = int32_t(std::min<uint32_t>(w, std::numeric_limits<int32_t>::max()));
    state.textureHeight = int32_t(std::min<uint32_t>(h, std::numeric_limits<int32_t>::max()));
    if (!UsesPackedScales(depth ? nullptr : &texture))
    {
        // Texel coordinates with 8 fraction bits.
        state.uScale = float(w) * 256.0f;
        // A 256-texel width gives a scale of 65536, and the coordinate is trunc(z x s) with no
        // shift.
        state.vScale = float(h) * 256.0f;
        state.fractionBits = 8;
        state.coordinateShift[0] = state.coordinateShift[1] = 0;
        return;
    }
    state.fractionBits = 15;
    if (!depth)
    {
        // 21 fraction bits, shifted down to 15.
        state.uScale = float(w) * 2097152.0f;
        // Colour textures carry 21 fraction bits, so a 256-wide texture has a scale of 2^29; the
        // shift of 6 leaves 15 fraction bits.
        state.vScale = float(h) * 2097152.0f;
        state.shiftPair[0] = 6;
        state.shiftPair[1] = 0;
        state.coordinateShift[0] = state.coordinateShift[1] = 6;
        return;
    }
    const int32_t cw = CeilLog2(w), ch = CeilLog2(h);
    // Each depth axis is scaled so that its power-of-two size maps to 2^31. For example, w = 256
    // gives cw = 8, a scale of 256 x 2^23 = 2^31 and a shift of 16 - 8 = 8. w = 200 also gets cw =
    // 8 and stays below 2^31, while w = 0 gives a scale of 0 and a shift of 16.
    state.uScale = float(std::ldexp(double(w), 31 - cw));
    state.vScale = float(std::ldexp(double(h), 31 - ch));
    state.shiftPair[0] = 16 - cw;
    state.shiftPair[1] = 0;
    state.coordinateShift[0] = 16 - cw;
    state.coordinateShift[1] = 16 - ch;
}

void CWarpRenderer::SetTexture(CSurface* texture)
{
    m_pTexture = texture;
    // A null texture clears only the flag; the published texture fields and clip stay as they
    // were.
    if (!texture)
    {
        m_nStateFlags &= ~WARP_FLAG_TEXTURE;
        return;
    }
    m_nStateFlags |= WARP_FLAG_TEXTURE;
    // More than 16 bits per pixel turns the mode into the 32-bit texture mode.
    if (texture->format.bitsPerPixel > 16)
        m_nStateFlags |= WARP_FLAG_TEXTURE_32;
    else
        m_nStateFlags &= ~WARP_FLAG_TEXTURE_32;
    PublishTexture(*texture, false);
}

void CWarpRenderer::SetDepthTexture(CSurface* depthTexture)
{
    m_pDepthTexture = depthTexture;
    // Both depth texture flags are cleared first. A 16-bit texture then sets the 16-bit flag, 8,
    // 24 or 32 bits set the other, and any other size sets none but is still published.
    m_nStateFlags &= ~(WARP_FLAG_DEPTH_TEXTURE_16 | WARP_FLAG_DEPTH_TEXTURE);
    if (!depthTexture)
        return;
    switch (depthTexture->format.bitsPerPixel)
    {
    case 16: m_nStateFlags |= WARP_FLAG_DEPTH_TEXTURE_16; break;
    case 8:
    case 24:
    case 32: m_nStateFlags |= WARP_FLAG_DEPTH_TEXTURE; break;
    default: break;
    }
    PublishTexture(*depthTexture, true);
}

void CWarpRenderer::SetDepthPlanes(const WarpDepthPlane& plane32, const WarpDepthPlane& plane16, uint32_t offset16)
{
    WarpRasterizerState& state = GetWarpRasterizerState();
    state.depthPlane32 = plane32;
    state.depthPlane16 = plane16;
    state.depthOffset16 = offset16;
}

void CWarpRenderer::BeginFrame()
{
    m_bInFrame = true;
    WarpRasterizerState& state = GetWarpRasterizerState();
    // Pointers are taken here, so the surfaces must already be locked. Bytes per line are bytes
    // per pixel times the pitch: 4 x 640 = 2560 for a 32-bit target.
    state.targetPixels = m_pTarget ? m_pTarget->pixels : nullptr;
    state.targetBytesPerLine = m_pTarget ? int32_t(m_pTarget->format.bitsPerPixel / 8) * m_pTarget->pitch : 0;
    state.depthPixels = m_pZBuffer ? m_pZBuffer->pixels : nullptr;
    state.depthBytesPerLine = m_pZBuffer ? int32_t(m_pZBuffer->format.bitsPerPixel / 8) * m_pZBuffer->pitch : 0;
    PublishClip();
}

void CWarpRenderer::PublishClip()
{
    // Bounds stay inclusive and 64-bit while they are narrowed.
    int64_t top, bottom, left, right;
    if (m_bMaskEnabled)
    {
        top = m_Mask.GetFirstLine();
        bottom = m_Mask.GetLastLine();
        left = m_Mask.GetLeftColumn();
        right = m_Mask.GetRightColumn();
    }
    else
    {
        top = m_Viewport.top;
        bottom = m_Viewport.bottom;
        left = m_Viewport.left;
        right = m_Viewport.right;
    }
    // Never outside the surfaces drawn into.
    for (const CSurface* surface : {m_pTarget, m_pZBuffer})
    {
        if (!surface)
            continue;
        // Each present surface narrows the bounds to 0 through its size minus 1: a viewport right
        // of 799 on a 640-wide target becomes 639.
        top = std::max<int64_t>(top, 0);
        left = std::max<int64_t>(left, 0);
        bottom = std::min<int64_t>(bottom, int64_t(surface->height) - 1);
        right = std::min<int64_t>(right, int64_t(surface->width) - 1);
    }
    auto clamp32 = [](int64_t v) {
        return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    };
    WarpRasterizerState& state = GetWarpRasterizerState();
    state.clipTop = clamp32(top);
    // Adding 1 makes bottom and right exclusive before the int32 clamp, so an inclusive int32
    // maximum cannot overflow; 639 gives 640. An empty range is not corrected: a 0-wide surface
    // gives right -1 and a clip right of 0.
    state.clipBottom = clamp32(bottom + 1);
    state.clipLeft = clamp32(left);
    state.clipRight = clamp32(right + 1);
    // Float copies of the horizontal bounds, taken from the clamped integers.
    state.clipLeftF = float(state.clipLeft);
    state.clipRightF = float(state.clipRight);
}

void CWarpRenderer::SelectRoutine(uint32_t request)
{
    WarpRasterizerState& state = GetWarpRasterizerState();
    // The masked flags must equal a mode exactly. Texture modes need the texture and target flags
    // with no z-buffer or depth texture flag, and the depth mode needs the z-buffer and
    // 8/24/32-bit depth texture flags without texture or target. A texture together with a
    // z-buffer therefore selects nothing.
    const uint32_t mode = m_nStateFlags & WARP_MODE_FLAGS;
    const WarpSelection selection =
        ChooseWarpRoutines(GetProcessorClass(), mode, request, BitsOf(m_pTarget), BitsOf(m_pZBuffer));
    // A span must not write wider pixels than the target holds, nor read wider texels than the
    // texture holds.
    bool fits = selection.selected;
    // Depth spans read the depth texture and write the z-buffer; the others read the texture and
    // write the target. Each surface must hold at least the format's byte size: a 16-bit texture
    // with a K6_32 span fails, 2 bytes against 4.
    if (fits)
    {
        const WarpSpanFormat format = GetWarpSpanFormat(selection.span);
        const CSurface* source = format.depth ? m_pDepthTexture : m_pTexture;
        const CSurface* destination = format.depth ? m_pZBuffer : m_pTarget;
        fits = source && destination && int32_t(BitsOf(source) / 8) >= format.texelBytes &&
               int32_t(BitsOf(destination) / 8) >= format.pixelBytes;
    }
    if (!fits)
    {
        // Only the polygon slot is cleared, so DrawWarpPolygon draws nothing. Trapezoid, span,
        // name, capability and key keep the values of the last successful selection.
        state.polygon = nullptr;
        return;
    }
    // The masked trapezoid is asked for only when a mask is enabled and the trapezoid family has a
    // masked form.
    const bool masked = m_bMaskEnabled && WarpFamilyHasMask(selection.trapezoid);
    state.polygon = GetWarpPolygonRoutine(selection.polygon);
    state.trapezoid = GetWarpTrapezoidRoutine(selection.trapezoid, masked);
    state.span = GetWarpSpanRoutine(selection.span);
    state.routineName = selection.name;
    state.simdFeatures = GetSimdFeatures();
    // Capability and key record the flags and mode word this selection was made for.
    state.capability = m_nStateFlags;
    state.key = m_nModeWord;
}
