// Inputs shared by the codec and archive tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lztest
{
inline std::vector<unsigned char> Bytes(const std::string& s)
{
    return std::vector<unsigned char>(s.begin(), s.end());
}

// Deterministic pseudo-random bytes (the same generator everywhere).
inline std::vector<unsigned char> Noise(size_t size, uint32_t seed)
{
    std::vector<unsigned char> out(size);
    uint32_t x = seed;
    for (auto& b : out)
    {
        x = x * 214013u + 2531011u;
        b = static_cast<unsigned char>(x >> 16);
    }
    return out;
}

// Text-like bytes with many repeats at every distance, longer than the ring.
inline std::vector<unsigned char> Text(size_t size, uint32_t seed = 7)
{
    static const char* words[] = {"the ", "panorama ", "scene ", "item ", "zone ", "level ", "script ", "\r\n",
                                  "Erreur( CCore \\ Create ) ", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "0123456789"};
    std::vector<unsigned char> out;
    uint32_t x = seed;
    while (out.size() < size)
    {
        x = x * 214013u + 2531011u;
        const char* w = words[(x >> 16) % (sizeof words / sizeof *words)];
        for (const char* p = w; *p && out.size() < size; ++p)
            out.push_back(static_cast<unsigned char>(*p));
    }
    return out;
}
} // namespace lztest
