// Compiling a region of a file for one vector set, whatever the compiler: the functions between
// SIMD_TARGET_BEGIN_xxx and SIMD_TARGET_END may use that set's instructions and must only be
// called once GetSimdFeatures() (platform/cpu/Simd.h) has answered that the processor has it.
// Headers the rest of the program shares are included above the region, so that nothing of
// theirs is compiled for the set.
#pragma once

#if defined(__clang__)
#define SIMD_TARGET_BEGIN_SSSE3 \
    _Pragma("clang attribute push(__attribute__((target(\"ssse3\"))), apply_to = function)")
#define SIMD_TARGET_BEGIN_AVX2 _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define SIMD_TARGET_END _Pragma("clang attribute pop")
#else
#define SIMD_TARGET_BEGIN_SSSE3 _Pragma("GCC push_options") _Pragma("GCC target(\"ssse3\")")
#define SIMD_TARGET_BEGIN_AVX2 _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define SIMD_TARGET_END _Pragma("GCC pop_options")
#endif
