// mesh-view: one frame of the 3D world of a .db file, drawn through the engine's own world, render
// context and mesh renderers into an r5g6b5 back buffer, written as a binary PPM.
//
// The renderers come with the draw paths: "wire" outlines every kept face of every render node
// through the debug drawing (no depth test); "software" draws one frame of the software path
// (BeginFrame, RenderAll, EndFrame); "d3d" draws the same frame on the hardware path through the
// CPU Direct3D device opened on the back buffer, with a 16-bit z-buffer.
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include "core/Core.h"
#include "core/Cpu.h"
#include "core/Log.h"
#include "display/Direct3D.h"
#include "display/Draw.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXException.h"
#include "display/DirectXLists.h"
#include "platform/d3d/Direct3D.h"
#include "platform/files/Reader.h"
#include "platform/system/Debug.h"
#include "platform/window/Window.h"
#include "render3d/direct3d/DebugDraw.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/World3D.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

namespace datatool
{
namespace
{
const char* const kCommand = "mesh-view";

// Pairs a name accepted by --class with the processor feature word that KeptFeatures puts into
// CpuFeatures for the run.
struct ProcessorClass
{
    const char* name;
    uint32_t features;
};
constexpr ProcessorClass kClasses[] = {{"portable", 0x00000001}, {"mmx", 0x00800001}, {"p2", 0x00808001},
                                       {"p3", 0x02C08001},       {"k6", 0x80800001}};

// Defaults used when an option is absent: the software renderer, 640 x 480, the "portable" feature
// word, Gouraud off, a black background, and the .db file's own folder as the data folder.
// badOption and badValue are set only when a known option gets a value it refuses.
struct Options
{
    std::string file, out;
    std::string renderer = "software";
    uint32_t width = 640, height = 480;
    std::string camera;
    bool cameraGiven = false;
    uint32_t features = 0x00000001;
    int gouraud = 0;
    uint32_t background = 0;
    std::string data;
    std::string badOption, badValue;
};

// Accepts only "WxH" with both sides from 1 to 4096, for example "800x600".
bool ParseSize(const std::string& text, uint32_t& w, uint32_t& h)
{
    unsigned a = 0, b = 0;
    char tail = 0;
    // The leading-digit check rejects a blank or a sign before the width, which %u would accept.
    // sscanf returns 3 when anything follows the height, so "800x600px" is refused.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) ||
        std::sscanf(text.c_str(), "%ux%u%c", &a, &b, &tail) != 2)
        return false;
    // The digit check right after 'x' rejects a blank or a sign before the height, for example
    // "800x-1", which %u would turn into a huge number.
    if (a < 1 || a > 4096 || b < 1 || b > 4096 || text.find('x') == std::string::npos ||
        !std::isdigit(static_cast<unsigned char>(text[text.find('x') + 1])))
        return false;
    w = a;
    h = b;
    return true;
}

// Exactly six hex digits, so strtoul needs no end check. For example "FF8000" gives 0xFF8000,
// which MeshView combines with an opaque alpha byte.
bool ParseColour(const std::string& text, uint32_t& colour)
{
    if (text.size() != 6)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    colour = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

// Any argument starting with "--" takes the next one as its value, so options and the two
// positionals can come in any order. "-" and "-x" count as positionals. A missing value or an
// unknown option returns false with badOption empty, which gives the plain usage message.
bool ParseOptions(const std::vector<std::string>& args, Options& o)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a.size() < 2 || a.compare(0, 2, "--") != 0)
        {
            positional.push_back(a);
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        const std::string& v = args[++i];
        bool good = true;
        if (a == "--renderer")
            o.renderer = v;
        else if (a == "--size")
            good = ParseSize(v, o.width, o.height);
        else if (a == "--camera")
        {
            o.camera = v;
            o.cameraGiven = true;
        }
        else if (a == "--class")
        {
            good = false;
            // There is no break, but the names in kClasses are distinct, so at most one entry
            // matches.
            for (const ProcessorClass& c : kClasses)
                if (v == c.name)
                {
                    o.features = c.features;
                    good = true;
                }
        }
        else if (a == "--gouraud")
        {
            good = v == "0" || v == "1";
            o.gouraud = v == "1";
        }
        else if (a == "--background")
            good = ParseColour(v, o.background);
        else if (a == "--data")
            o.data = v;
        else
            return false;
        if (!good)
        {
            o.badOption = a;
            o.badValue = v;
            return false;
        }
    }
    // Exactly FILE and OUT, in that order among the positionals.
    if (positional.size() != 2)
        return false;
    o.file = positional[0];
    o.out = positional[1];
    return true;
}

// The processor feature word of the class, for the whole run.
class KeptFeatures
{
  public:
    // DetectCpu runs before the override, and the saved word is the one found after detection. The
    // destructor puts that word back on every return path of MeshView.
    explicit KeptFeatures(uint32_t features)
    {
        DetectCpu();
        m_Saved = CpuFeatures;
        CpuFeatures = features;
    }
    ~KeptFeatures() { CpuFeatures = m_Saved; }

  private:
    uint32_t m_Saved;
};

// A core, a data folder that shows FILE.db beside the pictures of DIR, an r5g6b5 back buffer and
// the render context.
class ViewHost
{
  public:
    // Teardown in reverse order of Open. The render context goes first, while the device and back
    // buffer it was set up with still exist. Then the device and z-buffer are closed, then the
    // back buffer is released and the global core cleared. Finally the temporary folder is
    // removed, with errors ignored through the error_code overload.
    ~ViewHost()
    {
        context.reset();
        CloseDevice();
        GetBackBuffer().Release();
        CCore::SetCore(nullptr);
        SetDesktopSizeForTest(0, 0);
        std::error_code error;
        if (!root.empty())
            std::filesystem::remove_all(root, error);
    }

    // Builds the temporary data folder, the core, the DirectDraw back buffer and, for "d3d", the
    // Direct3D device, then the render context. The host is global state, so there should be only
    // one ViewHost at a time. On failure it returns false with error set; the destructor still
    // cleans up whatever was made.
    bool Open(const Options& o, std::string& error)
    {
        namespace fs = std::filesystem;
        std::random_device random;
        // A random number in the folder name keeps concurrent runs from sharing one folder.
        root = fs::temp_directory_path() / ("datatool-mesh-view-" + std::to_string(random()));
        const fs::path file = fs::absolute(o.file);
        const fs::path dataDir = fs::absolute(o.data.empty() ? file.parent_path() : fs::path(o.data));
        const fs::path folder = root / "CMN" / "CMN";
        std::error_code ec;
        fs::create_directories(folder, ec);
        // Every entry of the data folder is linked in, and a link that cannot be made is skipped
        // silently. Only the link to the .db file itself is checked.
        if (!ec && fs::is_directory(dataDir, ec))
            for (const fs::directory_entry& entry : fs::directory_iterator(dataDir, ec))
            {
                std::error_code link;
                fs::create_symlink(entry.path(), folder / entry.path().filename(), link);
            }
        ec.clear();
        // Removes a same-named entry linked just above, which is the file's own link when the data
        // folder is its folder, so the .db that loads is always FILE.
        fs::remove(folder / file.filename(), ec);
        ec.clear();
        fs::create_symlink(file, folder / file.filename(), ec);
        if (ec)
            return (error = "cannot prepare a data folder: " + ec.message()), false;
        dbName = file.filename().string();

        CCore* core = new CCore();
        CCore::SetCore(core);
        core->SetLog(true);
        SetLogWithoutCore(true);
        SetDebugOutputToStderr(true);
        const bool hardware = o.renderer == "d3d";
        core->SetHardware(hardware);
        core->SetScreenWidth(uint16_t(o.width));
        core->SetScreenHeight(uint16_t(o.height));
        // Textures are A8R8G8B8 on the hardware path and R5G6B5 on the software path. The back
        // buffer below is R5G6B5 either way, which is what Picture reads.
        core->SetTextureFormat(CPixelFormat::FromId(hardware ? PF_A8R8G8B8 : PF_R5G6B5));
        core->SetDevMode(true);
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath((root.string() + "/").c_str());
        files->SetDataFolder("");

        SetDesktopSizeForTest(int(o.width), int(o.height));
        // The Direct3D device is installed before the DirectDraw drivers are enumerated.
        if (hardware)
            InstallDirect3DDevice();
        auto driver = EnumerateDirectDrawDrivers();
        if (driver == GetDriverListEnd())
            return (error = "no DirectDraw driver"), false;
        CDirectDraw::Driver(*driver);
        CDirectDrawSurface& back = GetBackBuffer();
        back.Initialize(o.width, o.height, CPixelFormat::FromId(PF_R5G6B5), DDS_SYSTEM_MEMORY);
        if (!back.surface)
            return (error = "cannot make the back buffer"), false;
        if (hardware && !OpenDevice(back, o, error))
            return false;
        context = std::make_unique<CRenderContext>();
        context->Init();
        context->SetGouraud(uint8_t(o.gouraud));
        // Sets the soft texture level to 0 for every renderer.
        context->m_SoftSettings.m_nSoftTextureLevel = 0;
        return true;
    }

    // The CPU Direct3D device on the back buffer, with a 16-bit z-buffer attached, as the
    // display's device and viewport.
    bool OpenDevice(CDirectDrawSurface& back, const Options& o, std::string& error)
    {
        // The first device in the list is used.
        if (GetD3DDeviceList().empty())
            return (error = "no Direct3D device"), false;
        SetCurrentD3DDevice(&GetD3DDeviceList().front());
        depth.Initialize(o.width, o.height, CPixelFormat::FromId(PF_Z16), DDS_ZBUFFER);
        // The z-buffer must be attached to the back buffer before CreateDevice opens the device on
        // that surface.
        if (!depth.surface || back.surface->AddAttachedSurface(depth.surface) != 0)
            return (error = "cannot make the z-buffer"), false;
        if (!GetDirect3D() || GetDirect3D()->CreateDevice(IID_IDirect3DHALDevice, back.surface, &device, nullptr) != 0 ||
            GetDirect3D()->CreateViewport(&viewport, nullptr) != 0)
            return (error = "cannot open the Direct3D device"), false;
        device->AddViewport(viewport);
        device->SetCurrentViewport(viewport);
        SetD3DDevice(device);
        SetD3DViewport(viewport);
        return true;
    }

    // Also runs when no device was opened, since the destructor always calls it; the null checks
    // then skip the releases. The globals are cleared before the objects are released, so they
    // never point at released ones.
    void CloseDevice()
    {
        SetD3DDevice(nullptr);
        SetD3DViewport(nullptr);
        SetCurrentD3DDevice(nullptr);
        if (viewport)
            viewport->Release();
        if (device)
            device->Release();
        viewport = nullptr;
        device = nullptr;
        depth.Release();
    }

    std::filesystem::path root;
    std::string dbName;
    std::unique_ptr<CRenderContext> context;
    CDirectDrawSurface depth;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
};

// The r5g6b5 back buffer as RGB rows, each channel widened by repeating its top bits.
Image Picture(CSurface& back)
{
    Image image;
    image.width = back.width;
    image.height = back.height;
    image.channels = 3;
    image.pixels.resize(size_t(back.width) * back.height * 3);
    CSurfaceLock lock(back, SURFACE_LOCK_READ);
    for (uint32_t y = 0; y < back.height; ++y)
        for (uint32_t x = 0; x < back.width; ++x)
        {
            uint16_t v;
            // memcpy reads the 16-bit pixel without assuming the address is aligned for uint16_t.
            std::memcpy(&v, back.PixelAddress(int32_t(x), int32_t(y)), 2);
            const uint32_t r = v >> 11, g = (v >> 5) & 0x3F, b = v & 0x1F;
            uint8_t* p = &image.pixels[(size_t(y) * back.width + x) * 3];
            p[0] = uint8_t(r << 3 | r >> 2);
            p[1] = uint8_t(g << 2 | g >> 4);
            p[2] = uint8_t(b << 3 | b >> 2);
        }
    return image;
}

int MeshView(const std::vector<std::string>& args)
{
    Options o;
    if (!ParseOptions(args, o))
        return o.badOption.empty() ? Usage(kCommand) : BadOption(kCommand, o.badOption, o.badValue);
    // ParseOptions takes any renderer string, so it is checked here and reported as a bad
    // --renderer value.
    if (o.renderer != "wire" && o.renderer != "software" && o.renderer != "d3d")
        return BadOption(kCommand, "--renderer", o.renderer);

    // The file is checked first: one that cannot be read or that the reader refuses gives no picture.
    {
        FILE* file = OpenHostFile(o.file, "rb");
        if (!file)
            return Fail(kCommand, CannotRead(o.file));
        // This scene is loaded only to check the file and is thrown away. A read error names the
        // file before any core, folder or device is made. The file is closed on both the failure
        // and the success path.
        CFileSource source(file);
        CReader in(source);
        CDbScene scene;
        try
        {
            scene.Load(in);
        }
        catch (const Aldane::CException& e)
        {
            std::fclose(file);
            return Fail(kCommand, o.file + ": " + e.what());
        }
        std::fclose(file);
    }

    // Declared before host, so it is destroyed after it. The feature word stays in force through
    // the whole rendering and the host's teardown.
    KeptFeatures features(o.features);
    std::string error;
    ViewHost host;
    if (!host.Open(o, error))
        return Fail(kCommand, error);
    CWorld3D* world = nullptr;
    try
    {
        // The world is loaded by its file name through the file manager, from the temporary data
        // folder.
        world = host.context->CreateWorld("view", host.dbName.c_str());
    }
    catch (const Aldane::CException& e)
    {
        return Fail(kCommand, o.file + ": " + e.what());
    }
    if (!world)
        return Fail(kCommand, CannotRead(o.file));
    // The context's lights are cleared before the world adds its own.
    host.context->ClearLights();
    world->AddLights();
    if (o.cameraGiven)
    {
        const CCamera* found = nullptr;
        // The first camera with the given name is copied into the current camera. Without
        // --camera, the world's current camera is left as it is.
        for (const CCamera& camera : world->m_Cameras)
            if (camera.m_Name == o.camera)
            {
                found = &camera;
                break;
            }
        if (!found)
            return Fail(kCommand, "no camera named '" + o.camera + "' in " + o.file);
        world->m_CurrentCamera = *found;
    }

    CDirectDrawSurface& back = GetBackBuffer();
    // 0xFF000000 sets the alpha byte, so the background colour is opaque.
    FillSurface(back, 0xFF000000u | o.background);
    if (o.renderer == "software")
    {
        host.context->BeginFrame();
        world->RenderAll(false);
        host.context->EndFrame();
    }
    else if (o.renderer == "d3d")
    {
        // The z-buffer starts at its farthest; the CPU device draws into the back buffer.
        if (IDirect3DViewport3* viewport = GetD3DViewport())
        {
            try
            {
                // The viewport is set to the whole back buffer, and the z-buffer is then cleared
                // to 1.0, the farthest depth.
                CDirect3DViewport::Viewport(SurfaceRect(back));
            }
            catch (const Aldane::CException& e)
            {
                return Fail(kCommand, std::string("cannot set the Direct3D viewport: ") + e.what());
            }
            viewport->Clear2(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        }
        host.context->BeginFrame();
        world->RenderAll(false);
        host.context->EndFrame();
    }
    else
    {
        // The wire path draws straight onto the locked surface: each render node that has a mesh,
        // in white, clipped to the whole buffer, from the current camera.
        CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
        const CScreenRect whole = SurfaceRect(back);
        for (CRenderNode& node : world->m_RenderNodes)
            if (node.m_pMesh)
                DrawMeshWireframe(back, world->m_CurrentCamera, node.m_Frame, *node.m_pMesh, whole, 0xFFFFFFFFu);
    }
    // Every renderer ends here, so the output is always the back buffer read back as a binary PPM.
    const std::vector<uint8_t> picture = EncodePpm(Picture(back));
    if (!WriteWholeFile(o.out, picture.data(), picture.size()))
        return Fail(kCommand, CannotWrite(o.out));
    return 0;
}

// A static object, so mesh-view is registered before main runs.
Register meshView("mesh-view",
                  "FILE.db OUT.ppm [--renderer software|d3d|wire] [--size WxH] [--camera NAME] "
                  "[--class portable|mmx|p2|p3|k6] [--gouraud 0|1] [--background RRGGBB] [--data DIR]   one "
                  "frame of the .db world through the engine's renderers, as a binary PPM",
                  MeshView);
} // namespace
} // namespace datatool
