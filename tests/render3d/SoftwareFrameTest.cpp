// The frame of the 3D mesh world: the software frame's copies of the back buffer (16 bits as they
// are, 32 bits dithered to r5g6b5 and expanded back), the target and z-buffer following the back
// buffer's size, the hardware frame's calls; and a small world drawn through the software path
// (a textured cube crossing the near plane, a translucent plane behind a keyed one, lit faces)
// compared with its golden picture.
//
// ALDANE_UPDATE_GOLDEN=1 rewrites the golden files; ALDANE_RENDER3D_PICTURES=<folder> also writes
// the pictures there as PPM files to look at.
#include "RenderFixture.h"

#include "core/Cpu.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXLists.h"
#include "display/Draw.h"
#include "display/PixelRows.h"
#include "render3d/direct3d/World3D.h"
#include "render3d/software/SoftRasterizer.h"
#include "scene3d/DbScene.h"
#include "support/Golden.h"

#include <cstring>
#include <sstream>

namespace
{
using render3dtest::DataFolder;

// Fixture for the software path: each test gets a 1024x768 desktop, the first enumerated driver,
// and a fresh core set to software drawing with r5g6b5 textures, and the global CPU feature bits
// are saved so a test may change them.
class SoftwareFrameTest : public ::testing::Test
{
protected:
    // Display reset and desktop size come before the driver is chosen, and the core is installed
    // globally before any context exists, because Open's context reads it during Init.
    void SetUp() override
    {
        test::ResetDisplayForTest();
        SetDesktopSizeForTest(1024, 768);
        CDirectDraw::Driver(*EnumerateDirectDrawDrivers());
        savedFeatures = CpuFeatures;
        core = new CCore();
        CCore::SetCore(core);
        core->SetHardware(false);
        core->SetTextureFormat(CPixelFormat::FromId(PF_R5G6B5));
    }
    // Runs in reverse of SetUp and Open: the context and data folder go first, while the back
    // buffer and core they may use still exist; then the CPU bits and the display are put back for
    // the next test.
    void TearDown() override
    {
        context.reset();
        data.reset();
        GetBackBuffer().Release();
        CpuFeatures = savedFeatures;
        CCore::SetCore(nullptr);
        test::ResetDisplayForTest();
        SetDesktopSizeForTest(0, 0);
    }

    // May be called more than once in a test; each call reshapes the global back buffer, tells the
    // core the screen size (narrowed to 16 bits) and replaces the context, which destroys the
    // previous one. The caller must not hold a lock on the back buffer.
    void Open(uint32_t width, uint32_t height, uint32_t formatId)
    {
        GetBackBuffer().Initialize(width, height, CPixelFormat::FromId(formatId), DDS_SYSTEM_MEMORY);
        ASSERT_NE(GetBackBuffer().surface, nullptr);
        core->SetScreenWidth(uint16_t(width));
        core->SetScreenHeight(uint16_t(height));
        context = std::make_unique<CRenderContext>();
        context->Init();
    }

    // Copies only BytesPerPixel bytes into a zeroed word, so on a little-endian host a 16-bit
    // pixel reads back with its upper half zero. The surface must be locked.
    static uint32_t Raw(CSurface& s, int x, int y)
    {
        uint32_t v = 0;
        std::memcpy(&v, s.PixelAddress(x, y), s.BytesPerPixel());
        return v;
    }
    // Writes only BytesPerPixel bytes, so on a 16-bit surface the upper half of v is dropped;
    // Pattern's 0xFF000000 alpha, for example, never reaches such a surface.
    static void SetRaw(CSurface& s, int x, int y, uint32_t v)
    {
        std::memcpy(s.PixelAddress(x, y), &v, s.BytesPerPixel());
    }

    // Every pixel of the back buffer a different value.
    void Pattern()
    {
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
        // Example: x = 1, y = 0 gives 37 × 0x10305 = 0x256FB9, stored as 0xFF256FB9 in 32 bits or
        // 0x6FB9 in 16 bits.
        for (uint32_t y = 0; y < back.height; ++y)
            for (uint32_t x = 0; x < back.width; ++x)
                SetRaw(back, int(x), int(y), 0xFF000000u | (x * 37 + y * 1009) * 0x10305u);
    }

    uint32_t savedFeatures = 0;
    CCore* core = nullptr;
    std::unique_ptr<DataFolder> data;
    std::unique_ptr<CRenderContext> context;
};

TEST_F(SoftwareFrameTest, SixteenBitRowsAreCopiedAsTheyAreBothWays)
{
    // Width 37 is odd next to the even 64, so the copies are checked on rows whose pixel count is
    // not a round number.
    for (uint32_t format : {PF_R5G6B5, PF_R5G5B5})
        for (uint32_t width : {64u, 37u})
        {
            SCOPED_TRACE(testing::Message() << format << " width " << width);
            Open(width, 21, format);
            Pattern();
            CDirectDrawSurface& back = GetBackBuffer();
            // The back buffer is read under its own lock before BeginFrame, which takes the lock
            // itself and keeps it until EndFrame.
            std::vector<uint32_t> before;
            {
                CSurfaceLock lock(back, SURFACE_LOCK_READ);
                for (uint32_t y = 0; y < back.height; ++y)
                    for (uint32_t x = 0; x < width; ++x)
                        before.push_back(Raw(back, int(x), int(y)));
            }
            context->BeginFrame();
            CMemorySurface& target = context->m_SoftTarget;
            EXPECT_NE(back.flags & SURFACE_LOCK_MASK, 0u) << "held locked through the frame";
            EXPECT_NE(target.flags & SURFACE_LOCK_MASK, 0u);
            EXPECT_NE(context->m_ZBuffer.flags & SURFACE_LOCK_MASK, 0u);
            EXPECT_EQ(context->m_SoftSettings.m_bSoftZBuffer, 1);
            for (uint32_t y = 0; y < 21; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    ASSERT_EQ(Raw(target, int(x), int(y)), before[y * width + x] & 0xFFFF) << x << "," << y;
            // The z-buffer's last pixel is checked, so a clear that stops short of the end of the
            // buffer would show.
            EXPECT_EQ(Raw(context->m_ZBuffer, int(width) - 1, 20), 0u) << "the z-buffer is cleared";
            // A marker written into the target only, so the back buffer can show it after EndFrame
            // only if EndFrame copies the target back.
            SetRaw(target, 3, 5, 0x1234);
            context->EndFrame();
            EXPECT_EQ(back.flags & SURFACE_LOCK_MASK, 0u);
            EXPECT_EQ(target.flags & SURFACE_LOCK_MASK, 0u);
            // Declared in the loop body, so it is released at the end of each pass, before the
            // next Open reinitializes the back buffer.
            CSurfaceLock lock(back, SURFACE_LOCK_READ);
            EXPECT_EQ(Raw(back, 3, 5), 0x1234u);
            EXPECT_EQ(Raw(back, int(width) - 1, 20), before.back() & 0xFFFF);
        }
}

TEST_F(SoftwareFrameTest, ThirtyTwoBitRowsAreDitheredAndExpanded)
{
    for (uint32_t width : {64u, 37u})
    {
        SCOPED_TRACE(width);
        const uint32_t height = 13;
        Open(width, height, PF_X8R8G8B8);
        Pattern();
        CDirectDrawSurface& back = GetBackBuffer();
        std::vector<uint32_t> before;
        {
            CSurfaceLock lock(back, SURFACE_LOCK_READ);
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    before.push_back(Raw(back, int(x), int(y)));
        }
        context->BeginFrame();
        CMemorySurface& target = context->m_SoftTarget;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint32_t p = before[y * width + x];
                // The dither row argument counts from the bottom: with height 13, y = 0 gives 13 &
                // 3 = 1 and y = 12 gives 1. The low byte of each X8R8G8B8 pixel is passed first.
                ASSERT_EQ(Raw(target, int(x), int(y)), DitherTo565(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF,
                                                                   int32_t(height - y) & 3, int32_t(x)))
                    << x << "," << y;
            }
        context->EndFrame();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint32_t t = Raw(target, int(x), int(y));
                // Each 565 field is shifted up with zeros below, so 0xFFFF expands to 0xF8FCF8.
                // Only the low 24 bits of the back buffer are compared, so its top byte is not
                // checked.
                const uint32_t expanded = ((t >> 11) << 3) << 16 | (((t >> 5) & 0x3F) << 2) << 8 | (t & 0x1F) << 3;
                ASSERT_EQ(Raw(back, int(x), int(y)) & 0xFFFFFF, expanded) << x << "," << y;
            }
    }
}

TEST_F(SoftwareFrameTest, TargetAndZBufferFollowTheBackBuffer)
{
    Open(32, 24, PF_R5G6B5);
    EXPECT_EQ(context->m_ZBuffer.width, 32u);
    // A larger display after a mode change: the frame brings both surfaces to its size.
    GetBackBuffer().Initialize(80, 60, CPixelFormat::FromId(PF_R5G6B5), DDS_SYSTEM_MEMORY);
    // The back buffer has just been reinitialized at 80x60, and the context's 32-wide target and
    // z-buffer are left as they were; only BeginFrame is expected to resize them.
    context->ReleaseTextures();
    context->RestoreTextures();
    FillSurface(GetBackBuffer(), 0xFF000000u);
    context->BeginFrame();
    EXPECT_EQ(context->m_SoftTarget.width, 80u);
    EXPECT_EQ(context->m_ZBuffer.width, 80u);
    EXPECT_EQ(context->m_ZBuffer.height, 60u);
    // A flat polygon over the whole screen, with the depth test, reaches the last pixel.
    CSoftRasterizer& r = context->m_SoftRasterizer;
    r.SetColor(0xFFFFFFFFu);
    r.Select(0x7);
    raster::RasterState& s = raster::g_RasterState;
    // The vertex cursor is rewound to the start of the shared buffer before pushing, so vertices
    // left there earlier do not join this polygon.
    s.VertexCursor = s.VertexBuffer;
    // The corners lie one pixel outside each edge (-1..81, -1..61), so the polygon covers the
    // whole 80x60 screen, including pixel (79, 59).
    const float corners[4][4] = {{-1, -1, 0, 0.5f}, {81, -1, 0, 0.5f}, {81, 61, 0, 0.5f}, {-1, 61, 0, 0.5f}};
    for (const auto& c : corners)
        r.PushVertex(c);
    r.DrawPolygon();
    context->EndFrame();
    CSurfaceLock lock(GetBackBuffer(), SURFACE_LOCK_READ);
    // Opaque white drawn into r5g6b5 should read back as 0xFFFF at the last pixel.
    EXPECT_EQ(Raw(GetBackBuffer(), 79, 59), 0xFFFFu);
}

// ---- The hardware frame --------------------------------------------------------------------------

class HardwareFrameTest : public render3dtest::RecordingTest
{
};

TEST_F(HardwareFrameTest, OpensAndClosesTheSceneAroundTheDeferredDraw)
{
    // Hardware is chosen before InitQuietly, so the context initializes against the recording
    // device.
    CCore::GetCore()->SetHardware(true);
    InitQuietly();
    CMeshRenderer& r = context->m_MeshRendererDirect3D;
    // A leftover deferred polygon and material copy, a zero z switch: each is seeded so the test
    // can show BeginFrame clearing or restoring it.
    r.m_DeferredPolygons.push_back(CDeferredPolygon{});
    r.m_MaterialCopies.emplace_back();
    context->m_States.m_bZBuffer = 0;
    context->BeginFrame();
    EXPECT_TRUE(r.m_DeferredPolygons.empty());
    EXPECT_TRUE(r.m_MaterialCopies.empty());
    EXPECT_EQ(context->m_States.m_bZBuffer, 1);
    std::vector<std::string> calls = Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "begin");
    // Calls are cleared, so only EndFrame's calls are checked; the last three must be the scene
    // end and then two render states.
    device.ClearCalls();
    context->EndFrame();
    calls = Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3], "end") << "no polygons: nothing drawn, then the scene ends";
    EXPECT_EQ(calls[calls.size() - 2], "render 14=0");
    EXPECT_EQ(calls[calls.size() - 1], "render 7=0");
}

// ---- A small world through the software path ------------------------------------------------------

// A quad of two faces over the corners (given clockwise as seen from the camera), facing the
// camera, with its texture coordinates.
void AddQuad(CDbScene& scene, const std::string& name, const std::string& material, const C3DVector corners[4],
             const C3DVector& position)
{
    // operator[] creates the entry, and reuses it if the name repeats. The faces 0-2-1 and 0-3-2
    // turn the given corner order around. The six texture coordinates give each vertex the same
    // (u, v) in both faces: vertex 0 (0,0), 1 (1,0), 2 (1,1), 3 (0,1).
    CDbMesh& m = scene.m_Meshes[name];
    m.m_Name = name;
    m.m_Vertices.assign(corners, corners + 4);
    m.m_VertexCount = 4;
    m.m_FaceIndices = {0, 2, 1, 0, 3, 2};
    m.m_FaceCount = 2;
    m.m_CornerCount = 6;
    m.m_FaceMaterials = {0, 0};
    m.m_MaterialNames = {material};
    m.m_CornerNormals.assign(6, C3DVector(0, 0, -1));
    m.m_TexCoords1 = {{0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}};
    m.m_Box.m_Center = C3DVector();
    m.m_Box.m_Axis[0] = C3DVector(1, 0, 0);
    m.m_Box.m_Axis[1] = C3DVector(0, 1, 0);
    m.m_Box.m_Axis[2] = C3DVector(0, 0, 1);
    m.m_Box.m_HalfLength[0] = m.m_Box.m_HalfLength[1] = m.m_Box.m_HalfLength[2] = 100.0f;
    // 174 is just above 100·√3 ≈ 173.2, the distance from the box centre to a corner.
    m.m_Box.m_Radius = 174.0f;
    // The node takes the mesh's name and places the quad at position, so a quad's world z is its
    // corner z plus position.z.
    CDbNode& n = scene.m_Nodes[name];
    n.m_Name = name;
    n.m_MeshName = name;
    n.m_Position = position;
}

void AddMaterial(CDbScene& scene, const std::string& name, uint32_t flags, uint32_t colour, float transparency = 0.0f)
{
    CDbMaterial& m = scene.m_Materials[name];
    m.m_Name = name;
    m.m_TextureName = "missing.tga"; // the checkerboard
    m.m_Colors[1] = colour;
    m.m_Colors[3] = 0xFF808080u; // the blend colour
    // Transparency defaults to 0; only the glass material in SmallWorldGolden passes one.
    m.m_Transparency = transparency;
    m.m_Flags = flags;
}

TEST_F(SoftwareFrameTest, SmallWorldGolden)
{
    constexpr uint32_t kWidth = 96, kHeight = 72;
    CpuFeatures = 0x00000001; // the portable class
    Open(kWidth, kHeight, PF_R5G6B5);
    // The data folder is created after Open and before the scene is stored, so CreateWorld can
    // find the file in it.
    data = std::make_unique<DataFolder>();
    CDbScene scene;
    AddMaterial(scene, "Cube", 0, 0xFFFFFFFFu);
    AddMaterial(scene, "Keyed", 0x1, 0xFFFFFFFFu);
    AddMaterial(scene, "Glass", 0x2000000, 0xFFFFFFFFu, 0.5f);
    // The cube: its front faces run from z = 2 (before the near plane) to z = 40.
    {
        const C3DVector front[4] = {{-30, -10, 0}, {-5, -10, 0}, {-5, 15, 38}, {-30, 15, 38}};
        AddQuad(scene, "Slope", "Cube", front, C3DVector(0, 0, 2));
    }
    {
        // The keyed plane (x 0..30 at z 60) and the glass plane (x 10..40 at z 80) overlap over x
        // 10..30, with the glass behind.
        const C3DVector keyed[4] = {{0, -20, 0}, {30, -20, 0}, {30, 10, 0}, {0, 10, 0}};
        AddQuad(scene, "KeyedPlane", "Keyed", keyed, C3DVector(0, 0, 60));
        const C3DVector glass[4] = {{10, -10, 0}, {40, -10, 0}, {40, 20, 0}, {10, 20, 0}};
        AddQuad(scene, "GlassPlane", "Glass", glass, C3DVector(0, 0, 80));
    }
    CDbLight& light = scene.m_Lights["Lamp"];
    light.m_Name = "Lamp";
    light.m_Position = C3DVector(0, 0, 0);
    light.m_Diffuse = 0xFFFFFFFFu;
    light.m_Range = 1000.0f;
    light.m_Intensity = 1.0f;
    light.m_Flags = 0x48;

    // The scene is written to memory in binary and stored as a data file, which CreateWorld then
    // loads like any other world file.
    std::ostringstream out(std::ios::binary);
    WriteDbScene(out, scene);
    data->Put("db/Small.db", out.str());
    CWorld3D* world = context->CreateWorld("small", "db\\Small.db");
    ASSERT_NE(world, nullptr);
    // Both passes use the same world. Lights are cleared and added again each pass, and the back
    // buffer is refilled, so each picture starts from the same state.
    for (uint8_t gouraud : {0, 1})
    {
        context->SetGouraud(gouraud);
        context->ClearLights();
        world->AddLights();
        FillSurface(GetBackBuffer(), 0xFF204060u);
        context->BeginFrame();
        world->RenderAll(false);
        EXPECT_FALSE(context->m_MeshRendererSoftware.m_DeferredPolygons.empty()) << "the glass waits for the end";
        context->EndFrame();
        CDirectDrawSurface& back = GetBackBuffer();
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        test::ExpectGoldenPicture(ALDANE_RENDER3D_GOLDEN_DIR, "ALDANE_RENDER3D_PICTURES",
                                  gouraud ? "software-world-portable-gouraud" : "software-world-portable", kWidth,
                                  kHeight, [&](uint32_t x, uint32_t y) {
                                      const uint32_t v = Raw(back, int(x), int(y));
                                      const uint32_t r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
                                      return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
                                  });
    }
}
} // namespace
