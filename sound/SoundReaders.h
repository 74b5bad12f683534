// The game's sound file readers: the callbacks through which the sound library reads WAV, Ogg
// Vorbis and APC files out of the data, wherever the file manager finds them (loose files or
// big-file archive entries).
//
// Each kind has a set for loaded sounds (the library calls open once, read once for the whole
// PCM, then close) and a set for streams (open at each play, read part by part, seek, close at
// the stop). Every callback gets its reader context as its last argument: a context made for
// one load, or one that lives inside the CSound and is reused at every play of its stream.
//
// - WAV: the multimedia file functions, on a compound name "Snd\door.FAST+wav" that they hand to
//   the program's "FAST" I/O procedure, which opens "Snd\door.wav" through the file manager. The
//   procedure is installed while at least one WAV reader context exists.
// - Ogg Vorbis: vorbisfile, with read, seek, close and tell functions over the file manager.
// - APC: the APC library, on the whole file in memory (loads) or chunk by chunk (streams).
//
// Opens answer 1 or 0 and report the PCM that the reads deliver; reads answer 1 when exactly
// the bytes asked for were delivered; seeks answer as each kind says. Nothing is logged: the
// library records its own error. An open that fails after opening its file closes it again, so
// the library's close call (which a failed load does not make) has nothing left to release.
#pragma once
#include "platform/files/Mmio.h"
#include "sound/apc/Adpcm.h"

#include <cstdint>
#include <string>
#include <vector>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

class CFileManager;
struct CFileEntry;

// Room for the fmt chunk of a WAV file: a PCM wave format and its extension size.
constexpr uint32_t WAV_FORMAT_AREA = 24;

struct WavReaderContext
{
    // Construction adds a use of the "FAST" procedure, destruction drops it.
    WavReaderContext();
    ~WavReaderContext();
    WavReaderContext(const WavReaderContext&) = delete;
    WavReaderContext& operator=(const WavReaderContext&) = delete;

    HMMIO file = nullptr;
    MMCKINFO riff{};
    MMCKINFO sub{};
    uint32_t formatSize = 0; // the fmt chunk's own size, of which the area keeps the start
    uint32_t dataSize = 0;
    uint8_t format[WAV_FORMAT_AREA] = {};
    CFileManager* fileManager = nullptr; // set by the stream open
    uint32_t reserved = 0;
};

// An open data file of the file manager, with its record taken once at the open (reads may run
// on the library's refill thread, which must not look the handle up).
struct DataFileHandle
{
    CFileManager* files = nullptr;
    int handle = 0; // 0 while no file is open
    CFileEntry* entry = nullptr;

    bool Open(const char* name);
    void Close();
    // Bytes read (all of them, or fewer at the end of the file).
    size_t Read(void* buffer, size_t count);
    bool Seek(long offset, int whence);
    long Tell();
    long Size();
    bool AtEnd();
};

struct OggReaderContext
{
    OggReaderContext() = default;
    // Closes what a stream left open.
    ~OggReaderContext();
    OggReaderContext(const OggReaderContext&) = delete;
    OggReaderContext& operator=(const OggReaderContext&) = delete;

    DataFileHandle file;
    OggVorbis_File decoder{};
    // A load's PCM, decoded whole when it opens (the size the stream announces is taken only once
    // its data has filled it).
    std::vector<char> loaded;
    size_t loadedAt = 0; // what the reads took of it
};

// What the APC load and stream contexts share: the file and the buffer that ApcClose frees.
struct ApcContext
{
    ApcContext() = default;
    // Closes what a stream left open.
    ~ApcContext();
    ApcContext(const ApcContext&) = delete;
    ApcContext& operator=(const ApcContext&) = delete;

    DataFileHandle file;
    uint8_t* buffer = nullptr; // the whole file (loads) or the chunk being decoded (streams)
};

struct ApcLoadContext : ApcContext
{
    uint32_t size = 0; // bytes of the whole file in buffer
};

struct ApcStreamContext : ApcContext
{
    uint16_t bitsPerSample = 16;
    uint16_t channels = 0;
    AdpcmStream stream{};
    ApcHeader header{};
    uint8_t reopen = 0; // the next read starts a new decoding run from the header copy
};

// The "FAST" multimedia I/O procedure over the file manager, and its use count.
void InstallFastIOProc();
void RemoveFastIOProc();
intptr_t FastIOProc(char* info, uint32_t message, intptr_t param1, intptr_t param2);
// The multimedia name of a WAV file: "Snd\door.wav" becomes "Snd\door.FAST+wav".
std::string MakeFastName(const char* name);

// The APC callbacks take their context as an ApcContext* (of an ApcLoadContext for loads, of an
// ApcStreamContext for streams), so that one close serves both.
//
// Forms of the callbacks (the sound library's SoundInfoProc, SoundReadProc, SoundSeekProc and
// SoundCloseProc): open (name, out PCM bytes, out rate, out bits, out channels, context);
// read (buffer, bytes, context); seek (offset, origin 1 start / 2 current / 4 end, context);
// close (context).
int32_t WavOpenForLoad(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                       void* context);
int32_t WavOpenForStream(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                         void* context);
int32_t WavReadForLoad(void* buffer, uint32_t bytes, void* context);
int32_t WavReadForStream(void* buffer, uint32_t bytes, void* context);
// The new position, or -1.
int32_t WavSeek(int32_t offset, int32_t origin, void* context);
void WavClose(void* context);

int32_t OggOpenForLoad(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                       void* context);
int32_t OggOpenForStream(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                         void* context);
int32_t OggReadForLoad(void* buffer, uint32_t bytes, void* context);
int32_t OggReadForStream(void* buffer, uint32_t bytes, void* context);
// Origin 1 only: a raw byte seek in the Ogg file; the offset on success, 0 on failure, -1 for
// other origins.
int32_t OggSeek(int32_t offset, int32_t origin, void* context);
void OggClose(void* context);
// The PCM bytes of samples frames of 16-bit sound in channels channels, computed in 64 bits;
// false when they do not fit the library's 32-bit sizes.
bool OggPcmBytes(int64_t samples, int channels, uint32_t& bytes);
// The functions given to vorbisfile, over an OggReaderContext.
size_t OggFileRead(void* buffer, size_t size, size_t count, void* context);
int OggFileSeek(void* context, ogg_int64_t offset, int origin);
int OggFileClose(void* context);
long OggFileTell(void* context);

int32_t ApcOpenForLoad(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                       void* context);
int32_t ApcReadForLoad(void* buffer, uint32_t bytes, void* context);
int32_t ApcOpenForStream(const char* name, uint32_t* bytes, uint32_t* rate, uint32_t* bits, uint32_t* channels,
                         void* context);
int32_t ApcReadForStream(void* buffer, uint32_t bytes, void* context);
// 1 on success, 0 on failure, -1 for an unknown origin.
int32_t ApcSeek(int32_t offset, int32_t origin, void* context);
// Closes the file of an ApcLoadContext or an ApcStreamContext and frees its buffer.
void ApcClose(void* context);
