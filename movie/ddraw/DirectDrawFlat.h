// The DirectDraw library's flat functions: one plain function per operation of the manager,
// taking the manager as first argument (a null manager answers 0 or null), plus create and
// destroy. Every function comes from the one table below.
#pragma once
#include "movie/ddraw/DirectDrawManager.h"

// X(name, result, (the manager and the parameters), (the arguments after the manager))
#define DDM_FLAT_OPERATIONS(X)                                                                                       \
    X(CheckVersion, int32_t, (DirectDrawManager* manager, int32_t version, int32_t probe), (version, probe))                                     \
    X(Open, int32_t, (DirectDrawManager* manager, HWND window, DirectDrawDevice* device, int32_t kind, uint32_t flags),                            \
      (window, device, kind, flags))                                                                                 \
    X(Close, int32_t, (DirectDrawManager* manager), ())                                                                                        \
    X(EnumerateDevices, int32_t, (DirectDrawManager* manager), ())                                                                             \
    X(GetDeviceCount, int32_t, (DirectDrawManager* manager), ())                                                                               \
    X(GetDevice, DirectDrawDevice*, (DirectDrawManager* manager, int32_t index), (index))                                                        \
    X(GetCurrentDevice, int32_t, (DirectDrawManager* manager), ())                                                                             \
    X(GetMonitorInfo, const DirectDrawMonitorInfo*, (DirectDrawManager* manager, int32_t index), (index))                                        \
    X(SetDisplayMode, int32_t, (DirectDrawManager* manager, int32_t width, int32_t height, int32_t depth, int32_t refresh),                      \
      (width, height, depth, refresh))                                                                               \
    X(SetDisplayModeRecord, int32_t, (DirectDrawManager* manager, const DirectDrawMode* mode), (mode))                                           \
    X(SetDisplaySize, int32_t, (DirectDrawManager* manager, int32_t width, int32_t height), (width, height))                                     \
    X(SetFullScreen, int32_t, (DirectDrawManager* manager), ())                                                                                \
    X(SetWindowed, int32_t, (DirectDrawManager* manager), ())                                                                                  \
    X(ToggleFullScreen, int32_t, (DirectDrawManager* manager), ())                                                                             \
    X(Present, int32_t, (DirectDrawManager* manager), ())                                                                                      \
    X(LockBackBuffer, int32_t, (DirectDrawManager* manager, DDSURFACEDESC2* description), (description))              \
    X(UnlockBackBuffer, int32_t, (DirectDrawManager* manager), ())                                                  \
    X(GetPrimarySurface, IDirectDrawSurface4*, (DirectDrawManager* manager), ())                                                               \
    X(GetBackBuffer, IDirectDrawSurface4*, (DirectDrawManager* manager), ())                                                                   \
    X(GetWidth, int32_t, (DirectDrawManager* manager), ())                                                                                     \
    X(GetHeight, int32_t, (DirectDrawManager* manager), ())                                                                                    \
    X(GetDepth, int32_t, (DirectDrawManager* manager), ())                                                                                     \
    X(GetRefresh, int32_t, (DirectDrawManager* manager), ())                                                                                   \
    X(GetFramesPerSecond, int32_t, (DirectDrawManager* manager), ())                                                                           \
    X(IsFullScreen, int32_t, (DirectDrawManager* manager), ())                                                                                 \
    X(SetVerticalSync, int32_t, (DirectDrawManager* manager, int32_t on), (on))                                                                  \
    X(GetVerticalSync, int32_t, (DirectDrawManager* manager), ())                                                                              \
    X(SetHookWindow, int32_t, (DirectDrawManager* manager, int32_t on), (on))                                                                    \
    X(SetSurfacesCreatedFunction, int32_t, (DirectDrawManager* manager, DirectDrawSurfacesCreatedFunction function), (function))                 \
    X(SetRestoreFunction, int32_t, (DirectDrawManager* manager, DirectDrawRestoreFunction function), (function))                                 \
    X(WindowMessage, LRESULT, (DirectDrawManager* manager, HWND window, UINT message, WPARAM wParam, LPARAM lParam),                              \
      (window, message, wParam, lParam))                                                                             \
    X(CreateSurface, IDirectDrawSurface4*, (DirectDrawManager* manager, int32_t width, int32_t height, DWORD caps), (width, height, caps))       \
    X(CreateSurfaceFromDescription, IDirectDrawSurface4*, (DirectDrawManager* manager, DDSURFACEDESC2 * description), (description))             \
    X(NewSurfaceRecord, DirectDrawSurfaceRecord*, (DirectDrawManager* manager), ())                                                            \
    X(ReleaseSurfaceRecord, int32_t, (DirectDrawManager* manager, DirectDrawSurfaceRecord * record), (record))                                   \
    X(LoadBitmap, int32_t, (DirectDrawManager* manager, DirectDrawSurfaceRecord * record, const char* file, DWORD caps), (record, file, caps))   \
    X(LoadBitmapWithReload, int32_t,                                                                                 \
      (DirectDrawManager* manager, DirectDrawSurfaceRecord * record, const char* file, DWORD caps, DirectDrawReloadFunction reload),             \
      (record, file, caps, reload))                                                                                  \
    X(CopyBitmap, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4* surface, HBITMAP bitmap, const RECT* source), \
      (surface, bitmap, source))                                                                                     \
    X(FindSurfaceRecord, DirectDrawSurfaceRecord*, (DirectDrawManager* manager, IDirectDrawSurface4 * surface), (surface))                       \
    X(GetSurfaceSize, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, int32_t* width, int32_t* height, int32_t* pitch),     \
      (surface, width, height, pitch))                                                                               \
    X(HasCaps, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, DWORD caps), (surface, caps))                                \
    X(LockSurface, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, DDSURFACEDESC2 * description), (surface, description))   \
    X(UnlockSurface, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface), (surface))                                            \
    X(GetSurfaceDC, HDC, (DirectDrawManager* manager, IDirectDrawSurface4 * surface), (surface))                                                 \
    X(ReleaseSurfaceDC, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, HDC dc), (surface, dc))                             \
    X(Blit, int32_t,                                                                                                 \
      (DirectDrawManager* manager, IDirectDrawSurface4 * target, const RECT* targetRect, IDirectDrawSurface4* source, const RECT* sourceRect),   \
      (target, targetRect, source, sourceRect))                                                                      \
    X(BlitPercent, int32_t,                                                                                          \
      (DirectDrawManager* manager, IDirectDrawSurface4 * target, const RECT* targetRect, IDirectDrawSurface4* source, int32_t left, int32_t top, \
       int32_t right, int32_t bottom),                                                                               \
      (target, targetRect, source, left, top, right, bottom))                                                        \
    X(BlitColourKey, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * target, int32_t x, int32_t y, IDirectDrawSurface4* source),     \
      (target, x, y, source))                                                                                        \
    X(CopyRecord, int32_t, (DirectDrawManager* manager, DirectDrawSurfaceRecord * target, DirectDrawSurfaceRecord* source), (target, source))    \
    X(SetColourKeyRgb, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, uint8_t red, uint8_t green, uint8_t blue),           \
      (surface, red, green, blue))                                                                                   \
    X(SetColourKeyValue, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, DWORD key), (surface, key))                        \
    X(GetColourKey, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, DWORD * key), (surface, key))                           \
    X(Clear, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, DWORD colour), (surface, colour))                              \
    X(RestoreSurface, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface), (surface))                                           \
    X(RestoreAllSurfaces, int32_t, (DirectDrawManager* manager), ())                                                                           \
    X(GetPixelFormat, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, DirectDrawPixelFormat * format), (surface, format))   \
    X(RgbToPixel, DWORD, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha),   \
      (surface, red, green, blue, alpha))                                                                            \
    X(PixelToRgb, int32_t,                                                                                           \
      (DirectDrawManager* manager, DWORD pixel, const DirectDrawPixelFormat* format, uint8_t* red, uint8_t* green, uint8_t* blue,                \
       uint8_t* alpha),                                                                                              \
      (pixel, format, red, green, blue, alpha))                                                                      \
    X(CreatePalette, IDirectDrawPalette*, (DirectDrawManager* manager, const PALETTEENTRY* entries), (entries))                                  \
    X(SetPalette, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, IDirectDrawPalette* palette), (surface, palette))         \
    X(GetPalette, IDirectDrawPalette*, (DirectDrawManager* manager, IDirectDrawSurface4 * surface), (surface))                                   \
    X(SetPaletteEntries, int32_t,                                                                                    \
      (DirectDrawManager* manager, IDirectDrawPalette * palette, int32_t start, int32_t count, const PALETTEENTRY* entries),                     \
      (palette, start, count, entries))                                                                              \
    X(GetPaletteEntries, int32_t, (DirectDrawManager* manager, IDirectDrawPalette * palette, int32_t start, int32_t count, PALETTEENTRY* entries), \
      (palette, start, count, entries))                                                                              \
    X(LoadBitmapPalette, IDirectDrawPalette*, (DirectDrawManager* manager, const char* file), (file))                                            \
    X(CreateFont, int32_t, (DirectDrawManager* manager, const char* face, int32_t height, int32_t weight, int32_t italic),                       \
      (face, height, weight, italic))                                                                                \
    X(MeasureText, int32_t, (DirectDrawManager* manager, const char* text, int32_t* width, int32_t* height), (text, width, height))              \
    X(DrawText, int32_t, (DirectDrawManager* manager, IDirectDrawSurface4 * surface, const char* text, int32_t x, int32_t y, COLORREF colour),   \
      (surface, text, x, y, colour))                                                                                 \
    X(CreateTextSurface, IDirectDrawSurface4*, (DirectDrawManager* manager, const char* text, COLORREF colour, COLORREF background),             \
      (text, colour, background))                                                                                    \
    X(LoadTexture, IDirectDrawSurface4*, (DirectDrawManager* manager, const char* file, DWORD options), (file, options))                         \
    X(GetAvailableVideoMemory, int32_t, (DirectDrawManager* manager, DWORD * total, DWORD * free), (total, free))                                \
    X(GetLastErrorCode, int32_t, (DirectDrawManager* manager), ())                                                                             \
    X(GetLastErrorDetail, uint32_t, (DirectDrawManager* manager), ())                                                                          \
    X(GetLastErrorText, int32_t, (DirectDrawManager* manager, char* text, size_t size), (text, size))                                            \
    X(SetTrace, int32_t, (DirectDrawManager* manager, int32_t on), (on))                                                                         \
    X(PrintBanner, int32_t, (DirectDrawManager* manager), ())

// Turns one table row into a prototype. For example, X(GetWidth, int32_t, (DirectDrawManager*
// manager), ()) becomes int32_t DDM_GetWidth(DirectDrawManager* manager); Adding a row to the
// table therefore adds the declaration, the forwarding definition and the name at once. The
// arguments column must name the parameters after the manager, in the same order, because the
// definition passes it unchanged to manager->name.
#define DDM_FLAT_DECLARE(name, result, parameters, arguments) result DDM_##name parameters;

// Returns null when the manager cannot be allocated; the other flat functions accept that null and
// answer a zero value.
DirectDrawManager* DDM_Create();
// Calls the manager's Destroy and then deletes it; a null manager is ignored.
void DDM_Destroy(DirectDrawManager* manager);
// One declaration for each row of the table, with the manager as the first parameter.
DDM_FLAT_OPERATIONS(DDM_FLAT_DECLARE)

// The names of the flat functions, in the table's order.
extern const char* const kDirectDrawFlatNames[];
// The number of names in kDirectDrawFlatNames, which is one per table row; create and destroy are
// not counted.
extern const int kDirectDrawFlatCount;
