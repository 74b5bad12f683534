// One 3D frame of a mesh world over a panorama frame, as a scene's draw pass would draw it on the
// software path: the panorama drawn into the back buffer, its camera copied into the world's
// current camera, the world's lights given to the mesh renderer, Gouraud shading on, then
// BeginFrame, RenderAll and EndFrame; on a 16- and a 32-bit back buffer. The objects keep their
// place on the panorama when the view turns by a few degrees.
//
// ALDANE_VIEWS_PICTURES=<folder> writes the pictures there as PPM files to look at.
#include "PanoramaFixture.h"

#include "render3d/direct3d/World3D.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"
#include "views/WarpRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
using panoramatest::PanoramaTest;

constexpr uint32_t kFace = 128, kWidth = 256, kHeight = 192;
constexpr float kFov = 70.0f; // degrees across

// A box of side 2h facing the camera at the origin, placed at position, in a world with one
// light; its material's texture is missing, so the checkerboard stands in.
std::string BoxWorld(const C3DVector& position, float h)
{
    CDbScene scene;
    CDbMaterial& material = scene.m_Materials["Box"];
    material.m_Name = "Box";
    material.m_TextureName = "none.tga";
    material.m_Colors[1] = 0xFFFFFFFFu;
    CDbMesh& m = scene.m_Meshes["Box"];
    m.m_Name = "Box";
    for (int i = 0; i < 8; ++i)
        m.m_Vertices.push_back(C3DVector((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h));
    m.m_FaceIndices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    m.m_VertexCount = 8;
    m.m_FaceCount = 12;
    m.m_CornerCount = 36;
    m.m_FaceMaterials.assign(12, 0);
    m.m_MaterialNames = {"Box"};
    for (int f = 0; f < 12; ++f)
    {
        const C3DVector a = m.m_Vertices[m.m_FaceIndices[3 * f]], b = m.m_Vertices[m.m_FaceIndices[3 * f + 1]],
                        c = m.m_Vertices[m.m_FaceIndices[3 * f + 2]];
        const C3DVector u(b.x - a.x, b.y - a.y, b.z - a.z), v(c.x - a.x, c.y - a.y, c.z - a.z);
        C3DVector n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = C3DVector(n.x / length, n.y / length, n.z / length);
        for (int k = 0; k < 3; ++k)
            m.m_CornerNormals.push_back(n);
        m.m_TexCoords1.insert(m.m_TexCoords1.end(), {CDbPair{0, 0}, CDbPair{1, 1}, CDbPair{1, 0}});
    }
    m.m_Box.m_Center = C3DVector();
    m.m_Box.m_Axis[0] = C3DVector(1, 0, 0);
    m.m_Box.m_Axis[1] = C3DVector(0, 1, 0);
    m.m_Box.m_Axis[2] = C3DVector(0, 0, 1);
    m.m_Box.m_HalfLength[0] = m.m_Box.m_HalfLength[1] = m.m_Box.m_HalfLength[2] = h;
    m.m_Box.m_Radius = h * 1.7320508f;
    CDbNode& n = scene.m_Nodes["Box"];
    n.m_Name = "Box";
    n.m_MeshName = "Box";
    n.m_Position = position;
    CDbLight& light = scene.m_Lights["Lamp"];
    light.m_Name = "Lamp";
    light.m_Diffuse = 0xFFFFFFFFu;
    light.m_Range = 1000.0f;
    light.m_Intensity = 1.0f;
    light.m_Flags = 0x48;
    std::ostringstream out(std::ios::binary);
    WriteDbScene(out, scene);
    return out.str();
}

class PanoramaMeshTest : public PanoramaTest
{
protected:
    using Picture = std::vector<uint32_t>; // 0xRRGGBB

    static Picture Read()
    {
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        Picture p;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
            {
                uint32_t v = 0;
                std::memcpy(&v, back.PixelAddress(int32_t(x), int32_t(y)), back.BytesPerPixel());
                if (back.BytesPerPixel() == 2)
                {
                    const uint32_t r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
                    v = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
                }
                p.push_back(v & 0xFFFFFF);
            }
        return p;
    }

    static void Write(const std::string& name, const Picture& p)
    {
        const char* folder = std::getenv("ALDANE_VIEWS_PICTURES");
        if (!folder)
            return;
        std::string bytes = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        for (uint32_t v : p)
            bytes += {char(v >> 16), char(v >> 8), char(v)};
        test::WriteFile(std::string(folder) + "/" + name + ".ppm", bytes);
    }

    static bool Close(uint32_t a, uint32_t b, int tolerance)
    {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tolerance)
                return false;
        return true;
    }
};
} // namespace

TEST_F(PanoramaMeshTest, AFrameOfTheWorldOverThePanorama)
{
    test::TempDir dir;
    test::WriteFile(dir / "Datas/CMN/CMN/db/Box.db", BoxWorld(C3DVector(0.0f, 0.0f, 100.0f), 10.0f));
    for (uint32_t format : {uint32_t(PF_R5G6B5), uint32_t(PF_X8R8G8B8)})
    {
        SCOPED_TRACE(format);
        ResetPanorama();
        OpenDisplay(false, kWidth, kHeight);
        GetBackBuffer().Initialize(kWidth, kHeight, CPixelFormat::FromId(format), DDS_SYSTEM_MEMORY);
        core->SetDevMode(true);
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath((dir / "Datas").c_str());
        files->SetDataFolder("");

        core->SetTextureFormat(CPixelFormat::FromId(format)); // the faces in the display's format
        CWarpItem item;
        ASSERT_TRUE(
            Create(item, jp6test::WrittenJp6(kFace, kFace, jp6test::SixFaces(kFace, kFace)), kWidth, kHeight));
        // Each face a gradient across, so that a turn of the view shows in every row.
        PanoramaState& state = GetPanoramaState();
        for (int k = 0; k < 6; ++k)
        {
            CSurface& face = *state.faceTable[k];
            CSurfaceLock lock(face, SURFACE_LOCK_WRITE);
            for (int32_t y = 0; y < int32_t(kFace); ++y)
                for (int32_t x = 0; x < int32_t(kFace); ++x)
                    PutPixel(face, CIntPoint{x, y}, 0xFF000000u | uint32_t(2 * x) << 16 | uint32_t(y) << 8 | 0x40u);
        }
        // The panorama's faces are made in the display's format; the software path's textures in
        // r5g6b5.
        core->SetTextureFormat(CPixelFormat::FromId(PF_R5G6B5));
        auto context = std::make_unique<CRenderContext>();
        context->Init();
        CWorld3D* world = context->CreateWorld("box", "db\\Box.db");
        ASSERT_NE(world, nullptr);

        int boxCentre[2] = {0, 0}, panoramaShift = 0;
        Picture panoramas[2];
        for (int turn = 0; turn < 2; ++turn)
        {
            const float yaw = turn ? 3.0f : 0.0f;
            panoramatest::DrawView(item, yaw, 0.0f, kFov);
            panoramas[turn] = Read();
            // The scene's draw pass: the panorama's camera for the world, its lights, Gouraud on.
            world->m_CurrentCamera = CWarpItem::GetWarpCamera();
            context->ClearLights();
            world->AddLights();
            context->SetGouraud(1);
            context->BeginFrame();
            world->RenderAll(false);
            context->EndFrame();
            const Picture drawn = Read();
            Write(std::string("pano-mesh-") + (format == PF_R5G6B5 ? "16" : "32") + (turn ? "-turned" : ""), drawn);

            // Where the box is not, the panorama stays (on 32 bits through r5g6b5 and back).
            int64_t count = 0;
            int left = int(kWidth), right = -1;
            const int tolerance = format == PF_R5G6B5 ? 0 : 24;
            for (uint32_t y = 0; y < kHeight; ++y)
                for (uint32_t x = 0; x < kWidth; ++x)
                {
                    const size_t i = size_t(y) * kWidth + x;
                    if (!Close(drawn[i], panoramas[turn][i], tolerance))
                    {
                        left = std::min(left, int(x));
                        right = std::max(right, int(x));
                        ++count;
                    }
                }
            ASSERT_GT(count, 100) << "the box is drawn";
            ASSERT_LT(count, int64_t(kWidth) * kHeight / 4) << "and only the box";
            boxCentre[turn] = (left + right) / 2;
        }
        // The panorama's own shift: the offset that best lays the turned row over the first.
        const uint32_t row = kHeight / 8;
        int64_t best = INT64_MAX;
        for (int dx = -30; dx <= 30; ++dx)
        {
            int64_t sum = 0;
            for (int x = 40; x < int(kWidth) - 40; ++x)
            {
                const uint32_t a = panoramas[0][row * kWidth + uint32_t(x)];
                const uint32_t b = panoramas[1][row * kWidth + uint32_t(x + dx)];
                for (int c = 0; c < 24; c += 8)
                    sum += std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF));
            }
            if (sum < best)
            {
                best = sum;
                panoramaShift = dx;
            }
        }
        EXPECT_NE(panoramaShift, 0) << "the view turned";
        EXPECT_NEAR(boxCentre[1] - boxCentre[0], panoramaShift, 2) << "the box keeps its place on the panorama";
        EXPECT_NEAR(boxCentre[0], int(kWidth / 2), 2) << "straight ahead";
        context.reset();
    }
}
