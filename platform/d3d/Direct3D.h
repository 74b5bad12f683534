// The Direct3D device on the CPU: the IDirect3D3 that DirectDraw hands out once the device is
// installed, offering one device, "Direct3D HAL", which draws into DirectDraw surfaces with
// the rasterizer of Raster.h. The interfaces are those of platform/ddraw/Direct3D.h.
//
// The device keeps a reference on its target, on the z-buffer attached to the target when it
// was created, on its viewports and on the bound texture, like its COM model.
#pragma once
#include "platform/ddraw/Direct3D.h"

// The name and description the device is enumerated with.
constexpr const char* kD3DHalDeviceName = "Direct3D HAL";
constexpr const char* kD3DHalDeviceDescription = "CPU rasterizer behind Direct3D HAL";

// The descriptions the device is enumerated with (hardware, then emulation).
D3DDEVICEDESC GetD3DHalDescription();
D3DDEVICEDESC GetD3DEmulationDescription();

// The Direct3D object of a DirectDraw object (a Direct3DFactory).
HRESULT CreateDirect3D(IDirectDraw4* directDraw, IDirect3D3** out);
// Makes DirectDraw hand out CreateDirect3D's object for IID_IDirect3D3, so that the display's
// device list offers "Direct3D HAL". The program does this once at start.
void InstallDirect3DDevice();
