// The 16-byte identifier of devices, drivers and interfaces.
#pragma once
#include <cstdint>
#include <cstring>

// Its fields take 4+2+2+8 = 16 bytes with no padding between them.
struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
using REFGUID = const GUID&;
using REFIID = const GUID&;

// Compares the raw 16 bytes. This is only sound because the layout has no padding.
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
inline bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }
