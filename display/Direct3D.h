// The Direct3D objects of the display: one IDirect3D3, the selected device, the device created
// on the back buffer, the viewport, and the lists of their texture and z-buffer formats.
#pragma once
#include "display/DirectXLists.h"
#include "display/ScreenRect.h"

class CDirect3D
{
public:
    // Creates the IDirect3D3 of the current DirectDraw object and rebuilds the device list.
    // Throws Aldane::CDirectDrawException ("CDirect3D::Initialize").
    static void Initialize();
};

// Selects the device and rebuilds the z-buffer-format list.
void SetCurrentD3DDevice(Direct3DDeviceInfo* device);
// The selected device, or null: without one the engine draws in software.
Direct3DDeviceInfo* GetCurrentD3DDevice();
void EnumZBufferFormats();
// Empties the texture-format list and fills it with the formats of the created device.
void CollectTextureFormats(IDirect3DDevice3* device);

void ReleaseD3DDevice();
void ReleaseDirect3D(); // also clears the selected device
void ReleaseViewport();

IDirect3D3* GetDirect3D();
IDirect3DDevice3* GetD3DDevice();
IDirect3DViewport3* GetD3DViewport();
// The description last set into the viewport.
D3DVIEWPORT2& GetD3DViewportDesc();

// Used by the window when it opens with Direct3D.
void SetD3DDevice(IDirect3DDevice3* device);
void SetD3DViewport(IDirect3DViewport3* viewport);

class CDirect3DViewport
{
public:
    // Makes the viewport cover the rectangle (inclusive bounds).
    static void Viewport(const CScreenRect& rect);
    // The rectangle the viewport covers.
    static CScreenRect Viewport();
};
