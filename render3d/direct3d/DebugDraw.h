// Debug drawing of 3D objects on a 2D surface: frame axes, points, segments, texts, spheres,
// boxes, polygons, planes, collision and oriented-box trees, cameras and the wireframes of
// meshes, seen through a camera and drawn with the surface primitives.
//
// Every routine brings its points from a frame's local space into the camera's view space, drops
// what lies nearer than the near plane (a segment, text or axis set that needs such a point is
// dropped whole, not clipped) and draws the rest with DrawLineInRect, PutPixelInRect and
// DrawBitmapTextInRect. Each exists with a clip rectangle and without one (the whole surface).
// The caller holds the surface lock. Colours are 0xAARRGGBB.
//
// The mesh wireframes go through a mesh renderer of the debug drawing's own (2048 positions,
// 2048 faces, no lights), made on first use and destroyed by DestroyDebugRenderer in the
// program's teardown.
#pragma once
#include "display/ScreenRect.h"
#include "display/Surface.h"
#include "math3d/Camera.h"
#include "math3d/CollisionTree.h"
#include "math3d/Frame.h"
#include "math3d/OrientedBoxTree.h"
#include "math3d/Primitives.h"

#include <cstdint>
#include <list>
#include <vector>

class CMesh;
class CMeshRenderer;

void DrawFrameAxes(CSurface& surface, CCamera& camera, CFrame& frame, const char* name, const CScreenRect& clip);
void DrawFrameAxes(CSurface& surface, CCamera& camera, CFrame& frame, const char* name);

void DrawPoint3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& p, const CScreenRect& clip,
                 uint32_t colour);
void DrawPoint3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& p, uint32_t colour);

void DrawLine3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& a, const C3DVector& b,
                const CScreenRect& clip, uint32_t colour);
void DrawLine3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& a, const C3DVector& b,
                uint32_t colour);

void DrawLineBetweenFrames(CSurface& surface, CCamera& camera, CFrame& frameA, const C3DVector& a, CFrame& frameB,
                           const C3DVector& b, const CScreenRect& clip, uint32_t colour);
void DrawLineBetweenFrames(CSurface& surface, CCamera& camera, CFrame& frameA, const C3DVector& a, CFrame& frameB,
                           const C3DVector& b, uint32_t colour);

void DrawText3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& p, const char* text,
                const CScreenRect& clip, uint32_t colour);
void DrawText3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& p, const char* text,
                uint32_t colour);

// The centre in white, then sample points every 20 degrees of two angles.
void DrawSphere3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& centre, float radius,
                  const CScreenRect& clip, uint32_t colour);
void DrawSphere3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& centre, float radius,
                  uint32_t colour);

// The 12 edges: the face at maximum y, the face at minimum y, then the joining edges.
void DrawBoundingBox(CSurface& surface, CCamera& camera, CFrame& frame, const CBoundingBox& box,
                     const CScreenRect& clip, uint32_t colour);
void DrawBoundingBox(CSurface& surface, CCamera& camera, CFrame& frame, const CBoundingBox& box, uint32_t colour);

// The 12 edges: the face on the + side of axis 1, the face on its - side, then the joining edges.
void DrawOrientedBox(CSurface& surface, CCamera& camera, CFrame& frame, const COrientedBox& box,
                     const CScreenRect& clip, uint32_t colour);
void DrawOrientedBox(CSurface& surface, CCamera& camera, CFrame& frame, const COrientedBox& box, uint32_t colour);

// Each polygon (a list of vertex indices) as a closed outline.
void DrawPolygons3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector* vertices,
                    const std::vector<std::vector<uint16_t>>& polygons, const CScreenRect& clip, uint32_t colour);
void DrawPolygons3D(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector* vertices,
                    const std::vector<std::vector<uint16_t>>& polygons, uint32_t colour);

// One face of the mesh when it faces the camera, with its vertex normals in grey.
void DrawMeshFace(CSurface& surface, CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t face,
                  const CScreenRect& clip, uint32_t colour);
void DrawMeshFace(CSurface& surface, CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t face,
                  uint32_t colour);

// The plane's normal from the point and a cross in the plane.
void DrawPlane(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& normal, const C3DVector& point,
               const CScreenRect& clip, uint32_t colour);
void DrawPlane(CSurface& surface, CCamera& camera, CFrame& frame, const C3DVector& normal, const C3DVector& point,
               uint32_t colour);
void DrawPlaneAtDistance(CSurface& surface, CCamera& camera, CFrame& frame, const CPlane& plane,
                         const CScreenRect& clip, uint32_t colour);
void DrawPlaneAtDistance(CSurface& surface, CCamera& camera, CFrame& frame, const CPlane& plane, uint32_t colour);
void DrawPlaneList(CSurface& surface, CCamera& camera, CFrame& frame, const std::list<CPlane>& planes,
                   const CScreenRect& clip, uint32_t colour);
void DrawPlaneList(CSurface& surface, CCamera& camera, CFrame& frame, const std::list<CPlane>& planes,
                   uint32_t colour);

// Every leaf box in red with its face count in white at its centre.
void DrawCollisionTree(CSurface& surface, CCamera& camera, CFrame& frame, const CCollisionNode* root,
                       const CScreenRect& clip);
void DrawCollisionTree(CSurface& surface, CCamera& camera, CFrame& frame, const CCollisionNode* root);

// The same for a tree of oriented boxes, the count at each box's centre.
void DrawOrientedBoxTree(CSurface& surface, CCamera& camera, CFrame& frame, const COrientedBoxNode* root,
                         const CScreenRect& clip);
void DrawOrientedBoxTree(CSurface& surface, CCamera& camera, CFrame& frame, const COrientedBoxNode* root);

// The shown camera's axes and name, and its view volume in the colour.
void DrawCamera(CSurface& surface, CCamera& camera, CCamera& shown, const CScreenRect& clip, uint32_t colour);
void DrawCamera(CSurface& surface, CCamera& camera, CCamera& shown, uint32_t colour);

// The mesh's kept faces outlined, cut at the near and far planes.
void DrawMeshWireframe(CSurface& surface, CCamera& camera, CFrame& frame, const CMesh& mesh, const CScreenRect& clip,
                       uint32_t colour);
void DrawMeshWireframe(CSurface& surface, CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t colour);
// The same for a mesh whose positions are carried by a list of frames.
void DrawMeshWireframeVertices(CSurface& surface, CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh,
                               const CScreenRect& clip, uint32_t colour);
void DrawMeshWireframeVertices(CSurface& surface, CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh,
                               uint32_t colour);

// A black-and-white checkerboard of the rectangle's width and height, placed at the surface's
// origin (the rectangle gives only the size), white at the top left.
void DrawCheckerboardSized(CSurface& surface, const CScreenRect& rect, int32_t squareSize, const CScreenRect& clip);
void DrawCheckerboardSized(CSurface& surface, const CScreenRect& rect, int32_t squareSize);

// The debug drawing's mesh renderer, made on first use.
CMeshRenderer& DebugRenderer();
// Destroys it (the program's teardown, once nothing draws any more); a later use makes a new one.
void DestroyDebugRenderer();
// Seconds spent drawing mesh wireframes.
double WireframeDrawTime();
