// The random generator of the original C library, one for the whole program:
// x = x * 214013 + 2531011, result (x >> 16) & 0x7FFF. The seed starts at 1.
#pragma once
#include <cstdint>

constexpr int CRT_RAND_MAX = 0x7FFF;

int CrtRand();
void CrtSrand(unsigned seed);

// A generator of its own with the same arithmetic, for code whose draws must not move the shared
// sequence that CrtRand gives everyone else.
class CCrtRandom
{
public:
    explicit CCrtRandom(uint32_t seed) : m_State(seed) {}

    int Next()
    {
        m_State = Step(m_State);
        return Value(m_State);
    }

    static uint32_t Step(uint32_t x) { return x * 214013u + 2531011u; }
    static int Value(uint32_t x) { return static_cast<int>((x >> 16) & 0x7FFF); }

private:
    uint32_t m_State;
};
