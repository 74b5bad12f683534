// Little-endian values in byte buffers: every file format of the game stores its numbers so.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Assembled byte by byte, so the result does not depend on host byte order or on p being aligned.
inline uint16_t LoadLE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t LoadLE32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline float LoadLEFloat(const unsigned char* p)
{
    // The four bytes are read as a little-endian word. memcpy then reinterprets its bits as a
    // float without any conversion.
    uint32_t bits = LoadLE32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void StoreLE16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void StoreLE32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Appends the four bytes low first, like StoreLE32.
inline void AppendLE32(std::vector<unsigned char>& out, uint32_t v)
{
    unsigned char b[4];
    StoreLE32(b, v);
    out.insert(out.end(), b, b + 4);
}

// The same four bytes as the vector overload, appended to a string.
inline void AppendLE32(std::string& out, uint32_t v)
{
    unsigned char b[4];
    StoreLE32(b, v);
    out.append(reinterpret_cast<const char*>(b), 4);
}
