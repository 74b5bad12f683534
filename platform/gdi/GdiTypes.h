// Windows-shaped handle and value types of the text services.
#pragma once
#include "platform/system/Types.h"

#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using LONG = int32_t;
using COLORREF = uint32_t; // 0x00BBGGRR

// Handles are pointers to structs left opaque here; platform/gdi/GdiInternal.h defines them, each
// beginning with a magic number that tells the object kinds apart.
struct HDC__;
struct HFONT__;
struct HBITMAP__;
using HDC = HDC__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;
using HBRUSH = void*;
using HGDIOBJ = void*;

#ifndef FALSE
constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;
#endif

// Red goes in the low byte: RGB(0x12, 0x34, 0x56) is 0x00563412, and GetRValue, GetGValue and
// GetBValue read those bytes back.
constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr uint8_t GetRValue(COLORREF c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GetGValue(COLORREF c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t GetBValue(COLORREF c) { return static_cast<uint8_t>(c >> 16); }

struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct POINT
{
    LONG x;
    LONG y;
};

struct SIZE
{
    LONG cx;
    LONG cy;
};
