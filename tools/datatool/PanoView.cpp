// One frame of a panorama, drawn by the engine's own panorama item and cube renderer:
//
//   pano-view FILE.jp6 OUT.ppm --yaw DEG --pitch DEG [--fov DEG] [--size WxH] [--renderer software|d3d]
//
// The item is created over a W x H screen as a scene creates it, the view turned from straight
// ahead by the yaw (positive turns right) and then the pitch (positive turns down, limited to
// straight down or up), and the frame drawn into a 32-bit memory back buffer: through the CPU
// Direct3D device ("d3d"), or through the software warp renderer ("software"). The back buffer
// is written as a binary PPM.
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXLists.h"
#include "math3d/Camera.h"
#include "math3d/Frame.h"
#include "platform/d3d/Direct3D.h"
#include "platform/files/Reader.h"
#include "platform/window/Window.h"
#include "render3d/direct3d/RenderContext.h"
#include "views/WarpItem.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace datatool
{
namespace
{
const char kCommand[] = "pano-view";
constexpr float kPi = 3.14159265358979f;
// Sizes beyond this are refused: the back buffer alone would take gigabytes.
constexpr long kMaxSide = 8192;

enum class Renderer
{
    Software,
    Direct3D,
};

struct Options
{
    std::string file, out;
    double yaw = 0.0, pitch = 0.0, fov = 76.0;
    bool hasYaw = false, hasPitch = false;
    long width = 640, height = 480;
    Renderer renderer = Renderer::Software;
    std::string badOption, badValue; // an option whose value was refused
};

bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

bool ParseSide(const char* text, const char* stop, long& value)
{
    if (text == stop || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end == stop && value >= 1 && value <= kMaxSide;
}

bool ParseSize(const std::string& text, long& width, long& height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    const char* s = text.c_str();
    return ParseSide(s, s + x, width) && ParseSide(s + x + 1, s + text.size(), height);
}

bool ParseOptions(const std::vector<std::string>& args, Options& o)
{
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        const bool option = a == "--yaw" || a == "--pitch" || a == "--fov" || a == "--size" || a == "--renderer";
        if (!option)
        {
            positional.push_back(a);
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        const std::string& value = args[++i];
        bool good = true;
        if (a == "--yaw")
        {
            good = ParseNumber(value, o.yaw);
            o.hasYaw = true;
        }
        else if (a == "--pitch")
        {
            good = ParseNumber(value, o.pitch);
            o.hasPitch = true;
        }
        else if (a == "--fov")
            good = ParseNumber(value, o.fov) && o.fov > 0.0 && o.fov < 180.0;
        else if (a == "--size")
            good = ParseSize(value, o.width, o.height);
        else if (value == "software")
            o.renderer = Renderer::Software;
        else if (value == "d3d")
            o.renderer = Renderer::Direct3D;
        else
            good = false;
        if (!good)
        {
            o.badOption = a;
            o.badValue = value;
            return false;
        }
    }
    if (positional.size() != 2 || !o.hasYaw || !o.hasPitch)
        return false;
    o.file = positional[0];
    o.out = positional[1];
    return true;
}

// The display of one frame: a core for the item to read its path and formats from, DirectDraw
// with a 32-bit system-memory back buffer, and on the Direct3D path the CPU device drawing into
// it. Everything goes again, faces first, when the frame is done.
class FrameDisplay
{
public:
    ~FrameDisplay()
    {
        CWarpItem::ReleaseFaces();
        if (CCore* core = CCore::PeekCore())
        {
            delete core->GetRenderContext();
            core->SetRenderContext(nullptr);
        }
        if (m_pDevice)
        {
            SetD3DDevice(nullptr);
            SetD3DViewport(nullptr);
            m_pViewport->Release();
            m_pDevice->Release();
        }
        SetCurrentD3DDevice(nullptr);
        GetBackBuffer().Release();
        // The singleton owns the core: SetCore(nullptr) deletes it.
        CCore::SetCore(nullptr);
        SetDesktopSizeForTest(0, 0);
    }

    bool Open(uint32_t width, uint32_t height, bool direct3D, std::string& error)
    {
        CCore* core = new CCore();
        CCore::SetCore(core);
        core->SetHardware(direct3D);
        core->SetScreenWidth(uint16_t(width));
        core->SetScreenHeight(uint16_t(height));
        // Faces are converted into the 32-bit texture format, or on the software path into the
        // back buffer's own format.
        core->SetTextureFormat(CPixelFormat::FromId(direct3D ? PF_A8R8G8B8 : PF_X8R8G8B8));
        core->SetTextureFormat2(core->GetTextureFormat());

        // The frame is drawn off-screen: the platform is given a desktop of the frame's size, so
        // that no display is looked for.
        SetDesktopSizeForTest(int(width), int(height));
        InstallDirect3DDevice();
        auto driver = EnumerateDirectDrawDrivers();
        if (driver == GetDriverListEnd())
            return (error = "no DirectDraw driver"), false;
        CDirectDraw::Driver(*driver);
        CDirectDrawSurface& back = GetBackBuffer();
        back.Initialize(width, height, CPixelFormat::FromId(PF_X8R8G8B8), DDS_SYSTEM_MEMORY);
        if (!back.surface)
            return (error = "cannot make the back buffer"), false;
        Clear(back, 0xFF000000u);
        if (!direct3D)
            return true;

        if (GetD3DDeviceList().empty() || !GetDirect3D())
            return (error = "no Direct3D device"), false;
        SetCurrentD3DDevice(&GetD3DDeviceList().front());
        if (GetDirect3D()->CreateDevice(IID_IDirect3DHALDevice, back.surface, &m_pDevice, nullptr) != D3D_OK ||
            GetDirect3D()->CreateViewport(&m_pViewport, nullptr) != D3D_OK)
            return (error = "cannot make the Direct3D device"), false;
        m_pDevice->AddViewport(m_pViewport);
        m_pDevice->SetCurrentViewport(m_pViewport);
        SetD3DDevice(m_pDevice);
        SetD3DViewport(m_pViewport);
        CDirect3DViewport::Viewport(CScreenRect(0, 0, int32_t(width) - 1, int32_t(height) - 1));
        // The device states the engine's render context gives it at start (no culling among them).
        core->SetRenderContext(new CRenderContext());
        core->GetRenderContext()->Init();
        return true;
    }

    // The back buffer as RGB rows, top row first.
    Image Picture()
    {
        CDirectDrawSurface& back = GetBackBuffer();
        Image image;
        image.width = back.width;
        image.height = back.height;
        image.channels = 3;
        image.pixels.resize(size_t(back.width) * back.height * 3);
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < back.height; ++y)
            for (uint32_t x = 0; x < back.width; ++x)
            {
                uint32_t v;
                std::memcpy(&v, back.PixelAddress(int32_t(x), int32_t(y)), 4);
                uint8_t* p = &image.pixels[(size_t(y) * back.width + x) * 3];
                p[0] = uint8_t(v >> 16);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v);
            }
        return image;
    }

private:
    IDirect3DDevice3* m_pDevice = nullptr;
    IDirect3DViewport3* m_pViewport = nullptr;
};

// The view frame from straight ahead turned by the yaw, then the pitch (limited to straight up
// or down); the camera frame takes its orientation at once.
void TurnView(double yaw, double pitch)
{
    CWarpItem::GetViewFrame().SetOrientation(RootFrame, CQuaternion());
    CWarpItem::TurnView(float(yaw) * kPi / 180.0f, float(pitch) * kPi / 180.0f);
    CQuaternion orientation;
    CWarpItem::GetViewFrame().GetOrientation(orientation, RootFrame);
    CWarpItem::GetWarpCamera().m_Frame.SetOrientation(RootFrame, orientation);
}

int PanoView(const std::vector<std::string>& args)
{
    Options o;
    if (!ParseOptions(args, o))
        return o.badOption.empty() ? Usage(kCommand) : BadOption(kCommand, o.badOption, o.badValue);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(o.file, bytes))
        return Fail(kCommand, CannotRead(o.file));
    CMemorySource source(bytes.data(), bytes.size());

    std::string error;
    FrameDisplay display;
    if (!display.Open(uint32_t(o.width), uint32_t(o.height), o.renderer == Renderer::Direct3D, error))
        return Fail(kCommand, error);
    {
        CWarpItem item;
        if (!item.Create(kCommand, source, o.file.c_str(), 0.0f, 0.0f, float(o.width), float(o.height)))
            return Fail(kCommand, o.file + " is not a panorama the loader accepts");
        CWarpItem::SetFocale(float(o.fov));
        TurnView(o.yaw, o.pitch);
        item.Draw();
    }
    const std::vector<uint8_t> picture = EncodePpm(display.Picture());
    if (!WriteWholeFile(o.out, picture.data(), picture.size()))
        return Fail(kCommand, CannotWrite(o.out));
    return 0;
}

Register panoView("pano-view",
                  "FILE.jp6 OUT.ppm --yaw DEG --pitch DEG [--fov DEG] [--size WxH] [--renderer software|d3d]   one "
                  "frame of the panorama through the engine's panorama item, as a binary PPM",
                  PanoView);
} // namespace
} // namespace datatool
