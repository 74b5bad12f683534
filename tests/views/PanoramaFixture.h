// The panorama's tests: a plain core as the singleton (log on), and on request DirectDraw with a
// 32-bit system-memory back buffer and, for the Direct3D path, the CPU device drawing into it
// with the core's render context set up on it. The panorama's process-wide state goes back to its
// start after each test.
#pragma once
#include "Jp6Fixtures.h"

#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXLists.h"
#include "display/DisplayReset.h"
#include "display/Draw.h"
#include "math3d/Frame.h"
#include "platform/d3d/Direct3D.h"
#include "platform/files/Reader.h"
#include "render3d/direct3d/RenderContext.h"
#include "support/TestSupport.h"
#include "views/CubeGeometry.h"
#include "views/PanoramaState.h"
#include "views/WarpItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace panoramatest
{
using jp6test::Rgb;

// The file record that cube face j shows (versions 0x20000 and 0x20001).
inline const int kRecordOfCubeFace[6] = {2, 0, 5, 1, 3, 4};

// The colour of a 32-bit pixel as (r, g, b).
inline Rgb Colour32(const CSurface& surface, int32_t x, int32_t y)
{
    uint32_t v;
    std::memcpy(&v, surface.PixelAddress(x, y), 4);
    return {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

// The face pattern of the small panoramas' pictures: each face its own colour (front, back, up,
// down, left, right), a white top-left 4 x 4 quarter and a dark bottom-right texel, on 8 x 8 faces.
inline const uint32_t kFaceColours[6] = {0xFFC0302Cu, 0xFF2C9640u, 0xFF3C6CD0u,
                                         0xFF8C643Au, 0xFFD0AC30u, 0xFF8C48B0u};
inline void PaintFacePattern(CSurface& face, int k)
{
    CSurfaceLock lock(face, SURFACE_LOCK_WRITE);
    for (int32_t y = 0; y < int32_t(face.height); ++y)
        for (int32_t x = 0; x < int32_t(face.width); ++x)
        {
            uint32_t c = kFaceColours[k];
            if (x < 4 && y < 4)
                c = 0xFFF0F0F0u;
            else if (x == 7 && y == 7)
                c = 0xFF101010u;
            PutPixel(face, CIntPoint{x, y}, c);
        }
}

// Draws the item into a black back buffer, the view turned by yaw and pitch (degrees) from the
// front, with the field of view fov.
inline void DrawView(CWarpItem& item, float yaw, float pitch, float fov)
{
    constexpr float kPi = 3.14159265358979f;
    Clear(GetBackBuffer(), 0xFF000000u);
    CWarpItem::SetFocale(fov);
    CFrame& view = CWarpItem::GetViewFrame();
    view.SetOrientation(RootFrame, CQuaternion());
    CWarpItem::TurnView(yaw * kPi / 180.0f, pitch * kPi / 180.0f);
    CQuaternion q;
    view.GetOrientation(q, RootFrame);
    CWarpItem::GetWarpCamera().m_Frame.SetOrientation(RootFrame, q);
    item.Draw();
}

// A colour as 0xRRGGBB.
inline uint32_t RgbValue(Rgb c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

class PanoramaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::ResetDisplayForTest();
        SetDesktopSizeForTest(1024, 768);
        ResetPanorama();
        core = new CCore();
        CCore::SetCore(core);
        core->SetLog(true);
        core->SetTextureFormat(CPixelFormat::FromId(PF_X8R8G8B8));
    }
    void TearDown() override
    {
        ResetPanorama();
        CloseDevice();
        GetBackBuffer().Release();
        test::ResetDisplayForTest();
        CCore::SetCore(nullptr);
        SetDesktopSizeForTest(0, 0);
    }

    static void ResetPanorama()
    {
        CWarpItem::ReleaseFaces();
        PanoramaState& state = GetPanoramaState();
        state.geometry.reset();
        state.settings = PanoramaSettings();
        state.viewFrame.SetOrientation(RootFrame, CQuaternion());
        state.warpCamera.m_Frame.SetOrientation(RootFrame, CQuaternion());
        state.warpCamera.SetCenter(0.0f, 0.0f);
        state.screenWidth = state.screenHeight = 0;
        state.direct3DCube.BindBatch(nullptr, nullptr);
    }

    // DirectDraw and a width x height back buffer of the format; with direct3D, the device on it
    // (with a 16-bit z-buffer attached when asked), the core's render context initialised on the
    // device, and faces made as A8R8G8B8 textures.
    void OpenDisplay(bool direct3D, uint32_t width, uint32_t height, uint32_t format = PF_X8R8G8B8,
                     bool zBuffer = false)
    {
        InstallDirect3DDevice();
        auto driver = EnumerateDirectDrawDrivers();
        ASSERT_NE(driver, GetDriverListEnd());
        CDirectDraw::Driver(*driver);
        CDirectDrawSurface& back = GetBackBuffer();
        back.Initialize(width, height, CPixelFormat::FromId(format), DDS_SYSTEM_MEMORY);
        ASSERT_NE(back.surface, nullptr);
        Clear(back, 0xFF000000u);
        core->SetHardware(direct3D);
        core->SetScreenWidth(uint16_t(width));
        core->SetScreenHeight(uint16_t(height));
        if (!direct3D)
            return;
        core->SetTextureFormat(CPixelFormat::FromId(PF_A8R8G8B8));
        ASSERT_FALSE(GetD3DDeviceList().empty());
        SetCurrentD3DDevice(&GetD3DDeviceList().front());
        if (zBuffer)
        {
            depth.Initialize(width, height, CPixelFormat::FromId(PF_Z16), DDS_ZBUFFER);
            ASSERT_NE(depth.surface, nullptr);
            ASSERT_EQ(back.surface->AddAttachedSurface(depth.surface), 0);
        }
        ASSERT_EQ(GetDirect3D()->CreateDevice(IID_IDirect3DHALDevice, back.surface, &device, nullptr), 0);
        ASSERT_EQ(GetDirect3D()->CreateViewport(&viewport, nullptr), 0);
        device->AddViewport(viewport);
        device->SetCurrentViewport(viewport);
        SetD3DDevice(device);
        SetD3DViewport(viewport);
        CDirect3DViewport::Viewport(CScreenRect(0, 0, int32_t(width) - 1, int32_t(height) - 1));
        core->SetRenderContext(new CRenderContext());
        core->GetRenderContext()->Init();
    }

    // The core's render context, the device, its viewport and the z-buffer, released.
    void CloseDevice()
    {
        delete core->GetRenderContext();
        core->SetRenderContext(nullptr);
        if (device)
        {
            SetD3DViewport(nullptr);
            SetD3DDevice(nullptr);
            viewport->Release();
            device->Release();
            viewport = nullptr;
            device = nullptr;
        }
        depth.Release();
    }

    // Creates the item over a width x height screen from JP6 bytes.
    bool Create(CWarpItem& item, const std::vector<unsigned char>& bytes, float width = 640, float height = 480)
    {
        CMemorySource source(bytes.data(), bytes.size());
        return item.Create("Pano", source, "pano.jp6", 0.0f, 0.0f, width, height);
    }

    CCore* core = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    CDirectDrawSurface depth;
    test::DebugCapture capture;
};
} // namespace panoramatest
