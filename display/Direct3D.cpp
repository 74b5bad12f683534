/*
 * Holds the display's Direct3D state as file-level globals: the IDirect3D3 interface, the selected
 * device entry, the created device, the viewport and its last description. Initialize obtains
 * IDirect3D3 from the current DirectDraw object and fills the device list through a callback.
 * Selecting a device refills the z-buffer-format list for it, and the texture-format list is
 * filled from a created device. The release functions null each pointer, so calling them again
 * does nothing.
 */
#include "display/Direct3D.h"

#include "display/DDPixelFormat.h"
#include "display/DirectXException.h"
#include "platform/system/DirectXErrors.h"

namespace
{
IDirect3D3* g_direct3D = nullptr;
Direct3DDeviceInfo* g_selectedDevice = nullptr;
IDirect3DDevice3* g_device = nullptr;
IDirect3DViewport3* g_viewport = nullptr;
D3DVIEWPORT2 g_viewportDesc{};

HRESULT EnumD3DDeviceCallback(GUID* guid, char* description, char* name, D3DDEVICEDESC* hardware,
                              D3DDEVICEDESC* software, LPVOID)
{
    if (!guid || !hardware || !software || *guid == IID_IDirect3DNullDevice)
        return 0; // stops the enumeration: this device and those after it are not listed
    Direct3DDeviceList& list = GetD3DDeviceList();
    list.emplace_back();
    Direct3DDeviceInfo& info = list.back();
    // The entry keeps its own copy of the GUID. EnumZBufferFormats later uses it to name the
    // device to Direct3D.
    info.guid = new GUID(*guid);
    info.description = description ? description : "";
    info.name = name ? name : "";
    info.hardwareDesc = *hardware;
    info.softwareDesc = *software;
    return 1;
}

// Enumeration callback for texture and z-buffer formats. The context is the list being filled; a
// null format is skipped, and returning 1 keeps the enumeration going.
HRESULT AppendFormat(DDPIXELFORMAT* format, LPVOID context)
{
    if (format)
        static_cast<PixelFormatList*>(context)->push_back(FromDDPixelFormat(*format));
    return 1;
}
} // namespace

void CDirect3D::Initialize()
{
    IDirectDraw4* dd = GetDirectDraw();
    if (!dd)
        ThrowDirectDrawError("CDirect3D::Initialize", DDERR_NOTINITIALIZED);
    // QueryInterface can succeed yet leave the pointer null; that case is reported as
    // DDERR_GENERIC so the caller always gets a failing code.
    HRESULT hr = dd->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&g_direct3D));
    if (FAILED(hr) || !g_direct3D)
    {
        g_direct3D = nullptr;
        ThrowDirectDrawError("CDirect3D::Initialize", FAILED(hr) ? hr : DDERR_GENERIC);
    }
    // Emptied first, so calling Initialize again does not duplicate the entries.
    GetD3DDeviceList().clear();
    g_direct3D->EnumDevices(&EnumD3DDeviceCallback, nullptr);
}

void SetCurrentD3DDevice(Direct3DDeviceInfo* device)
{
    g_selectedDevice = device;
    EnumZBufferFormats();
}

Direct3DDeviceInfo* GetCurrentD3DDevice() { return g_selectedDevice; }

void EnumZBufferFormats()
{
    PixelFormatList& list = GetZBufferFormatList();
    // The list is cleared even when nothing can be enumerated, so formats of an earlier device
    // never remain.
    list.clear();
    if (g_direct3D && g_selectedDevice && g_selectedDevice->guid)
        g_direct3D->EnumZBufferFormats(*g_selectedDevice->guid, &AppendFormat, &list);
}

void CollectTextureFormats(IDirect3DDevice3* device)
{
    PixelFormatList& list = GetTextureFormatList();
    list.clear();
    if (device)
        device->EnumTextureFormats(&AppendFormat, &list);
}

void ReleaseD3DDevice()
{
    if (g_device)
        g_device->Release();
    g_device = nullptr;
}

void ReleaseDirect3D()
{
    if (g_direct3D)
        g_direct3D->Release();
    g_direct3D = nullptr;
    // The device entry belongs to the list Initialize filled, so it is forgotten together with the
    // interface.
    g_selectedDevice = nullptr;
}

void ReleaseViewport()
{
    if (g_viewport)
        g_viewport->Release();
    g_viewport = nullptr;
}

IDirect3D3* GetDirect3D() { return g_direct3D; }
IDirect3DDevice3* GetD3DDevice() { return g_device; }
IDirect3DViewport3* GetD3DViewport() { return g_viewport; }
D3DVIEWPORT2& GetD3DViewportDesc() { return g_viewportDesc; }
void SetD3DDevice(IDirect3DDevice3* device) { g_device = device; }
void SetD3DViewport(IDirect3DViewport3* viewport) { g_viewport = viewport; }

void CDirect3DViewport::Viewport(const CScreenRect& rect)
{
    // The description is stored before the viewport is checked, so GetD3DViewportDesc returns the
    // request even when this call throws.
    D3DVIEWPORT2& v = g_viewportDesc;
    v.dwSize = sizeof(D3DVIEWPORT2);
    v.dwX = static_cast<DWORD>(rect.left);
    v.dwY = static_cast<DWORD>(rect.top);
    // Bounds are inclusive: left 0 and right 639 give a width of 640.
    v.dwWidth = static_cast<DWORD>(rect.right - rect.left + 1);
    v.dwHeight = static_cast<DWORD>(rect.bottom - rect.top + 1);
    // The clip volume spans -1 to 1 on both axes, starting at the top-left corner (-1, 1).
    v.dvClipX = -1.0f;
    v.dvClipY = 1.0f;
    v.dvClipWidth = 2.0f;
    v.dvClipHeight = 2.0f;
    v.dvMinZ = 0.0f;
    v.dvMaxZ = 1.0f;
    if (!g_viewport)
        ThrowDirectDrawError("CDirect3DViewport::Viewport", D3DERR_NOCURRENTVIEWPORT);
    HRESULT hr = g_viewport->SetViewport2(&v);
    if (FAILED(hr))
        ThrowDirectDrawError("CDirect3DViewport::Viewport", hr);
}

CScreenRect CDirect3DViewport::Viewport()
{
    if (!g_viewport)
        ThrowDirectDrawError("CDirect3DViewport::Viewport", D3DERR_NOCURRENTVIEWPORT);
    D3DVIEWPORT2 v{};
    v.dwSize = sizeof(v);
    HRESULT hr = g_viewport->GetViewport2(&v);
    if (FAILED(hr))
        ThrowDirectDrawError("CDirect3DViewport::Viewport", hr);
    CScreenRect r;
    r.top = static_cast<int32_t>(v.dwY);
    // The inverse of the setter: y 0 and height 480 give bottom 479.
    r.bottom = static_cast<int32_t>(v.dwY + v.dwHeight) - 1;
    r.right = static_cast<int32_t>(v.dwX + v.dwWidth) - 1;
    r.left = static_cast<int32_t>(v.dwX);
    return r;
}
