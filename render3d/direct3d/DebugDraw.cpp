// The debug drawing of 3D objects.
#include "render3d/direct3d/DebugDraw.h"

#include "core/Scheduler.h"
#include "display/BitmapFont.h"
#include "display/Draw.h"
#include "math3d/ScreenTruncate.h"
#include "render3d/direct3d/MeshRenderer.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kGreen = 0xFF00FF00;
constexpr uint32_t kBlue = 0xFF0000FF;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kGrey = 0xFF808080;
// The length of each drawn axis, in the frame's local units.
constexpr float kAxisLength = 10.0f;
// The length of the grey vertex-normal segments that DrawMeshFace draws.
constexpr float kNormalLength = 50.0f;
constexpr float kDegree = 3.14159265358979f / 180.0f;

// Owned here: DebugRenderer creates it and DestroyDebugRenderer deletes it.
CMeshRenderer* g_renderer = nullptr;
// A running total that only DrawMeshWireframe adds to; nothing here resets it.
double g_wireframeTime = 0.0;

// The outline buffer of the wireframe emitters.
struct Outline
{
    // A face cut at the near and far planes has at most five corners, well under this cap. Add
    // drops any point past it without a sign.
    static constexpr int kCapacity = 64;
    CIntPoint points[kCapacity];
    int count = 0;
    CSurface* surface = nullptr;
    CScreenRect clip;
    uint32_t colour = 0;

    void Add(const CIntPoint& p)
    {
        if (count < kCapacity)
            points[count++] = p;
    }
    // The outline as a closed polygon.
    void Draw()
    {
        // The modulo closes the outline: with three points it draws 0-1, 1-2 and 2-0. A single
        // point gives a line from the point to itself, and no points gives nothing.
        for (int i = 0; i < count; ++i)
            DrawLineInRect(*surface, points[i], points[(i + 1) % count], clip, colour);
        // Emptied so the next face starts a fresh outline.
        count = 0;
    }
} g_outline;

// A point of the frame's local space in the camera's view space.
C3DVector ToView(CCamera& camera, CFrame& frame, const C3DVector& p)
{
    // Both world transforms are refreshed first, because every field read below is a world value.
    camera.m_Frame.UpdateWorld();
    frame.UpdateWorld();
    C3DVector scaled, turned, world, d, back, v;
    // Local to world is scale, then rotate, then translate. World to view undoes the camera's
    // transform in reverse order: subtract its position, inverse-rotate, then divide by its scale.
    p.ScaleTo(scaled, frame.m_WorldScale);
    RotateVector(turned, frame.m_WorldOrientation, scaled);
    turned.Add(world, frame.m_WorldPosition);
    world.Subtract(d, camera.m_Frame.m_WorldPosition);
    InverseRotateVector(back, camera.m_Frame.m_WorldOrientation, d);
    return back.ScaleTo(v, 1.0f / camera.m_Frame.m_WorldScale);
}

// The screen point of a view-space point; false when it is not drawn: nearer than the near plane,
// or at the depth of the reference point of a projection from it (which has no image).
bool ProjectView(const CCamera& camera, const C3DVector& v, CIntPoint& out)
{
    // A point nearer than the near plane gets no screen position at all.
    if (camera.GetClipFlags(v) & CLIP_NEAR)
        return false;
    const uint32_t mode = camera.m_Mode & 0xF;
    // These modes divide by v.z minus the eye's z, so an equal depth is refused before Project is
    // called.
    if ((mode == CAMERA_EYE_FAR || mode == CAMERA_EYE) && v.z - camera.m_EyePoint.z == 0.0f)
        return false;
    C3DVector s;
    camera.Project(s, v);
    out.x = TruncateToScreen(s.x);
    out.y = TruncateToScreen(s.y);
    return true;
}

bool ToScreen(CCamera& camera, CFrame& frame, const C3DVector& p, CIntPoint& out)
{
    return ProjectView(camera, ToView(camera, frame, p), out);
}

void Segment(CSurface& s, CCamera& camera, CFrame& fa, const C3DVector& a, CFrame& fb, const C3DVector& b,
             const CScreenRect& clip, uint32_t colour)
{
    CIntPoint pa, pb;
    // Because of short-circuiting, b is not projected when a fails. The segment is dropped whole,
    // never shortened.
    if (ToScreen(camera, fa, a, pa) && ToScreen(camera, fb, b, pb))
        DrawLineInRect(s, pa, pb, clip, colour);
}

C3DVector Plus(const C3DVector& a, const C3DVector& b) { return C3DVector(a.x + b.x, a.y + b.y, a.z + b.z); }
C3DVector Times(const C3DVector& a, float k) { return C3DVector(a.x * k, a.y * k, a.z * k); }

// The 12 edges of a box given by its eight corners (0-3 one face, 4-7 the opposite one).
void BoxEdges(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector (&c)[8], const CScreenRect& clip,
              uint32_t colour)
{
    for (int i = 0; i < 4; ++i)
        Segment(s, camera, frame, c[i], frame, c[(i + 1) % 4], clip, colour);
    for (int i = 0; i < 4; ++i)
        Segment(s, camera, frame, c[4 + i], frame, c[4 + (i + 1) % 4], clip, colour);
    for (int i = 0; i < 4; ++i)
        Segment(s, camera, frame, c[i], frame, c[i + 4], clip, colour);
}

// The two kinds of trees the walk below draws: a node's first and second child, and its leaf
// drawn as its box in red with its face count in white at the box's centre.
const CCollisionNode* FirstChild(const CCollisionNode* node) { return node->m_pBack; }
const CCollisionNode* SecondChild(const CCollisionNode* node) { return node->m_pFront; }
const COrientedBoxNode* FirstChild(const COrientedBoxNode* node) { return node->m_pFirst.get(); }
const COrientedBoxNode* SecondChild(const COrientedBoxNode* node) { return node->m_pSecond.get(); }

void DrawFaceCount(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& centre, size_t count,
                   const CScreenRect& clip)
{
    char text[16];
    // The count is cast to int for %d, and the 16-byte buffer holds any int.
    std::snprintf(text, sizeof text, "%d", int(count));
    DrawText3D(s, camera, frame, centre, text, clip, kWhite);
}

void DrawLeaf(CSurface& s, CCamera& camera, CFrame& frame, const CCollisionNode* node, const CScreenRect& clip)
{
    DrawBoundingBox(s, camera, frame, node->m_Box, clip, kRed);
    // A node that is not a CCollisionLeaf still gets its box drawn, with a count of 0.
    const auto* leaf = dynamic_cast<const CCollisionLeaf*>(node);
    C3DVector centre;
    // The centre is (min + max) / 2, halved on the next line.
    node->m_Box.m_Min.Add(centre, node->m_Box.m_Max);
    DrawFaceCount(s, camera, frame, Times(centre, 0.5f), leaf ? leaf->m_Indices.size() : 0, clip);
}

void DrawLeaf(CSurface& s, CCamera& camera, CFrame& frame, const COrientedBoxNode* node, const CScreenRect& clip)
{
    DrawOrientedBox(s, camera, frame, node->m_Box, clip, kRed);
    DrawFaceCount(s, camera, frame, node->m_Box.m_Center, node->m_Faces.size(), clip);
}

// From the root: a node with a first child has that subtree drawn, then the walk goes on with its
// second child; a node without one is a leaf.
template <typename Node>
void DrawTree(CSurface& s, CCamera& camera, CFrame& frame, const Node* node, const CScreenRect& clip)
{
    // Only first children are recursed into. Second children are followed by this loop, so call
    // depth grows only along chains of first children.
    while (node)
    {
        // A node with a first child is never drawn itself. When its second child is null the loop
        // ends after the first subtree.
        if (const Node* first = FirstChild(node))
        {
            DrawTree(s, camera, frame, first, clip);
            node = SecondChild(node);
            continue;
        }
        // A node with no first child is drawn as a leaf, and any second child it has is ignored.
        DrawLeaf(s, camera, frame, node, clip);
        return;
    }
}

// Cuts the polygon against z >= near (keepAbove) or z <= far, interpolating linearly.
int CutPolygon(const C3DVector* in, int n, C3DVector* out, float plane, bool keepAbove)
{
    // For each edge a to b, a is kept when it lies on the kept side, and the crossing point is
    // added when a and b lie on different sides. A point exactly on the plane counts as kept. For
    // example, with near 2 and an edge from z 1 to z 3, a is dropped and the point at t 0.5 is
    // added.
    int m = 0;
    for (int i = 0; i < n; ++i)
    {
        const C3DVector& a = in[i];
        const C3DVector& b = in[(i + 1) % n];
        const bool ina = keepAbove ? !(a.z < plane) : !(a.z > plane);
        const bool inb = keepAbove ? !(b.z < plane) : !(b.z > plane);
        if (ina)
            out[m++] = a;
        if (ina != inb)
        {
            // ina differs from inb only when one end is strictly outside and the other is not, so
            // b.z - a.z is never zero here.
            const float t = (plane - a.z) / (b.z - a.z);
            out[m++] = C3DVector(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), plane);
        }
    }
    return m;
}

// The emitters: the kept faces of the renderer's arrays, cut at the near and far planes and
// projected by the camera's mode (0 perspective, 512 parallel, 1024 from the reference point).
void EmitFaces(const CMeshRenderer& r, const CCamera& camera, const CMesh& mesh, uint32_t mode)
{
    // Each face takes three consecutive indices, and idx moves three places per face.
    const uint16_t* idx = mesh.faceIndices.data();
    const float cx = camera.m_CenterX, cy = camera.m_CenterY, fx = camera.m_FocalX, fy = camera.m_FocalY;
    const C3DVector& ref = camera.m_EyePoint;
    for (uint32_t f = 0; f < mesh.faceCount; ++f, idx += 3)
    {
        const uint8_t flags = r.activeFaceFlags[f];
        if (flags & FACE_SKIPPED)
            continue;
        // Perspective faces not flagged for the near or far plane reuse the renderer's already
        // projected screenPositions, so no cut or divide is needed.
        if (mode == 0 && !(flags & (CLIPCODE_NEAR | CLIPCODE_FAR)))
        {
            // Nothing to cut: the projected corners (the processor forms of the geometry stage
            // project an object inside the frustum without keeping its camera-space positions).
            for (int k = 0; k < 3; ++k)
            {
                const CVector4& s = r.screenPositions[idx[k]];
                g_outline.Add(CIntPoint(TruncateToScreen(s.x), TruncateToScreen(s.y)));
            }
            g_outline.Draw();
            g_outline.count = 0;
            continue;
        }
        // The near cut writes into b and the far cut writes back into a. Whether or not a face is
        // cut, points therefore ends in a.
        C3DVector a[8], b[8];
        for (int k = 0; k < 3; ++k)
        {
            const CVector4& p = r.cameraPositions[idx[k]];
            a[k].Set(p.x, p.y, p.z);
        }
        int n = 3;
        const C3DVector* points = a;
        if (flags & (CLIPCODE_NEAR | CLIPCODE_FAR))
        {
            n = CutPolygon(a, n, b, camera.m_Near, true);
            n = CutPolygon(b, n, a, camera.m_Far, false);
        }
        // Fewer than two points means the cuts left nothing to outline.
        if (n < 2)
            continue;
        bool drawable = true;
        for (int k = 0; k < n && drawable; ++k)
        {
            const C3DVector& p = points[k];
            float sx, sy;
            // Parallel projection scales and offsets x and y without dividing by depth.
            if (mode == 512)
            {
                sx = cx + fx * p.x;
                sy = cy + fy * p.y;
            }
            else if (mode == 1024)
            {
                // At the reference point's depth the divisor below would be zero, so the whole
                // face is skipped.
                if (p.z - ref.z == 0.0f)
                {
                    drawable = false; // no image at the reference point's depth
                    break;
                }
                // o moves the point toward the reference point. For example, p (4, 0, 10) with the
                // reference at (0, 0, -10) gives o 0.5, so x 2 and sx cx + 2fx. A point at z 0 has
                // o 0 and keeps its own x and y.
                const float o = p.z / (p.z - ref.z);
                sx = cx + fx * (o * ref.x + (1.0f - o) * p.x);
                sy = cy + fy * (o * ref.y + (1.0f - o) * p.y);
            }
            else
            {
                // The perspective divide is sx = cx + fx·x / z.
                const float w = 1.0f / p.z;
                sx = cx + w * (fx * p.x);
                sy = cy + w * (fy * p.y);
            }
            g_outline.Add(CIntPoint(TruncateToScreen(sx), TruncateToScreen(sy)));
        }
        // A face refused partway leaves points in the buffer, and the reset below discards them.
        if (drawable)
            g_outline.Draw();
        g_outline.count = 0;
    }
}

// Bits 1-2 of the camera mode, times 512. m_Mode 2 gives 512 and m_Mode 4 gives 1024.
uint32_t EmitterMode(const CCamera& camera) { return ((camera.m_Mode >> 1) & 3) * 512; }
} // namespace

CMeshRenderer& DebugRenderer()
{
    if (!g_renderer)
    {
        // The rasterizer and software settings are cleared because this renderer is used only for
        // Transform and TransformVertices and the arrays they fill.
        g_renderer = new CMeshRenderer(2048, 2048, 0);
        g_renderer->m_pRasterizer = nullptr;
        g_renderer->m_pSoftSettings = nullptr;
    }
    return *g_renderer;
}

void DestroyDebugRenderer()
{
    // Deleting null does nothing, so this can run even if the renderer was never made. It is made
    // again on the next DebugRenderer call.
    delete g_renderer;
    g_renderer = nullptr;
}

double WireframeDrawTime() { return g_wireframeTime; }

// ---------------------------------------------------------------------------------------------

void DrawFrameAxes(CSurface& s, CCamera& camera, CFrame& frame, const char* name, const CScreenRect& clip)
{
    CIntPoint o, x, y, z;
    // All four points must project, or neither the axes nor the name are drawn.
    if (!ToScreen(camera, frame, C3DVector(), o) || !ToScreen(camera, frame, C3DVector(kAxisLength, 0, 0), x) ||
        !ToScreen(camera, frame, C3DVector(0, kAxisLength, 0), y) ||
        !ToScreen(camera, frame, C3DVector(0, 0, kAxisLength), z))
        return;
    DrawLineInRect(s, o, x, clip, kRed);
    DrawLineInRect(s, o, y, clip, kGreen);
    DrawLineInRect(s, o, z, clip, kBlue);
    DrawBitmapTextInRect(s, o, name ? name : "", clip, kWhite);
}

void DrawFrameAxes(CSurface& s, CCamera& camera, CFrame& frame, const char* name)
{
    DrawFrameAxes(s, camera, frame, name, SurfaceRect(s));
}

void DrawPoint3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& p, const CScreenRect& clip,
                 uint32_t colour)
{
    CIntPoint q;
    if (ToScreen(camera, frame, p, q))
        PutPixelInRect(s, q, clip, colour);
}

void DrawPoint3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& p, uint32_t colour)
{
    DrawPoint3D(s, camera, frame, p, SurfaceRect(s), colour);
}

void DrawLine3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& a, const C3DVector& b,
                const CScreenRect& clip, uint32_t colour)
{
    Segment(s, camera, frame, a, frame, b, clip, colour);
}

void DrawLine3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& a, const C3DVector& b, uint32_t colour)
{
    Segment(s, camera, frame, a, frame, b, SurfaceRect(s), colour);
}

void DrawLineBetweenFrames(CSurface& s, CCamera& camera, CFrame& fa, const C3DVector& a, CFrame& fb,
                           const C3DVector& b, const CScreenRect& clip, uint32_t colour)
{
    Segment(s, camera, fa, a, fb, b, clip, colour);
}

void DrawLineBetweenFrames(CSurface& s, CCamera& camera, CFrame& fa, const C3DVector& a, CFrame& fb,
                           const C3DVector& b, uint32_t colour)
{
    Segment(s, camera, fa, a, fb, b, SurfaceRect(s), colour);
}

void DrawText3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& p, const char* text,
                const CScreenRect& clip, uint32_t colour)
{
    CIntPoint q;
    if (ToScreen(camera, frame, p, q))
        DrawBitmapTextInRect(s, q, text ? text : "", clip, colour);
}

void DrawText3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& p, const char* text, uint32_t colour)
{
    DrawText3D(s, camera, frame, p, text, SurfaceRect(s), colour);
}

void DrawSphere3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& c, float r, const CScreenRect& clip,
                  uint32_t colour)
{
    DrawPoint3D(s, camera, frame, c, clip, kWhite);
    // There are 18 values of b (0 to 340) and 9 of a (0 to 160), so 162 sample points plus the
    // white centre.
    for (int b = 0; b <= 340; b += 20)
        for (int a = 0; a <= 160; a += 20)
        {
            const float fa = float(a) * kDegree, fb = float(b) * kDegree;
            const C3DVector p(c.x + r * std::cos(fa) * std::cos(fb), c.y + r * std::cos(fa) * std::sin(fb),
                              c.z + r * std::sin(fa));
            DrawPoint3D(s, camera, frame, p, clip, colour);
        }
}

void DrawSphere3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& c, float r, uint32_t colour)
{
    DrawSphere3D(s, camera, frame, c, r, SurfaceRect(s), colour);
}

void DrawBoundingBox(CSurface& s, CCamera& camera, CFrame& frame, const CBoundingBox& box, const CScreenRect& clip,
                     uint32_t colour)
{
    const C3DVector &lo = box.m_Min, &hi = box.m_Max;
    // Corners 0-3 lie at max y and 4-7 at min y, with the same x and z order. c[i] and c[i + 4]
    // therefore differ only in y, which is the joining edge BoxEdges draws.
    const C3DVector c[8] = {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z},
                            {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}};
    BoxEdges(s, camera, frame, c, clip, colour);
}

void DrawBoundingBox(CSurface& s, CCamera& camera, CFrame& frame, const CBoundingBox& box, uint32_t colour)
{
    DrawBoundingBox(s, camera, frame, box, SurfaceRect(s), colour);
}

void DrawOrientedBox(CSurface& s, CCamera& camera, CFrame& frame, const COrientedBox& box, const CScreenRect& clip,
                     uint32_t colour)
{
    C3DVector h[3];
    for (int i = 0; i < 3; ++i)
        h[i] = Times(box.m_Axis[i], box.m_HalfExtent[i]);
    // The sign pairs go round a square, so consecutive corners differ on one axis only. This makes
    // BoxEdges' ring and joining edges real box edges.
    static const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    C3DVector c[8];
    for (int face = 0; face < 2; ++face)
        for (int i = 0; i < 4; ++i)
        {
            // Face 0 takes +h[1] and face 1 takes -h[1], so c[i] and c[i + 4] differ only along
            // axis 1.
            const float s1 = face == 0 ? 1.0f : -1.0f;
            c[4 * face + i] = Plus(Plus(Plus(box.m_Center, Times(h[0], signs[i][0])), Times(h[1], s1)),
                                   Times(h[2], signs[i][1]));
        }
    BoxEdges(s, camera, frame, c, clip, colour);
}

void DrawOrientedBox(CSurface& s, CCamera& camera, CFrame& frame, const COrientedBox& box, uint32_t colour)
{
    DrawOrientedBox(s, camera, frame, box, SurfaceRect(s), colour);
}

void DrawPolygons3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector* vertices,
                    const std::vector<std::vector<uint16_t>>& polygons, const CScreenRect& clip, uint32_t colour)
{
    // The index wraps, so the last vertex joins the first. An empty polygon draws nothing.
    for (const std::vector<uint16_t>& polygon : polygons)
        for (size_t i = 0; i < polygon.size(); ++i)
            Segment(s, camera, frame, vertices[polygon[i]], frame, vertices[polygon[(i + 1) % polygon.size()]], clip,
                    colour);
}

void DrawPolygons3D(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector* vertices,
                    const std::vector<std::vector<uint16_t>>& polygons, uint32_t colour)
{
    DrawPolygons3D(s, camera, frame, vertices, polygons, SurfaceRect(s), colour);
}

void DrawMeshFace(CSurface& s, CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t face,
                  const CScreenRect& clip, uint32_t colour)
{
    // An out-of-range face index draws nothing.
    if (face >= mesh.faceCount)
        return;
    camera.m_Frame.UpdateWorld();
    frame.UpdateWorld();
    const uint16_t* idx = &mesh.faceIndices[3 * size_t(face)];
    const C3DVector& n = mesh.facePlanes[face].m_Normal;
    C3DVector d;
    // In perspective the camera's world position is brought into the mesh's local space by the
    // inverse of ToView's local-to-world steps. d is then the direction from the eye to the face's
    // first corner.
    if ((camera.m_Mode & 0xF) == CAMERA_PERSPECTIVE)
    {
        C3DVector rel, back, eye;
        camera.m_Frame.m_WorldPosition.Subtract(rel, frame.m_WorldPosition);
        InverseRotateVector(back, frame.m_WorldOrientation, rel);
        back.ScaleTo(eye, 1.0f / frame.m_WorldScale);
        mesh.positions[idx[0]].Subtract(d, eye);
    }
    else
    {
        // In the other modes every face is viewed along the camera's +z axis, turned into the
        // frame's orientation. Scale does not affect a direction, so it is not divided out.
        C3DVector world;
        RotateVector(world, camera.m_Frame.m_WorldOrientation, C3DVector(0, 0, 1));
        InverseRotateVector(d, frame.m_WorldOrientation, world);
    }
    // The face is drawn only when its normal points against the view direction, that is when the
    // dot product is negative. A face seen edge-on (dot 0) is skipped.
    if (DotProduct(n, d) >= 0.0f)
        return;
    const C3DVector& p0 = mesh.positions[idx[0]];
    const C3DVector& p1 = mesh.positions[idx[1]];
    const C3DVector& p2 = mesh.positions[idx[2]];
    Segment(s, camera, frame, p0, frame, p2, clip, colour);
    Segment(s, camera, frame, p0, frame, p1, clip, colour);
    Segment(s, camera, frame, p1, frame, p2, clip, colour);
    // Normals are drawn only for lit meshes that have three cornerVertices entries per face. A
    // corner whose entry is not a valid normals index is skipped below.
    if (!(mesh.flags & MESH_LIT) || mesh.cornerVertices.size() < 3 * size_t(mesh.faceCount))
        return;
    for (int k = 0; k < 3; ++k)
    {
        const uint16_t v = mesh.cornerVertices[3 * size_t(face) + k];
        if (v >= mesh.normals.size())
            continue;
        const CMeshNormal& nv = mesh.normals[v];
        const C3DVector& p = mesh.positions[idx[k]];
        Segment(s, camera, frame, p, frame, Plus(p, Times(C3DVector(nv.x, nv.y, nv.z), kNormalLength)), clip, kGrey);
    }
}

void DrawMeshFace(CSurface& s, CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t face, uint32_t colour)
{
    DrawMeshFace(s, camera, frame, mesh, face, SurfaceRect(s), colour);
}

void DrawPlane(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& n, const C3DVector& p,
               const CScreenRect& clip, uint32_t colour)
{
    Segment(s, camera, frame, p, frame, Plus(p, Times(n, 15.0f)), clip, colour);
    // t1 is perpendicular to n, since n.x·n.z - n.z·n.x = 0. It is zero when n lies along y, and
    // then the fallback (0, -n.z, n.y) is used, which is also perpendicular.
    C3DVector t1(n.z, 0.0f, -n.x);
    if (std::sqrt(t1.SquaredLength()) < 0.00001f)
        t1.Set(0.0f, -n.z, n.y);
    C3DVector t2;
    // t2 is perpendicular to both t1 and n, so the two 10-unit arms form a cross in the plane. The
    // normal itself is drawn 15 units long.
    CrossProduct(t2, t1, n);
    Segment(s, camera, frame, Plus(p, Times(t1, -5.0f)), frame, Plus(p, Times(t1, 5.0f)), clip, colour);
    Segment(s, camera, frame, Plus(p, Times(t2, -5.0f)), frame, Plus(p, Times(t2, 5.0f)), clip, colour);
}

void DrawPlane(CSurface& s, CCamera& camera, CFrame& frame, const C3DVector& n, const C3DVector& p, uint32_t colour)
{
    DrawPlane(s, camera, frame, n, p, SurfaceRect(s), colour);
}

void DrawPlaneAtDistance(CSurface& s, CCamera& camera, CFrame& frame, const CPlane& plane, const CScreenRect& clip,
                         uint32_t colour)
{
    // The point drawn is the normal times m_D, which for a unit normal lies m_D along the normal.
    DrawPlane(s, camera, frame, plane.m_Normal, Times(plane.m_Normal, plane.m_D), clip, colour);
}

void DrawPlaneAtDistance(CSurface& s, CCamera& camera, CFrame& frame, const CPlane& plane, uint32_t colour)
{
    DrawPlaneAtDistance(s, camera, frame, plane, SurfaceRect(s), colour);
}

void DrawPlaneList(CSurface& s, CCamera& camera, CFrame& frame, const std::list<CPlane>& planes,
                   const CScreenRect& clip, uint32_t colour)
{
    for (const CPlane& plane : planes)
        DrawPlaneAtDistance(s, camera, frame, plane, clip, colour);
}

void DrawPlaneList(CSurface& s, CCamera& camera, CFrame& frame, const std::list<CPlane>& planes, uint32_t colour)
{
    DrawPlaneList(s, camera, frame, planes, SurfaceRect(s), colour);
}

void DrawCollisionTree(CSurface& s, CCamera& camera, CFrame& frame, const CCollisionNode* root,
                       const CScreenRect& clip)
{
    DrawTree(s, camera, frame, root, clip);
}

void DrawCollisionTree(CSurface& s, CCamera& camera, CFrame& frame, const CCollisionNode* root)
{
    DrawTree(s, camera, frame, root, SurfaceRect(s));
}

void DrawOrientedBoxTree(CSurface& s, CCamera& camera, CFrame& frame, const COrientedBoxNode* root,
                         const CScreenRect& clip)
{
    DrawTree(s, camera, frame, root, clip);
}

void DrawOrientedBoxTree(CSurface& s, CCamera& camera, CFrame& frame, const COrientedBoxNode* root)
{
    DrawTree(s, camera, frame, root, SurfaceRect(s));
}

void DrawCamera(CSurface& s, CCamera& camera, CCamera& shown, const CScreenRect& clip, uint32_t colour)
{
    DrawFrameAxes(s, camera, shown.m_Frame, shown.m_Name.c_str(), clip);
    const CScreenRect& v = shown.m_Viewport;
    // The viewport corners in the order top left, top right, bottom right, bottom left.
    const float xs[4] = {float(v.left), float(v.right), float(v.right), float(v.left)};
    const float ys[4] = {float(v.top), float(v.top), float(v.bottom), float(v.bottom)};
    CFrame& f = shown.m_Frame;
    C3DVector near[4], flat[4];
    switch (shown.m_Mode & 0xF)
    {
    case CAMERA_PERSPECTIVE:
        // Each viewport corner is unprojected with 1/m_Near as its z. The rectangle is then joined
        // to the frame origin to show the pyramid.
        for (int i = 0; i < 4; ++i)
            shown.Unproject(near[i], C3DVector(xs[i], ys[i], 1.0f / shown.m_Near));
        for (int i = 0; i < 4; ++i)
        {
            DrawLineBetweenFrames(s, camera, f, near[i], f, C3DVector(), clip, colour);
            DrawLineBetweenFrames(s, camera, f, near[i], f, near[(i + 1) % 4], clip, colour);
        }
        break;
    case CAMERA_PARALLEL:
        for (int i = 0; i < 4; ++i)
        {
            shown.Unproject(near[i], C3DVector(xs[i], ys[i], 1.0f / shown.m_Near));
            // The near rectangle is dropped to z 0, and the two rectangles are joined corner to
            // corner.
            flat[i] = C3DVector(near[i].x, near[i].y, 0.0f);
        }
        for (int i = 0; i < 4; ++i)
        {
            DrawLineBetweenFrames(s, camera, f, near[i], f, near[(i + 1) % 4], clip, colour);
            DrawLineBetweenFrames(s, camera, f, flat[i], f, flat[(i + 1) % 4], clip, colour);
            DrawLineBetweenFrames(s, camera, f, near[i], f, flat[i], clip, colour);
        }
        break;
    case CAMERA_EYE_FAR:
    case CAMERA_EYE:
        for (int i = 0; i < 4; ++i)
            flat[i] = C3DVector((xs[i] - shown.m_CenterX) / shown.m_FocalX, (ys[i] - shown.m_CenterY) / shown.m_FocalY,
                                0.0f);
        for (int i = 0; i < 4; ++i)
        {
            DrawLineBetweenFrames(s, camera, f, flat[i], f, flat[(i + 1) % 4], clip, colour);
            DrawLineBetweenFrames(s, camera, f, flat[i], f, shown.m_EyePoint, clip, colour);
        }
        break;
    // Any other mode shows only the axes and the name.
    default:
        break;
    }
}

void DrawCamera(CSurface& s, CCamera& camera, CCamera& shown, uint32_t colour)
{
    DrawCamera(s, camera, shown, SurfaceRect(s), colour);
}

void DrawMeshWireframe(CSurface& s, CCamera& camera, CFrame& frame, const CMesh& mesh, const CScreenRect& clip,
                       uint32_t colour)
{
    // The emitters draw through g_outline, so its surface, clip and colour must be set before
    // EmitFaces runs.
    g_outline.surface = &s;
    g_outline.clip = clip;
    g_outline.colour = colour;
    g_outline.count = 0;
    const uint32_t mode = EmitterMode(camera);
    CMeshRenderer& r = DebugRenderer();
    // MESH_MOVED_VERTICES chooses one of two flag words, and the emitter mode is added so the
    // renderer transforms for the same projection.
    r.Transform(camera, frame, mesh, ((mesh.flags & MESH_MOVED_VERTICES) ? 0x7380000u : 0x6300000u) + mode);
    // When the renderer's clipAnd has any CLIPCODE_PLANES bit set, the mesh returns before any
    // face is emitted.
    if (r.clipAnd & CLIPCODE_PLANES)
        return;
    // Only the emission is timed, not Transform. The total is also copied to the renderer.
    const double start = GetClockSeconds();
    EmitFaces(r, camera, mesh, mode);
    g_wireframeTime += GetClockSeconds() - start;
    r.wireframeTime = g_wireframeTime;
}

void DrawMeshWireframe(CSurface& s, CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t colour)
{
    DrawMeshWireframe(s, camera, frame, mesh, SurfaceRect(s), colour);
}

void DrawMeshWireframeVertices(CSurface& s, CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh,
                               const CScreenRect& clip, uint32_t colour)
{
    g_outline.surface = &s;
    g_outline.clip = clip;
    g_outline.colour = colour;
    g_outline.count = 0;
    const uint32_t mode = EmitterMode(camera);
    CMeshRenderer& r = DebugRenderer();
    // The same as DrawMeshWireframe, but with positions taken from the frame list, a single flag
    // word, and no timing.
    r.TransformVertices(camera, frames, mesh, 0x7300000u + mode);
    if (r.clipAnd & CLIPCODE_PLANES)
        return;
    EmitFaces(r, camera, mesh, mode);
}

void DrawMeshWireframeVertices(CSurface& s, CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh,
                               uint32_t colour)
{
    DrawMeshWireframeVertices(s, camera, frames, mesh, SurfaceRect(s), colour);
}

void DrawCheckerboardSized(CSurface& s, const CScreenRect& rect, int32_t size, const CScreenRect& clip)
{
    // A size of zero or less returns, so the division below never divides by zero.
    if (size <= 0)
        return;
    // The widths are worked in 64 bits, so right - left + 1 cannot overflow even for the widest
    // int32 rectangle.
    const int64_t width = int64_t(rect.right) - rect.left + 1, height = int64_t(rect.bottom) - rect.top + 1;
    // Only the part that can land on the surface is walked.
    const int64_t w = std::min<int64_t>(width, s.width), h = std::min<int64_t>(height, s.height);
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y)
            PutPixelInRect(s, CIntPoint(x, y), clip, (x / size + y / size) % 2 ? kBlack : kWhite);
}

void DrawCheckerboardSized(CSurface& s, const CScreenRect& rect, int32_t size)
{
    DrawCheckerboardSized(s, rect, size, SurfaceRect(s));
}
