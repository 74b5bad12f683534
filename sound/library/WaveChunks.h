// The chunks of a RIFF WAVE file, read through the multimedia file functions: the one reader of
// them for every WAV file of the program (the sound library's own reader, the game's "FAST"
// reader, datatool).
#pragma once
#include "platform/files/Mmio.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WaveChunks
{
    MMCKINFO riff;   // the "RIFF" chunk of form type "WAVE"
    MMCKINFO format; // the "fmt " chunk
    MMCKINFO data;   // the "data" chunk
};

// From the file's current position: descends into the "WAVE" form, reads the "fmt " chunk into
// format at its real size but at most capacity bytes (the rest of the area is zeroed, the rest of
// the chunk skipped), ascends out of it and descends into "data", which must not be empty and
// must lie whole inside the file (its size is trusted for allocations later). The file is left
// at the first byte of the data. False when any step fails; the file stays open.
bool ReadWaveChunks(HMMIO file, WaveChunks& chunks, void* format, uint32_t capacity);

// The PCM wave format at the start of a format area (absent fields read as 0).
struct WavePcmFormat
{
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};
WavePcmFormat ParseWaveFormat(const void* format, size_t size);

// Reads a WAV file on disk whole: its format and its data. False when it cannot be opened or is
// not a RIFF WAVE file with a format and a non-empty data chunk inside the file.
bool ReadWaveFile(const std::string& path, WavePcmFormat& format, std::vector<uint8_t>& data);
