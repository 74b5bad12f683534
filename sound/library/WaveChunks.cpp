/*
 * Reads RIFF WAVE files through the multimedia file functions. ReadWaveChunks walks the RIFF form,
 * the "fmt " chunk and the "data" chunk, and leaves the file at the first byte of the data.
 * ParseWaveFormat decodes the leading PCM fields of a format area. ReadWaveFile chains the two: it
 * opens a file on disk, reads the format into a zeroed 40-byte area, then reads the whole data
 * chunk into a vector.
 */
#include "sound/library/WaveChunks.h"

#include "platform/files/Reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool ReadWaveChunks(HMMIO file, WaveChunks& chunks, void* format, uint32_t capacity)
{
    chunks = WaveChunks{};
    chunks.riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    if (mmioDescend(file, &chunks.riff, nullptr, MMIO_FINDRIFF) != 0)
        return false;
    chunks.format.ckid = mmioFOURCC('f', 'm', 't', ' ');
    if (mmioDescend(file, &chunks.format, &chunks.riff, MMIO_FINDCHUNK) != 0)
        return false;
    std::memset(format, 0, capacity);
    // The read is clipped to the area, so a 50-byte chunk read into 40 bytes gives 40; the ascend
    // that follows skips the rest of the chunk.
    LONG want = static_cast<LONG>(std::min<DWORD>(chunks.format.cksize, capacity));
    if (mmioRead(file, static_cast<char*>(format), want) != want)
        return false;
    if (mmioAscend(file, &chunks.format, 0) != 0)
        return false;
    chunks.data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    if (mmioDescend(file, &chunks.data, &chunks.riff, MMIO_FINDCHUNK) != 0 || chunks.data.cksize == 0)
        return false;
    // Offset plus size is summed in 64 bits, so a huge cksize cannot wrap round past the end; the
    // last seek brings the file back to the data start.
    LONG end = mmioSeek(file, 0, SEEK_END);
    LONG start = static_cast<LONG>(chunks.data.dwDataOffset);
    return end >= 0 && int64_t{chunks.data.dwDataOffset} + chunks.data.cksize <= end &&
           mmioSeek(file, start, SEEK_SET) == start;
}

WavePcmFormat ParseWaveFormat(const void* format, size_t size)
{
    CReader in(format, size);
    WavePcmFormat f{};
    f.formatTag = in.U16();
    f.channels = in.U16();
    f.samplesPerSec = in.U32();
    f.avgBytesPerSec = in.U32();
    f.blockAlign = in.U16();
    f.bitsPerSample = in.U16();
    return f;
}

bool ReadWaveFile(const std::string& path, WavePcmFormat& format, std::vector<uint8_t>& data)
{
    MMIOINFO info{};
    info.fccIOProc = FOURCC_DOS; // a file on disk, whatever its name holds
    HMMIO file = mmioOpenA(path.c_str(), &info, MMIO_READ);
    if (!file)
        return false;
    WaveChunks chunks;
    uint8_t area[40];
    // The cap keeps the size within the LONG that mmioRead takes.
    bool ok = ReadWaveChunks(file, chunks, area, sizeof area) && chunks.data.cksize <= INT32_MAX;
    if (ok)
    {
        format = ParseWaveFormat(area, sizeof area);
        data.resize(chunks.data.cksize);
        LONG size = static_cast<LONG>(data.size());
        ok = mmioRead(file, reinterpret_cast<char*>(data.data()), size) == size;
    }
    mmioClose(file, 0);
    // A failed read leaves no partial data, though format may already have been filled.
    if (!ok)
        data.clear();
    return ok;
}
