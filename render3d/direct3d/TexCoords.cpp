// Texture coordinates of the two stages (the mesh's own, an explicit array, or coordinates made
// per face corner), the fog factor per render vertex, and the end of one object.
#include "render3d/direct3d/MeshRenderer.h"

#include "core/Scheduler.h"
#include "math3d/Geometry.h"
#include "math3d/SqrtTables.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// The generation kinds GenerateTexCoords switches on for each stage. Any other value leaves that
// stage with null coordinates and its bit clear in the answer.
enum : int32_t
{
    kSource = 0,
    kReflection = 1,
    kScaled = 2,
    kLightSpot = 8,
    kPlanar = 16,
};

// Planar coordinates are the object-space distance along the face's two tangent axes times this
// scale. For example, a point 250 units along t gets u = 1.0.
constexpr float kPlanarScale = 0.004f;

// The reflection scratch of rigid objects: one camera-space normal per render vertex, shared by
// every renderer, grown when a mesh needs more.
std::vector<C3DVector>& ReflectionScratch()
{
    static std::vector<C3DVector> scratch; // released when the program ends
    return scratch;
}

float Dot(const C3DVector& a, const C3DVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Answers the mesh's own coordinates, three per face, only when the mesh flags them and holds
// enough. For example, 10 faces need at least 30 pairs, else this answers null.
const CTexCoord* MeshCoordinates(const CMesh& mesh)
{
    static_assert(sizeof(CDbPair) == sizeof(CTexCoord), "a pair is two floats");
    if (!(mesh.flags & MESH_TEXCOORDS) || mesh.texCoords.size() < 3 * size_t(mesh.faceCount))
        return nullptr;
    return reinterpret_cast<const CTexCoord*>(mesh.texCoords.data());
}
} // namespace

// stage & 1 folds any stage number into 0 or 1, so stage 2 writes stage 0. A null source makes
// GenerateTexCoords fall back to the mesh's own coordinates.
void CMeshRenderer::SetTexGen(int stage, int32_t kind, const CTexCoord* source)
{
    texGenKind[stage & 1] = kind;
    texSource[stage & 1] = source;
}

// kScaled uses offset + scale x coordinate. kLightSpot takes scale.u as the spot's radius and adds
// offset to what it makes.
void CMeshRenderer::SetTexTransform(int stage, const CTexCoord& offset, const CTexCoord& scale)
{
    texOffset[stage & 1] = offset;
    texScale[stage & 1] = scale;
}

// Mode 1 writes fog per vertex, mode 2 writes white specular, and any other mode adds nothing. The
// ramp in ComputeFog needs end below start.
void CMeshRenderer::SetFog(int32_t mode, float start, float end, float scale)
{
    fogMode = mode;
    fogStart = start;
    fogEnd = end;
    fogScale = scale;
}

// Writes one coordinate per corner, at 3f + k, into generatedTexCoords[s], skipping FACE_SKIPPED
// faces. Bit s of the answer is set when stage s got coordinates. The arrays must hold faceCount
// faces and 3 x faceCount corners.
uint32_t CMeshRenderer::GenerateTexCoords(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags)
{
    StageTime& record = stageTimes[STAGE_TEXCOORDS];
    record.start = GetClockSeconds();
    uint32_t answer = 0;
    const uint32_t faces = mesh.faceCount;
    for (int s = 0; s < 2; ++s)
    {
        // An explicit array set by SetTexGen wins over the mesh's own coordinates.
        const CTexCoord* source = texSource[s] ? texSource[s] : MeshCoordinates(mesh);
        CTexCoord* out = generatedTexCoords[s].data();
        switch (texGenKind[s])
        {
        case kSource:
            texCoords[s] = source;
            break;
        case kReflection:
            // A mesh without render vertices has no normals to reflect: its corners get (0.5, 0.5).
            if (!(flags & RENDER_DEFORMABLE))
            {
                CRelativeTransform t;
                t.Compute(camera.m_Frame, frame, 2);
                std::vector<C3DVector>& scratch = ReflectionScratch();
                // The scratch only grows, so a later, smaller mesh reuses it without reallocating.
                if (scratch.size() < mesh.vertexCount)
                    scratch.resize(mesh.vertexCount);
                for (uint32_t i = 0; i < mesh.vertexCount; ++i)
                    t.m_Matrix.Transform(scratch[i], C3DVector(mesh.normals[i].x, mesh.normals[i].y, mesh.normals[i].z));
                for (uint32_t f = 0; f < faces; ++f)
                    if (!(activeFaceFlags[f] & FACE_SKIPPED))
                        for (int k = 0; k < 3; ++k)
                        {
                            const size_t corner = 3 * size_t(f) + k;
                            // A corner or vertex outside the arrays gives a zero normal, which
                            // maps to (0.5, 0.5).
                            const uint16_t v = corner < mesh.cornerVertices.size() ? mesh.cornerVertices[corner] : 0xFFFF;
                            const C3DVector n = v < mesh.vertexCount ? scratch[v] : C3DVector();
                            // Maps normal x and y from -1..1 to 0..1. For example, the normal (1,
                            // 0, z) gives (1, 0.5).
                            out[3 * f + k].Set((n.x + 1.0f) * 0.5f, (n.y + 1.0f) * 0.5f);
                        }
            }
            else
            {
                // Deformable meshes read per-slot camera normals, computed here and timed under
                // their own stage.
                StageTime& normals = stageTimes[STAGE_CAMERA_NORMALS];
                normals.start = GetClockSeconds();
                ComputeCameraNormalsOfForm(mesh);
                normals.total += GetClockSeconds() - normals.start;
                for (uint32_t f = 0; f < faces; ++f)
                    if (!(activeFaceFlags[f] & FACE_SKIPPED))
                        for (int k = 0; k < 3; ++k)
                        {
                            const size_t corner = 3 * size_t(f) + k;
                            const uint16_t slot = corner < mesh.cornerNormals.size() ? mesh.cornerNormals[corner] : 0xFFFF;
                            const CCameraNormal n = slot < mesh.normalCount ? cameraNormals[slot] : CCameraNormal{};
                            out[3 * f + k].Set((n.x + 1.0f) * 0.5f, (n.y + 1.0f) * 0.5f);
                        }
            }
            texCoords[s] = out;
            break;
        case kScaled:
            // Scaling needs source coordinates; without them the stage gets none.
            if (!source)
            {
                texCoords[s] = nullptr;
                break;
            }
            for (uint32_t f = 0; f < faces; ++f)
                if (!(activeFaceFlags[f] & FACE_SKIPPED))
                    for (int k = 0; k < 3; ++k)
                    {
                        const CTexCoord& c = source[3 * f + k];
                        // For example, offset (0.5, 0), scale (2, 2) and coordinate (0.25, 0.1)
                        // give (1.0, 0.2).
                        out[3 * f + k].Set(texOffset[s].u + texScale[s].u * c.u, texOffset[s].v + texScale[s].v * c.v);
                    }
            texCoords[s] = out;
            break;
        case kLightSpot:
            // GenerateLightSpot may return early without writing out; the stage still answers out.
            GenerateLightSpot(frame, mesh, s);
            texCoords[s] = out;
            break;
        case kPlanar:
            for (uint32_t f = 0; f < faces; ++f)
            {
                if (activeFaceFlags[f] & FACE_SKIPPED)
                    continue;
                const C3DVector& n = mesh.facePlanes[f].m_Normal;
                // This first tangent vanishes when the normal lies along z. For example, n = (0,
                // 0, 1) gives (0, 0, 0), so the next candidate (-1, 0, 0) is taken. The 0.001 test
                // is on squared length.
                C3DVector t(n.y, -n.x, 0.0f);
                if (Dot(t, t) < 0.001f)
                {
                    t.Set(-n.z, 0.0f, n.x);
                    if (Dot(t, t) < 0.001f)
                        t.Set(0.0f, n.z, -n.y);
                }
                C3DVector b;
                // b = n x t is the second in-plane axis.
                CrossProduct(b, n, t);
                for (int k = 0; k < 3; ++k)
                {
                    const C3DVector& p = mesh.positions[mesh.faceIndices[3 * f + k]];
                    out[3 * f + k].Set(kPlanarScale * Dot(p, t), kPlanarScale * Dot(p, b));
                }
            }
            texCoords[s] = out;
            break;
        default:
            texCoords[s] = nullptr;
            break;
        }
        if (texCoords[s])
            answer |= 1u << s;
    }
    record.total += GetClockSeconds() - record.start;
    return answer;
}

// Uses only the first light. Its position in the object's local space, within radius R =
// texScale.u, maps to texture space. With no light, or when the spot cannot reach the mesh bounds,
// it sets clipAnd to 63 and writes nothing.
void CMeshRenderer::GenerateLightSpot(CFrame& frame, const CMesh& mesh, int s)
{
    if (m_Lights.empty())
    {
        clipAnd = 63;
        return;
    }
    const float R = texScale[s].u;
    CLight& light = const_cast<CLight&>(*m_Lights.front());
    light.m_Frame.UpdateWorld();
    frame.UpdateWorld();
    C3DVector d, r, L;
    // Light minus object position, inverse-rotated by the object's orientation and divided by its
    // scale, gives L in the mesh's own space.
    light.m_Frame.m_WorldPosition.Subtract(d, frame.m_WorldPosition);
    InverseRotateVector(r, frame.m_WorldOrientation, d);
    r.ScaleTo(L, 1.0f / frame.m_WorldScale);
    if (!SpheresOverlap(L, 2.0f * R, mesh.bounds.m_Center, mesh.bounds.m_Radius))
    {
        clipAnd = 63;
        return;
    }
    CTexCoord* out = generatedTexCoords[s].data();
    for (uint32_t f = 0; f < mesh.faceCount; ++f)
    {
        if (activeFaceFlags[f] & FACE_SKIPPED)
            continue;
        const CPlane& plane = mesh.facePlanes[f];
        const C3DVector& n = plane.m_Normal;
        // h is the light's signed distance from the face plane.
        const float h = Dot(L, n) - plane.m_D;
        if (std::fabs(h) >= R)
        {
            // The skip mark stays in activeFaceFlags, so the later stages and the other stage also
            // pass this face by.
            activeFaceFlags[f] |= FACE_SKIPPED;
            continue;
        }
        const C3DVector Q(L.x - h * n.x, L.y - h * n.y, L.z - h * n.z);
        // r2 is the squared radius of the circle cut from the plane by the sphere of radius R. For
        // example, R = 10 and h = 6 give k = 8 and c = 1/16.
        const float r2 = R * R - h * h;
        // A circle of no size has no coordinates: the face is left out like one at distance R.
        const float k = r2 == 0.0f ? 0.0f : FastSqrt(r2);
        // The negated test also catches a NaN k.
        if (!(k > 0.0f))
        {
            activeFaceFlags[f] |= FACE_SKIPPED;
            continue;
        }
        // A point on the circle's edge, k from Q, lands 0.5 from the offset.
        const float c = 0.5f / k;
        const uint16_t* idx = &mesh.faceIndices[3 * f];
        const C3DVector& p0 = mesh.positions[idx[0]];
        const C3DVector& p1 = mesh.positions[idx[1]];
        C3DVector T;
        // T runs along the face's first edge, and B = T x n is perpendicular to it in the face
        // plane.
        C3DVector(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z).FastNormalize(T);
        const C3DVector B(T.y * n.z - T.z * n.y, T.z * n.x - T.x * n.z, T.x * n.y - T.y * n.x);
        for (int corner = 0; corner < 3; ++corner)
        {
            const C3DVector& P = mesh.positions[idx[corner]];
            const C3DVector v(P.x - Q.x, P.y - Q.y, P.z - Q.z);
            out[3 * f + corner].Set(texOffset[s].u + c * Dot(v, T), texOffset[s].v + c * Dot(v, B));
        }
    }
}

uint32_t CMeshRenderer::GetDiffuseFlag(CCamera&, CFrame&, const CMesh&, uint32_t)
{
    // Only diffuseMode 1 asks for diffuse colours.
    return diffuseMode == 1 ? uint32_t(RENDER_DIFFUSE_COLORS) : 0u;
}

// Fog is carried in the alpha byte of each render vertex's specular colour. Clip codes and w are
// read through the vertex's position index.
uint32_t CMeshRenderer::ComputeFog(CCamera&, CFrame&, const CMesh& mesh, uint32_t)
{
    if (fogMode == 2)
    {
        for (uint32_t i = 0; i < mesh.vertexCount; ++i)
            specularColors[i] = 0xFFFFFFFF;
        specular = specularColors.data();
        return RENDER_SPECULAR_COLORS;
    }
    if (fogMode != 1)
        return 0;
    for (uint32_t i = 0; i < mesh.vertexCount; ++i)
    {
        const uint16_t p = mesh.vertexPositions[i];
        const uint8_t c = clipCodes[p];
        uint32_t value;
        // A near-clipped vertex gets full alpha and a far-clipped one gets zero.
        if (c & CLIPCODE_NEAR)
            value = 0xFF000000;
        else if (c & CLIPCODE_FAR)
            value = 0;
        else
        {
            const float w = screenPositions[p].w;
            // For example, start 100, end 20, scale 3.1875 and w = 60 give amount 127.5. That
            // makes n = 127 and alpha 128.
            if (w < fogEnd)
                value = 0;
            else if (w < fogStart)
            {
                // Truncated toward zero; only the low eight bits of 255 - n reach the alpha byte.
                const float amount = (fogStart - w) * fogScale;
                // The range check keeps the conversion defined; a non-finite or huge amount counts
                // as 0, giving alpha 255.
                const int64_t n = std::isfinite(amount) && std::fabs(amount) < 9.0e18f ? int64_t(amount) : 0;
                value = uint32_t(uint64_t(255 - n) & 0xFF) << 24;
            }
            else
                value = 0xFF000000;
        }
        specularColors[i] = value;
    }
    specular = specularColors.data();
    return RENDER_SPECULAR_COLORS;
}
