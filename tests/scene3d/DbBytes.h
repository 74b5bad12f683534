// A little-endian byte builder for hand-made .db files of older versions.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

struct DbBytes
{
    std::string data;

    DbBytes& U32(uint32_t v)
    {
        // Lowest byte first, so U32(0x01020304) appends 04 03 02 01.
        for (int i = 0; i < 4; ++i)
            data.push_back(char(v >> (8 * i)));
        return *this;
    }
    DbBytes& U16(uint16_t v)
    {
        data.push_back(char(v));
        data.push_back(char(v >> 8));
        return *this;
    }
    DbBytes& U8(uint8_t v)
    {
        data.push_back(char(v));
        return *this;
    }
    DbBytes& F32(float f)
    {
        uint32_t bits;
        // memcpy copies the float's stored bits unchanged, so F32(1.0f) writes different bytes
        // from U32(1).
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    DbBytes& Floats(std::initializer_list<float> values)
    {
        for (float f : values)
            F32(f);
        return *this;
    }
    // String with its terminator counted.
    DbBytes& Str(const std::string& s)
    {
        // The length counts the terminator: Str("cam") appends 4, then c, a, m and a zero byte,
        // eight bytes in all. Str("") appends 1 and one zero byte.
        U32(uint32_t(s.size() + 1));
        data += s;
        data.push_back('\0');
        return *this;
    }
    DbBytes& Raw(const std::string& bytes)
    {
        data += bytes;
        return *this;
    }
    // Several empty arrays (count 0 each).
    DbBytes& Empty(int n)
    {
        // Each empty array is a zero count of four bytes, so Empty(7) appends 28 bytes.
        for (int i = 0; i < n; ++i)
            U32(0);
        return *this;
    }
};
