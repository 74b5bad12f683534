// Writes PCM sound as RIFF WAVE files: the fixtures of the tests, the outputs of datatool.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A whole file: "RIFF" with "WAVE", a 16-byte "fmt " chunk (PCM) and a "data" chunk (padded to
// an even size).
std::vector<uint8_t> MakeWaveFile(uint32_t samplesPerSec, uint16_t bits, uint16_t channels, const void* data,
                                  size_t bytes);
// The 44 bytes before the data of a file whose data chunk holds dataBytes bytes.
std::vector<uint8_t> MakeWaveHeader(uint32_t samplesPerSec, uint16_t bits, uint16_t channels, uint32_t dataBytes);
// Writes a file through a temporary file beside it, renamed once complete; false on failure
// (the old file stays).
bool WriteWaveFile(const std::string& path, uint32_t samplesPerSec, uint16_t bits, uint16_t channels,
                   const void* data, size_t bytes);
