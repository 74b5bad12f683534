// Near and far plane clipping of the faces that the software path draws at once: the triangle is
// cut against the slab near <= z <= far in camera space, the new corners are projected here,
// and the polygon of 3 to 5 vertices is drawn with the mode already selected.
#include "render3d/direct3d/SoftwarePath.h"

#include "render3d/software/SoftRasterizer.h"

using namespace softpath;

namespace
{
// Where a corner lies against the near and far planes of the slab.
enum Region
{
    kInside,
    kNearOut,
    kFarOut,
};

// The near bit is tested first, so a code with both bits set counts as near out.
Region RegionOf(uint8_t code)
{
    if (code & CLIPCODE_NEAR)
        return kNearOut;
    if (code & CLIPCODE_FAR)
        return kFarOut;
    return kInside;
}

// What a corner carries along an edge.
struct Corner
{
    const CVector4* camera;
    const CVector4* screen;
    CColor colour;
    CTexCoord uv;
    Region region;
};
} // namespace

// Builds the clipped polygon straight into the global raster vertex buffer; the face is the one
// that drawFaceIndices, drawCornerVertices and texCoords currently point at, so the caller
// advances them after the call.
template <uint32_t Key>
void CMeshRenderer::ClipFace(CCamera& camera)
{
    using Traits = KeyTraits<Key>;
    raster::RasterState& state = raster::g_RasterState;
    // The vertex count tested at the end is measured from this rewound cursor, so the buffer holds
    // only this face.
    state.VertexCursor = state.VertexBuffer;

    Corner corners[3];
    for (int k = 0; k < 3; ++k)
    {
        const uint16_t position = drawFaceIndices[k];
        corners[k].camera = &cameraPositions[position];
        corners[k].screen = &screenPositions[position];
        corners[k].region = RegionOf(clipCodes[position]);
        if constexpr (Traits::kDiffuse)
            ArgbToColor(diffuse[drawCornerVertices[k]], corners[k].colour);
        // texCoords already points at this face's three entries, so k indexes its corners
        // directly.
        if constexpr (Traits::kTex0)
            corners[k].uv = texCoords[0][k];
    }
    // A broken frame (camera positions that are not numbers) draws nothing.
    for (const Corner& c : corners)
        if (!std::isfinite(c.camera->x) || !std::isfinite(c.camera->y) || !std::isfinite(c.camera->z) ||
            (c.region == kInside && !IsFinite(*c.screen)))
            return;

    // Both emitters stop writing at capacity, so a polygon is cut short rather than run past the
    // buffer.
    raster::SoftVertex* const end = state.VertexBuffer + raster::kVertexCapacity;
    auto emitCorner = [&](const Corner& c) {
        raster::SoftVertex* v = state.VertexCursor;
        if (v >= end)
            return;
        v->X = c.screen->x;
        v->Y = c.screen->y;
        v->W = c.screen->w;
        if constexpr (Traits::kDiffuse)
        {
            v->Term0 = c.colour.r;
            v->Term1 = c.colour.g;
            v->Term2 = c.colour.b;
        }
        if constexpr (Traits::kTex0)
        {
            v->U = c.uv.u;
            v->V = c.uv.v;
        }
        ++state.VertexCursor;
    };
    auto emitCrossing = [&](const Corner& prev, const Corner& cur, float plane) {
        raster::SoftVertex* v = state.VertexCursor;
        if (v >= end)
            return;
        // t is the fraction of the edge from prev to cur where z reaches the plane: prev.z 0.5,
        // cur.z 2.5 and a near plane of 1 give t = 0.25, and x, y, colour and uv all move the same
        // quarter of the way.
        const float t = (plane - prev.camera->z) / (cur.camera->z - prev.camera->z);
        const float x = prev.camera->x + t * (cur.camera->x - prev.camera->x);
        const float y = prev.camera->y + t * (cur.camera->y - prev.camera->y);
        // The new point lies on the plane, so its w is 1/plane and it is projected here with the
        // camera's focal lengths and centre.
        const float w = 1.0f / plane;
        v->X = x * camera.m_FocalX * w + camera.m_CenterX;
        v->Y = y * camera.m_FocalY * w + camera.m_CenterY;
        v->W = w;
        if constexpr (Traits::kDiffuse)
        {
            v->Term0 = prev.colour.r + t * (cur.colour.r - prev.colour.r);
            v->Term1 = prev.colour.g + t * (cur.colour.g - prev.colour.g);
            v->Term2 = prev.colour.b + t * (cur.colour.b - prev.colour.b);
        }
        if constexpr (Traits::kTex0)
        {
            v->U = prev.uv.u + t * (cur.uv.u - prev.uv.u);
            v->V = prev.uv.v + t * (cur.uv.v - prev.uv.v);
        }
        ++state.VertexCursor;
    };

    const float nearPlane = camera.m_Near, farPlane = camera.m_Far;
    // Each edge emits its crossings and then cur if cur is inside, so the vertices follow the
    // triangle's winding.
    static constexpr int kEdges[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    for (const auto& edge : kEdges)
    {
        const Corner& prev = corners[edge[0]];
        const Corner& cur = corners[edge[1]];
        // Example: corner 0 near out with 1 and 2 inside gives crossing(2,0), crossing(0,1),
        // corner 1, corner 2: four vertices.
        switch (cur.region)
        {
        case kInside:
            if (prev.region == kNearOut)
                emitCrossing(prev, cur, nearPlane);
            else if (prev.region == kFarOut)
                emitCrossing(prev, cur, farPlane);
            emitCorner(cur);
            break;
        // An outside corner is never emitted itself; only the points where its edges meet the slab
        // are.
        case kNearOut:
            if (prev.region == kInside)
                emitCrossing(prev, cur, nearPlane);
            else if (prev.region == kFarOut)
            {
                // An edge from beyond far to before near meets the far plane first along the edge;
                // with one corner far out, one near out and one inside, this is how the polygon
                // reaches five vertices.
                emitCrossing(prev, cur, farPlane);
                emitCrossing(prev, cur, nearPlane);
            }
            break;
        case kFarOut:
            if (prev.region == kInside)
                emitCrossing(prev, cur, farPlane);
            else if (prev.region == kNearOut)
            {
                emitCrossing(prev, cur, nearPlane);
                emitCrossing(prev, cur, farPlane);
            }
            break;
        }
    }
    // Fewer than three vertices, as when every corner is out on the same side, draw nothing.
    if (state.VertexCursor - state.VertexBuffer >= 3)
        m_pRasterizer->DrawPolygon();
}

// One instance per key of SOFTPATH_FOR_EACH_KEY, the list the variant dispatcher switches over.
#define SOFTPATH_INSTANTIATE(k) template void CMeshRenderer::ClipFace<k>(CCamera&);
SOFTPATH_FOR_EACH_KEY(SOFTPATH_INSTANTIATE)
#undef SOFTPATH_INSTANTIATE
