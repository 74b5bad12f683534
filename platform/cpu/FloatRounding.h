// Rounding modes of the processor's floating-point unit, set only around the code that needs them.
//
// Routines written for the x87 unit of old processors ran with the control word at truncation
// towards zero; on x86-64 their arithmetic is reproduced with SSE2 doubles (53-bit precision, as
// the x87 precision control gave) under the MXCSR rounding mode "toward zero". The guard sets that
// mode for its lifetime and puts back the caller's MXCSR when it goes, so that nothing outside the
// guarded code ever sees it.
//
// The compiler does not track MXCSR: guarded arithmetic belongs in a separate function that is not
// inlined into the guard's scope, so that no operation is moved across the mode change.
#pragma once
#include <cstdint>
#include <xmmintrin.h>

class CScopedRoundTowardZero
{
public:
    static constexpr uint32_t kRoundingBits = 0x6000; // MXCSR.RC
    static constexpr uint32_t kTowardZero = 0x6000;

    CScopedRoundTowardZero() : m_nSaved(_mm_getcsr()) { _mm_setcsr((m_nSaved & ~kRoundingBits) | kTowardZero); }
    ~CScopedRoundTowardZero() { _mm_setcsr(m_nSaved); }
    CScopedRoundTowardZero(const CScopedRoundTowardZero&) = delete;
    CScopedRoundTowardZero& operator=(const CScopedRoundTowardZero&) = delete;

    // The rounding bits of MXCSR as they are now.
    static uint32_t CurrentRounding() { return _mm_getcsr() & kRoundingBits; }

private:
    uint32_t m_nSaved;
};

// Loads a whole MXCSR value for its lifetime and puts back the caller's when it goes. The SSE
// geometry forms run under kSseGeometry: every exception masked, rounding toward zero, denormals
// kept; the rest of the program never sees it.
class CScopedMxcsr
{
public:
    static constexpr uint32_t kSseGeometry = 0x7F80;

    explicit CScopedMxcsr(uint32_t value) : m_nSaved(_mm_getcsr()) { _mm_setcsr(value); }
    ~CScopedMxcsr() { _mm_setcsr(m_nSaved); }
    CScopedMxcsr(const CScopedMxcsr&) = delete;
    CScopedMxcsr& operator=(const CScopedMxcsr&) = delete;

private:
    uint32_t m_nSaved;
};
