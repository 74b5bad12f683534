// The SSE forms of the geometry passes, four floats per operation, in two kinds:
// - the four-wide kind reads the mesh's four-wide copies (positions in blocks of four, eight
//   positions a step; face planes in blocks of four) and leaves camera-space and screen positions
//   as four-wide blocks that the projection pass, or the fused route, turns into ordinary entries
//   for every block that holds a used position;
// - the record kind reads the ordinary records one position at a time; it serves deformable
//   objects and the runs of TransformVertices.
// Every reciprocal and reciprocal square root is the processor's estimate (RCPSS, RCPPS, RSQRTSS)
// without refinement, and all arithmetic rounds toward zero with every exception masked. That
// MXCSR is loaded around each form only (CScopedMxcsr) and the caller's is put back: left loaded
// it would make every float operation of the program round toward zero. The guarded arithmetic
// lives in functions that are not inlined into the guard's scope.
//
// Comparisons: the four-wide kind is strict as the reference (no Far on the far plane, a face
// whose plane holds the eye culled); the record kind has Far when z >= far, Right when
// x >= z right, Bottom when y >= z bottom, and keeps a face when the sign bit of n . P0 is set.
#include "platform/cpu/FloatRounding.h"
#include "render3d/direct3d/GeometryForms.h"

#include <emmintrin.h>

#define SSE_FORM __attribute__((noinline))

namespace
{
inline float RcpSs(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }
inline float RsqrtSs(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }

inline __m128 Splat(float x) { return _mm_set1_ps(x); }

// Four code bytes as one word.
inline uint32_t CodeWord(const uint8_t* codes)
{
    uint32_t w;
    std::memcpy(&w, codes, 4);
    return w;
}

constexpr uint32_t kUsedWord = 0x80808080u;

// The record kind's route over positions [first, end).
void RecordRoute(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh, uint32_t first, uint32_t end,
                 uint32_t& codesAnd, uint32_t& codesOr);

struct SseFamily
{
    static GeometryFamilyCache& Cache() { return GeometryCache.sse; }
    static float Reciprocal(float x) { return RcpSs(x); }
    static float InvSqrt(float x) { return RsqrtSs(x); }
    static float PlaneDot(const C3DVector& n, const C3DVector& e) { return n.x * e.x + n.y * e.y + n.z * e.z; }
    static bool KeepByNormal(float d) { return std::signbit(d); }
    // Built with shuffles, the fourth float repeats y.
    static void StoreNormal(CVector4& entry, const C3DVector& n) { entry = CVector4{n.x, n.y, n.z, n.y}; }
    // The box from its three-row copy: x, y, z of (centre, half-axes 0 to 2).
    static void LoadBox(const CMesh& mesh, C3DVector& centre, C3DVector (&axes)[3])
    {
        centre = C3DVector(mesh.boundsSoa[0][0], mesh.boundsSoa[1][0], mesh.boundsSoa[2][0]);
        for (int i = 0; i < 3; ++i)
            axes[i] = C3DVector(mesh.boundsSoa[0][i + 1], mesh.boundsSoa[1][i + 1], mesh.boundsSoa[2][i + 1]);
    }
    static constexpr bool kNearCornerInclusive = true;
    static bool TestOcclusion(CMeshRenderer& r, CCamera& c, const CMesh& m) { return r.TestOcclusionSse(c, m); }
    static void Route(CMeshRenderer& r, const CCamera& c, const CMesh& m, uint32_t first, uint32_t end, uint32_t& a,
                      uint32_t& o)
    {
        RecordRoute(r, c, m, first, end, a, o);
    }
};

// The cached matrix as broadcasts, rows 0 to 2, and the translation.
struct Broadcasts
{
    __m128 m[3][3];
    __m128 t[3];

    explicit Broadcasts(const GeometryFamilyCache& c)
    {
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                m[i][j] = Splat(c.m[i][j]);
            t[i] = Splat(c.t[i]);
        }
    }
    __m128 Row(int i, __m128 x, __m128 y, __m128 z) const
    {
        return _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(m[i][0], x), _mm_mul_ps(m[i][1], y)), _mm_mul_ps(m[i][2], z)), t[i]);
    }
};

// 4-bit lane masks of the two blocks of a step into eight code bytes with the bit at shift.
inline uint64_t Expand(int lo, int hi, int shift) { return BitExpandTable[lo | (hi << 4)] << shift; }


// The four-wide clipping route: eight positions a step into 48-byte camera blocks and eight code
// bytes; the AND and the OR of all 8 x steps codes.
void FourWideClipRoute(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh, uint32_t steps)
{
    const Broadcasts b(GeometryCache.sse);
    const __m128 nearV = Splat(camera.m_Near), farV = Splat(camera.m_Far);
    const __m128 left = Splat(camera.m_LeftSlope), right = Splat(camera.m_RightSlope);
    const __m128 top = Splat(camera.m_TopSlope), bottom = Splat(camera.m_BottomSlope);
    const float* src = &mesh.positionsSoa[0].x[0];
    float* dst = &r.cameraPositions[0].x;
    uint64_t codesAnd = ~uint64_t(0), codesOr = 0;
    for (uint32_t s = 0; s < steps; ++s)
    {
        int mask[6][2];
        for (int h = 0; h < 2; ++h)
        {
            const size_t j = 2 * size_t(s) + h;
            const __m128 X = _mm_load_ps(src + 12 * j), Y = _mm_load_ps(src + 12 * j + 4),
                         Z = _mm_load_ps(src + 12 * j + 8);
            const __m128 x = b.Row(0, X, Y, Z), y = b.Row(1, X, Y, Z), z = b.Row(2, X, Y, Z);
            _mm_store_ps(dst + 12 * j, x);
            _mm_store_ps(dst + 12 * j + 4, y);
            _mm_store_ps(dst + 12 * j + 8, z);
            mask[0][h] = _mm_movemask_ps(_mm_cmplt_ps(x, _mm_mul_ps(z, left)));
            mask[1][h] = _mm_movemask_ps(_mm_cmplt_ps(y, _mm_mul_ps(z, top)));
            mask[2][h] = _mm_movemask_ps(_mm_cmpgt_ps(x, _mm_mul_ps(z, right)));
            mask[3][h] = _mm_movemask_ps(_mm_cmpgt_ps(y, _mm_mul_ps(z, bottom)));
            mask[4][h] = _mm_movemask_ps(_mm_cmplt_ps(z, nearV));
            mask[5][h] = _mm_movemask_ps(_mm_cmpgt_ps(z, farV));
        }
        uint64_t codes = 0;
        for (int bit = 0; bit < 6; ++bit)
            codes |= Expand(mask[bit][0], mask[bit][1], bit);
        std::memcpy(r.clipCodes.data() + 8 * size_t(s), &codes, 8);
        codesAnd &= codes;
        codesOr |= codes;
    }
    uint8_t a = 0xFF, o = 0;
    for (int k = 0; k < 8; ++k)
    {
        a &= uint8_t(codesAnd >> (8 * k));
        o |= uint8_t(codesOr >> (8 * k));
    }
    r.clipAnd = a;
    r.clipOr = o;
}

// A 64-byte block of four rows x, y, depth, w turned in place into four (x, y, depth, w) entries.
inline void TransposeInPlace(float* block)
{
    __m128 r0 = _mm_load_ps(block), r1 = _mm_load_ps(block + 4), r2 = _mm_load_ps(block + 8),
           r3 = _mm_load_ps(block + 12);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_stream_ps(block, r0);
    _mm_stream_ps(block + 4, r1);
    _mm_stream_ps(block + 8, r2);
    _mm_stream_ps(block + 12, r3);
}

// The fused loop of the four-wide all-inside route: every position of every step projected into
// 64-byte screen blocks, then the blocks with a used position turned into entries.
void FourWideFusedRoute(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh, uint32_t steps)
{
    geometryforms::FoldFocalLengths<SseFamily>(camera);
    const Broadcasts b(GeometryCache.sse);
    const __m128 cx = Splat(camera.m_CenterX), cy = Splat(camera.m_CenterY);
    const __m128 A = Splat(camera.m_DepthScale), B = Splat(camera.m_DepthOffset);
    const float* src = &mesh.positionsSoa[0].x[0];
    float* dst = &r.screenPositions[0].x;
    for (size_t j = 0; j < 2 * size_t(steps); ++j)
    {
        const __m128 X = _mm_load_ps(src + 12 * j), Y = _mm_load_ps(src + 12 * j + 4),
                     Z = _mm_load_ps(src + 12 * j + 8);
        const __m128 w = _mm_rcp_ps(b.Row(2, X, Y, Z));
        _mm_store_ps(dst + 16 * j, _mm_add_ps(_mm_mul_ps(b.Row(0, X, Y, Z), w), cx));
        _mm_store_ps(dst + 16 * j + 4, _mm_add_ps(_mm_mul_ps(b.Row(1, X, Y, Z), w), cy));
        _mm_store_ps(dst + 16 * j + 8, _mm_sub_ps(A, _mm_mul_ps(B, w)));
        _mm_store_ps(dst + 16 * j + 12, w);
    }
    for (size_t k = (size_t(mesh.positionCount) + 3) / 4; k-- > 0;)
        if (CodeWord(r.clipCodes.data() + 4 * k) & kUsedWord)
            TransposeInPlace(dst + 16 * k);
}

SSE_FORM void TransformPositionsFourWide(CMeshRenderer& r, CCamera& camera, CFrame& frame, const CMesh& mesh,
                                         uint32_t& flags)
{
    r.clipOr = CLIPCODE_PLANES;
    geometryforms::EnsureTransform<SseFamily>(camera, frame);
    if ((flags & (RENDER_GEOMETRY | RENDER_BOX_TEST)) && !(flags & RENDER_DEFORMABLE))
    {
        geometryforms::StageTimer timer(r, STAGE_BOX_TEST);
        r.clipOr = geometryforms::BoxTest<SseFamily>(camera, mesh);
    }
    if (r.clipOr & CLIP_OUTSIDE)
    {
        r.clipAnd = CLIPCODE_PLANES;
        return;
    }
    if (r.occlusionBuffer && (flags & RENDER_OCCLUSION) && !(flags & RENDER_DEFORMABLE))
    {
        const double start = GetClockSeconds();
        if (geometryforms::TestOcclusion<SseFamily>(r, camera, mesh))
        {
            r.clipAnd = CLIPCODE_PLANES;
            return;
        }
        r.stageTimes[STAGE_OCCLUSION].total += GetClockSeconds() - start;
    }
    geometryforms::StageTimer timer(r, STAGE_VERTEX_PASS);
    const uint32_t steps = (mesh.positionCount + 7) / 8;
    if (r.clipOr != 0)
    {
        FourWideClipRoute(r, camera, mesh, steps);
        return;
    }
    flags |= RENDER_SKIP_PROJECTION;
    r.clipAnd = 0;
    std::memset(r.clipCodes.data(), 0, 8 * size_t(steps));
    r.CullFacesInsideSse(camera, frame, mesh);
    flags |= RENDER_SKIP_FACE_PASS;
    FourWideFusedRoute(r, camera, mesh, steps);
}

void RecordRoute(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh, uint32_t first, uint32_t end,
                 uint32_t& codesAnd, uint32_t& codesOr)
{
    const GeometryFamilyCache& c = GeometryCache.sse;
    // The rotated diagonals: (m00, m11, m22), (m01, m12, m20), (m02, m10, m21).
    const __m128 d0 = _mm_setr_ps(c.m[0][0], c.m[1][1], c.m[2][2], 0.0f);
    const __m128 d1 = _mm_setr_ps(c.m[0][1], c.m[1][2], c.m[2][0], 0.0f);
    const __m128 d2 = _mm_setr_ps(c.m[0][2], c.m[1][0], c.m[2][1], 0.0f);
    const __m128 t = _mm_setr_ps(c.t[0], c.t[1], c.t[2], 0.0f);
    const __m128 nearFar = _mm_setr_ps(camera.m_Near, camera.m_Far, 0.0f, 0.0f);
    const __m128 slopes = _mm_setr_ps(camera.m_LeftSlope, camera.m_TopSlope, camera.m_RightSlope,
                                      camera.m_BottomSlope);
    uint8_t a = 0xFF, o = 0;
    for (uint32_t i = first; i < end; ++i)
    {
        // Sixteen bytes from a 12-byte record: the terminator position keeps the last one inside.
        const __m128 p = _mm_loadu_ps(&mesh.positions[i].x);
        const __m128 yzx = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 0, 2, 1));
        const __m128 zxy = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 1, 0, 2));
        const __m128 q = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(p, d0), _mm_mul_ps(yzx, d1)), _mm_mul_ps(zxy, d2)), t);
        _mm_stream_ps(&r.cameraPositions[i].x, q);
        const __m128 z = _mm_shuffle_ps(q, q, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128 xyxy = _mm_shuffle_ps(q, q, _MM_SHUFFLE(1, 0, 1, 0));
        const int planes = _mm_movemask_ps(_mm_cmplt_ps(xyxy, _mm_mul_ps(z, slopes)));
        const int depth = _mm_movemask_ps(_mm_cmplt_ps(z, nearFar)) & 3;
        const uint8_t code = uint8_t((planes | depth << 4) ^ 0x2C);
        r.clipCodes[i] = code;
        a &= code;
        o |= code;
    }
    codesAnd = a;
    codesOr = o;
}

SSE_FORM void TransformPositionsRecords(CMeshRenderer& r, CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    r.clipOr = CLIPCODE_PLANES;
    geometryforms::EnsureTransform<SseFamily>(camera, frame);
    geometryforms::StageTimer timer(r, STAGE_VERTEX_PASS);
    RecordRoute(r, camera, mesh, 0, mesh.positionCount, r.clipAnd, r.clipOr);
}

SSE_FORM void TransformSegmentsRecords(CMeshRenderer& r, CCamera& camera, std::list<CFrame>& frames,
                                       const CMesh& mesh)
{
    geometryforms::TransformSegments<SseFamily>(r, camera, frames, mesh);
}

// The face pass with the four-wide planes: four faces a step, kept when d < n . eye. With inside,
// the kept faces get flag 0 and corner codes exactly "used"; else the corner logic of a kept face.
SSE_FORM void CullFacesFourWide(CMeshRenderer& r, CCamera& camera, CFrame& frame, const CMesh& mesh, bool inside)
{
    geometryforms::UpdateEye(camera, frame, r.eyePosition);
    const __m128 ex = Splat(r.eyePosition.x), ey = Splat(r.eyePosition.y), ez = Splat(r.eyePosition.z);
    const size_t blocks = (size_t(mesh.faceCount) + 3) / 4;
    uint8_t* flags = r.faceFlags.data();
    for (size_t j = 0; j < blocks; ++j)
    {
        const CPlaneBlock& p = mesh.facePlanesSoa[j];
        const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_load_ps(p.x), ex), _mm_mul_ps(_mm_load_ps(p.y), ey)),
                                      _mm_mul_ps(_mm_load_ps(p.z), ez));
        const int kept = _mm_movemask_ps(_mm_cmplt_ps(_mm_load_ps(p.d), dot));
        if (inside)
        {
            const uint32_t word = uint32_t(BitExpandTable[kept] << 6) ^ 0x40404040u;
            std::memcpy(flags + 4 * j, &word, 4);
        }
        else
            std::memset(flags + 4 * j, FACE_SKIPPED, 4);
        for (int k = 0; k < 4; ++k)
        {
            const size_t f = 4 * j + k;
            // Filler lanes (d the largest float) are never kept; the count guards them all the same.
            if (!((kept >> k) & 1) || f >= mesh.faceCount)
                continue;
            const uint16_t* idx = mesh.faceIndices.data() + 3 * f;
            if (inside)
                geometryforms::MarkInsideFace(r, uint32_t(f), idx);
            else
                geometryforms::MarkKeptFace(r, uint32_t(f), idx);
        }
    }
}

SSE_FORM void CullFacesByNormalRecords(CMeshRenderer& r, const CMesh& mesh, bool inside)
{
    geometryforms::CullFacesByNormal<SseFamily>(r, mesh, inside);
}

// The four-wide projection: the camera blocks holding a used position projected into screen
// blocks, then both turned into ordinary entries, from the last block down so that the 48-byte
// camera blocks can spread in place into 64 bytes.
SSE_FORM void ProjectPositionsFourWide(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh)
{
    const size_t blocks = (size_t(mesh.positionCount) + 3) / 4;
    const uint8_t* codes = r.clipCodes.data();
    float* cam = &r.cameraPositions[0].x;
    float* scr = &r.screenPositions[0].x;
    const __m128 fx = Splat(camera.m_FocalX), fy = Splat(camera.m_FocalY);
    const __m128 cx = Splat(camera.m_CenterX), cy = Splat(camera.m_CenterY);
    const __m128 A = Splat(camera.m_DepthScale), B = Splat(camera.m_DepthOffset);
    for (size_t k = 0; k < blocks; ++k)
    {
        if (!(CodeWord(codes + 4 * k) & kUsedWord))
            continue;
        const __m128 X = _mm_load_ps(cam + 12 * k), Y = _mm_load_ps(cam + 12 * k + 4),
                     Z = _mm_load_ps(cam + 12 * k + 8);
        const __m128 w = _mm_rcp_ps(Z);
        _mm_store_ps(scr + 16 * k, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(X, fx), w), cx));
        _mm_store_ps(scr + 16 * k + 4, _mm_add_ps(_mm_mul_ps(_mm_mul_ps(Y, fy), w), cy));
        _mm_store_ps(scr + 16 * k + 8, _mm_sub_ps(A, _mm_mul_ps(B, w)));
        _mm_store_ps(scr + 16 * k + 12, w);
    }
    for (size_t k = blocks; k-- > 0;)
    {
        if (!(CodeWord(codes + 4 * k) & kUsedWord))
            continue;
        __m128 r0 = _mm_load_ps(cam + 12 * k), r1 = _mm_load_ps(cam + 12 * k + 4), r2 = _mm_load_ps(cam + 12 * k + 8),
               r3 = _mm_setzero_ps();
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _mm_stream_ps(cam + 16 * k, r0);
        _mm_stream_ps(cam + 16 * k + 4, r1);
        _mm_stream_ps(cam + 16 * k + 8, r2);
        _mm_stream_ps(cam + 16 * k + 12, r3);
    }
    for (size_t k = 0; k < blocks; ++k)
        if (CodeWord(codes + 4 * k) & kUsedWord)
            TransposeInPlace(scr + 16 * k);
}

// The record projection: pairs of positions, a pair projected when either is used and not before
// the near plane.
SSE_FORM void ProjectPositionsRecords(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh)
{
    const uint32_t n = mesh.positionCount;
    const __m128 f = _mm_setr_ps(camera.m_FocalX, camera.m_FocalY, 0.0f, 0.0f);
    const __m128 centre = _mm_setr_ps(camera.m_CenterX, camera.m_CenterY, camera.m_DepthScale, 0.0f);
    const __m128 depthSign = _mm_setr_ps(0.0f, 0.0f, -camera.m_DepthOffset, 1.0f);
    const __m128 xyMask = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    for (uint32_t i = 0; i < n; i += 2)
    {
        const uint8_t c0 = r.clipCodes[i], c1 = i + 1 < n ? r.clipCodes[i + 1] : 0;
        if ((c0 & 0x90) != CLIPCODE_USED && (c1 & 0x90) != CLIPCODE_USED)
            continue;
        for (uint32_t k = i; k < i + 2 && k < n; ++k)
        {
            const __m128 p = _mm_load_ps(&r.cameraPositions[k].x);
            const __m128 w = _mm_rcp_ps(_mm_shuffle_ps(p, p, _MM_SHUFFLE(2, 2, 2, 2)));
            // (fx x, fy y, 0, 0) x w + (cx, cy, A, 0) + (0, 0, -B, 1) x w; the fourth float of the
            // entry is not meaningful and is kept out of the sums.
            const __m128 xy = _mm_and_ps(p, xyMask);
            const __m128 s = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(xy, f), w), centre),
                                        _mm_mul_ps(depthSign, w));
            _mm_stream_ps(&r.screenPositions[k].x, s);
        }
    }
}

SSE_FORM void CameraNormalsRecords(CMeshRenderer& r, const CMesh& mesh)
{
    geometryforms::ComputeCameraNormals<SseFamily>(r, mesh);
}

SSE_FORM bool TestOcclusionGuarded(CMeshRenderer& r, CCamera& camera, const CMesh& mesh)
{
    return geometryforms::TestOcclusion<SseFamily>(r, camera, mesh);
}

SSE_FORM void CullOccludedGuarded(CMeshRenderer& r, const CCamera& camera, const CMesh& mesh)
{
    geometryforms::CullOccludedFaces(r, camera, mesh, 0x70, false);
}

// The bit-expansion table is filled by a renderer built on a processor with SSE; a feature word
// changed afterwards (tests) finds it filled here.
void EnsureBitExpandTable()
{
    if (BitExpandTable[1] == 0)
        FillBitExpandTable();
}
} // namespace

bool HasFourWideCopies(const CMesh& mesh)
{
    return mesh.positionsSoa.size() >= 2 * ((size_t(mesh.positionCount) + 7) / 8) &&
           mesh.facePlanesSoa.size() >= (size_t(mesh.faceCount) + 3) / 4;
}

void BeginTransformSse()
{
    GeometryCache.state = 0;
    EnsureBitExpandTable();
}

#define GUARDED CScopedMxcsr guard(CScopedMxcsr::kSseGeometry)

void CMeshRenderer::TransformPositionsSse(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t& flags)
{
    // A mesh without its four-wide copies is left outside the view rather than read past them
    // (the dispatch gives such meshes the reference form).
    if (!HasFourWideCopies(mesh))
    {
        clipOr = clipAnd = CLIPCODE_PLANES;
        return;
    }
    GUARDED;
    TransformPositionsFourWide(*this, camera, frame, mesh, flags);
}

void CMeshRenderer::TransformPositionsSseAos(CCamera& camera, CFrame& frame, const CMesh& mesh, uint32_t&)
{
    GUARDED;
    TransformPositionsRecords(*this, camera, frame, mesh);
}

void CMeshRenderer::TransformSegmentsSse(CCamera& camera, std::list<CFrame>& frames, const CMesh& mesh, uint32_t&)
{
    GUARDED;
    TransformSegmentsRecords(*this, camera, frames, mesh);
}

void CMeshRenderer::CullFacesSse(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    GUARDED;
    CullFacesFourWide(*this, camera, frame, mesh, false);
}

void CMeshRenderer::CullFacesInsideSse(CCamera& camera, CFrame& frame, const CMesh& mesh)
{
    GUARDED;
    CullFacesFourWide(*this, camera, frame, mesh, true);
}

void CMeshRenderer::CullFacesByNormalSse(CCamera&, const CMesh& mesh)
{
    GUARDED;
    CullFacesByNormalRecords(*this, mesh, false);
}

void CMeshRenderer::CullFacesByNormalInsideSse(CCamera&, const CMesh& mesh)
{
    GUARDED;
    CullFacesByNormalRecords(*this, mesh, true);
}

void CMeshRenderer::ProjectPositionsSse(CCamera& camera, const CMesh& mesh)
{
    GUARDED;
    ProjectPositionsFourWide(*this, camera, mesh);
}

void CMeshRenderer::ProjectPositionsSseAos(CCamera& camera, const CMesh& mesh)
{
    GUARDED;
    ProjectPositionsRecords(*this, camera, mesh);
}

void CMeshRenderer::ComputeCameraNormalsSse(const CMesh& mesh)
{
    GUARDED;
    CameraNormalsRecords(*this, mesh);
}

bool CMeshRenderer::TestOcclusionSse(CCamera& camera, const CMesh& mesh)
{
    GUARDED;
    return TestOcclusionGuarded(*this, camera, mesh);
}

void CMeshRenderer::CullOccludedFacesSse(CCamera& camera, const CMesh& mesh)
{
    GUARDED;
    CullOccludedGuarded(*this, camera, mesh);
}
