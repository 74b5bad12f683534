// The rasterizer context: its setters, the frame brackets, the mode selection and the polygon
// buffer's operations.
#include "render3d/software/SoftRasterizer.h"

#include "core/Cpu.h"
#include "display/Surface.h"
#include "render3d/software/FloatToInt.h"
#include "render3d/spans/portable/PortableRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace raster;

namespace
{
RasterState& State()
{
    return g_RasterState;
}

void SetTargetByte(uint32_t& key, uint32_t byte)
{
    key = (key & ~0xFF00u) | (byte << 8);
}

// floor(log2 value) by counting shifts until the value is 0, minus one (-1 for 0).
int FloorLog2(uint32_t value)
{
    int n = -1;
    while (value)
    {
        value >>= 1;
        ++n;
    }
    return n;
}

bool IsFormat(const CPixelFormat& format, uint32_t id)
{
    return format.IsEqual(CPixelFormat::FromId(id));
}

// A blend factor limited to 0..1 and scaled by 32.
uint16_t BlendFactor(float factor)
{
    if (!(factor > 0.0f))
        return 0;
    if (factor > 1.0f)
        return 32;
    return static_cast<uint16_t>(factor * 32.0f);
}

uint32_t Wrap32(int64_t value)
{
    return static_cast<uint32_t>(value);
}

// Writes the float and derived forms of the clip bounds from the integer ones.
void WriteClipFloats(RasterState& s)
{
    s.ClipLeftF = float(s.ClipLeft);
    s.ClipRightEndF = float(int64_t(s.ClipRightEnd) - 1) + 1.0f;
    s.ClipRightNegLeft64[0] = s.ClipRightEndF;
    s.ClipRightNegLeft64[1] = -s.ClipLeftF;
    s.ClipBottomF = float(int64_t(s.ClipBottomEnd) - 1) + 1.0f;
}

// The size of the pixels that the routines of a record with this key write.
uint32_t KeyPixelBytes(uint32_t key)
{
    const uint32_t target = (key >> 8) & 0xFF;
    if (target & (TARGET_R5G5B5 | TARGET_R5G6B5 | TARGET_OTHER16))
        return 2;
    if (target & TARGET_24)
        return 3;
    if (target & TARGET_32)
        return 4;
    return 0;
}

bool TexelSizeFits(uint32_t caps, const CSurface& texture)
{
    const uint32_t bits = texture.format.bitsPerPixel;
    if (caps & CAPS_TEXELS8)
        return bits == 8;
    if (caps & CAPS_TEXELS32)
        return bits == 32;
    return bits == 16;
}
} // namespace

CSoftRasterizer::CSoftRasterizer()
{
    m_Viewport = CScreenRect();
    m_nColor = 0;
    m_nKeyColor = 0;
    Init();
}

void CSoftRasterizer::Init()
{
    RasterState& s = State();
    m_nSupportedCaps = 0;
    m_bColourBlockInFront = false;
    m_nKey = 0;
    m_nZMode = 0;
    s.CurrentCaps = 0xFFFFFFFFu;
    s.CurrentKey = 0xFFFFFFFFu;

    const RasterMode* table = GetModeTable();
    const RasterMode* end = ModeTableEnd();
    for (const RasterMode*& entry : s.ModeIndex)
        entry = end;
    for (const RasterMode* m = table; m != end; ++m)
        if (s.ModeIndex[m->Key & 0xFF] == end)
            s.ModeIndex[m->Key & 0xFF] = m;
    s.ModeIndex[0] = end;

    DetectCpu();
    SetProcessor(CpuFeatures);
    SelectMode(CAPS_WIREFRAME, 0x201);
}

// ---- Frame -------------------------------------------------------------------------------------

void CSoftRasterizer::BeginFrame(uint32_t)
{
    RasterState& s = State();
    m_bFrameStarted = true;
    if (s.TargetSurface)
    {
        s.TargetRowBytes = s.TargetSurface->pitch * int32_t(s.TargetSurface->BytesPerPixel());
        s.TargetPixels = s.TargetSurface->pixels;
    }
    if (m_pZBuffer)
    {
        s.ZRowBytes = m_pZBuffer->pitch * int32_t(m_pZBuffer->BytesPerPixel());
        s.ZPixels = m_pZBuffer->pixels;
    }
    LimitClipBounds();
}

void CSoftRasterizer::EndFrame()
{
    m_bFrameStarted = false;
}

void CSoftRasterizer::SetViewport(const CScreenRect& viewport)
{
    RasterState& s = State();
    m_Viewport = viewport;
    s.ClipTop = viewport.top;
    s.ClipBottomEnd = static_cast<int32_t>(Wrap32(int64_t(viewport.bottom) + 1));
    s.ClipLeft = viewport.left;
    s.ClipRightEnd = static_cast<int32_t>(Wrap32(int64_t(viewport.right) + 1));
    s.ClipLeftF = float(viewport.left);
    s.ClipRightEndF = float(viewport.right) + 1.0f;
    s.ClipRightNegLeft64[0] = s.ClipRightEndF;
    s.ClipRightNegLeft64[1] = -s.ClipLeftF;
    s.ClipBottomF = float(viewport.bottom) + 1.0f;
    if (m_bFrameStarted)
        LimitClipBounds();
}

// The clip bounds within the target and the z-buffer as they are while the frame runs, and
// within the 4096 columns that the perspective spans' run tables hold; an empty result keeps
// every line and column out.
void CSoftRasterizer::LimitClipBounds()
{
    RasterState& s = State();
    int64_t top = std::max<int64_t>(m_Viewport.top, 0);
    int64_t left = std::max<int64_t>(m_Viewport.left, 0);
    int64_t bottomEnd = int64_t(m_Viewport.bottom) + 1;
    int64_t rightEnd = int64_t(m_Viewport.right) + 1;
    for (const CSurface* surface : {static_cast<const CSurface*>(s.TargetSurface),
                                    static_cast<const CSurface*>(m_pZBuffer)})
    {
        if (!surface)
            continue;
        // Rows may run either way (a bottom-up surface has a negative pitch) but must hold the width.
        const bool usable = surface->pixels && std::abs(int64_t(surface->pitch)) >= int64_t(surface->width);
        bottomEnd = std::min<int64_t>(bottomEnd, usable ? surface->height : 0);
        rightEnd = std::min<int64_t>(rightEnd, usable ? surface->width : 0);
    }
    rightEnd = std::min<int64_t>(rightEnd, left + kMaxSpanColumns);
    if (bottomEnd <= top || rightEnd <= left)
    {
        bottomEnd = top;
        rightEnd = left;
    }
    s.ClipTop = int32_t(top);
    s.ClipBottomEnd = int32_t(bottomEnd);
    s.ClipLeft = int32_t(left);
    s.ClipRightEnd = int32_t(rightEnd);
    WriteClipFloats(s);
}

// ---- Colours, keys, blend ----------------------------------------------------------------------

void CSoftRasterizer::SetColor(uint32_t argb)
{
    m_nColor = argb;
    if (State().TargetSurface)
        State().PackedColor = PackColor(State().TargetSurface->format, m_nColor);
}

void CSoftRasterizer::SetColorKey(uint32_t argb)
{
    m_nKeyColor = argb;
    if (m_pTexture)
        State().ColorKey = PackColor(m_pTexture->format, m_nKeyColor);
}

void CSoftRasterizer::SetColorKeyIndex(uint32_t index)
{
    const uint32_t i = index & 0xFF;
    m_nKeyColor = i * 0x01010101u;
    State().ColorKey = i;
}

void CSoftRasterizer::SetBlendFactors(float red, float green, float blue, float)
{
    RasterState& s = State();
    s.BlendFactorR = BlendFactor(red);
    s.BlendFactorG = BlendFactor(green);
    s.BlendFactorB = BlendFactor(blue);
    s.BlendFactorsRB[0] = s.BlendFactorsRB[1] = (uint32_t(s.BlendFactorR) << 16) | s.BlendFactorB;
    s.BlendFactorsG[0] = s.BlendFactorsG[1] = uint32_t(s.BlendFactorG) << 16;
}

void CSoftRasterizer::GetBlendFactors(float out[4]) const
{
    const RasterState& s = State();
    out[0] = s.BlendFactorR * 0.03125f;
    out[1] = s.BlendFactorG * 0.03125f;
    out[2] = s.BlendFactorB * 0.03125f;
    out[3] = 0.0f;
}

// ---- Surfaces ----------------------------------------------------------------------------------

void CSoftRasterizer::SetTarget(CSurface* target)
{
    const uint32_t keyBefore = m_nKey;
    SetTargetFields(target);
    ForgetSelectionIfChanged(m_nSupportedCaps, keyBefore);
}

void CSoftRasterizer::SetTargetFields(CSurface* target)
{
    RasterState& s = State();
    s.TargetSurface = target;
    if (!target)
    {
        SetTargetByte(m_nKey, 0);
        return;
    }
    const CPixelFormat& format = target->format;
    s.PackedColor = PackColor(format, m_nColor);
    s.ColorKey = PackColor(format, m_nKeyColor);
    auto masks16 = [&s](uint32_t split, uint32_t pack, uint32_t red, uint32_t green, uint32_t redCarry,
                        uint32_t greenCarry) {
        s.ChannelSplitMask[0] = s.ChannelSplitMask[1] = split;
        s.PixelPackMask[0] = s.PixelPackMask[1] = pack;
        s.RedMask16 = red;
        s.GreenMask16 = green;
        s.RedCarryMask = redCarry;
        s.GreenCarryMask = greenCarry;
    };
    switch (format.bitsPerPixel)
    {
    case 8: SetTargetByte(m_nKey, TARGET_8); break;
    case 16:
        if (IsFormat(format, PF_R5G6B5))
        {
            SetTargetByte(m_nKey, TARGET_R5G6B5);
            masks16(0x07E0F81F, 0xF80000E0, 0xF800, 0x07E0, 0xFFFF0000, 0xFFFFF800);
        }
        else if (IsFormat(format, PF_R5G5B5) || IsFormat(format, PF_Z16))
        {
            SetTargetByte(m_nKey, TARGET_R5G5B5);
            masks16(0x03E07C1F, 0xFC0080E0, 0x7C00, 0x03E0, 0xFFFF8000, 0xFFFFFC00);
        }
        else
            SetTargetByte(m_nKey, TARGET_OTHER16);
        break;
    case 24:
    case 32:
        SetTargetByte(m_nKey, format.bitsPerPixel == 24 ? TARGET_24 : TARGET_32);
        s.ChannelSplitMask[0] = s.ChannelSplitMask[1] = 0x00FF00FF;
        s.PixelPackMask[0] = s.PixelPackMask[1] = 0xF80000E0;
        break;
    default:
        // No routine writes pixels of this depth: only "wireframe" (which draws nothing on it).
        SetTargetByte(m_nKey, 0);
        break;
    }
}

CSurface* CSoftRasterizer::GetTarget() const
{
    return State().TargetSurface;
}

void CSoftRasterizer::SetZBuffer(CSurface* zbuffer)
{
    const uint32_t before = m_nSupportedCaps;
    m_pZBuffer = zbuffer;
    if (zbuffer)
        m_nSupportedCaps |= CAPS_INTERPOLATE_W | CAPS_Z_TEST;
    else
        m_nSupportedCaps &= ~(CAPS_INTERPOLATE_W | CAPS_Z_TEST);
    ForgetSelectionIfChanged(before, m_nKey);
}

// A selection made for other surfaces or another key would survive a repeated request through the
// cache: once the supported features or the key change, the next request is scanned again.
void CSoftRasterizer::ForgetSelectionIfChanged(uint32_t supportedBefore, uint32_t keyBefore)
{
    if (supportedBefore != m_nSupportedCaps || keyBefore != m_nKey)
    {
        State().CurrentCaps = 0xFFFFFFFFu;
        State().CurrentKey = 0xFFFFFFFFu;
    }
}

void CSoftRasterizer::SetTexture(CSurface* texture)
{
    const uint32_t before = m_nSupportedCaps;
    m_pTexture = texture;
    // The kind bits describe the texture now set, never one set before.
    m_nSupportedCaps &= ~(CAPS_TEXTURED | CAPS_SHADOW_MAP | CAPS_Z32_MAP | CAPS_TEXELS32);
    if (texture)
        SetTextureFields(*texture);
    UpdateColourBlock();
    ForgetSelectionIfChanged(before, m_nKey);
}

void CSoftRasterizer::UpdateColourBlock()
{
    const bool before = m_bColourBlockInFront;
    m_bColourBlockInFront = (m_nSupportedCaps & CAPS_TEXELS8) && m_pTexture && m_pPalette && m_pTexture->pixels &&
                            m_pPalette->pixels && m_pTexture->format.bitsPerPixel == 8 &&
                            m_pPalette->pixels + kPaletteBlockBytes == m_pTexture->pixels;
    if (before != m_bColourBlockInFront)
    {
        State().CurrentCaps = 0xFFFFFFFFu;
        State().CurrentKey = 0xFFFFFFFFu;
    }
}

void CSoftRasterizer::SetTextureFields(CSurface& surface)
{
    RasterState& s = State();
    CSurface* texture = &surface;

    const uint32_t width = texture->width;
    const uint32_t height = texture->height;
    const int32_t pitch = texture->pitch;
    s.TexturePitch = pitch;
    s.TexelBase = texture->pixels;
    s.NegTextureWidth = -int32_t(width);
    s.NegTextureHeight = -int32_t(height);

    int wl = FloorLog2(width);
    int hl = FloorLog2(height);
    s.TextureRowShift = FloorLog2(uint32_t(std::max(pitch, 0))) + FloorLog2(texture->format.bitsPerPixel / 8);
    if (wl < 0 || (1u << wl) != width)
        ++wl;
    if (hl < 0 || (1u << hl) != height)
        ++hl;
    s.VScale = float(std::ldexp(1.0, 26 - hl) * height);
    s.UScale = float(std::ldexp(1.0, 26 - hl - wl) * width);
    const uint32_t uMask = hl >= 32 ? 0u : 0xFFFFFFFFu >> std::max(hl, 0);
    s.UMask[0] = s.UMask[1] = uMask;
    s.VMask[0] = s.VMask[1] = ~uMask;
    s.TexelShift[0] = 32 - hl - wl;
    s.TexelShift[1] = 0;

    const CPixelFormat& format = texture->format;
    if (IsFormat(format, PF_Z16))
    {
        // The shadow spans test a projected column and row against the map by one AND with the
        // negated sides: a range test only when both sides are powers of two.
        auto powerOfTwo = [](uint32_t n) { return n != 0 && (n & (n - 1)) == 0; };
        if (texture->pixels && powerOfTwo(width) && powerOfTwo(height) && pitch >= int32_t(width))
            m_nSupportedCaps |= CAPS_SHADOW_MAP;
    }
    else if (IsFormat(format, PF_Z32))
        m_nSupportedCaps |= CAPS_Z32_MAP;
    else
    {
        // The spans read 2^hl rows of exactly 2^wl texels of 1, 2 or 4 bytes: only such a surface
        // is a texture for them.
        const uint32_t bits = format.bitsPerPixel;
        const bool laidOut = texture->pixels && width > 0 && height > 0 && wl >= 0 && hl >= 0 &&
                             wl + hl <= 32 && wl < 31 && hl < 31 && int64_t(pitch) == (int64_t(1) << wl) &&
                             int64_t(height) >= (int64_t(1) << hl) && (bits == 8 || bits == 16 || bits == 32);
        if (laidOut)
        {
            m_nSupportedCaps |= CAPS_TEXTURED;
            if ((bits & ~7u) > 16)
                m_nSupportedCaps |= CAPS_TEXELS32;
        }
    }
}

void CSoftRasterizer::SetPalette(CSurface* palette)
{
    RasterState& s = State();
    const uint32_t before = m_nSupportedCaps;
    m_pPalette = palette;
    m_nSupportedCaps &= ~CAPS_TEXELS8;
    if (!palette)
    {
        UpdateColourBlock();
        ForgetSelectionIfChanged(before, m_nKey);
        return;
    }
    // The 8-bit spans read the whole colour block: a smaller surface is no palette for them.
    const int64_t bytes = palette->pitch >= int32_t(palette->width)
                              ? int64_t(palette->pitch) * palette->height * palette->BytesPerPixel()
                              : 0;
    if (palette->pixels && bytes >= int64_t(kPaletteBlockBytes))
    {
        m_nSupportedCaps |= CAPS_TEXELS8;
        s.PaletteTable = palette->pixels;
        s.PaletteTable2 = palette->pixels + 1536;
    }
    UpdateColourBlock();
    ForgetSelectionIfChanged(before, m_nKey);
}

void CSoftRasterizer::SetShadowTerms(const float matrix[16], float minU, float minV, float maxU, float maxV,
                                     float offsetU, float offsetV, int32_t bias)
{
    RasterState& s = State();
    for (int i = 0; i < 16; ++i)
        s.ShadowMatrix[i / 4][i % 4] = matrix[i];
    s.ShadowMinU = minU;
    s.ShadowMinV = minV;
    s.ShadowMaxU = maxU;
    s.ShadowMaxV = maxV;
    s.ShadowOffsetU = offsetU;
    s.ShadowOffsetV = offsetV;
    s.ShadowBias = bias;
}

// ---- Processor ---------------------------------------------------------------------------------

void CSoftRasterizer::SetProcessor(uint32_t features)
{
    const uint32_t keyBefore = m_nKey;
    m_nZMode = 0x106;
    uint32_t cls;
    if (features & CPU_FEATURE_3DNOW)
        cls = CLASS_K6;
    else if (features & CPU_FEATURE_MMX)
        cls = (features & CPU_FEATURE_SSE) ? CLASS_PENTIUM_III
              : (features & CPU_FEATURE_CMOV) ? CLASS_PENTIUM_II
                                              : CLASS_PENTIUM_MMX;
    else
        cls = (features & CPU_FEATURE_FPU) ? CLASS_FPU : CLASS_PORTABLE;
    m_nKey = (m_nKey & ~0xFFu) | cls;
    ForgetSelectionIfChanged(m_nSupportedCaps, keyBefore);
}

CPixelFormat& CSoftRasterizer::GetZFormat(CPixelFormat& out) const
{
    switch (m_nZMode)
    {
    case 0x206: out.SetFromId(PF_D16); break;
    case 0x106: out.SetFromId(PF_Z32); break;
    case 0x406: out.SetFromId(PF_D32); break;
    case 0x86:
    case 0x806:
    case 0x1006: out.SetFromId(PF_Z16); break;
    default: out.SetFromId(0); break;
    }
    return out;
}

// ---- Mode selection ----------------------------------------------------------------------------

namespace
{
// The first record from `from` on whose caps (split bit aside) equal r and whose key serves k. A
// key without a target format is served by no record.
const RasterMode* Scan(const RasterMode* from, uint32_t r, uint32_t k)
{
    if ((k & 0xFF00) == 0)
        return nullptr;
    for (const RasterMode* m = from; m < ModeTableEnd(); ++m)
        if ((m->Caps & ~CAPS_SPLIT_NARROW) == r && (m->Key & k) == k)
            return m;
    return nullptr;
}
} // namespace

void CSoftRasterizer::LoadMode(const RasterMode* mode)
{
    RasterState& s = State();
    m_pMode = mode;
    s.PolygonRoutine = mode->Polygon;
    s.TrapezoidRoutine = mode->Trapezoid;
    s.SpanRoutine = mode->Span;
}

void CSoftRasterizer::SelectMode(uint32_t caps, uint32_t key)
{
    RasterState& s = State();
    if (caps == s.CurrentCaps && key == s.CurrentKey)
        return;
    const uint32_t split = caps & CAPS_SPLIT_NARROW;
    uint32_t r = caps & ~CAPS_SPLIT_NARROW;
    const RasterMode* start = s.ModeIndex[key & 0xFF];
    if ((caps & CAPS_Z_PART) == (CAPS_INTERPOLATE_W | CAPS_Z_TEST))
        r |= m_nZMode;

    const RasterMode* chosen = GetModeTable();
    if (((r & CAPS_SURFACE_PART) | m_nSupportedCaps) == m_nSupportedCaps)
    {
        if (const RasterMode* found = start ? Scan(start, r, key) : nullptr)
        {
            // The 8-bit spans of the processor families read the colour block in front of the
            // texels and check nothing: without it there, such a record draws "wireframe".
            const bool readsBlockInFront = (found->Caps & CAPS_TEXELS8) && (found->Key & 0xFF) != CLASS_PORTABLE;
            if (!readsBlockInFront || m_bColourBlockInFront)
                chosen = found;
        }
        else
        {
            key = (key & 0xFF00) | CLASS_PORTABLE;
            if (const RasterMode* portable = Scan(GetModeTable(), r, key))
                chosen = portable;
        }
    }
    LoadMode(chosen);
    s.CurrentKey = key;
    s.CurrentCaps = r | (chosen->Caps & split);
}

// ---- The polygon buffer ------------------------------------------------------------------------

SoftVertex* CSoftRasterizer::PushVertex(const float vertex[4])
{
    RasterState& s = State();
    if (s.VertexCursor >= s.VertexBuffer + kVertexCapacity)
        return s.VertexCursor;
    s.VertexCursor->X = vertex[0];
    s.VertexCursor->Y = vertex[1];
    s.VertexCursor->W = vertex[3];
    return ++s.VertexCursor;
}

void CSoftRasterizer::SetVertexColor(const float terms[3])
{
    RasterState& s = State();
    if (s.VertexCursor >= s.VertexBuffer + kVertexCapacity)
        return;
    s.VertexCursor->Term0 = terms[0];
    s.VertexCursor->Term1 = terms[1];
    s.VertexCursor->Term2 = terms[2];
}

void CSoftRasterizer::DrawPolygon()
{
    RasterState& s = State();
    if (s.VertexCursor - s.VertexBuffer < 3)
        return;
    if (s.ClipBottomEnd <= s.ClipTop || s.ClipRightEnd <= s.ClipLeft)
        return;
    if (s.PolygonRoutine != PolygonWireframe)
    {
        // A routine that writes pixels needs the surfaces its mode reads, of the sizes it reads.
        const uint32_t caps = s.CurrentCaps;
        if (!m_bFrameStarted || !s.TargetSurface || !s.TargetPixels)
            return;
        if ((caps & CAPS_Z_TEST) &&
            (!m_pZBuffer || !s.ZPixels ||
             ((caps & CAPS_ZBUFFER32) && m_pZBuffer->format.bitsPerPixel != 32) ||
             ((caps & CAPS_ZBUFFER16) && m_pZBuffer->format.bitsPerPixel != 16)))
            return;
        // A record selected with its own key for another target (SelectMode with a record's caps
        // and key) writes pixels of its key's size: it draws only into a target of that size.
        if (KeyPixelBytes(m_pMode->Key) != s.TargetSurface->BytesPerPixel())
            return;
        if ((caps & CAPS_TEXTURED) && (!m_pTexture || !s.TexelBase || !TexelSizeFits(caps, *m_pTexture)))
            return;
        if ((caps & CAPS_SHADOW_MAP) && (!m_pTexture || !s.TexelBase))
            return;
    }
    if (s.CurrentCaps & CAPS_SPLIT_NARROW)
        DrawSplitPolygon();
    else
        s.PolygonRoutine();
}

void CSoftRasterizer::DrawSplitPolygon()
{
    RasterState& s = State();
    const SoftVertex* v = s.VertexBuffer;
    const bool wide =
        TruncPortable(std::fabs(v[0].X - v[1].X)) > 32 || TruncPortable(std::fabs(v[0].X - v[2].X)) > 32;
    if (wide || m_pMode == GetModeTable())
    {
        s.PolygonRoutine();
        return;
    }
    const RasterMode* own = m_pMode;
    const RasterMode* linear = own - 1;
    LoadMode(linear);
    s.CurrentCaps = linear->Caps;
    s.CurrentKey = linear->Key;
    s.PolygonRoutine();
    LoadMode(own);
    s.CurrentCaps = own->Caps;
    s.CurrentKey = own->Key;
}
