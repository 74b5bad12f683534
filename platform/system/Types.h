// Windows-shaped scalar types used across the engine.
#pragma once
#include <cstdint>

using HRESULT = int32_t;
using DWORD = uint32_t;
using WORD = uint16_t;
using BYTE = uint8_t;
using HANDLE = void*;
using HINSTANCE = void*;
using HWND = void*;

// Each failure code below has its top bit set, so it is negative as a signed int32_t, while S_OK
// is zero.
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

// Only the sign decides: any negative code fails, and zero or any positive code succeeds.
inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

constexpr int SW_SHOWNORMAL = 1;
