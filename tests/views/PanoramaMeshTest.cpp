// One 3D frame of a mesh world over a panorama frame, as a scene's draw pass would draw it: the
// panorama drawn into the back buffer, its camera copied into the world's current camera, the
// world's lights given to the mesh renderer, Gouraud shading on, then BeginFrame, RenderAll and
// EndFrame; on a 16- and a 32-bit back buffer, on the software path and on the Direct3D path
// (the CPU device with a z-buffer). The objects keep their place on the panorama when the view
// turns by a few degrees, and both paths draw the box alike.
//
// ALDANE_VIEWS_PICTURES=<folder> writes the pictures there as PPM files to look at.
#include "PanoramaFixture.h"

#include "display/TgaDecoder.h"
#include "render3d/direct3d/World3D.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"
#include "tools/MeshViewPictures.h"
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
// light; when its material's texture is missing the checkerboard stands in.
std::string BoxWorld(const C3DVector& position, float h, const char* texture = "none.tga")
{
    CDbScene scene;
    CDbMaterial& material = scene.m_Materials["Box"];
    material.m_Name = "Box";
    material.m_TextureName = texture;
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
        // A texel in from the texture's edges, so that bilinear sampling does not blend across
        // the wrap.
        constexpr float kIn = 1.0f / 16.0f, kOut = 15.0f / 16.0f;
        m.m_TexCoords1.insert(m.m_TexCoords1.end(), {CDbPair{kIn, kIn}, CDbPair{kOut, kOut}, CDbPair{kOut, kIn}});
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

// A 16 x 16 texture of four 8 x 8 quadrants, red, green / blue, yellow, 24 bits without alpha:
// flat areas of distinct colour classes, drawn at once on the Direct3D path.
std::string QuadrantTga()
{
    TgaPicture t;
    t.width = 16;
    t.height = 16;
    t.pixelDepth = 24;
    const uint32_t colours[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const uint32_t c = colours[(y / 8) * 2 + x / 8];
            t.pixels.insert(t.pixels.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(TgaEncoder::Encode(t, bytes));
    return std::string(bytes.begin(), bytes.end());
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

    static meshview::Picture AsMeshPicture(const Picture& p)
    {
        meshview::Picture out;
        out.width = int(kWidth);
        out.height = int(kHeight);
        for (uint32_t v : p)
            out.rgb += {char(v >> 16), char(v >> 8), char(v)};
        return out;
    }

    // What one path drew on one back buffer format: the panorama alone and with the world, before
    // and after the turn, and the box's rectangle (where the frame differs from the panorama).
    struct Frames
    {
        Picture panoramas[2], drawn[2];
        meshview::Rect box[2];
    };

    // Draws the box world over the panorama on the path and format, unturned and turned.
    void DrawFrames(const std::string& root, bool hardware, uint32_t format, Frames& out)
    {
        ResetPanorama();
        CloseDevice();
        OpenDisplay(hardware, kWidth, kHeight, format, hardware);
        ASSERT_FALSE(HasFatalFailure());
        core->SetDevMode(true);
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath((root + "/Datas").c_str());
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
        // The software path's textures are r5g6b5; the Direct3D path's the display's format, so
        // that the box's placeholder has no alpha and is drawn at once, shaded.
        core->SetTextureFormat(CPixelFormat::FromId(hardware ? format : uint32_t(PF_R5G6B5)));
        auto context = std::make_unique<CRenderContext>();
        context->Init();
        CWorld3D* world = context->CreateWorld("box", "db\\Box.db");
        ASSERT_NE(world, nullptr);

        for (int turn = 0; turn < 2; ++turn)
        {
            const float yaw = turn ? 3.0f : 0.0f;
            panoramatest::DrawView(item, yaw, 0.0f, kFov);
            out.panoramas[turn] = Read();
            // The scene's draw pass: the panorama's camera for the world, its lights, Gouraud on.
            world->m_CurrentCamera = CWarpItem::GetWarpCamera();
            context->ClearLights();
            world->AddLights();
            context->SetGouraud(1);
            if (hardware)
                viewport->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            context->BeginFrame();
            world->RenderAll(false);
            context->EndFrame();
            out.drawn[turn] = Read();
            Write(std::string("pano-mesh-") + (hardware ? "d3d-" : "") + (format == PF_R5G6B5 ? "16" : "32") +
                      (turn ? "-turned" : ""),
                  out.drawn[turn]);

            // Where the box is not, the panorama stays (on 32 bits through r5g6b5 and back on the
            // software path).
            int64_t count = 0;
            meshview::Rect& r = out.box[turn];
            r = meshview::Rect{int(kWidth), int(kHeight), -1, -1};
            const int tolerance = format == PF_R5G6B5 || hardware ? 0 : 24;
            for (uint32_t y = 0; y < kHeight; ++y)
                for (uint32_t x = 0; x < kWidth; ++x)
                {
                    const size_t i = size_t(y) * kWidth + x;
                    if (!Close(out.drawn[turn][i], out.panoramas[turn][i], tolerance))
                    {
                        r.x0 = std::min(r.x0, int(x));
                        r.x1 = std::max(r.x1, int(x));
                        r.y0 = std::min(r.y0, int(y));
                        r.y1 = std::max(r.y1, int(y));
                        ++count;
                    }
                }
            ASSERT_GT(count, 100) << "the box is drawn";
            ASSERT_LT(count, int64_t(kWidth) * kHeight / 4) << "and only the box";
        }
        // The world's textures go with the context, before the device.
        context.reset();
    }

    // The panorama's own shift: the offset that best lays the turned row over the first.
    static int PanoramaShift(const Frames& f)
    {
        const uint32_t row = kHeight / 8;
        int64_t best = INT64_MAX;
        int shift = 0;
        for (int dx = -30; dx <= 30; ++dx)
        {
            int64_t sum = 0;
            for (int x = 40; x < int(kWidth) - 40; ++x)
            {
                const uint32_t a = f.panoramas[0][row * kWidth + uint32_t(x)];
                const uint32_t b = f.panoramas[1][row * kWidth + uint32_t(x + dx)];
                for (int c = 0; c < 24; c += 8)
                    sum += std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF));
            }
            if (sum < best)
            {
                best = sum;
                shift = dx;
            }
        }
        return shift;
    }

    // The box keeps its place on the panorama when the view turns, straight ahead before the turn.
    static void ExpectTheBoxKeepsItsPlace(const Frames& f)
    {
        const int shift = PanoramaShift(f);
        const int centre0 = (f.box[0].x0 + f.box[0].x1) / 2, centre1 = (f.box[1].x0 + f.box[1].x1) / 2;
        EXPECT_NE(shift, 0) << "the view turned";
        EXPECT_NEAR(centre1 - centre0, shift, 2) << "the box keeps its place on the panorama";
        EXPECT_NEAR(centre0, int(kWidth / 2), 2) << "straight ahead";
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
        Frames f;
        DrawFrames(dir.Path(), false, format, f);
        ASSERT_FALSE(HasFatalFailure());
        ExpectTheBoxKeepsItsPlace(f);
    }
}

// The same frames on the Direct3D path: the box where the software path puts it, and over its
// rectangle the two pictures within the two paths' known differences (pixel centres half a pixel
// apart, nearest against bilinear sampling, 31/32 against 32/32 at full Gouraud intensity):
// PSNR with one pixel of slack of at least 25 dB, and the flat areas of one colour class on both.
TEST_F(PanoramaMeshTest, TheDirect3DPathDrawsTheSameFrame)
{
    test::TempDir dir;
    test::WriteFile(dir / "Datas/CMN/CMN/db/Box.db", BoxWorld(C3DVector(0.0f, 0.0f, 100.0f), 10.0f, "box.tga"));
    test::WriteFile(dir / "Datas/CMN/CMN/tga/box.tga", QuadrantTga());
    for (uint32_t format : {uint32_t(PF_R5G6B5), uint32_t(PF_X8R8G8B8)})
    {
        SCOPED_TRACE(format);
        Frames soft, hard;
        DrawFrames(dir.Path(), false, format, soft);
        ASSERT_FALSE(HasFatalFailure());
        DrawFrames(dir.Path(), true, format, hard);
        ASSERT_FALSE(HasFatalFailure());
        ExpectTheBoxKeepsItsPlace(hard);
        for (int turn = 0; turn < 2; ++turn)
        {
            SCOPED_TRACE(turn);
            const meshview::Rect &a = soft.box[turn], &b = hard.box[turn];
            EXPECT_NEAR(a.x0, b.x0, 1);
            EXPECT_NEAR(a.x1, b.x1, 1);
            EXPECT_NEAR(a.y0, b.y0, 1);
            EXPECT_NEAR(a.y1, b.y1, 1);
            const meshview::Rect r{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                                   std::max(a.y1, b.y1)};
            const meshview::Picture sp = AsMeshPicture(soft.drawn[turn]), hp = AsMeshPicture(hard.drawn[turn]);
            const double psnr = meshview::SlackPsnr(sp, hp, r);
            const auto points = meshview::FlatPoints(sp, r);
            std::printf("box over the panorama, %s, turn %d: %.1f dB over %d x %d, %zu check points\n",
                        format == PF_R5G6B5 ? "16 bits" : "32 bits", turn, psnr, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1,
                        points.size());
            EXPECT_GE(psnr, 25.0);
            EXPECT_GT(points.size(), 20u) << "the quadrants' flat areas";
            for (auto [x, y] : points)
                EXPECT_EQ(meshview::ColourClass(sp.At(x, y)), meshview::ColourClass(hp.At(x, y)))
                    << "at " << x << "," << y;
        }
    }
}
