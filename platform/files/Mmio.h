// Multimedia file I/O: buffered-less reads of RIFF files through I/O procedures.
//
// A file is opened through an I/O procedure: the caller's (MMIOINFO.pIOProc), the one installed
// for a four-character code (MMIOINFO.fccIOProc, or the extension just before a '+' in the
// name: "snd\door.VBFM+wav" goes to the procedure installed for "VBFM"), or the built-in one
// for files on disk (names resolved as platform/files resolves them). Chunk descents read the
// 8-byte chunk headers (12 for "RIFF" and "LIST") from the current position forward.
#pragma once
#include "platform/system/Types.h"

#include <cstdint>

using UINT = uint32_t;
using LONG = int32_t;
using FOURCC = DWORD;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using MMRESULT = uint32_t;

struct MmioFile;
using HMMIO = MmioFile*;

// (the MMIOINFO as a char pointer, message, first parameter, second parameter)
using LPMMIOPROC = LRESULT (*)(char* info, UINT message, LPARAM param1, LPARAM param2);

struct MMIOINFO
{
    DWORD dwFlags;
    FOURCC fccIOProc;
    LPMMIOPROC pIOProc;
    UINT wErrorRet;
    void* htask;
    LONG cchBuffer;
    char* pchBuffer;
    char* pchNext;
    char* pchEndRead;
    char* pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;      // the procedure's position in the file
    uintptr_t adwInfo[3];  // the procedure's own words (pointer-sized here)
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};

struct MMCKINFO
{
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset; // the first byte of the chunk's data (a RIFF or LIST chunk's form type)
    DWORD dwFlags;
};

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<uint8_t>(a)) | (static_cast<FOURCC>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<uint8_t>(c)) << 16) | (static_cast<FOURCC>(static_cast<uint8_t>(d)) << 24);
}
constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');

constexpr DWORD MMIO_READ = 0x0;
constexpr DWORD MMIO_WRITE = 0x1;
constexpr DWORD MMIO_READWRITE = 0x2;
constexpr DWORD MMIO_INSTALLPROC = 0x00010000;
constexpr DWORD MMIO_REMOVEPROC = 0x00020000;
constexpr DWORD MMIO_FINDPROC = 0x00040000;
constexpr DWORD MMIO_GLOBALPROC = 0x10000000;
constexpr UINT MMIO_FINDCHUNK = 0x10;
constexpr UINT MMIO_FINDRIFF = 0x20;
constexpr UINT MMIO_FINDLIST = 0x40;

constexpr UINT MMIOM_READ = 0;
constexpr UINT MMIOM_WRITE = 1;
constexpr UINT MMIOM_SEEK = 2;
constexpr UINT MMIOM_OPEN = 3;
constexpr UINT MMIOM_CLOSE = 4;
constexpr UINT MMIOM_WRITEFLUSH = 5;
constexpr UINT MMIOM_RENAME = 6;

constexpr MMRESULT MMIOERR_FILENOTFOUND = 257;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = 258;
constexpr MMRESULT MMIOERR_CANNOTOPEN = 259;
constexpr MMRESULT MMIOERR_CANNOTCLOSE = 260;
constexpr MMRESULT MMIOERR_CANNOTREAD = 261;
constexpr MMRESULT MMIOERR_CANNOTSEEK = 263;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = 265;

// Installs, removes or finds the procedure of a code; answers the procedure, null on failure.
LPMMIOPROC mmioInstallIOProcA(FOURCC code, LPMMIOPROC proc, DWORD flags);
// The code of up to four characters of a text, padded with blanks.
FOURCC mmioStringToFOURCCA(const char* text, UINT flags);
// Opens for reading (MMIO_READ only); null on failure, with the procedure's error in
// info->wErrorRet when info is given.
HMMIO mmioOpenA(const char* name, MMIOINFO* info, DWORD flags);
MMRESULT mmioClose(HMMIO file, UINT flags);
// Bytes read, 0 at the end, -1 on failure.
LONG mmioRead(HMMIO file, char* buffer, LONG count);
// origin SEEK_SET, SEEK_CUR or SEEK_END; the new position or -1.
LONG mmioSeek(HMMIO file, LONG offset, int origin);
MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags);
// Moves past the end of a chunk (and its pad byte).
MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT flags);
