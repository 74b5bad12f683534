// Per-vertex lighting of one object: the world's lights prepared into records in the object's
// space (camera space for deformable objects), then the diffuse and specular colours of every
// render vertex that a kept face uses, computed as floats 0 to 255 and packed as 0xAARRGGBB.
#include "render3d/direct3d/MeshRenderer.h"

#include "core/Scheduler.h"
#include "math3d/SqrtTables.h"

#include <algorithm>
#include <cmath>

namespace
{
// Light-kind bits, tested against the copy of CLight::m_nKindFlags held in each LightRecord's
// flags.
constexpr uint32_t kAmbient = 0x1;
constexpr uint32_t kDirectional = 0x2;
constexpr uint32_t kPointPerObject = 0x4;
constexpr uint32_t kPoint = 0x8;
constexpr uint32_t kSpot = 0x10;
constexpr uint32_t kSpecular = 0x100;
// A three-bit field, not a single flag: PrepareLights compares the whole field with kConstantOnly,
// and AddLightContribution and AddSpecularContribution match kinds on its exact value.
constexpr uint32_t kAttenuation = 0x7000;
constexpr uint32_t kConstantOnly = 0x1000;
constexpr uint32_t kSwitchedOff = 0x10000000;
constexpr uint32_t kRanged = 0x20000000;

float Dot(const C3DVector& a, const C3DVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

C3DVector Sub(const C3DVector& a, const C3DVector& b) { return C3DVector(a.x - b.x, a.y - b.y, a.z - b.z); }

CColor Times(const CColor& a, const CColor& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void AddScaled(CColor& c, const CColor& v, float k)
{
    c.r += k * v.r;
    c.g += k * v.g;
    c.b += k * v.b;
    c.a += k * v.a;
}

// Computed in double and narrowed, so spot and specular exponents follow std::pow's rules for zero
// and negative bases.
float Power(float x, float y) { return float(std::pow(double(x), double(y))); }

// A world point carried into a frame's space.
C3DVector IntoSpace(CFrame& space, const C3DVector& world)
{
    // Undoes the frame's placement in order: translation, then rotation, then scale; e.g. world
    // (3, 0, 0) with the frame at (1, 0, 0), no rotation and scale 2 gives (1, 0, 0).
    C3DVector d, r, out;
    world.Subtract(d, space.m_WorldPosition);
    InverseRotateVector(r, space.m_WorldOrientation, d);
    return r.ScaleTo(out, 1.0f / space.m_WorldScale);
}

// (0, 0, -1) turned by the light's orientation, then back by the frame's.
C3DVector LightDirection(const CLight& light, CFrame& space)
{
    C3DVector world, out;
    RotateVector(world, light.m_Frame.m_WorldOrientation, C3DVector(0.0f, 0.0f, -1.0f));
    InverseRotateVector(out, space.m_WorldOrientation, world);
    return out;
}

// Steps 1 and 5 of a record: every field zero, the colours times 255, the spot values, the flags.
LightRecord BaseRecord(const CLight& light)
{
    // The colours are taken to 0 to 255 so that the sums of the lighting passes pack directly;
    // SetRange may later replace exponent for ranged spots.
    LightRecord r;
    r.ambientColor = light.m_Ambient.Scale(255.0f);
    r.diffuseColor = light.m_Diffuse.Scale(255.0f);
    r.specularColor = light.m_Specular.Scale(255.0f);
    r.exponent = light.m_fExponent;
    r.coneCosine = light.m_fConeCosine;
    r.flags = light.m_nKindFlags;
    return r;
}

// 1 / x, or 0 where x is not above 0 (an empty range or cone lights nothing through it).
float PositiveReciprocal(float x) { return x > 0.0f ? 1.0f / x : 0.0f; }

// The ranged values: a point light's 1 / (end - start), a spot's 1 / (inner - cone cosine) and
// 1 / end.
void SetRange(LightRecord& r, const CLight& light)
{
    // The raw values are stored first; the derived ones then overwrite a slot. For a point light
    // starting at 2 and ending at 6, attenuation[2] becomes 0.25, the scale used by the smooth
    // fall-off in AddLightContribution.
    const float a0 = light.m_fRange, a1 = light.m_fAttenuation1, a2 = light.m_fAttenuation2;
    r.attenuation[0] = a0;
    r.attenuation[1] = a1;
    r.attenuation[2] = a2;
    if (r.flags & kPoint)
        r.attenuation[2] = PositiveReciprocal(a1 - a0);
    else if (r.flags & kSpot)
    {
        // For a spot, exponent no longer holds a power but the ramp scale of the ranged spot case,
        // and rangeScale gives fall = 1 - D / end.
        r.exponent = PositiveReciprocal(a2 - r.coneCosine);
        r.rangeScale = PositiveReciprocal(a1);
    }
}

uint32_t PackChannel(float v)
{
    // Not a number, or below 0, gives 0; above 255 gives 255; else truncated.
    if (!(v > 0.0f))
        return 0;
    if (v > 255.0f)
        return 255;
    return uint32_t(v);
}

// The emissive packing of a vertex without lights: truncated, anything not below 256 read as
// unsigned (negative values too) gives 255.
uint32_t PackEmissiveChannel(float v)
{
    if (!(v < 256.0f) || !(v > -1.0f))
        return 255;
    const int32_t i = int32_t(v);
    return i < 0 ? 255 : uint32_t(i);
}

CColor Unpack(uint32_t c)
{
    // The inverse of PackLightColor's byte layout, each channel back as a float 0 to 255 so that
    // it can be added to lit colours.
    return {float((c >> 16) & 0xFF), float((c >> 8) & 0xFF), float(c & 0xFF), float(c >> 24)};
}
} // namespace

// Example: r 300, g 128.6, b -5, a 255 give 0xFFFF8000.
uint32_t PackLightColor(const CColor& c)
{
    return PackChannel(c.a) << 24 | PackChannel(c.r) << 16 | PackChannel(c.g) << 8 | PackChannel(c.b);
}

void CMeshRenderer::PrepareLights(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags)
{
    // The records are rebuilt on each call; the diffuse and specular passes read them afterwards
    // and fill in their material products.
    lightRecords.clear();
    // The object's world transform must be current before IntoSpace and LightDirection read it.
    frame.UpdateWorld();
    if (!(flags & RENDER_DEFORMABLE))
    {
        for (const CLight* light : m_Lights)
        {
            // Switched-off lights are dropped only in this branch; the deformable branch below
            // prepares every light.
            if (light->m_nKindFlags & kSwitchedOff)
                continue;
            // UpdateWorld changes the light's frame, hence the cast away from const.
            CLight& l = const_cast<CLight&>(*light);
            l.m_Frame.UpdateWorld();
            LightRecord r = BaseRecord(l);
            r.position = IntoSpace(frame, l.m_Frame.m_WorldPosition);
            if (r.flags & (kDirectional | kSpot))
                r.direction = LightDirection(l, frame);
            // A per-object light gets one direction for the whole mesh, from the bounds centre
            // toward the light, and is then lit like a directional light.
            if (r.flags & kPointPerObject)
                Sub(r.position, mesh.bounds.m_Center).FastNormalize(r.direction);
            if (r.flags & kAttenuation)
            {
                // With only the constant term, the attenuation bits are cleared and the diffuse
                // colour is divided once here instead of per vertex; a range of 4 quarters it.
                if ((r.flags & kAttenuation) == kConstantOnly)
                {
                    r.flags &= ~kAttenuation;
                    // A constant term that is not above 0 divides nothing.
                    if (l.m_fRange > 0.0f)
                        r.diffuseColor = r.diffuseColor.Scale(1.0f / l.m_fRange);
                }
                else
                {
                    r.attenuation[0] = l.m_fRange;
                    r.attenuation[1] = l.m_fAttenuation1;
                    r.attenuation[2] = l.m_fAttenuation2;
                }
            }
            // Ranged lights rewrite the attenuation slots again with SetRange's derived values.
            if (r.flags & kRanged)
                SetRange(r, l);
            lightRecords.push_back(r);
        }
        return;
    }
    // Deformable objects are lit in camera space: their positions and normals come from the
    // camera-space passes.
    camera.m_Frame.UpdateWorld();
    C3DVector origin;
    // The object's origin seen from the camera, used as the per-object light's reference point
    // instead of the bounds centre.
    frame.GetPosition(origin, &camera.m_Frame);
    for (const CLight* light : m_Lights)
    {
        CLight& l = const_cast<CLight&>(*light);
        l.m_Frame.UpdateWorld();
        LightRecord r = BaseRecord(l);
        // Here the attenuation values are copied for every light, and a constant-only field is not
        // folded into the colour.
        r.attenuation[0] = l.m_fRange;
        r.attenuation[1] = l.m_fAttenuation1;
        r.attenuation[2] = l.m_fAttenuation2;
        if (r.flags & kRanged)
            SetRange(r, l);
        // 0x7018 holds the bits of kAttenuation, kPoint and kSpot: a position is computed only for
        // lights that use one.
        if (r.flags & 0x7018)
            r.position = IntoSpace(camera.m_Frame, l.m_Frame.m_WorldPosition);
        if (r.flags & (kDirectional | kSpot))
            r.direction = LightDirection(l, camera.m_Frame);
        if (r.flags & kPointPerObject)
            Sub(r.position, origin).FastNormalize(r.direction);
        lightRecords.push_back(r);
    }
}

void CMeshRenderer::AddLightContribution(CColor& colour, const LightRecord& r, const C3DVector& p,
                                         const C3DVector& n) const
{
    // Keeps kRanged, the attenuation field and the seven low bits, so kSpecular and kSwitchedOff
    // do not change which case is taken.
    const uint32_t kind = r.flags & 0x2000707F;
    const float a0 = r.attenuation[0], a1 = r.attenuation[1], a2 = r.attenuation[2];
    if (kind == kDirectional || kind == kPointPerObject || kind == 0x3004 || kind == 0x5004 || kind == 0x7004)
    {
        // Lambert term against the record's direction; a vertex facing away gets nothing.
        const float k = Dot(r.direction, n);
        if (!(k > 0.0f))
            return;
        if (kind == kDirectional || kind == kPointPerObject)
        {
            AddScaled(colour, r.diffuseProduct, k);
            return;
        }
        const C3DVector d = Sub(r.position, p);
        const float dd = Dot(d, d);
        // Example: a0 1, a1 0.5, a2 0 and the light 2 away give q 2, so half of k is added.
        const float q = a0 + a1 * std::sqrt(dd) + a2 * dd;
        if (q > 0.0f)
            AddScaled(colour, r.diffuseProduct, k / q);
        return;
    }
    const C3DVector d = Sub(r.position, p);
    const float dn = Dot(d, n);
    // Only the listed kinds go on to the distance terms; any other kind, such as ambient alone,
    // adds nothing to the diffuse sum.
    switch (kind)
    {
    case kPoint:
    case 0x1008:
    case 0x3008:
    case 0x7008:
    case 0x5008:
    case kSpot:
    case 0x1010:
    case 0x3010:
    case 0x7010:
    case 0x5010:
    case kRanged | kPoint:
    case kRanged | kSpot:
        break;
    default:
        return;
    }
    const float dd = Dot(d, d);
    const float D = FastSqrt(dd);
    // A ranged light adds nothing at or beyond its end distance a1.
    if ((kind & kRanged) && !(D < a1))
        return;
    if (!(dn > 0.0f))
        return;
    // dn over the distance: the cosine between n and the direction to the light when n has unit
    // length.
    const float cosine = dn / D;
    float s = 0.0f;
    if (kind & kSpot)
    {
        // The dot of the record's direction with the unit vector from the vertex toward the light.
        s = (r.direction.x * (d.x / D) + r.direction.y * (d.y / D) + r.direction.z * (d.z / D));
        // Outside the cone, or behind the light (a cone cosine below 0 would take the power of a
        // negative number), nothing.
        if (!(s > r.coneCosine) || s < 0.0f)
            return;
    }
    switch (kind)
    {
    case kPoint:
        AddScaled(colour, r.diffuseProduct, cosine);
        return;
    case kSpot:
        AddScaled(colour, r.diffuseProduct, Power(s, r.exponent) * cosine);
        return;
    case kRanged | kPoint:
    {
        // Full strength up to the start a0, then g = 1 - b²(3 - 2b) with b = (D - a0) / (end -
        // start); start 2, end 6 and D 4 give b 0.5 and g 0.5.
        float g = 1.0f;
        if (D > a0)
        {
            const float b = (D - a0) * a2;
            g = 1.0f - b * b * (3.0f - 2.0f * b);
        }
        AddScaled(colour, r.diffuseProduct, cosine * g);
        return;
    }
    case kRanged | kSpot:
    {
        // Inside the inner cosine a2 the spot gives s; between the cone and the inner cosine it
        // ramps, e.g. cone 0.8, inner 0.9 and s 0.85 give exponent 10 and s × 0.5, both times the
        // linear fall over distance.
        const float fall = 1.0f - D * r.rangeScale;
        const float f = s > a2 ? s * fall : s * (s - r.coneCosine) * r.exponent * fall;
        AddScaled(colour, r.diffuseProduct, cosine * f);
        return;
    }
    default:
        break;
    }
    // When the attenuation field equals 0x5000, the linear term a1 × D is left out of the divisor.
    const bool linear = (kind & kAttenuation) != 0x5000;
    const float q = linear ? a0 + a1 * D + a2 * (D * D) : a0 + a2 * (D * D);
    // A divisor that is not above 0 attenuates nothing: the light adds nothing there.
    if (!(q > 0.0f))
        return;
    const float k = (kind & kSpot) ? Power(s, r.exponent) * cosine / q : cosine / q;
    AddScaled(colour, r.diffuseProduct, k);
}

void CMeshRenderer::AddSpecularContribution(CColor& colour, const LightRecord& r, const C3DVector& e,
                                            const C3DVector& p, const C3DVector& n) const
{
    // Only specular lights whose attenuation field is one of the listed values are handled; any
    // other combination adds no highlight.
    const uint32_t kind = r.flags & 0x7100;
    if (kind != 0x100 && kind != 0x1100 && kind != 0x3100 && kind != 0x5100 && kind != 0x7100)
        return;
    C3DVector l, v, h;
    Sub(r.position, p).FastNormalize(l);
    Sub(e, p).FastNormalize(v);
    // Half vector between the directions to the light and to the eye; the highlight needs both n ·
    // l and n · h above 0.
    C3DVector(v.x + l.x, v.y + l.y, v.z + l.z).FastNormalize(h);
    const float g = Dot(n, h);
    if (!(Dot(n, l) > 0.0f) || !(g > 0.0f))
        return;
    float k = Power(g, r.shininess);
    if (kind != 0x100)
    {
        const C3DVector d = Sub(r.position, p);
        const float dd = Dot(d, d);
        const float q = r.attenuation[0] + r.attenuation[1] * std::sqrt(dd) + r.attenuation[2] * dd;
        // A divisor of exactly 0 leaves the highlight unattenuated instead of dividing.
        if (q != 0.0f)
            k = k / q;
    }
    AddScaled(colour, r.specularProduct, k);
}

namespace
{
// Runs body(first, end, material) for each submesh's range of render vertices.
template <typename Body> void ForEachSubmesh(const CMeshRenderer& r, const CMesh& mesh, Body body)
{
    uint32_t first = 0;
    // Submesh ranges are consecutive in the render vertices: the walk stops at the shorter list or
    // at vertexCount, and the last end is clamped to vertexCount.
    const size_t count = std::min(r.materials.size(), mesh.submeshVertexCounts.size());
    for (size_t s = 0; s < count && first < mesh.vertexCount; ++s)
    {
        const uint32_t end = std::min(mesh.vertexCount, first + mesh.submeshVertexCounts[s]);
        // A submesh without a material is skipped, but its range still advances first.
        if (r.materials[s])
            body(first, end, *r.materials[s]);
        first = end;
    }
}
} // namespace

uint32_t* CMeshRenderer::ComputeDiffuse(CCamera&, CFrame&, const CMesh& mesh, uint32_t flags)
{
    if (lightRecords.empty())
    {
        // Without lights, a given diffuse array is returned as it is; otherwise each vertex gets
        // its material's emissive colour.
        if (diffuse)
            return diffuse;
        ForEachSubmesh(*this, mesh, [&](uint32_t first, uint32_t end, const CRenderMaterial& m) {
            const CColor e = m.EmissiveColor().Scale(255.0f);
            const uint32_t packed = PackEmissiveChannel(e.a) << 24 | PackEmissiveChannel(e.r) << 16 |
                                    PackEmissiveChannel(e.g) << 8 | PackEmissiveChannel(e.b);
            for (uint32_t i = first; i < end; ++i)
                diffuseColors[i] = packed;
        });
        return diffuseColors.data();
    }
    const bool deformable = (flags & RENDER_DEFORMABLE) != 0;
    if (deformable)
    {
        const double start = GetClockSeconds();
        stageTimes[STAGE_CAMERA_NORMALS].start = start;
        ComputeCameraNormalsOfForm(mesh);
        stageTimes[STAGE_CAMERA_NORMALS].total += GetClockSeconds() - start;
    }
    CColor ambient;
    // Ambient from every ambient record is summed once, then scaled by each material's ambient
    // colour.
    for (const LightRecord& r : lightRecords)
        if (r.flags & kAmbient)
            ambient = ambient.Add(r.ambientColor);
    ForEachSubmesh(*this, mesh, [&](uint32_t first, uint32_t end, const CRenderMaterial& m) {
        CColor base;
        // Emissive is added only without a given diffuse array; such an array is added per vertex
        // instead.
        if (!diffuse)
            base = m.EmissiveColor().Scale(255.0f);
        base = base.Add(Times(m.AmbientColor(), ambient));
        // The records are shared by all submeshes, so each one's products are recomputed for the
        // current material.
        for (LightRecord& r : lightRecords)
            r.diffuseProduct = Times(m.Color(), r.diffuseColor);
        for (uint32_t i = first; i < end; ++i)
        {
            const uint16_t position = mesh.vertexPositions[i];
            // Vertices whose position carries none of these codes are skipped and keep the value
            // they had in diffuseColors.
            if (!(clipCodes[position] & (CLIPCODE_USED | CLIPCODE_NEAR | CLIPCODE_FAR)))
                continue;
            CColor c = base;
            if (diffuse)
                c = c.Add(Unpack(diffuse[i]));
            C3DVector p, n;
            if (deformable)
            {
                const CVector4& cp = cameraPositions[position];
                const uint16_t slot = mesh.vertexNormalSlots[i];
                // A normal slot beyond the mesh's normals reads as a zero normal.
                const CCameraNormal cn = slot < mesh.normalCount ? cameraNormals[slot] : CCameraNormal{};
                p.Set(cp.x, cp.y, cp.z);
                n.Set(cn.x, cn.y, cn.z);
            }
            else
            {
                // Lights were put into object space, so the mesh's own positions and normals are
                // used here.
                p = mesh.positions[position];
                n.Set(mesh.normals[i].x, mesh.normals[i].y, mesh.normals[i].z);
            }
            for (const LightRecord& r : lightRecords)
                AddLightContribution(c, r, p, n);
            diffuseColors[i] = PackLightColor(c);
        }
    });
    return diffuseColors.data();
}

uint32_t* CMeshRenderer::ComputeSpecular(CCamera&, CFrame&, const CMesh& mesh, uint32_t flags)
{
    if (lightRecords.empty())
        return specularColors.data();
    const bool deformable = (flags & RENDER_DEFORMABLE) != 0;
    if (deformable)
    {
        const double start = GetClockSeconds();
        stageTimes[STAGE_CAMERA_NORMALS].start = start;
        ComputeCameraNormalsOfForm(mesh);
        stageTimes[STAGE_CAMERA_NORMALS].total += GetClockSeconds() - start;
    }
    // Deformable objects are lit in camera space, where the eye is the origin.
    const C3DVector eye = deformable ? C3DVector() : eyePosition;
    ForEachSubmesh(*this, mesh, [&](uint32_t first, uint32_t end, const CRenderMaterial& m) {
        // The products and shininess are set before the RENDER_SPECULAR check, so records are
        // updated even when no highlight is computed.
        for (LightRecord& r : lightRecords)
            if (r.flags & kSpecular)
            {
                r.specularProduct = Times(m.SpecularColor(), r.specularColor);
                r.shininess = m.SpecularPower();
            }
        if (!(flags & RENDER_SPECULAR))
            return;
        for (uint32_t i = first; i < end; ++i)
        {
            const uint16_t position = mesh.vertexPositions[i];
            // Stricter than the diffuse pass: a position only beyond the near or far plane is
            // skipped here.
            if (!(clipCodes[position] & CLIPCODE_USED))
                continue;
            CColor c;
            C3DVector p, n;
            if (deformable)
            {
                const CVector4& cp = cameraPositions[position];
                const uint16_t slot = mesh.vertexNormalSlots[i];
                const CCameraNormal cn = slot < mesh.normalCount ? cameraNormals[slot] : CCameraNormal{};
                p.Set(cp.x, cp.y, cp.z);
                n.Set(cn.x, cn.y, cn.z);
            }
            else
            {
                p = mesh.positions[position];
                n.Set(mesh.normals[i].x, mesh.normals[i].y, mesh.normals[i].z);
            }
            for (const LightRecord& r : lightRecords)
                if (r.flags & kSpecular)
                    AddSpecularContribution(c, r, eye, p, n);
            specularColors[i] = PackLightColor(c);
        }
    });
    return specularColors.data();
}

void CMeshRenderer::ComputeCameraNormals(const CMesh& mesh)
{
    // Slots are cleared up to the smaller of the normal count and vertexCapacity; corners naming a
    // slot beyond that are ignored below.
    const uint32_t slots = std::min(mesh.normalCount, vertexCapacity);
    for (uint32_t i = 0; i < slots; ++i)
        cameraNormals[i] = CCameraNormal{};
    // A mesh without render vertices has no corner normals.
    const uint32_t faces = mesh.cornerNormals.size() >= 3 * size_t(mesh.faceCount) ? mesh.faceCount : 0;
    const uint16_t* corners = mesh.cornerNormals.data();
    const uint16_t* idx = mesh.faceIndices.data();
    for (uint32_t f = 0; f < faces; ++f, corners += 3, idx += 3)
    {
        C3DVector n;
        C3DVector(faceNormals[f].x, faceNormals[f].y, faceNormals[f].z).FastNormalize(n);
        // A kept face adds its normal to all three corners, a skipped face only to corners at used
        // positions.
        const bool kept = !(faceFlags[f] & FACE_SKIPPED);
        for (int k = 0; k < 3; ++k)
        {
            if (!kept && !(clipCodes[idx[k]] & CLIPCODE_USED))
                continue;
            const uint16_t slot = corners[k];
            if (slot >= slots)
                continue; // a slot outside the mesh's normals has no entry
            CCameraNormal& e = cameraNormals[slot];
            e.x += n.x;
            e.y += n.y;
            e.z += n.z;
            e.used = 1;
        }
    }
    // Only slots that received a face normal are normalised; the others stay zero with used 0.
    for (uint32_t i = 0; i < slots; ++i)
    {
        CCameraNormal& e = cameraNormals[i];
        if (!e.used)
            continue;
        C3DVector n;
        C3DVector(e.x, e.y, e.z).FastNormalize(n);
        e.x = n.x;
        e.y = n.y;
        e.z = n.z;
    }
}
