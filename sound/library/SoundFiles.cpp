// WAV files read by the library itself through the multimedia file functions, and the "VBFM"
// I/O procedure that lets those functions read a WAV file inside a big-file archive.
//
// With an archive selected, a name "snd\door.wav" is handed to the multimedia functions as
// "snd\door.VBFM+wav": they route it to the procedure, which opens "snd\door.wav" in the
// archive. A reader remembers the archive of its first open, so that a lazy sound reopens from
// it whatever is selected later.
#include "sound/library/SoundManager.h"

#include "platform/files/Mmio.h"
#include "platform/system/Sync.h"
#include "resources/BigFile.h"
#include "sound/library/PathParts.h"
#include "sound/library/WaveChunks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// The I/O procedure is installed under this code, and the multimedia functions hand it any name
// whose extension starts with "VBFM+", which is the form MakeMmioName builds.
constexpr FOURCC ARCHIVE_CODE = mmioFOURCC('V', 'B', 'F', 'M');
// This is the size of the converted-name buffer, and MakeMmioName cuts longer names to 259
// characters plus the terminator.
constexpr size_t MMIO_NAME_SIZE = 260;

MmioFile* File(void* reader)
{
    return static_cast<SoundReader*>(reader)->file;
}
} // namespace

// Loads a WAV file through LoadSound with a fresh reader as its user value, so MmioInfo, MmioRead
// and MmioClose do the file work. On failure the reader is freed here, and if the sound was
// already tagged loaded its user pointer is cleared so it does not keep the freed reader. On
// success the sound is flagged as owning the reader.
int32_t CSoundManager::LoadSoundFile(const char* name, LoadedSound* sound, uint32_t flags)
{
    ClearError();
    if (NotOpen())
        return 0;
    if (!name)
        return Fail(SOUND_ERROR_ARGUMENT, 1);
    if (!sound)
        return Fail(SOUND_ERROR_ARGUMENT, 2);
    // calloc leaves file and archive null until MmioInfo opens the file.
    auto* reader = static_cast<SoundReader*>(std::calloc(1, sizeof(SoundReader)));
    if (!reader)
        return Fail(SOUND_ERROR_MEMORY, 0);
    reader->firstOpen = 1;
    reader->manager = this;
    char converted[MMIO_NAME_SIZE];
    MakeMmioName(name, converted);
    if (!LoadSound(converted, sound, MmioInfo, MmioRead, MmioClose, reader, flags))
    {
        std::free(reader);
        if (sound->tag == SOUND_TAG_LOADED)
            sound->user = nullptr;
        return 0;
    }
    sound->flags |= SOUND_LOAD_OWNS_USER;
    return 1;
}

// Opens the file and reads its RIFF, format and data headers, then answers the data size and PCM
// shape through whichever out pointers are non-null. The first call records the archive selected
// now, and later calls, after MmioClose, reopen from that recorded archive.
int32_t CSoundManager::MmioInfo(const char* name, uint32_t* bytes, uint32_t* samplesPerSec, uint32_t* bits,
                                uint32_t* channels, void* user)
{
    auto* r = static_cast<SoundReader*>(user);
    if (!r || !name)
        return 0;
    if (r->firstOpen)
    {
        r->archive = s_Archive;
        r->firstOpen = 0;
        r->file = mmioOpenA(name, nullptr, MMIO_READ);
    }
    else
    {
        // A reopen, possibly from another thread: the reader's own archive for the moment.
        CCriticalSection* lock = r->manager ? r->manager->m_ArchiveLock : nullptr;
        if (lock)
            lock->Enter();
        // The lock stays held across the open because ArchiveIOProc reads s_Archive during
        // mmioOpenA, and the previous selection is put back afterwards.
        CBigFile* previous = s_Archive;
        s_Archive = r->archive;
        r->file = mmioOpenA(name, nullptr, MMIO_READ);
        s_Archive = previous;
        if (lock)
            lock->Leave();
    }
    if (!r->file)
        return 0;
    // Any failure from here closes the file it opened.
    auto fail = [r] {
        mmioClose(r->file, 0);
        r->file = nullptr;
        return 0;
    };
    WaveChunks chunks;
    // The format chunk's bytes are copied into r->format, up to its size.
    if (!ReadWaveChunks(r->file, chunks, r->format, sizeof r->format))
        return fail();
    std::memcpy(&r->riff, &chunks.riff, sizeof chunks.riff);
    std::memcpy(&r->sub, &chunks.data, sizeof chunks.data);
    r->formatSize = chunks.format.cksize;
    r->dataSize = chunks.data.cksize;
    // Every file plays as PCM, whatever its format tag.
    WavePcmFormat format = ParseWaveFormat(r->format, sizeof r->format);
    if (bytes)
        *bytes = chunks.data.cksize;
    if (samplesPerSec)
        *samplesPerSec = format.samplesPerSec;
    if (bits)
        *bits = format.bitsPerSample;
    if (channels)
        *channels = format.channels;
    return 1;
}

// Answers 1 only when exactly count bytes arrive, so a short read at the end of the file counts as
// failure. Counts above INT32_MAX would turn negative as LONG and are refused.
int32_t CSoundManager::MmioRead(void* buffer, uint32_t count, void* reader)
{
    if (!reader || !File(reader) || count > INT32_MAX)
        return 0;
    return mmioRead(File(reader), static_cast<char*>(buffer), static_cast<LONG>(count)) == static_cast<LONG>(count);
}

int32_t CSoundManager::MmioSeek(int32_t offset, int32_t origin, void* reader)
{
    // Origin codes 1, 2 and 4 become SEEK_SET, SEEK_CUR and SEEK_END, and any other code, such as
    // 3, answers -1.
    int whence = origin == 1 ? SEEK_SET : origin == 2 ? SEEK_CUR : origin == 4 ? SEEK_END : -1;
    if (whence < 0 || !reader || !File(reader))
        return -1;
    return mmioSeek(File(reader), offset, whence);
}

void CSoundManager::MmioClose(void* reader)
{
    if (!reader || !File(reader))
        return;
    mmioClose(File(reader), 0);
    // Nulling the handle makes a second close do nothing and lets MmioInfo reopen the reader.
    static_cast<SoundReader*>(reader)->file = nullptr;
}

// Selects the archive that later names are routed to. Null selects none, so MakeMmioName passes
// names unchanged. Always answers 1.
int32_t CSoundManager::SetArchive(CBigFile* archive)
{
    if (m_ArchiveLock)
    {
        CCriticalSectionLock lock(*m_ArchiveLock);
        s_Archive = archive;
    }
    else
        s_Archive = archive;
    return 1;
}

int32_t CSoundManager::MakeMmioName(const char* name, char* out)
{
    if (!name || !out)
        return 0;
    std::string result;
    {
        CCriticalSection* lock = m_ArchiveLock;
        if (lock)
            lock->Enter();
        if (s_Archive)
        {
            PathParts p = SplitPath(name);
            // SplitPath's extension keeps its dot, which substr(1) drops, so "snd\door.wav" gives
            // "snd\door.VBFM+wav" and "snd\door" gives "snd\door.VBFM+".
            result = p.drive + p.folder + p.base + ".VBFM+" + (p.extension.empty() ? "" : p.extension.substr(1));
        }
        else
            result = name;
        if (lock)
            lock->Leave();
    }
    std::snprintf(out, MMIO_NAME_SIZE, "%s", result.c_str());
    return 1;
}

int32_t CSoundManager::InstallArchiveIOProc()
{
    // A failure here records SOUND_ERROR_IO_PROC with detail 1, and a failure to remove uses
    // detail 0.
    if (!mmioInstallIOProcA(ARCHIVE_CODE, reinterpret_cast<LPMMIOPROC>(&CSoundManager::ArchiveIOProc),
                            MMIO_INSTALLPROC | MMIO_GLOBALPROC))
        return Fail(SOUND_ERROR_IO_PROC, 1);
    return 1;
}

int32_t CSoundManager::RemoveArchiveIOProc()
{
    if (!mmioInstallIOProcA(ARCHIVE_CODE, nullptr, MMIO_REMOVEPROC))
        return Fail(SOUND_ERROR_IO_PROC, 0);
    return 1;
}

// Handles the multimedia functions' messages for archive files. Open stores the archive's handle
// in adwInfo[0] and the archive in adwInfo[1], which every later message reads back. track copies
// the archive's position into lDiskOffset after each open, read and seek.
intptr_t CSoundManager::ArchiveIOProc(char* raw, uint32_t message, intptr_t param1, intptr_t param2)
{
    auto* info = reinterpret_cast<MMIOINFO*>(raw);
    int handle = static_cast<int>(info->adwInfo[0]);
    auto* archive = reinterpret_cast<CBigFile*>(info->adwInfo[1]);
    auto track = [&] {
        if (archive)
            info->lDiskOffset = static_cast<LONG>(archive->Tell(handle));
    };
    switch (message)
    {
    case MMIOM_OPEN:
    {
        const char* name = reinterpret_cast<const char*>(param1);
        // For a reopen, MmioInfo has put the reader's own archive here.
        CBigFile* selected = s_Archive;
        if (!name || !selected)
            return MMIOERR_CANNOTOPEN;
        PathParts p = SplitPath(name);
        // Undoes MakeMmioName: the extension ".VBFM+wav" has 9 characters, substr(6) leaves "wav",
        // and so the archive opens "snd\door.wav".
        std::string inner = p.drive + p.folder + p.base + "." + (p.extension.size() > 6 ? p.extension.substr(6) : "");
        int opened = 0;
        if (!selected->Open(inner.c_str(), &opened, 0x8000))
            return MMIOERR_CANNOTOPEN;
        info->adwInfo[0] = static_cast<uintptr_t>(opened);
        info->adwInfo[1] = reinterpret_cast<uintptr_t>(selected);
        archive = selected;
        handle = opened;
        track();
        return 0;
    }
    case MMIOM_READ:
    {
        if (!archive || param2 < 0)
            return -1;
        size_t read = 0;
        if (!archive->Read(handle, reinterpret_cast<void*>(param1), static_cast<size_t>(param2), &read))
            return -1;
        track();
        // The count read may be fewer than asked, and MmioRead turns that into failure.
        return static_cast<intptr_t>(read);
    }
    case MMIOM_SEEK:
        // Origins 0 to 2 pass to the archive unchanged, and the answer is the new position.
        if (!archive || param2 < 0 || param2 > 2 || !archive->Seek(handle, static_cast<long>(param1), static_cast<int>(param2)))
            return -1;
        track();
        return archive->Tell(handle);
    case MMIOM_CLOSE:
        if (!archive)
            return 1;
        // Answers 0 when the archive closes the handle and 1 otherwise.
        return archive->Close(handle) ? 0 : 1;
    default:
        // Other messages, writes among them, answer -1.
        return -1;
    }
}
