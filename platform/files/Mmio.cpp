// Multimedia file I/O over I/O procedures, with the built-in procedure for files on disk.
#include "platform/files/Mmio.h"

#include "platform/files/Files.h"
#include "platform/files/Reader.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

// Each open handle points at one of these; Send hands &info to the procedure as a char pointer, so
// the procedure keeps all of its per-file state, such as the position and its own words, inside
// this record.
struct MmioFile
{
    MMIOINFO info;
};

namespace
{
std::mutex g_ProcsLock;
std::map<FOURCC, LPMMIOPROC>& Procs()
{
    // The map is allocated on first use and never deleted, so lookups and installs still find it
    // while static objects are being destroyed.
    static std::map<FOURCC, LPMMIOPROC>* procs = new std::map<FOURCC, LPMMIOPROC>;
    return *procs;
}

// Takes g_ProcsLock itself, so it is called only where the lock is not held (mmioOpenA);
// std::mutex is not recursive.
LPMMIOPROC FindProc(FOURCC code)
{
    std::lock_guard<std::mutex> lock(g_ProcsLock);
    auto it = Procs().find(code);
    return it == Procs().end() ? nullptr : it->second;
}

// Files on disk: the C stream in the first word.
LRESULT DosProc(char* raw, UINT message, LPARAM param1, LPARAM param2)
{
    // The stream lives in adwInfo[0] as an integer. mmioOpenA copies the caller's words there
    // first, and MMIOM_OPEN then overwrites the first word.
    auto* info = reinterpret_cast<MMIOINFO*>(raw);
    FILE* file = reinterpret_cast<FILE*>(info->adwInfo[0]);
    switch (message)
    {
    case MMIOM_OPEN:
        // Always opens for reading; mmioOpenA has already turned away the write flags.
        file = OpenFile(reinterpret_cast<const char*>(param1), "rb");
        if (!file)
            return MMIOERR_CANNOTOPEN;
        info->adwInfo[0] = reinterpret_cast<uintptr_t>(file);
        info->lDiskOffset = 0;
        return 0;
    case MMIOM_CLOSE:
        // The word is cleared before fclose, so the record never keeps a closed stream, whether or
        // not the close succeeds.
        info->adwInfo[0] = 0;
        return file && std::fclose(file) == 0 ? 0 : MMIOERR_CANNOTCLOSE;
    case MMIOM_READ:
    {
        if (!file || param2 < 0)
            return -1;
        size_t n = std::fread(reinterpret_cast<char*>(param1), 1, static_cast<size_t>(param2), file);
        // A short count without a stream error is the end of the file: with 10 bytes left and 16
        // asked, it answers 10, and the next call answers 0.
        if (n < static_cast<size_t>(param2) && std::ferror(file))
            return -1;
        info->lDiskOffset += static_cast<LONG>(n);
        return static_cast<LRESULT>(n);
    }
    case MMIOM_SEEK:
    {
        // Both parameters go straight to fseek; mmioSeek has already limited the origin to the
        // three SEEK_ values. A position above INT32_MAX is refused because the answer must fit a
        // LONG.
        if (!file || std::fseek(file, static_cast<long>(param1), static_cast<int>(param2)) != 0)
            return -1;
        long at = std::ftell(file);
        if (at < 0 || at > INT32_MAX)
            return -1;
        info->lDiskOffset = static_cast<LONG>(at);
        return at;
    }
    default:
        return -1;
    }
}

// The code of the extension just before a '+' in a compound name, or 0.
FOURCC CompoundCode(const char* name)
{
    // "snd\door.VBFM+wav" gives "VBFM". A '\' or '/' after a dot forgets it, so a dot in a
    // directory name does not count. A longer extension is cut to four characters ("x.ABCDE+y"
    // gives "ABCD"), and a shorter one is padded with blanks by mmioStringToFOURCCA.
    const char* plus = std::strchr(name, '+');
    if (!plus)
        return 0;
    const char* dot = nullptr;
    for (const char* p = name; p < plus; ++p)
        if (*p == '.')
            dot = p;
        else if (*p == '\\' || *p == '/')
            dot = nullptr;
    if (!dot)
        return 0;
    char ext[5] = {};
    std::memcpy(ext, dot + 1, std::min<size_t>(4, static_cast<size_t>(plus - dot - 1)));
    return mmioStringToFOURCCA(ext, 0);
}

LRESULT Send(HMMIO file, UINT message, LPARAM param1, LPARAM param2)
{
    return file->info.pIOProc(reinterpret_cast<char*>(&file->info), message, param1, param2);
}
} // namespace

// The flags are tested in the order install, remove, find, and the first one set decides.
// Installing replaces any procedure already held for the code. Removing with a null proc removes
// whatever is installed; with a non-null proc, it removes only when proc matches.
LPMMIOPROC mmioInstallIOProcA(FOURCC code, LPMMIOPROC proc, DWORD flags)
{
    std::lock_guard<std::mutex> lock(g_ProcsLock);
    auto it = Procs().find(code);
    if (flags & MMIO_INSTALLPROC)
    {
        if (!proc)
            return nullptr;
        Procs()[code] = proc;
        return proc;
    }
    if (flags & MMIO_REMOVEPROC)
    {
        if (it == Procs().end() || (proc && it->second != proc))
            return nullptr;
        LPMMIOPROC removed = it->second;
        Procs().erase(it);
        return removed;
    }
    if (flags & MMIO_FINDPROC)
        return it == Procs().end() ? nullptr : it->second;
    return nullptr;
}

FOURCC mmioStringToFOURCCA(const char* text, UINT)
{
    // "wav" gives 'w','a','v',' '. Copying stops at the first zero, and a null text gives four
    // blanks.
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text && text[i]; ++i)
        c[i] = text[i];
    return mmioFOURCC(c[0], c[1], c[2], c[3]);
}

HMMIO mmioOpenA(const char* name, MMIOINFO* info, DWORD flags)
{
    if (info)
        info->wErrorRet = 0;
    if (!name || (flags & (MMIO_WRITE | MMIO_READWRITE)))
    {
        if (info)
            info->wErrorRet = MMIOERR_CANNOTOPEN;
        return nullptr;
    }
    // The procedure is chosen in this order: the caller's pointer, then the caller's code
    // (FOURCC_DOS meaning the built-in procedure, any other code having to be installed), then the
    // code in a compound name, and otherwise files on disk.
    LPMMIOPROC proc = nullptr;
    if (info && info->pIOProc)
        proc = info->pIOProc;
    else if (info && info->fccIOProc)
        proc = info->fccIOProc == FOURCC_DOS ? DosProc : FindProc(info->fccIOProc);
    else if (FOURCC code = CompoundCode(name))
        proc = FindProc(code);
    else
        proc = DosProc;
    if (!proc)
    {
        if (info)
            info->wErrorRet = MMIOERR_CANNOTOPEN;
        return nullptr;
    }
    auto* file = new (std::nothrow) MmioFile{};
    if (!file)
    {
        if (info)
            info->wErrorRet = MMIOERR_OUTOFMEMORY;
        return nullptr;
    }
    if (info)
        std::memcpy(file->info.adwInfo, info->adwInfo, sizeof info->adwInfo);
    file->info.pIOProc = proc;
    file->info.dwFlags = flags;
    // The record points back at its own handle, so a procedure given only the MMIOINFO can reach
    // the handle.
    file->info.hmmio = file;
    LRESULT result = Send(file, MMIOM_OPEN, reinterpret_cast<LPARAM>(name), 0);
    if (result != 0)
    {
        if (info)
            info->wErrorRet = static_cast<UINT>(result);
        // A failed open is freed without MMIOM_CLOSE; the procedure must clean up its own failure.
        delete file;
        return nullptr;
    }
    return file;
}

MMRESULT mmioClose(HMMIO file, UINT)
{
    if (!file)
        return MMIOERR_CANNOTCLOSE;
    LRESULT result = Send(file, MMIOM_CLOSE, 0, 0);
    // The handle is freed whatever the procedure answers, so it must not be used after this call
    // even when the close fails.
    delete file;
    return static_cast<MMRESULT>(result);
}

LONG mmioRead(HMMIO file, char* buffer, LONG count)
{
    if (!file || !buffer || count < 0)
        return -1;
    return static_cast<LONG>(Send(file, MMIOM_READ, reinterpret_cast<LPARAM>(buffer), count));
}

LONG mmioSeek(HMMIO file, LONG offset, int origin)
{
    if (!file || (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END))
        return -1;
    return static_cast<LONG>(Send(file, MMIOM_SEEK, offset, origin));
}

MMRESULT mmioDescend(HMMIO file, MMCKINFO* chunk, const MMCKINFO* parent, UINT flags)
{
    if (!file || !chunk)
        return MMIOERR_CHUNKNOTFOUND;
    // Without a parent there is no bound, and the walk goes on until a header can no longer be
    // read.
    int64_t end = parent ? static_cast<int64_t>(parent->dwDataOffset) + parent->cksize : INT64_MAX;
    LONG at = mmioSeek(file, 0, SEEK_CUR);
    if (at < 0)
        return MMIOERR_CANNOTSEEK;
    for (;;)
    {
        // A whole 8-byte header must lie inside the parent's data.
        if (at + int64_t{8} > end)
            return MMIOERR_CHUNKNOTFOUND;
        // Twelve bytes: the 8-byte header plus the 4-byte form type that only "RIFF" and "LIST"
        // carry.
        unsigned char header[12];
        if (mmioRead(file, reinterpret_cast<char*>(header), 8) != 8)
            return MMIOERR_CHUNKNOTFOUND;
        CReader in(header, 8);
        FOURCC id = in.U32();
        DWORD size = in.U32();
        bool form = id == FOURCC_RIFF || id == FOURCC_LIST;
        FOURCC type = 0;
        if (form)
        {
            if (mmioRead(file, reinterpret_cast<char*>(header + 8), 4) != 4)
                return MMIOERR_CHUNKNOTFOUND;
            CReader typeIn(header + 8, 4);
            type = typeIn.U32();
        }
        bool match;
        // FINDRIFF and FINDLIST need both the id and the form type to match; FINDCHUNK compares
        // the id only; with no flag, the first chunk matches. On a match the file is left just
        // after the header (8 or 12 bytes).
        if (flags & MMIO_FINDRIFF)
            match = id == FOURCC_RIFF && type == chunk->fccType;
        else if (flags & MMIO_FINDLIST)
            match = id == FOURCC_LIST && type == chunk->fccType;
        else if (flags & MMIO_FINDCHUNK)
            match = id == chunk->ckid;
        else
            match = true;
        if (match)
        {
            chunk->ckid = id;
            chunk->cksize = size;
            chunk->fccType = type;
            chunk->dwDataOffset = static_cast<DWORD>(at + 8);
            chunk->dwFlags = 0;
            return 0;
        }
        // A non-matching chunk is skipped with its pad byte: at 12 with size 5, next is 12 + 8 + 5
        // + 1 = 26.
        int64_t next = at + int64_t{8} + size + (size & 1);
        // The limit is INT32_MAX because mmioSeek takes a LONG; the seek's answer is compared with
        // next to catch a failed seek.
        if (next > INT32_MAX || next > end)
            return MMIOERR_CHUNKNOTFOUND;
        if (mmioSeek(file, static_cast<LONG>(next), SEEK_SET) != next)
            return MMIOERR_CHUNKNOTFOUND;
        at = static_cast<LONG>(next);
    }
}

MMRESULT mmioAscend(HMMIO file, MMCKINFO* chunk, UINT)
{
    if (!file || !chunk)
        return MMIOERR_CANNOTSEEK;
    // For a "RIFF" or "LIST" chunk, dwDataOffset is the form type and cksize counts it, so this
    // lands after the chunk. With offset 20 and size 7: 20 + 7 + 1 = 28.
    int64_t next = int64_t{chunk->dwDataOffset} + chunk->cksize + (chunk->cksize & 1);
    if (next > INT32_MAX || mmioSeek(file, static_cast<LONG>(next), SEEK_SET) != next)
        return MMIOERR_CANNOTSEEK;
    return 0;
}
