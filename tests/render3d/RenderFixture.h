// The render context over the recording device: a plain core installed as the singleton, the
// "Direct3D HAL" description selected, the recording device as the display's device, and a
// fresh context (not yet initialised) for each test.
#pragma once
#include "RecordingDevice.h"

#include "core/Core.h"
#include "display/Direct3D.h"
#include "display/DirectXLists.h"
#include "display/DisplayReset.h"
#include "platform/d3d/Direct3D.h"
#include "render3d/direct3d/Materials.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/Texture.h"
#include "resources/FileManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace render3dtest
{
// Lays out a development-mode data folder for the core's file manager.
class DataFolder
{
  public:
    DataFolder()
    {
        CCore* core = CCore::GetCore();
        core->SetDevMode(true);
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath((dir / "Datas").c_str());
        files->SetDataFolder("");
    }
    void Put(const std::string& relative, const std::string& bytes)
    {
        test::WriteFile(dir / ("Datas/CMN/CMN/" + relative), bytes);
    }

    test::TempDir dir;
};

// A texture interface that is only an identity for SetTexture.
class FakeTexture final : public IDirect3DTexture2
{
  public:
    HRESULT QueryInterface(REFIID, void**) override { return DDERR_UNSUPPORTED; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT Load(IDirect3DTexture2*) override { return DDERR_UNSUPPORTED; }
    IDirectDrawSurface4* GetSurface() override { return nullptr; }
};

class RecordingTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        test::ResetDisplayForTest();
        CCore::SetCore(new CCore());
        info.name = kD3DHalDeviceName;
        info.hardwareDesc = GetD3DHalDescription();
        info.softwareDesc = GetD3DEmulationDescription();
        SetCurrentD3DDevice(&info);
        SetD3DDevice(&device);
        context = std::make_unique<CRenderContext>();
    }
    void TearDown() override
    {
        context.reset();
        SetD3DDevice(nullptr);
        SetCurrentD3DDevice(nullptr);
        CCore::SetCore(nullptr);
        test::ResetDisplayForTest();
    }

    // Init, then forget its calls.
    void InitQuietly()
    {
        context->Init();
        device.ClearCalls();
    }

    // A texture entry of the context whose surface claims the format; its texture interface is
    // the fake one.
    CTexture* Texture(uint32_t formatId, const std::string& name = "tex")
    {
        CTexture& t = context->m_Textures[name];
        t.m_Name = name;
        t.m_Surface.format = CPixelFormat::FromId(formatId);
        t.m_Surface.texture = &fakeTexture;
        return &t;
    }

    static CRenderMaterial Material(uint32_t flags, CTexture* texture,
                                    CColor colour2 = {1.0f, 0.5f, 0.25f, 0.5f})
    {
        CRenderMaterial m;
        m.m_nFlags = flags;
        m.m_pTexture = texture;
        m.m_Color2 = colour2;
        return m;
    }

    // The calls recorded since the last clear, as text.
    std::vector<std::string> Calls() const { return device.Texts(); }

    RecordingDevice device;
    Direct3DDeviceInfo info;
    FakeTexture fakeTexture;
    std::unique_ptr<CRenderContext> context;
};
} // namespace render3dtest
