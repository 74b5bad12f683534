// The geometry and submission stage of one rendering path. The render context owns two: one for
// the Direct3D path, whose deferred lists carry the translucent polygons that are sorted and
// drawn far to near, and one for the software path.
//
// The object keeps its scratch arrays from object to object (positions, faces, render vertices and
// lights, each group over the 64-byte-aligned allocator) and grows them in steps of 2048 when an
// object needs more room. The geometry passes (transform, lighting, texture coordinates, fog) and
// the draw variants read and write these arrays; until they are built, Transform only makes room
// and leaves the object outside the view, so nothing is drawn.
#pragma once
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "math3d/Math3D.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/Vertices.h"
#include "math3d/AlignedArray.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

class CRenderContext;
class CRenderStates;
class CSoftRasterizer;
class COcclusionBuffer;

// The software path's settings, kept by the render context and read by its mesh renderer.
struct CSoftSettings
{
    uint8_t m_bSoftGouraud = 0;      // Gouraud shading requested
    uint8_t m_bSoftZBuffer = 0;      // depth test requested
    uint8_t m_nSoftTextureLevel = 0; // the mip level textures are taken from
};

// A 16-byte entry of the per-position and per-face arrays: three floats and a fourth that pads.
struct CVector4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// A smoothed camera-space normal with its used mark.
struct CCameraNormal
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t used = 0;
};

// The per-object form of a world light, prepared by the lighting.
struct LightRecord
{
    C3DVector position;
    C3DVector direction;
    uint32_t flags = 0;
    CColor diffuseProduct;
    CColor specularProduct;
    float attenuation[3] = {0.0f, 0.0f, 0.0f};
    float exponent = 0.0f;
    CColor ambientColor;
    CColor diffuseColor;
    CColor specularColor;
    float shininess = 0.0f;
    float coneCosine = 0.0f;
    // 1 / range end of a ranged spot light, kept apart from the specular power in shininess,
    // which the specular lighting rewrites per submesh.
    float rangeScale = 0.0f;
};

// 256 entries of 8 bytes: byte b of entry i is bit b of i. Filled by a renderer built on a
// processor with SSE; the SSE forms turn a lane mask into bytes with it.
extern uint64_t BitExpandTable[256];
void FillBitExpandTable();

// The bits of the per-object flags word that the geometry stage reads and sets.
enum : uint32_t
{
    RENDER_PARALLEL = 0x200,          // camera mode 2
    RENDER_FROM_POINT = 0x400,        // camera mode 4: projection from the reference point
    RENDER_PROJECTION_MASK = 0xE00,
    RENDER_SKIP_FACE_PASS = 0x1000,
    RENDER_SKIP_PROJECTION = 0x2000,
    RENDER_ALL_INSIDE = 0x4000,       // no position needs clipping
    RENDER_TEXTURE0 = 0x1,
    RENDER_TEXTURE1 = 0x2,
    RENDER_DIFFUSE_COLORS = 0x20000,
    RENDER_SPECULAR_COLORS = 0x40000,
    RENDER_WITH_PARENT = 0x80000,     // some positions follow the frame's parent
    RENDER_GEOMETRY = 0x100000,       // run the geometry passes
    RENDER_BOX_TEST = 0x200000,
    RENDER_DIFFUSE = 0x400000,
    RENDER_SPECULAR = 0x800000,
    RENDER_DEFORMABLE = 0x1000000,
    RENDER_OCCLUSION = 0x2000000,
};

// Clip code bits of a position, and the face flag of a skipped face.
enum : uint8_t
{
    CLIPCODE_LEFT = 0x1,
    CLIPCODE_TOP = 0x2,
    CLIPCODE_RIGHT = 0x4,
    CLIPCODE_BOTTOM = 0x8,
    CLIPCODE_NEAR = 0x10,
    CLIPCODE_FAR = 0x20,
    CLIPCODE_PLANES = 0x3F,
    FACE_SKIPPED = 0x40,
    CLIPCODE_USED = 0x80,
};

// The forms of the geometry passes, chosen from the processor feature word at every dispatching
// call: SSE, then 3DNow!, then conditional moves, then the reference form.
enum class GeometryForm
{
    Reference,
    Cmov,
    Amd3DNow,
    Sse,
};
GeometryForm SelectGeometryForm();

// The components (DEFERRED_* bits) that the Direct3D members of the vertex-format key of the flags
// word (flags AND 0x60EFF) write per corner: the eleven keys of one or two texture-coordinate sets
// (0x1, 0x3) with or without per-vertex diffuse (0x20000) and specular (0x40000) colours, and 0
// (the plain member) for every other value.
uint32_t Direct3DKeyComponents(uint32_t flags);

// The set-up of each processor family before the passes of one Transform or TransformVertices:
// they clear the state word of the geometry cache (the SSE family's MXCSR is set around each of
// its passes instead of being left loaded).
void BeginTransformCmov();
void BeginTransform3DNow();
void BeginTransformSse();
// Whether the mesh carries the four-wide copies of its positions and face planes that the SSE
// four-wide forms read (the mesh builder makes them).
bool HasFourWideCopies(const CMesh& mesh);

// A lit colour (channels 0 to 255) as 0xAARRGGBB: each channel truncated toward zero, below 0
// (or not a number) 0, above 255 255.
uint32_t PackLightColor(const CColor& colour);

// The software path's variant keys and the answers of its material set-up.
enum : uint32_t
{
    SOFT_VARIANT_MASK = 0x60EFF,
    SOFT_DRAW_NOW = 1,
    SOFT_DEFER = 2,
};

// Clears the lock bits of the material's texture (and palette) surfaces, unlocks them and takes
// them off the rasterizer; nothing without a material or texture.
void UnlockMaterialSurfaces(CSoftRasterizer& rasterizer, const CRenderMaterial* material, uint32_t tag);

// Mode words that mean "none".
constexpr int32_t RENDER_MODE_NONE = 0x10000000;

// The stages that the renderer times, in the order of stageTimes.
enum RenderStage
{
    STAGE_BOX_TEST,
    STAGE_LIGHTING,
    STAGE_CAMERA_NORMALS,
    STAGE_VERTEX_PASS,
    STAGE_FACE_PASS,
    STAGE_TEXCOORDS,
    STAGE_PROJECTION,
    STAGE_DRAW,
    STAGE_OCCLUSION,
    STAGE_UNUSED,
    STAGE_COUNT
};

class CMeshRenderer
{
  public:
    // Capacities 0, then Resize(positions, faces, positions, lights): the render-vertex arrays
    // start as large as the position arrays. On a processor with SSE the bit-expansion table is
    // filled. The deferred lists have room for 2048 entries each.
    CMeshRenderer(uint32_t positionCapacity, uint32_t faceCapacity, uint32_t lightCapacity);
    // Frees the material copies, the deferred lists, then the arrays from the texture
    // coordinates back to the camera positions.
    ~CMeshRenderer();
    CMeshRenderer(const CMeshRenderer&) = delete;
    CMeshRenderer& operator=(const CMeshRenderer&) = delete;

    // Re-creates each array group whose count changes, filled with its fill value (old contents
    // are not kept); a light count of 0 leaves the light records alone. The four capacities then
    // hold the four arguments.
    void Resize(uint32_t positions, uint32_t faces, uint32_t vertices, uint32_t lights);
    // Makes the arrays large enough for the mesh: a count above its capacity rounds up to the
    // next multiple of 2048 above it; the render-vertex capacity is measured against the
    // position capacity, so it falls back to it when a later mesh needs less. May throw
    // std::bad_alloc when storage cannot be had.
    void Reserve(const CMesh& mesh);
    // Frees the arrays from the texture coordinates on (the owner's error paths).
    void DestroyArrays();

    // The light list: AddLight makes room for 8 more light records when the list is full.
    void ClearLights() { m_Lights.clear(); }
    void AddLight(const CLight* light);
    // Removes the first entry that is the light, keeping the order of the others.
    void RemoveLight(const CLight* light);

    // ---- One object, as the 3D world gives it (the geometry passes and the draw variants fill
    // these in; here an object that was not transformed is left outside the view).

    // Makes room for the mesh, then sets the clip codes; an object whose clipAnd has any of the
    // low six bits lies outside the view.
    void Transform(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    // The same for a mesh whose positions are carried in runs, one run per frame of the list
    // (framePositionCounts).
    void TransformVertices(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t flags);

    // ---- The passes of Transform (reference forms).
    void TransformPositions(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags);
    void TransformPositionsWithParent(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags);
    void TransformSegments(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t& flags);
    void CullFaces(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesInside(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesParallel(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesParallelInside(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesFromPoint(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesFromPointInside(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesByNormal(CCamera& camera, const CMesh& mesh);
    void CullFacesByNormalInside(CCamera& camera, const CMesh& mesh);
    void CullFacesByNormalParallel(CCamera& camera, const CMesh& mesh);
    void CullFacesByNormalParallelInside(CCamera& camera, const CMesh& mesh);
    // Deformable objects seen from a reference point: no culling, the clip logic only.
    void ClipFacesByCodes(const CMesh& mesh);
    void ProjectPositions(CCamera& camera, const CMesh& mesh);
    void ProjectPositionsParallel(CCamera& camera, const CMesh& mesh);
    void ProjectPositionsFromPoint(CCamera& camera, const CMesh& mesh);
    // The projection pass of the camera's mode, timed as the projection stage.
    void ProjectByMode(CCamera& camera, const CMesh& mesh, uint32_t flags);
    void ApplyFaceMask(const CMesh& mesh);
    // True when the box is hidden: off the viewport or behind the occlusion buffer.
    bool TestOcclusion(CCamera& camera, const CRelativeTransform& transform, const CDbOrientedBox& box);
    void CullOccludedFaces(CCamera& camera, const CMesh& mesh);

    // ---- The processor forms of the geometry passes (GeometryCmov.cpp, Geometry3DNow.cpp,
    // GeometrySse.cpp). Each computes what its reference pass computes, into the same arrays,
    // except where the family's comparisons and approximations differ; the vertex passes take the
    // all-inside route themselves (screen positions at once, flags 0x1000 and 0x2000 added). The
    // occlusion tests answer true when the object is hidden.
    void TransformPositionsCmov(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags);
    void TransformSegmentsCmov(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t& flags);
    void CullFacesCmov(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesInsideCmov(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesByNormalCmov(CCamera& camera, const CMesh& mesh);
    void CullFacesByNormalInsideCmov(CCamera& camera, const CMesh& mesh);
    void ProjectPositionsCmov(CCamera& camera, const CMesh& mesh);
    void ComputeCameraNormalsCmov(const CMesh& mesh);
    bool TestOcclusionCmov(CCamera& camera, const CMesh& mesh);
    void CullOccludedFacesCmov(CCamera& camera, const CMesh& mesh);

    void TransformPositions3DNow(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags);
    void TransformSegments3DNow(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t& flags);
    void CullFaces3DNow(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesInside3DNow(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesByNormal3DNow(CCamera& camera, const CMesh& mesh);
    void CullFacesByNormalInside3DNow(CCamera& camera, const CMesh& mesh);
    void ProjectPositions3DNow(CCamera& camera, const CMesh& mesh);
    void ComputeCameraNormals3DNow(const CMesh& mesh);
    bool TestOcclusion3DNow(CCamera& camera, const CMesh& mesh);

    // The SSE forms: the four-wide kind on the mesh's four-wide copies, the record kind (SseAos)
    // for deformable objects and runs. Each runs under its own MXCSR (toward zero, exceptions
    // masked) and puts the caller's back.
    void TransformPositionsSse(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags);
    void TransformPositionsSseAos(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags);
    void TransformSegmentsSse(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t& flags);
    void CullFacesSse(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesInsideSse(CCamera& camera, CFrame& frame, const CMesh& mesh);
    void CullFacesByNormalSse(CCamera& camera, const CMesh& mesh);
    void CullFacesByNormalInsideSse(CCamera& camera, const CMesh& mesh);
    void ProjectPositionsSse(CCamera& camera, const CMesh& mesh);
    void ProjectPositionsSseAos(CCamera& camera, const CMesh& mesh);
    void ComputeCameraNormalsSse(const CMesh& mesh);
    bool TestOcclusionSse(CCamera& camera, const CMesh& mesh);
    void CullOccludedFacesSse(CCamera& camera, const CMesh& mesh);

    // The smoothed camera-space normals in the form the feature word chooses.
    void ComputeCameraNormalsOfForm(const CMesh& mesh);

    // ---- Lighting.
    void AddLightContribution(CColor& colour, const LightRecord& record, const C3DVector& p, const C3DVector& n) const;
    void AddSpecularContribution(CColor& colour, const LightRecord& record, const C3DVector& eye, const C3DVector& p,
                                 const C3DVector& n) const;
    void ComputeCameraNormals(const CMesh& mesh);

    // ---- The owner's settings of the texture stages, the object's own colours and the fog.
    void SetTexGen(int stage, int32_t kind, const CTexCoord* source = nullptr);
    void SetTexTransform(int stage, const CTexCoord& offset, const CTexCoord& scale);
    void SetDiffuseMode(int32_t mode) { diffuseMode = mode; }
    void SetFog(int32_t mode, float start, float end, float scale);
    // Source kind 8 of a stage: a circular spot of radius texScale[s].u around the first light.
    void GenerateLightSpot(CFrame& frame, const CMesh& mesh, int s);
    uint32_t GenerateTexCoords(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    uint32_t GetDiffuseFlag(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    void PrepareLights(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    uint32_t* ComputeSpecular(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    uint32_t* ComputeDiffuse(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    uint32_t ComputeFog(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t flags);
    // The Direct3D back-end of one object, after the geometry stage (see Direct3DDraw.cpp). The
    // material list: one entry per submesh (the object override, else the per-submesh overrides,
    // else the mesh's own materials; a material flagged MATERIAL_OBJECT_COPY is used through a copy
    // that lives until the deferred lists are next emptied), then a closing null.
    void PrepareMaterials(const CRenderMesh& mesh, uint32_t flags);
    // Times the submission of the object and calls the SubmitDirect3D member of its vertex-format
    // key (Direct3DKeyComponents); the object number is 0 afterwards.
    void DrawDirect3D(CCamera& camera, const CRenderMesh& mesh, uint32_t flags);
    // The three variant families of the Direct3D path, one member per set of components
    // (DEFERRED_* bits: the twelve values 0-7 and 0xC-0xF). SubmitDirect3D walks the object's
    // faces submesh by submesh; ClipNearFarDirect3D cuts the face under the cursors to the slab
    // between the near and far planes into the batch; ClipDeferredDirect3D cuts it at one plane
    // (near first) into the deferred lists. The clipping members leave the cursors alone.
    template <uint32_t Components> void SubmitDirect3D(CCamera& camera, const CRenderMesh& mesh);
    template <uint32_t Components> void ClipNearFarDirect3D(CCamera& camera);
    template <uint32_t Components>
    void ClipDeferredDirect3D(CCamera& camera, const CRenderMaterial* material, uint32_t stateKey);
    void DrawSoftware(CCamera& camera, CFrame& frame, const CRenderMesh& mesh, uint32_t flags, uint32_t parameter);

    // ---- The software draw path (SoftwareDraw.cpp, SoftwareClip.cpp, SoftwareDeferred.cpp).
    // The vertex-format keys are the draw flags masked with SOFT_VARIANT_MASK: the diffuse and
    // specular colour bits and the texture-coordinate sets (1 one set, 3 two sets).

    // Sets the material up on the rasterizer (colour, texture, palette, key, blend factors,
    // mode): SOFT_DRAW_NOW, or SOFT_DEFER for a variable-transparency material, which binds
    // nothing. The tag and the parameter are not used.
    int SetupSoftwareMaterial(const CRenderMaterial* material, uint32_t tag, uint32_t parameter);
    // Runs the variant of the key over the object's faces; a key that names no variant runs
    // key 0 (no corner attributes).
    void DrawSoftwareVariant(uint32_t key, CCamera& camera, const CRenderMesh& mesh);
    template <uint32_t Key>
    void DrawSoftwareFaces(CCamera& camera, const CRenderMesh& mesh);
    // Cuts the current face at the near and far planes and draws it (3 to 5 vertices). Leaves
    // the per-face cursors as they were.
    template <uint32_t Key>
    void ClipFace(CCamera& camera);
    // Stores the current face, not cut, as a deferred polygon of three vertices.
    template <uint32_t Key>
    void DeferFace(const CRenderMaterial* material, uint32_t tag);
    // Stores the current face cut at one plane, the near one when it crosses it, else the far
    // one (3 or 4 vertices).
    template <uint32_t Key>
    void DeferClippedFace(CCamera& camera, const CRenderMaterial* material, uint32_t tag);
    // Draws the deferred polygons far to near (mean rhw ascending, equal keys in the order they
    // were stored), binding each run of one material and tag once. The lists keep their
    // contents; nothing happens when there are none.
    void DrawDeferredSoftware();
    // Resets the per-object pointers and modes: no own colours, both texture stages on the mesh's
    // coordinates, no diffuse or fog mode.
    void EndObject();
    // Clears the per-object draw pointers of the draw path.
    void ResetObjectState();

    // Sorts the deferred polygons far to near (mean rhw ascending, equal keys in production
    // order) and draws them through the owner's vertex batch, binding each run of one material
    // and state key once. The lists keep their contents. Nothing happens when there are none.
    void DrawDeferredDirect3D();

    // Empties the deferred lists and the material copies (capacity kept).
    void ClearDeferred();

    // The sprite producers, between their own BeginScene and EndScene:
    //   BeginSpritePolygons (the owner's batch is emptied by CRenderContext::BeginSpritePolygons);
    //   AddSpritePolygon for the sprite's corners; DrawDeferredDirect3D; a flush of the batch.
    // Empties the deferred lists (the material copies stay), takes the object-to-camera transform
    // and the camera, and the material the polygons will carry.
    void BeginSpritePolygons(const CRelativeTransform& toCamera, const CCamera& camera,
                             const CRenderMaterial* material);
    // Adds one polygon of the corners (object space) with their first texture coordinates,
    // projected through the camera, its key the mean rhw of its vertices. False when a corner
    // lies nearer than the near plane: the polygon is dropped whole (the vertices added before
    // that corner stay unreferenced in the deferred vertices).
    bool AddSpritePolygon(const C3DVector* corners, const CTexCoord* texCoords, size_t count);

    // Ties to the owner: the Direct3D renderer's render context and state block, or the software
    // renderer's rasterizer and settings.
    CRenderContext* m_pContext = nullptr;
    CRenderStates* m_pStates = nullptr;

    // ---- Per-position, per-face and per-render-vertex state of the current object.
    AlignedArray<CVector4> cameraPositions;
    AlignedArray<CVector4> screenPositions; // x, y, depth, rhw
    AlignedArray<uint8_t> clipCodes;
    AlignedArray<uint8_t> faceFlags;
    AlignedArray<uint8_t> maskedFaceFlags;
    uint8_t* activeFaceFlags = nullptr;
    AlignedArray<CVector4> faceNormals;
    C3DVector eyePosition;
    C3DVector viewDirection;
    AlignedArray<CCameraNormal> cameraNormals;
    std::vector<const CRenderMaterial*> materials;
    std::vector<const CLight*> m_Lights; // the world's lights, not owned
    AlignedArray<LightRecord> lightRecords;
    AlignedArray<uint32_t> diffuseColors;
    uint32_t* diffuse = nullptr;
    AlignedArray<uint32_t> specularColors;
    uint32_t* specular = nullptr;
    int32_t texGenKind[2] = {0, RENDER_MODE_NONE};
    const CTexCoord* texSource[2] = {nullptr, nullptr};
    CTexCoord texOffset[2];
    CTexCoord texScale[2];
    AlignedArray<CTexCoord> generatedTexCoords[2];
    const CTexCoord* texCoords[2] = {nullptr, nullptr};
    int32_t diffuseMode = RENDER_MODE_NONE;
    int32_t fogMode = RENDER_MODE_NONE;
    uint32_t clipOr = 0;
    uint32_t clipAnd = 0;
    COcclusionBuffer* occlusionBuffer = nullptr;
    const uint8_t* faceMask = nullptr;
    uint32_t faceCapacity = 0;
    uint32_t positionCapacity = 0;
    uint32_t lightCapacity = 0;
    uint32_t vertexCapacity = 0;
    float fogStart = 0.0f, fogEnd = 0.0f, fogScale = 0.0f;
    struct StageTime
    {
        double start = 0.0, total = 0.0;
    } stageTimes[STAGE_COUNT];
    uint32_t projectedCount = 0, objectCount = 0, visibleCount = 0;
    uint32_t facesVisited = 0, facesDrawn = 0;
    CSoftRasterizer* m_pRasterizer = nullptr; // rasterizer
    CSoftSettings* m_pSoftSettings = nullptr; // rasterSettings

    std::vector<CDeferredVertex> m_DeferredVertices;
    std::vector<CDeferredPolygon> m_DeferredPolygons;
    std::vector<const CDeferredPolygon*> m_DeferredOrder;

    // ---- Per-object draw state. The submission's cursors: position indices, colour indices
    // (members with colours) and face flags; the texture-coordinate cursors are texCoords[0] and
    // texCoords[1], advanced by one face (three pairs) per face by the members that read them.
    const uint16_t* drawFaceIndices = nullptr;
    const uint16_t* drawCornerVertices = nullptr;
    const uint8_t* drawFaceFlags = nullptr;
    // The object's inputs, cleared after each object: one material for every submesh, the object
    // state key, per-submesh materials (one entry per submesh) and per-face state keys. A caller
    // that sets faceTags gives one key per face of the mesh (faceCount entries): the submission
    // reads one per face.
    const CRenderMaterial* materialOverride = nullptr;
    uint32_t drawTag = 0;
    const CRenderMaterial* const* submeshMaterials = nullptr;
    const uint32_t* faceTags = nullptr;
    uint32_t objectNumber = 0; // carried into the deferred polygons; 0 on the Direct3D path
    std::list<CRenderMaterial> m_MaterialCopies;
    CRelativeTransform m_Transform; // object to camera
    CCamera m_Camera;
    const CRenderMaterial* m_pCurrentMaterial = nullptr; // the material sprite polygons carry
    CDeferredVertex m_ScratchVertices[3];
    C3DVector m_ScratchVector;
    uint32_t drawParameter = 0;
    double m_DeferredBeginTime = 0.0; // seconds
    double m_DeferredTime = 0.0;      // accumulated
    // Seconds spent drawing mesh wireframes (the debug drawing's own renderer).
    double wireframeTime = 0.0;
    // The time spent lighting objects, seconds.
    double lightingTime = 0.0;
};
