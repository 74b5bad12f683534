// WAV files through the multimedia file functions and the "FAST" I/O procedure.
//
// The procedure keeps, in the information words of the multimedia file, the file manager's
// handle, the file manager and the handle's record, and after every operation puts the file's
// position in the disk-offset field (-1 when the handle has no record).
#include "sound/SoundReaders.h"

#include "core/Core.h"
#include "sound/library/PathParts.h"
#include "sound/library/WaveChunks.h"

#include <cstdio>

namespace
{
constexpr FOURCC FAST_CODE = mmioFOURCC('F', 'A', 'S', 'T');
int g_FastUses = 0;

// The open file that the information words describe.
DataFileHandle FileOf(const MMIOINFO* info)
{
    DataFileHandle f;
    f.handle = static_cast<int>(info->adwInfo[0]);
    f.files = reinterpret_cast<CFileManager*>(info->adwInfo[1]);
    f.entry = reinterpret_cast<CFileEntry*>(info->adwInfo[2]);
    return f;
}

void TrackPosition(MMIOINFO* info, DataFileHandle& f)
{
    info->lDiskOffset = static_cast<LONG>(f.entry ? f.Tell() : -1);
}

int32_t WavOpen(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                WavReaderContext* c)
{
    // The name is rewritten so that mmioOpenA passes the open to FastIOProc, which maps it back to
    // the data file's own name.
    c->file = mmioOpenA(MakeFastName(name).c_str(), nullptr, MMIO_READ);
    if (!c->file)
        return 0;
    WaveChunks chunks;
    // On failure the file is closed and nulled here, so the destructor and WavClose do not close
    // it a second time.
    if (!ReadWaveChunks(c->file, chunks, c->format, sizeof c->format))
    {
        mmioClose(c->file, 0);
        c->file = nullptr;
        return 0;
    }
    c->riff = chunks.riff;
    c->sub = chunks.data;
    c->formatSize = chunks.format.cksize;
    c->dataSize = chunks.data.cksize;
    // The format is parsed from the copy of the format chunk kept in the context; each out-pointer
    // is optional.
    WavePcmFormat format = ParseWaveFormat(c->format, sizeof c->format);
    if (bytes)
        *bytes = c->dataSize;
    if (rate)
        *rate = format.samplesPerSec;
    if (bits)
        *bits = format.bitsPerSample;
    if (channels)
        *channels = format.channels;
    return 1;
}

int32_t WavRead(void* buffer, uint32_t count, void* context)
{
    auto* c = static_cast<WavReaderContext*>(context);
    // mmioRead takes a LONG count, so counts above INT32_MAX are refused rather than cast to a
    // negative.
    if (!c || !buffer || !c->file || count > INT32_MAX)
        return 0;
    // 1 only when every requested byte arrived; a short read gives 0, not the number read.
    return mmioRead(c->file, static_cast<char*>(buffer), static_cast<LONG>(count)) == static_cast<LONG>(count);
}
} // namespace

WavReaderContext::WavReaderContext()
{
    // Each context holds one use of the shared procedure, and its destructor gives it back.
    InstallFastIOProc();
}

WavReaderContext::~WavReaderContext()
{
    if (file)
        mmioClose(file, 0);
    RemoveFastIOProc();
}

void InstallFastIOProc()
{
    // Post-increment: only the call that finds the count at 0 installs, e.g. the first context
    // takes it 0→1 and installs, while a second only takes it 1→2.
    if (g_FastUses++ == 0)
        mmioInstallIOProcA(FAST_CODE, &FastIOProc, MMIO_INSTALLPROC | MMIO_GLOBALPROC);
}

void RemoveFastIOProc()
{
    // The count never goes below 0; the procedure is removed only when the last use is returned.
    if (g_FastUses > 0 && --g_FastUses == 0)
        mmioInstallIOProcA(FAST_CODE, nullptr, MMIO_REMOVEPROC);
}

std::string MakeFastName(const char* name)
{
    PathParts p = SplitPath(name ? name : "");
    // SplitPath's extension keeps its dot, which is dropped here, so "Snd\door.wav" becomes
    // "Snd\door.FAST+wav".
    std::string extension = p.extension.empty() ? "" : p.extension.substr(1);
    return p.drive + p.folder + p.base + ".FAST+" + extension;
}

intptr_t FastIOProc(char* raw, uint32_t message, intptr_t param1, intptr_t param2)
{
    auto* info = reinterpret_cast<MMIOINFO*>(raw);
    // On MMIOM_OPEN the information words are not filled yet; Open then fills f and they are
    // stored from it.
    DataFileHandle f = FileOf(info);
    switch (message)
    {
    case MMIOM_OPEN:
    {
        // "Snd\door.FAST+wav": the extension after ".FAST+" is the data file's own.
        const char* name = reinterpret_cast<const char*>(param1);
        if (!name)
            return MMIOERR_CANNOTOPEN;
        PathParts p = SplitPath(name);
        // Six characters are ".FAST+", so the extension ".FAST+wav" leaves "wav".
        std::string extension = p.extension.size() > 6 ? p.extension.substr(6) : "";
        std::string file = p.drive + p.folder + p.base + "." + extension;
        if (!f.Open(file.c_str()))
            return MMIOERR_CANNOTOPEN;
        info->adwInfo[0] = static_cast<uintptr_t>(f.handle);
        info->adwInfo[1] = reinterpret_cast<uintptr_t>(f.files);
        info->adwInfo[2] = reinterpret_cast<uintptr_t>(f.entry);
        TrackPosition(info, f);
        return 0;
    }
    case MMIOM_READ:
    {
        size_t read = 0;
        // param1 is the buffer and param2 the byte count; a null buffer or a count of 0 reads
        // nothing.
        if (param1 && param2 > 0)
            read = f.Read(reinterpret_cast<void*>(param1), static_cast<size_t>(param2));
        TrackPosition(info, f);
        // A read that went past the end delivers nothing at all.
        if (f.AtEnd())
            return 0;
        return static_cast<intptr_t>(read);
    }
    case MMIOM_SEEK:
    {
        // Only origins 0 to 2 are passed on; the answer is the new position just stored in
        // lDiskOffset.
        if (param2 < 0 || param2 > 2 || !f.Seek(static_cast<long>(param1), static_cast<int>(param2)))
            return -1;
        TrackPosition(info, f);
        return info->lDiskOffset;
    }
    case MMIOM_CLOSE:
        TrackPosition(info, f);
        f.Close();
        info->adwInfo[0] = 0;
        // The file manager word is left as it was; only the handle and the record are cleared.
        info->adwInfo[2] = 0;
        return 0;
    default:
        return -1;
    }
}

int32_t WavOpenForLoad(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                       void* context)
{
    auto* c = static_cast<WavReaderContext*>(context);
    if (!c)
        return 0;
    return WavOpen(name, bytes, rate, bits, channels, c);
}

int32_t WavOpenForStream(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                         void* context)
{
    auto* c = static_cast<WavReaderContext*>(context);
    if (!c)
        return 0;
    CCore* core = CCore::GetCore();
    // Only the stream path records the core's file manager in the context; the load path leaves it
    // unchanged.
    c->fileManager = core ? core->GetFileManager() : nullptr;
    return WavOpen(name, bytes, rate, bits, channels, c);
}

int32_t WavReadForLoad(void* buffer, uint32_t bytes, void* context)
{
    return WavRead(buffer, bytes, context);
}

int32_t WavReadForStream(void* buffer, uint32_t bytes, void* context)
{
    return WavRead(buffer, bytes, context);
}

int32_t WavSeek(int32_t offset, int32_t origin, void* context)
{
    auto* c = static_cast<WavReaderContext*>(context);
    if (!c)
        return 0;
    // This reader's origin codes 1, 2 and 4 map to SEEK_SET, SEEK_CUR and SEEK_END; any other code
    // gives -1 without seeking.
    int whence = origin == 1 ? SEEK_SET : origin == 2 ? SEEK_CUR : origin == 4 ? SEEK_END : -1;
    if (whence < 0 || !c->file)
        return -1;
    return mmioSeek(c->file, offset, whence);
}

void WavClose(void* context)
{
    auto* c = static_cast<WavReaderContext*>(context);
    if (!c || !c->file)
        return;
    mmioClose(c->file, 0);
    // Nulling the handle keeps the destructor from closing it again.
    c->file = nullptr;
}
