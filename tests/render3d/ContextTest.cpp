// The render context's files and maps: .db files from "db\", worlds under names, materials by
// their own names, textures from "tga\" with the checkerboard in place of what cannot be read,
// the release and restore around a display change, and the per-path switches.
#include "RenderFixture.h"

#include "display/DirectDrawSurface.h"
#include "display/DirectXException.h"
#include "display/DisplayFixture.h"
#include "display/Window.h"
#include "render3d/direct3d/World3D.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"
#include "support/TestSupport.h"

#include <sstream>

using render3dtest::DataFolder;
using render3dtest::RecordingTest;

namespace
{
std::string DbBytes(const CDbScene& scene)
{
    std::ostringstream out(std::ios::binary);
    WriteDbScene(out, scene);
    return out.str();
}

// A scene with one node and two materials, one of them textured.
CDbScene RoomScene(const std::string& texture = "wall.tga")
{
    // Only one of the two materials names a texture, so loading this scene adds exactly one entry
    // to the context's texture map, as WorldsLiveUnderTheirNames checks.
    CDbScene scene;
    scene.m_Nodes["Camera01"].m_Name = "Camera01";
    CDbMaterial& wall = scene.m_Materials["Wall"];
    wall.m_Name = "Wall";
    wall.m_TextureName = texture;
    scene.m_Materials["Plain"].m_Name = "Plain";
    return scene;
}

// The same file with a version the reader refuses.
std::string BadDbBytes()
{
    // Only one byte differs from a valid file, so the throw the tests expect comes from that byte
    // and not from a missing or short file.
    std::string bytes = DbBytes(RoomScene());
    bytes[4] = 12;
    return bytes;
}

// An uncompressed true-colour TGA picture; pixels are 0xAARRGGBB, row by row from the top.
std::string Tga(uint16_t width, uint16_t height, int bits, const std::vector<uint32_t>& pixels,
                bool topDown = true)
{
    // The 18-byte header starts all zero, which means no image ID and no colour map. Offset 2
    // holds the image type (2 is uncompressed true-colour in TGA), 12 to 15 hold width and height
    // little-endian, 16 holds bits per pixel, and in byte 17 bit 0x20 marks a top-left origin.
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = char(width & 0xFF);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xFF);
    out[15] = char(height >> 8);
    out[16] = char(bits);
    out[17] = char(topDown ? 0x20 : 0);
    // A bottom-up file stores the last picture row first: for height 2, output row 0 takes y = 1
    // and output row 1 takes y = 0, so callers always list pixels top row first.
    for (uint16_t row = 0; row < height; ++row)
    {
        const uint16_t y = topDown ? row : uint16_t(height - 1 - row);
        for (uint16_t x = 0; x < width; ++x)
        {
            const uint32_t p = pixels[size_t(y) * width + x];
            // Bytes are written low first, so 0xAARRGGBB becomes B, G, R, A; at 24 bits the loop
            // stops after three bytes and alpha is dropped. The pixels vector must hold width
            // times height entries.
            for (int byte = 0; byte < bits / 8; ++byte)
                out += char((p >> (8 * byte)) & 0xFF);
        }
    }
    return out;
}

// Adds a temporary data folder to RecordingTest, which supplies the context and the recording
// device the tests use.
class ContextFilesTest : public RecordingTest
{
  protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        data = std::make_unique<DataFolder>();
        InitQuietly();
    }
    void TearDown() override
    {
        // The folder is removed before the base teardown, the reverse of the order in SetUp.
        data.reset();
        RecordingTest::TearDown();
    }
    std::unique_ptr<DataFolder> data;
};
} // namespace

TEST_F(ContextFilesTest, LoadDbReadsTheDbFolderThroughTheFileManager)
{
    data->Put("db/Room.db", DbBytes(RoomScene()));
    data->Put("db/Bad.db", BadDbBytes());
    CDbScene scene;
    // The test stores the file as db/Room.db but passes only "Room", so LoadDb supplies the folder
    // and the extension itself.
    ASSERT_TRUE(context->LoadDb("Room", scene));
    EXPECT_EQ(scene.m_Nodes.count("Camera01"), 1u);

    CDbScene untouched;
    untouched.m_Environment["kept"] = "1";
    // A missing file gives false and leaves the caller's scene as it was, including fields the
    // file would have replaced.
    EXPECT_FALSE(context->LoadDb("Missing", untouched));
    EXPECT_EQ(untouched.m_Environment.count("kept"), 1u) << "the scene is untouched";
    EXPECT_FALSE(context->LoadDb("..\\..\\Room", untouched)) << "names cannot leave the data folder";
    // A file that exists but is refused throws CException instead of returning false as a missing
    // file does.
    EXPECT_THROW(context->LoadDb("Bad", scene), Aldane::CException);
}

TEST_F(ContextFilesTest, WorldsLiveUnderTheirNames)
{
    data->Put("db/Room.db", DbBytes(RoomScene()));
    data->Put("db/Hall.db", DbBytes(RoomScene("wall.tga")));
    data->Put("db/Bad.db", BadDbBytes());

    // The first argument is the map key and the second the file path; the world's m_Name takes the
    // path, while FindWorld looks worlds up by the key.
    CWorld3D* room = context->CreateWorld("room", "db\\Room.db");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->m_Name, "db\\Room.db");
    EXPECT_EQ(room->m_pOwner, context.get());
    EXPECT_EQ(context->FindWorld("room"), room);
    EXPECT_EQ(context->FindWorld("Room"), nullptr) << "names are compared byte by byte";

    // Loading entered the textured material's texture, once.
    ASSERT_EQ(context->m_Textures.size(), 1u);
    // Room and Hall both use wall.tga; the texture map is keyed by the texture's file name and
    // holds nothing for the untextured Plain material.
    const CTexture* wall = &context->m_Textures.at("wall.tga");
    EXPECT_EQ(wall->m_Name, "wall.tga");
    ASSERT_NE(context->CreateWorld("hall", "db\\Hall.db"), nullptr);
    // The same address shows that loading Hall left the existing entry in place instead of making
    // a new one.
    EXPECT_EQ(&context->m_Textures.at("wall.tga"), wall) << "an existing texture stays";

    // A world that cannot be loaded is not entered.
    EXPECT_EQ(context->CreateWorld("missing", "db\\Missing.db"), nullptr);
    // Both failures, returning nullptr for a missing file and throwing for a refused one, leave no
    // entry under the requested key.
    EXPECT_EQ(context->FindWorld("missing"), nullptr);
    EXPECT_THROW(context->CreateWorld("bad", "db\\Bad.db"), Aldane::CException);
    EXPECT_EQ(context->FindWorld("bad"), nullptr);

    // A taken name keeps its world; no second world is made.
    EXPECT_EQ(context->CreateWorld("room", "db\\Hall.db"), nullptr);
    EXPECT_EQ(context->FindWorld("room"), room);
    EXPECT_EQ(context->m_Worlds.size(), 2u);

    // Deleting takes the world out of the map and leaves it to the caller.
    EXPECT_FALSE(context->DeleteWorld("nowhere"));
    // DeleteWorld returns true once it has removed the entry, but it does not destroy the world;
    // the test deletes room itself so nothing leaks.
    EXPECT_TRUE(context->DeleteWorld("room"));
    EXPECT_EQ(context->FindWorld("room"), nullptr);
    EXPECT_EQ(room->m_Name, "db\\Room.db") << "still alive";
    delete room;
    // "hall" is deleted with the context.
}

TEST_F(ContextFilesTest, MaterialsAreFoundByTheirOwnNamesInKeyOrder)
{
    // Keys and names differ on purpose. Both "a" and "b" are named Stone, and the search runs in
    // key order, so "a" is returned although "b" was inserted first.
    context->m_Materials["b"].m_Name = "Stone";
    context->m_Materials["a"].m_Name = "Stone";
    context->m_Materials["c"].m_Name = "Wood";
    EXPECT_EQ(context->FindMaterialByName("Stone"), &context->m_Materials["a"]);
    EXPECT_EQ(context->FindMaterialByName("Wood"), &context->m_Materials["c"]);
    // The name comparison is case-sensitive.
    EXPECT_EQ(context->FindMaterialByName("stone"), nullptr);
    EXPECT_EQ(context->FindMaterialByName("c"), nullptr) << "the key is not the name";
}

TEST_F(ContextFilesTest, SwitchesFollowThePath)
{
    // The core's hardware switch decides whether the context's calls reach the Direct3D renderer
    // or the software one.
    CCore* core = CCore::GetCore();
    CLight light;
    // Defaults of a freshly made light, checked before it is added to either renderer.
    EXPECT_EQ(light.m_nKindFlags, 1u);
    EXPECT_EQ(light.m_fRange, 1.0f);
    EXPECT_EQ(light.m_fConeCosine, 1.0f);
    // In each pass the light is added to both renderers, then the context's ClearLights empties
    // only the list of the current path: Direct3D when hardware is on, software when it is off.
    for (bool hardware : {true, false})
    {
        SCOPED_TRACE(hardware);
        core->SetHardware(hardware);
        context->m_MeshRendererDirect3D.AddLight(&light);
        context->m_MeshRendererSoftware.AddLight(&light);
        context->ClearLights();
        EXPECT_EQ(context->m_MeshRendererDirect3D.m_Lights.empty(), hardware);
        EXPECT_EQ(context->m_MeshRendererSoftware.m_Lights.empty(), !hardware);
        // Both lists are emptied directly so the next pass starts from nothing.
        context->m_MeshRendererDirect3D.ClearLights();
        context->m_MeshRendererSoftware.ClearLights();

        // Both Gouraud flags are reset first, so the assertions show which single flag SetGouraud
        // wrote.
        context->m_States.m_bGouraud = 0;
        context->m_SoftSettings.m_bSoftGouraud = 0;
        context->SetGouraud(1);
        EXPECT_EQ(context->m_States.m_bGouraud, hardware ? 1 : 0);
        EXPECT_EQ(context->m_SoftSettings.m_bSoftGouraud, hardware ? 0 : 1);
        // With hardware on the fixture's z-buffer surface is returned; otherwise the context's own
        // m_ZBuffer.
        EXPECT_EQ(context->GetZBuffer(),
                  hardware ? static_cast<CSurface*>(&GetZBuffer()) : &context->m_ZBuffer);
    }
}

TEST(SoftRasterizer, DepthFormatOfEachZMode)
{
    // Pairs each raw z mode with the pixel format id GetZFormat is expected to give for it.
    struct Case
    {
        uint32_t mode, id;
    } cases[] = {{0x86, PF_Z16},  {0x806, PF_Z16}, {0x1006, PF_Z16}, {0x106, PF_Z32},
                 {0x206, PF_D16}, {0x406, PF_D32}, {0x6, PF_A8R8G8B8}};
    for (const Case& c : cases)
    {
        CSoftRasterizer r;
        r.m_nZMode = c.mode;
        // A mode without a depth format leaves the record as the caller gave it.
        CPixelFormat f = CPixelFormat::FromId(PF_A8R8G8B8);
        EXPECT_EQ(r.GetZFormat(f).GetId(), c.id) << std::hex << c.mode;
    }
    // A fresh rasterizer starts in 0x106, the mode that the table maps to PF_Z32.
    EXPECT_EQ(CSoftRasterizer().m_nZMode, 0x106u);
}

// Textures need DirectDraw surfaces: these tests open the display with the CPU device, 640 x 480
// in r5g6b5.
namespace
{
// Installs and opens the CPU Direct3D device, makes a new core current, turns hardware on and sets
// the texture format before the context is made and initialised, so Init already sees the core and
// the open display.
class TextureTest : public test::DisplayTest
{
  protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        InstallDirect3DDevice();
        core = new CCore();
        CCore::SetCore(core);
        ASSERT_TRUE(SelectDisplayDevice("display", kD3DHalDeviceName));
        Open(WINDOW_DIRECT3D, 640, 480, PF_R5G6B5, PF_D16);
        ASSERT_NE(GetD3DDevice(), nullptr);
        core->SetHardware(true);
        core->SetTextureFormat(CPixelFormat::FromId(PF_A8R8G8B8));
        data = std::make_unique<DataFolder>();
        context = std::make_unique<CRenderContext>();
        context->Init();
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the context goes while the display is still open, and the core
        // is cleared last.
        context.reset();
        data.reset();
        DisplayTest::TearDown();
        CCore::SetCore(nullptr);
    }

    // The pixel at (x, y) as 0xAARRGGBB, whatever the surface's format.
    static uint32_t Pixel(CSurface& s, int x, int y)
    {
        // The surface stays locked for reading while the lock object lives; the raw value is then
        // converted from the surface's format to A8R8G8B8.
        CSurfaceLock lock(s, SURFACE_LOCK_READ);
        uint32_t value = 0;
        // Only BytesPerPixel bytes are copied into the zeroed value, 2 for r5g6b5 and 4 for 32-bit
        // formats, so the upper bytes stay zero.
        std::memcpy(&value, s.PixelAddress(x, y), s.BytesPerPixel());
        CPixelFormat argb = CPixelFormat::FromId(PF_A8R8G8B8);
        return ConvertPixelValue(argb, s.format, value);
    }
    static bool IsCheckerboard(CSurface& s)
    {
        // Samples fit squares two pixels wide: (0,0) and (2,2) are white, while (2,0) and (1,3)
        // are black because exactly one coordinate falls in an odd square.
        return s.width == 32 && s.height == 32 && Pixel(s, 0, 0) == 0xFFFFFFFFu &&
               Pixel(s, 2, 0) == 0xFF000000u && Pixel(s, 2, 2) == 0xFFFFFFFFu &&
               Pixel(s, 1, 3) == 0xFF000000u;
    }

    CCore* core = nullptr;
    std::unique_ptr<DataFolder> data;
    std::unique_ptr<CRenderContext> context;
};
} // namespace

TEST_F(TextureTest, PicturesThatCannotBeReadGiveTheCheckerboard)
{
    // Four identical opaque pixels make a valid 2 x 2 picture; the failures below come from the
    // name or from the file's bytes.
    const std::vector<uint32_t> pixels(4, 0xFF102030u);
    std::string truncated = Tga(2, 2, 32, pixels);
    // Dropping the last byte leaves the pixel data one byte short of 2 x 2 x 4.
    truncated.resize(truncated.size() - 1);
    data->Put("tga/truncated.tga", truncated);
    // A header whose type byte is 0 rather than the true-colour type 2 that Tga writes, followed
    // by two stray bytes.
    data->Put("tga/paletted.tga", std::string(18, '\0') + "xx");
    // A readable picture placed outside the tga folder, which the traversal name would reach if it
    // were followed.
    test::WriteFile(data->dir / "Datas/secret.tga", Tga(2, 2, 32, pixels));
    for (const char* name : {"", "missing.tga", "truncated.tga", "paletted.tga", "..\\..\\..\\secret.tga"})
    {
        SCOPED_TRACE(name);
        CDirectDrawSurface surface;
        LoadTextureSurface(name, surface);
        // Even the fallback texture is made in the core's texture format, A8R8G8B8 from SetUp.
        EXPECT_EQ(surface.format.GetId(), uint32_t(PF_A8R8G8B8)) << "the core's texture format";
        EXPECT_NE(surface.texture, nullptr) << "a managed texture";
        EXPECT_TRUE(IsCheckerboard(surface));
    }
}

TEST_F(TextureTest, NamesThatLeaveTheDataFolderAreLoggedAndGiveTheCheckerboard)
{
    const std::vector<uint32_t> pixels(4, 0xFF102030u);
    test::WriteFile(data->dir / "Datas/secret.tga", Tga(2, 2, 32, pixels));
    data->Put("tga/secret.tga", Tga(2, 2, 32, pixels));
    // Logging is on so that each refusal writes its line to the captured debug output.
    core->SetLog(true);
    // Every kind of escape is refused, including "a/../secret.tga", which would resolve to the
    // tga/secret.tga file that does exist.
    for (const char* name : {"..\\..\\..\\secret.tga", "C:\\secret.tga", "\\secret.tga", "/secret.tga", "a/../secret.tga"})
    {
        SCOPED_TRACE(name);
        test::DebugCapture capture;
        CDirectDrawSurface surface;
        LoadTextureSurface(name, surface);
        EXPECT_TRUE(IsCheckerboard(surface));
        EXPECT_EQ(capture.Text(), "Texture " + std::string(name) + " refused: the name leaves the data folder\n");
    }
    CDirectDrawSurface inside;
    // The same file loads under a plain name, so the refusals above come from the names and not
    // from the file.
    LoadTextureSurface("secret.tga", inside);
    EXPECT_FALSE(IsCheckerboard(inside));
}

TEST_F(TextureTest, PictureFormatsChooseTheTextureFormat)
{
    // Six pixels with different alphas form a 3 x 2 picture.
    const std::vector<uint32_t> pixels = {0x80FF0000u, 0xFF00FF00u, 0x000000FFu,
                                          0xFFFFFFFFu, 0x40102030u, 0xC0405060u};
    data->Put("tga/alpha.tga", Tga(3, 2, 32, pixels));
    // The 24-bit copy is stored bottom-up, so the loader has to handle row order as well as the
    // missing alpha.
    data->Put("tga/colour.tga", Tga(3, 2, 24, pixels, false));
    // Open made the back buffer r5g6b5, so a picture without alpha on the hardware path takes that
    // format.
    const uint32_t displayId = GetBackBuffer().format.GetId();
    // In the software case red 0xFF stored in 5 bits reads back as 0xF8, while 0x405060 fits
    // r5g6b5 exactly and returns unchanged.
    struct Case
    {
        const char* name;
        bool hardware;
        uint32_t format;
        uint32_t topLeft, bottomRight; // alpha compared only where the texture has it
    } cases[] = {
        {"alpha.tga", true, PF_A8R8G8B8, 0x80FF0000u, 0xC0405060u},
        {"colour.tga", true, displayId, 0xFF0000u, 0x405060u},
        {"alpha.tga", false, PF_R5G6B5, 0xF80000u, 0x405060u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        core->SetHardware(c.hardware);
        CDirectDrawSurface surface;
        LoadTextureSurface(c.name, surface);
        EXPECT_EQ(surface.format.GetId(), c.format);
        // The software path's rows are padded to a power of two with the last column repeated.
        EXPECT_EQ(surface.width, c.hardware ? 3u : 4u);
        EXPECT_EQ(surface.height, 2u);
        if (!c.hardware)
        {
            // The padded column 3 repeats column 2 in both rows.
            EXPECT_EQ(Pixel(surface, 3, 0), Pixel(surface, 2, 0));
            EXPECT_EQ(Pixel(surface, 3, 1), Pixel(surface, 2, 1));
        }
        EXPECT_EQ(surface.texture != nullptr, c.hardware) << "a managed texture, or system memory";
        // A format without an alpha mask masks off the top byte, so colour.tga's top-left compares
        // as 0xFF0000 even though its source alpha is 0x80.
        const uint32_t mask = surface.format.alphaMask ? 0xFFFFFFFFu : 0x00FFFFFFu;
        EXPECT_EQ(Pixel(surface, 0, 0) & mask, c.topLeft);
        EXPECT_EQ(Pixel(surface, 2, 1) & mask, c.bottomRight);
    }
    // Rows padded as well: a 3 x 3 picture in a 4 x 4 texture, its last row repeated.
    {
        // A 3 x 3 picture stored bottom-up on the software path, so both dimensions are padded to
        // 4.
        data->Put("tga/odd.tga", Tga(3, 3, 24, {0xFF0000u, 0x00FF00u, 0x0000FFu, 0x808080u, 0xFFFFFFu, 0x102030u,
                                                0x405060u, 0x708090u, 0xA0B0C0u}, false));
        core->SetHardware(false);
        CDirectDrawSurface surface;
        EXPECT_TRUE(LoadTextureSurface("odd.tga", surface));
        EXPECT_EQ(surface.width, 4u);
        EXPECT_EQ(surface.height, 4u);
        // Row 3 repeats row 2 across all four columns, including the padded column.
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(surface, x, 3), Pixel(surface, x, 2)) << x;
        EXPECT_EQ(Pixel(surface, 3, 3), Pixel(surface, 2, 2));
        // Rows 1 and 2 differ, so the equalities above come from the padding and not from a
        // uniform picture.
        EXPECT_NE(Pixel(surface, 0, 2), Pixel(surface, 0, 1));
    }
    // The choice itself: one bit of alpha keeps the display's format.
    uint32_t flags = 0;
    const CPixelFormat display = CPixelFormat::FromId(PF_R5G6B5);
    // The arguments are the picture format, the hardware switch, the display format and an output
    // flags word; the flags are compared as raw values after the first and third calls.
    EXPECT_EQ(TextureSurfaceFormat(CPixelFormat::FromId(PF_A1R5G5B5), true, display, flags).GetId(),
              uint32_t(PF_R5G6B5));
    EXPECT_EQ(flags, 0x11u);
    EXPECT_EQ(TextureSurfaceFormat(CPixelFormat::FromId(PF_A4R4G4B4), true, display, flags).GetId(),
              uint32_t(PF_A8R8G8B8));
    EXPECT_EQ(TextureSurfaceFormat(CPixelFormat::FromId(PF_A8R8G8B8), false, display, flags).GetId(),
              uint32_t(PF_R5G6B5));
    EXPECT_EQ(flags, 0x2u);
}

TEST_F(TextureTest, TexturesAreReleasedAndRestoredAroundADisplayChange)
{
    // Top-left alpha 0x80 lets the restored pixel be checked with its alpha as well as its colour.
    data->Put("tga/alpha.tga", Tga(2, 2, 32, {0x80FF0000u, 0xFF00FF00u, 0x000000FFu, 0xFFFFFFFFu}));
    CDbMaterial wall;
    wall.m_TextureName = "alpha.tga";
    // One texture loads from a real picture and one from a missing file, so the restore must
    // rebuild both kinds.
    context->m_Textures["alpha.tga"].Load(wall);
    CDbMaterial missing;
    missing.m_TextureName = "missing.tga";
    context->m_Textures["missing.tga"].Load(missing);
    EXPECT_EQ(context->m_Textures["alpha.tga"].m_Name, "alpha.tga");
    EXPECT_EQ(context->m_Textures["alpha.tga"].m_Surface.width, 2u);
    // Init made the software target and the z buffer before any display change; this records their
    // state for comparison after the restore.
    EXPECT_EQ(context->m_SoftTarget.width, 640u) << "made at the back buffer's size";
    EXPECT_EQ(context->m_ZBuffer.format.GetId(), uint32_t(PF_Z32));

    // Releasing drops each entry's DirectDraw surface and texture and the software target's
    // pixels, as a display change requires.
    context->ReleaseTextures();
    for (auto& [name, texture] : context->m_Textures)
    {
        EXPECT_EQ(texture.m_Surface.surface, nullptr) << name;
        EXPECT_EQ(texture.m_Surface.texture, nullptr) << name;
    }
    EXPECT_EQ(context->m_SoftTarget.pixels, nullptr);

    // Restoring reloads each entry from its name, giving the real pixel again and the checkerboard
    // again, and rebuilds the software target at the back buffer's 640 x 480 r5g6b5.
    context->RestoreTextures();
    EXPECT_EQ(Pixel(context->m_Textures["alpha.tga"].m_Surface, 0, 0), 0x80FF0000u);
    EXPECT_TRUE(IsCheckerboard(context->m_Textures["missing.tga"].m_Surface));
    EXPECT_EQ(context->m_SoftTarget.width, 640u);
    EXPECT_EQ(context->m_SoftTarget.height, 480u);
    EXPECT_EQ(context->m_SoftTarget.format.GetId(), uint32_t(PF_R5G6B5));
    EXPECT_NE(context->m_SoftTarget.pixels, nullptr);
}
