// Processor identification: the feature word and kind that the renderers choose their
// routines by, the kind's name and the clock speed.
#pragma once
#include <cstdint>
#include <string>

extern uint32_t CpuFeatures;
extern int32_t CpuKind;

enum : uint32_t
{
    CPU_FEATURE_FPU = 1u << 0,
    CPU_FEATURE_TSC = 1u << 4,
    CPU_FEATURE_CMOV = 1u << 15,
    CPU_FEATURE_MMXEXT = 1u << 22,
    CPU_FEATURE_MMX = 1u << 23,
    CPU_FEATURE_SSE = 1u << 25,
    CPU_FEATURE_SSE2 = 1u << 26,
    CPU_FEATURE_3DNOW = 1u << 31,
};

struct CpuSpeedSample
{
    uint32_t cycles;
    uint32_t microseconds;
    uint32_t mhzTruncated;
    uint32_t mhzRounded;
};

int16_t HasCpuid();
int GetCpuVendor();
uint16_t GetCpuSignature();
uint32_t GetCpuFeatures();
void DetectCpu();
std::string GetCpuName();
CpuSpeedSample MeasureCpuSpeed();
uint32_t GetCpuSpeed();

// Test support: forgets that detection ran, so the next DetectCpu detects again.
void ResetCpuDetectionForTest();

// Source files of the renderers hold one of these so that detection runs before the entry.
struct CCpuDetect
{
    CCpuDetect() { DetectCpu(); }
};
