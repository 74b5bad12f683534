// Multimedia file I/O: RIFF chunk descents over files on disk and over installed procedures.
#include "platform/files/Mmio.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Encodes v as four bytes, lowest first, the byte order of RIFF sizes: 16 gives 10 00 00 00.
std::string U32(uint32_t v)
{
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// The size field keeps the unpadded length while an odd length gets one zero byte more, so "junk"
// with "xyz" takes 12 bytes but says 3.
std::string Chunk(const char* id, const std::string& data)
{
    std::string c = std::string(id, 4) + U32(static_cast<uint32_t>(data.size())) + data;
    if (data.size() & 1)
        c += '\0';
    return c;
}

// RIFF WAVE with a LIST chunk, an odd-sized chunk, "fmt " and "data".
std::string Riff()
{
    // The body is 4 + 16 + 12 + 24 + 18 = 74 bytes and the file 82; the "fmt " data starts at 48
    // and the "data" data at 72, the last ten bytes of the file.
    std::string body = "WAVE" + Chunk("LIST", "INFOabcd") + Chunk("junk", "xyz") + Chunk("fmt ", std::string(16, 'f')) +
                       Chunk("data", "0123456789");
    return "RIFF" + U32(static_cast<uint32_t>(body.size())) + body;
}

// An in-memory procedure: the text in the second word, the position in lDiskOffset.
const std::string* g_Memory;
// Accepts only the exact name "sound.MEMF+wav" and keeps its position in lDiskOffset; g_Memory
// must be set before any open, and unhandled messages return -1.
LRESULT MemoryProc(char* raw, UINT message, LPARAM p1, LPARAM p2)
{
    auto* info = reinterpret_cast<MMIOINFO*>(raw);
    switch (message)
    {
    case MMIOM_OPEN:
        if (std::strcmp(reinterpret_cast<const char*>(p1), "sound.MEMF+wav") != 0)
            return MMIOERR_CANNOTOPEN;
        info->lDiskOffset = 0;
        return 0;
    case MMIOM_READ:
    {
        // Clamps the request to the bytes left, never below zero: with 82 bytes at offset 80, a
        // request of 16 delivers 2.
        LONG n = std::min<LONG>(static_cast<LONG>(p2), static_cast<LONG>(g_Memory->size()) - info->lDiskOffset);
        n = std::max<LONG>(n, 0);
        std::memcpy(reinterpret_cast<char*>(p1), g_Memory->data() + info->lDiskOffset, static_cast<size_t>(n));
        info->lDiskOffset += n;
        return n;
    }
    case MMIOM_SEEK:
    {
        LONG base = p2 == SEEK_SET ? 0 : p2 == SEEK_CUR ? info->lDiskOffset : static_cast<LONG>(g_Memory->size());
        info->lDiskOffset = base + static_cast<LONG>(p1);
        return info->lDiskOffset;
    }
    case MMIOM_CLOSE:
        return 0;
    default:
        return -1;
    }
}

void ExpectWaveChunks(HMMIO file)
{
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF), 0u);
    EXPECT_EQ(riff.dwDataOffset, 8u);
    MMCKINFO fmt{};
    fmt.ckid = mmioFOURCC('f', 'm', 't', ' ');
    // The search must step over LIST and the padded odd-sized junk chunk to reach "fmt ".
    ASSERT_EQ(mmioDescend(file, &fmt, &riff, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(fmt.cksize, 16u);
    char buffer[16];
    EXPECT_EQ(mmioRead(file, buffer, 4), 4);
    // Ascending after reading 4 of 16 bytes must still land at the end of "fmt " for the next
    // search to find "data".
    ASSERT_EQ(mmioAscend(file, &fmt, 0), 0u);
    MMCKINFO data{};
    data.ckid = mmioFOURCC('d', 'a', 't', 'a');
    ASSERT_EQ(mmioDescend(file, &data, &riff, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(data.cksize, 10u);
    // The file ends with the data chunk, so a 16-byte request yields its 10 bytes.
    EXPECT_EQ(mmioRead(file, buffer, 16), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    // Nothing follows inside the form.
    MMCKINFO none{};
    none.ckid = mmioFOURCC('n', 'o', 'n', 'e');
    // Byte 12 is just past "WAVE", so the search scans every subchunk up to the form's end.
    mmioSeek(file, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET);
    EXPECT_EQ(mmioDescend(file, &none, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
}
} // namespace

TEST(Mmio, DescendsIntoChunksOfAFileOnDisk)
{
    test::TempDir dir;
    test::WriteFile(dir / "Sound.WAV", Riff());
    HMMIO file = mmioOpenA((dir / "sound.wav").c_str(), nullptr, MMIO_READ); // any letter case
    ASSERT_NE(file, nullptr);
    ExpectWaveChunks(file);
    EXPECT_EQ(mmioClose(file, 0), 0u);
    MMIOINFO info{};
    EXPECT_EQ(mmioOpenA((dir / "missing.wav").c_str(), &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_CANNOTOPEN);
}

TEST(Mmio, CompoundNamesGoToTheInstalledProcedure)
{
    std::string memory = Riff();
    // MemoryProc reads through g_Memory, which points at this local string only while the test
    // runs.
    g_Memory = &memory;
    FOURCC code = mmioFOURCC('M', 'E', 'M', 'F');
    EXPECT_EQ(mmioOpenA("sound.MEMF+wav", nullptr, MMIO_READ), nullptr); // nothing installed
    ASSERT_EQ(mmioInstallIOProcA(code, MemoryProc, MMIO_INSTALLPROC | MMIO_GLOBALPROC), MemoryProc);
    EXPECT_EQ(mmioInstallIOProcA(code, nullptr, MMIO_FINDPROC), MemoryProc);
    HMMIO file = mmioOpenA("sound.MEMF+wav", nullptr, MMIO_READ);
    ASSERT_NE(file, nullptr);
    ExpectWaveChunks(file);
    mmioClose(file, 0);
    EXPECT_EQ(mmioInstallIOProcA(code, nullptr, MMIO_REMOVEPROC), MemoryProc);
    // Once removed, the code has no procedure, so a second removal finds nothing.
    EXPECT_EQ(mmioInstallIOProcA(code, nullptr, MMIO_REMOVEPROC), nullptr);
}

TEST(Mmio, DamagedChunkSizesEndTheSearch)
{
    // A chunk claiming more than the file holds, and a file cut inside a header.
    std::string damaged = "RIFF" + U32(100) + "WAVE" + "fmt " + U32(0xFFFFFFF0u) + "abcd";
    test::TempDir dir;
    test::WriteFile(dir / "a.wav", damaged);
    test::WriteFile(dir / "b.wav", damaged.substr(0, 18));
    // a.wav is 24 bytes though its RIFF size says 100 and its "fmt " size points far past the end;
    // b.wav stops at byte 18, inside the size of "fmt ". Each search must report CHUNKNOTFOUND.
    for (const char* name : {"a.wav", "b.wav"})
    {
        HMMIO file = mmioOpenA((dir / name).c_str(), nullptr, MMIO_READ);
        ASSERT_NE(file, nullptr);
        MMCKINFO riff{};
        riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
        ASSERT_EQ(mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF), 0u);
        MMCKINFO data{};
        data.ckid = mmioFOURCC('d', 'a', 't', 'a');
        EXPECT_EQ(mmioDescend(file, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND) << name;
        mmioClose(file, 0);
    }
}
