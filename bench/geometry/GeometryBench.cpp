// The geometry stage's processor forms against its reference form, each pair in the same loop.
// The mesh: a torus of 128 x 128 positions (16,384) and 32,768 faces, its box around it, seen by
// the world template's camera (640 x 480, near 5).
//
// Transform/<form>/clipping: the torus across the right plane (box test, clip codes, face pass,
// projection). Transform/<form>/fused: the torus wholly inside (the all-inside route with its
// fused projection; the reference runs its codes, inside face pass and projection).
// Lighting/<form>: the diffuse lighting of the deformable torus's render vertices by four point
// lights after one Transform, with the smoothed camera-space normals of the form.
// "x_reference" is the form's time over the reference's. Goals: SSE at most 0.5, conditional
// moves at most 1.0; 3DNow! reported.
#include "bench/PairedTiming.h"
#include "core/Cpu.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/MeshRenderer.h"
#include "render3d/direct3d/World3D.h"
#include "scene3d/Mesh.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <memory>

namespace
{
constexpr int kAround = 128, kTube = 128;
constexpr uint32_t kRigid = RENDER_GEOMETRY | RENDER_BOX_TEST;

struct Form
{
    const char* name;
    uint32_t features;
};
const Form kReference{"reference", 0x00000001};
const Form kForms[] = {{"cmov", 0x00808001}, {"3dnow", 0x80800001}, {"sse", 0x02C08001}};

// A torus around c (ring radius R, tube radius r) in the xz plane, faces wound outwards, with one
// render vertex and one normal slot per position. Built here rather than by the mesh builder,
// whose records hold at most 65,535 corners (this mesh has 98,304).
void BuildTorus(CMesh& m, const C3DVector& c, float R, float r)
{
    auto normalAt = [&](const C3DVector& p) {
        const float a = std::atan2(p.z - c.z, p.x - c.x);
        C3DVector n(p.x - (c.x + R * std::cos(a)), p.y - c.y, p.z - (c.z + R * std::sin(a)));
        const float l = std::sqrt(n.SquaredLength());
        return C3DVector(n.x / l, n.y / l, n.z / l);
    };
    for (int i = 0; i < kAround; ++i)
    {
        const float a = 6.2831853f * float(i) / kAround;
        for (int j = 0; j < kTube; ++j)
        {
            const float b = 6.2831853f * float(j) / kTube;
            const float d = R + r * std::cos(b);
            m.positions.push_back(C3DVector(c.x + d * std::cos(a), c.y + r * std::sin(b), c.z + d * std::sin(a)));
        }
    }
    const uint32_t count = uint32_t(m.positions.size());
    auto at = [](int i, int j) { return uint16_t((i % kAround) * kTube + (j % kTube)); };
    for (int i = 0; i < kAround; ++i)
        for (int j = 0; j < kTube; ++j)
        {
            const uint16_t q[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            for (int t = 0; t < 2; ++t)
            {
                uint16_t tri[3] = {q[0], q[1 + t], q[2 + t]};
                const C3DVector &p0 = m.positions[tri[0]], &p1 = m.positions[tri[1]], &p2 = m.positions[tri[2]];
                const C3DVector u(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z), v(p2.x - p0.x, p2.y - p0.y, p2.z - p0.z);
                C3DVector n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
                const C3DVector out = normalAt(p0);
                if (n.x * out.x + n.y * out.y + n.z * out.z < 0)
                {
                    std::swap(tri[1], tri[2]);
                    n = C3DVector(-n.x, -n.y, -n.z);
                }
                const float l = std::sqrt(n.SquaredLength());
                const C3DVector unit(n.x / l, n.y / l, n.z / l);
                m.facePlanes.push_back(CPlane(unit, unit.x * p0.x + unit.y * p0.y + unit.z * p0.z));
                m.faceIndices.insert(m.faceIndices.end(), {tri[0], tri[1], tri[2]});
                m.cornerNormals.insert(m.cornerNormals.end(), {tri[0], tri[1], tri[2]});
            }
        }
    m.positionCount = count;
    m.faceCount = uint32_t(m.facePlanes.size());
    m.indexCount = 3 * m.faceCount;
    m.vertexCount = count;
    m.normalCount = count;
    m.submeshCount = 1;
    m.submeshFaceCounts.push_back(uint16_t(m.faceCount)); // one material slot
    m.submeshVertexCounts.push_back(uint16_t(count));
    for (uint32_t i = 0; i < count; ++i)
    {
        const C3DVector n = normalAt(m.positions[i]);
        CMeshNormal e;
        e.x = n.x;
        e.y = n.y;
        e.z = n.z;
        m.normals.push_back(e);
        m.vertexPositions.push_back(uint16_t(i));
        m.vertexNormalSlots.push_back(uint16_t(i));
    }
    C3DVector marker;
    std::memcpy(&marker.x, &MESH_END_WORD, 4);
    m.positions.push_back(marker);
    CPlane end(C3DVector(0, 1, 0), 0);
    std::memcpy(&end.m_Normal.x, &MESH_END_WORD, 4);
    m.facePlanes.push_back(end);
    m.faceIndices.push_back(MESH_END_INDEX);
    m.cornerNormals.push_back(MESH_END_INDEX);
    m.bounds.m_Center = c;
    m.bounds.m_Axis[0] = C3DVector(1, 0, 0);
    m.bounds.m_Axis[1] = C3DVector(0, 1, 0);
    m.bounds.m_Axis[2] = C3DVector(0, 0, 1);
    m.bounds.m_HalfLength[0] = R + r;
    m.bounds.m_HalfLength[1] = r;
    m.bounds.m_HalfLength[2] = R + r;
    m.bounds.m_Radius = std::sqrt(2 * (R + r) * (R + r) + r * r);
    m.flags = MESH_RENDER_DATA | MESH_LIT;
    m.ComputeBoxMatrices();
    m.PackVertexBlocks();
    m.PackPlaneBlocks();
}

struct Scene
{
    CCamera camera;
    CFrame frame;
    CMesh across, inside;
    CRenderMaterial material;
    CLight lights[4];
    std::unique_ptr<CMeshRenderer> renderer;

    Scene()
    {
        DetectCpu();
        SetupDefaultCamera(camera, 640, 480);
        BuildTorus(across, C3DVector(80, 0, 220), 60, 20);
        BuildTorus(inside, C3DVector(0, 0, 220), 60, 20);
        renderer = std::make_unique<CMeshRenderer>(16384, 32768, 8);
        material.m_Color1.Set(0.5f, 0.5f, 0.5f, 0.0f);
        renderer->materials = {&material};
        const C3DVector places[4] = {{-100, 50, 100}, {100, 50, 100}, {0, -80, 150}, {0, 100, 300}};
        for (int i = 0; i < 4; ++i)
        {
            lights[i].m_nKindFlags = 0x8; // point
            lights[i].m_Diffuse.Set(1.0f, 1.0f, 1.0f, 0.0f);
            lights[i].m_Frame.SetPosition(RootFrame, places[i]);
            lights[i].m_fRange = 1.0f;
            renderer->AddLight(&lights[i]);
        }
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void Transform(const Form& form, CMesh& mesh)
{
    Scene& s = TheScene();
    CpuFeatures = form.features;
    s.renderer->Transform(s.camera, s.frame, mesh, kRigid);
    benchmark::DoNotOptimize(s.renderer->clipAnd);
}

void Light(const Form& form)
{
    Scene& s = TheScene();
    CpuFeatures = form.features;
    const uint32_t flags = RENDER_GEOMETRY | RENDER_DEFORMABLE | RENDER_DIFFUSE;
    s.renderer->Transform(s.camera, s.frame, s.inside, flags);
    s.renderer->PrepareLights(s.camera, s.frame, s.inside, flags);
    benchmark::DoNotOptimize(s.renderer->ComputeDiffuse(s.camera, s.frame, s.inside, flags));
}

void BM_TransformClipping(benchmark::State& state, Form form)
{
    Scene& s = TheScene();
    bench::RunPaired(
        state, "x_reference", [&] { Transform(form, s.across); }, [&] { Transform(kReference, s.across); });
}

void BM_TransformFused(benchmark::State& state, Form form)
{
    Scene& s = TheScene();
    bench::RunPaired(
        state, "x_reference", [&] { Transform(form, s.inside); }, [&] { Transform(kReference, s.inside); });
}

void BM_Lighting(benchmark::State& state, Form form)
{
    bench::RunPaired(
        state, "x_reference", [&] { Light(form); }, [&] { Light(kReference); });
}

const bool kRegistered = [] {
    for (const Form& f : kForms)
    {
        benchmark::RegisterBenchmark((std::string("Transform/") + f.name + "/clipping").c_str(), BM_TransformClipping,
                                     f)
            ->UseManualTime();
        benchmark::RegisterBenchmark((std::string("Transform/") + f.name + "/fused").c_str(), BM_TransformFused, f)
            ->UseManualTime();
        benchmark::RegisterBenchmark((std::string("Lighting/") + f.name).c_str(), BM_Lighting, f)->UseManualTime();
    }
    return true;
}();
} // namespace

BENCHMARK_MAIN();
