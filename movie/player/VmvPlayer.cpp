// The player's data and its reading side: the source, the header, the output format, the frame
// ring and the decoding of one frame. Playback (threads, timer, wave-out) is in VmvPlayback.cpp.
#include "movie/player/VmvPlayer.h"

#include "display/PixelRows.h"
#include "movie/ix/Ix.h"
#include "platform/files/HostFile.h"
#include "resources/BigFile.h"
#include "sound/library/SoundManager.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>

namespace
{
// A big-file archive entry as a source of the checked reader.
class CBigFileSource final : public CReadSource
{
public:
    // A size that is zero or negative is taken as 0, so every later read fails its bounds check.
    CBigFileSource(CBigFile* archive, int handle) : m_pArchive(archive), m_nHandle(handle)
    {
        const long size = archive->GetSize(handle);
        m_Size = size > 0 ? uint64_t(size) : 0;
    }
    uint64_t Size() const override { return m_Size; }
    bool ReadAt(uint64_t position, void* buffer, size_t size) override
    {
        // The check is written so nothing overflows: size is compared with what is left after
        // position rather than added to it. With m_Size 100, reading 20 bytes at 90 is refused
        // because 20 > 10. The position must also fit the long that Seek takes.
        if (position > m_Size || size > m_Size - position || position > uint64_t(LONG_MAX))
            return false;
        size_t read = 0;
        // A read shorter than asked counts as a failure.
        return m_pArchive->Seek(m_nHandle, long(position), SEEK_SET) == 0 &&
               m_pArchive->Read(m_nHandle, buffer, size, &read) == 0 && read == size;
    }

private:
    // The archive is not owned; CloseSource closes the handle, not this source.
    CBigFile* m_pArchive;
    int m_nHandle;
    uint64_t m_Size = 0;
};

// How long a decode waits for the reader between looks at the close event.
constexpr auto RING_POLL = std::chrono::milliseconds(5);
} // namespace

CVmvPlayer::CVmvPlayer() { Reset(); }

// Stop joins every thread and releases the movie before the owned sound and DirectDraw managers
// go.
CVmvPlayer::~CVmvPlayer()
{
    Stop();
    FreeFrameBuffers();
    m_pOwnSoundLibrary.reset();
    m_pOwnDirectDraw.reset();
}

// Puts the settings back to their defaults without touching threads, buffers or the source; Attach
// calls Stop before it. Two bytes per pixel and a volume of 100 hold until a format or a volume is
// set.
void CVmvPlayer::Reset()
{
    m_Header = VmvHeader();
    m_nWidth = m_nHeight = 0;
    m_nFrameCount = 0;
    m_nNextRead = 0;
    m_nCurrentFrame = 0;
    m_nBytesPerPixel = 2;
    m_nPixelFormat = 0;
    m_fFps = VMV_DEFAULT_FPS;
    m_nPasses = 0;
    m_nStartMode = VMV_START_BUFFER;
    m_nDisplayWidth = m_nDisplayHeight = 0;
    m_nScreenMode = 0;
    m_nFrameLimit = 0;
    m_bLoop = false;
    m_nSelectedIndex = 0;
    m_nLastError = VMV_OK;
    m_nVolume = 100;
    m_bHasSound = false;
    m_bOpened = false;
    m_nSourceKind = VMV_SOURCE_FILE;
    m_pArchive = nullptr;
    m_pSoundLibrary = nullptr;
    m_pDirectDraw = nullptr;
}

// Binds the player to a sound library and a DirectDraw manager. One given by the caller is used as
// it is; one is created and owned only when the caller gives none and the flag asks for it. If a
// creation fails, the error is returned and that manager stays null.
int32_t CVmvPlayer::Attach(int32_t version, uint32_t flags, CSoundManager* soundLibrary, DirectDrawManager* directDraw)
{
    if (version != VMV_PLAYER_VERSION)
        return VMV_ERROR_VERSION;
    Stop();
    Reset();
    m_pOwnSoundLibrary.reset();
    m_pOwnDirectDraw.reset();
    m_pSoundLibrary = soundLibrary;
    if (!soundLibrary && (flags & VMV_ATTACH_SOUND))
    {
        auto own = std::make_unique<CSoundManager>();
        if (!own->Initialize(SOUND_LIBRARY_VERSION, 0))
        {
            SetError(VMV_ERROR_SOUND_LIBRARY);
            return VMV_ERROR_SOUND_LIBRARY;
        }
        m_pOwnSoundLibrary = std::move(own);
        m_pSoundLibrary = m_pOwnSoundLibrary.get();
    }
    m_pDirectDraw = directDraw;
    if (!directDraw && (flags & VMV_ATTACH_DIRECTDRAW))
    {
        auto own = std::make_unique<DirectDrawManager>();
        if (!own->CheckVersion(VEXODD_VERSION, 1))
        {
            SetError(VMV_ERROR_DIRECTDRAW);
            return VMV_ERROR_DIRECTDRAW;
        }
        m_pOwnDirectDraw = std::move(own);
        m_pDirectDraw = m_pOwnDirectDraw.get();
    }
    return VMV_OK;
}

bool CVmvPlayer::SetSource(int32_t kind, CBigFile* archive)
{
    if (m_bOpened || IsRunning())
        return false;
    // Valid kinds run from file to memory, and an archive source needs its archive.
    if (kind < VMV_SOURCE_FILE || kind > VMV_SOURCE_MEMORY || (kind == VMV_SOURCE_ARCHIVE && !archive))
    {
        SetError(VMV_ERROR_ARGUMENT);
        return false;
    }
    m_nSourceKind = kind;
    m_pArchive = kind == VMV_SOURCE_ARCHIVE ? archive : nullptr;
    return true;
}

// Builds the source for the chosen kind and the reader over it. For the memory kind, name and size
// are passed to the memory source.
bool CVmvPlayer::OpenSource(const char* name, size_t size)
{
    if (!name)
        return false;
    switch (m_nSourceKind)
    {
    case VMV_SOURCE_FILE:
        m_pFile = OpenHostFile(name, "rb"); // a regular file: never a pipe, a device or a folder
        if (!m_pFile)
            return false;
        m_pSource = std::make_unique<CFileSource>(m_pFile);
        break;
    case VMV_SOURCE_ARCHIVE:
        if (!m_pArchive || m_pArchive->Open(name, &m_nArchiveHandle, BIGFILE_MODE_BINARY) != 0 ||
            m_nArchiveHandle < 0)
        {
            // -1 marks no handle, so CloseSource does not close one that was never opened.
            m_nArchiveHandle = -1;
            return false;
        }
        m_pSource = std::make_unique<CBigFileSource>(m_pArchive, m_nArchiveHandle);
        break;
    default: m_pSource = std::make_unique<CMemorySource>(name, size); break;
    }
    m_pReader = std::make_unique<CReader>(*m_pSource);
    return true;
}

void CVmvPlayer::CloseSource()
{
    // The order matters: the reader goes before the source it reads, and the source before the
    // file it was built on.
    m_pReader.reset();
    m_pSource.reset();
    if (m_pFile)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    if (m_pArchive && m_nArchiveHandle >= 0)
        m_pArchive->Close(m_nArchiveHandle);
    m_nArchiveHandle = -1;
}

// Opens the source and reads the header, then prepares the JPEG and Xvid decoders. m_bOpened is
// set before the header is read because SetPixelFormat, which ReadHeader may call, refuses an
// unopened player.
int32_t CVmvPlayer::Open(const char* name, int32_t pixelFormat, size_t size)
{
    if (IsRunning() || m_bOpened)
        return VMV_ERROR_NOT_READY;
    // Releases whatever a previous movie left.
    Stop();
    if (!OpenSource(name, size))
    {
        CloseSource();
        return VMV_ERROR_NOT_READY;
    }
    m_bOpened = true;
    m_nLastError = VMV_OK;
    if (ReadHeader(pixelFormat) != VMV_OK)
    {
        // The header's error is kept across Stop, which closes the source again, and set back for
        // the caller.
        const int32_t code = m_nLastError;
        Stop();
        m_nLastError = code;
        return code;
    }
    m_Jpeg = JpegProperties();
    // A failed JPEG init only makes JPEG frames fail later; Open goes on.
    m_bJpegReady = JpegInit(&m_Jpeg) == JPEG_OK;
    // A stream may announce the movie's picture in whole macroblocks, no more: the decoder is
    // never asked to make planes for a larger one.
    m_Xvid.SetMaxSize((m_nWidth + 15) & ~15, (m_nHeight + 15) & ~15);
    m_Xvid.Create();
    return m_nLastError;
}

// Takes the size, frame count, sound and rate from the header. If the sound decoder cannot start,
// the movie stays silent and VMV_ERROR_APC is recorded; the selected track starts at track 0.
int32_t CVmvPlayer::ReadHeader(int32_t pixelFormat)
{
    // A header that announces a picture no output takes (none at all, or one too large) is
    // refused as unreadable, before any buffer is sized from it.
    if (!m_pReader || !VmvReadHeader(*m_pReader, m_Header) || m_Header.width == 0 || m_Header.height == 0 ||
        m_Header.width > VMV_MAX_PICTURE_SIDE || m_Header.height > VMV_MAX_PICTURE_SIDE)
    {
        SetError(VMV_ERROR_READ);
        return VMV_ERROR_READ;
    }
    m_nWidth = m_Header.width;
    m_nHeight = m_Header.height;
    m_nFrameCount = m_Header.frameCount;
    m_bHasSound = false;
    m_nSelectedIndex = 0;
    if (m_Header.hasSound)
    {
        m_bHasSound = true;
        if (Adpcm_Init(ADPCM_VERSION) != ADPCM_OK)
        {
            m_bHasSound = false;
            SetError(VMV_ERROR_APC);
        }
        m_nSelectedIndex = m_Header.TrackIndex(0);
    }
    m_fFps = m_Header.Fps();
    m_nDisplayWidth = m_nWidth;
    m_nDisplayHeight = m_nHeight;
    // A format of 0 leaves the frame buffers unmade until SetPixelFormat is called.
    if (pixelFormat)
        SetPixelFormat(pixelFormat);
    return m_nLastError;
}

// Sets up the IX codec for the movie's size in 15, 16 or 32 bits and sizes the frame buffers. Any
// other value returns VMV_ERROR_ARGUMENT with nothing changed.
int32_t CVmvPlayer::SetPixelFormat(int32_t format)
{
    if (!m_bOpened)
        return VMV_ERROR_NOT_READY;
    int32_t bytes;
    bool ok;
    switch (format)
    {
    case 15:
        bytes = 2;
        ok = IxSetup15(m_nHeight, m_nWidth);
        break;
    case 16:
        bytes = 2;
        ok = IxSetup16(m_nHeight, m_nWidth);
        break;
    case 32:
        bytes = 4;
        ok = IxSetup32(m_nHeight, m_nWidth);
        break;
    default: return VMV_ERROR_ARGUMENT;
    }
    (void)ok; // a size the codec refuses only makes its frames fail
    m_nPixelFormat = format;
    m_nBytesPerPixel = bytes;
    // A failed allocation frees all three buffers, which also sets the format back to 0, so IX
    // frames are refused until a format is set again.
    if (!AllocateFrameBuffers())
    {
        FreeFrameBuffers();
        SetError(VMV_ERROR_MEMORY);
    }
    // A mask belongs to the frame being decoded, so none is kept across a format change.
    m_pMask = nullptr;
    m_nMaskSize = 0;
    return m_nLastError;
}

// Every buffer has the movie's size, not the display size: 640 × 480 in 16 bits is 614400 bytes
// each. With no screen mode, m_FrameA and m_FrameB take turns holding the new picture and the
// previous one. In a screen mode, m_FrameA keeps the previous picture and m_Scaled receives the
// new one before it is zoomed into the target.
bool CVmvPlayer::AllocateFrameBuffers()
{
    const size_t frame = size_t(m_nWidth) * size_t(m_nHeight) * size_t(m_nBytesPerPixel);
    try
    {
        m_FrameA.assign(frame, 0);
        if (m_nScreenMode == 0)
        {
            m_FrameB.assign(frame, 0);
            m_Scaled.clear();
            m_pCurrentBuffer = m_FrameB.data();
        }
        else
        {
            m_Scaled.assign(frame, 0);
            m_pCurrentBuffer = m_Scaled.data();
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void CVmvPlayer::FreeFrameBuffers()
{
    m_FrameA = {};
    m_FrameB = {};
    m_Scaled = {};
    m_pCurrentBuffer = nullptr;
    // A format of 0 is what DecodeIx and SetScreenMode treat as having no buffers.
    m_nPixelFormat = 0;
}

// ---------------------------------------------------------------------------------------------
// The ring

CVmvPlayer::RingEntry* CVmvPlayer::FindEntry(int32_t frame)
{
    for (auto& entry : m_Ring)
        if (entry && entry->frame == frame)
            return entry.get();
    return nullptr;
}

// Frees every slot holding that frame; a frame not in the ring is no error.
void CVmvPlayer::FreeEntry(int32_t frame)
{
    for (auto& entry : m_Ring)
        if (entry && entry->frame == frame)
            entry.reset();
}

// Reads the record of m_nNextRead into an empty slot. The slot is chosen under the lock but the
// record is read outside it, so DecodeFrame is not held up by a slow read. The slot stays empty in
// between because only ReadFrame fills slots. Returning VMV_OK without reading is how ReaderThread
// learns that nothing was added.
int32_t CVmvPlayer::ReadFrame()
{
    if (!IsRunning() || !m_pReader)
        return VMV_OK;
    const int32_t frame = m_nNextRead;
    size_t slot = 0;
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        if (FindEntry(frame))
            return VMV_OK;
        while (slot < m_Ring.size() && m_Ring[slot])
            ++slot;
        if (slot == m_Ring.size())
            return VMV_OK;
    }
    auto entry = std::make_unique<RingEntry>();
    entry->frame = frame;
    VmvRecordStatus status;
    try
    {
        status = VmvReadRecord(*m_pReader, entry->data);
    }
    catch (const std::bad_alloc&)
    {
        SetError(VMV_ERROR_MEMORY);
        return VMV_ERROR_MEMORY;
    }
    if (status == VmvRecordStatus::Short)
    {
        // A record cut short is a read error, which ends the reader loop.
        SetError(VMV_ERROR_READ);
        return VMV_ERROR_READ;
    }
    // A frame size of 0 is an error unless the movie loops: the frame is then an empty record
    // (which the decoder refuses for want of a picture) and nothing is read for it.
    if (status == VmvRecordStatus::ZeroSize && m_bLoop)
        entry->data.clear();
    else if (status != VmvRecordStatus::Ok)
    {
        SetError(VMV_ERROR_FRAME_SIZE);
        return VMV_ERROR_FRAME_SIZE;
    }
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        // The entry is published under the lock; the count and the notify then wake Start or a
        // DecodeFrame waiting for it.
        m_Ring[slot] = std::move(entry);
    }
    ++m_nFramesRead;
    m_RingChanged.notify_all();
    int32_t next = frame + 1;
    // On a looping movie, the reader goes back to the first record after the header: with 10
    // frames, frame 9 is followed by frame 0.
    if (m_bLoop && next >= m_nFrameCount)
    {
        next = 0;
        m_pReader->Seek(VMV_HEADER_SIZE);
    }
    m_nNextRead = next;
    return VMV_OK;
}

// ---------------------------------------------------------------------------------------------
// Decoding one frame

int32_t CVmvPlayer::DecodeFrame(int32_t frame, uint8_t* sound, uint32_t soundBytes)
{
    // Decodes one frame from its ring record: the mask, the picture, the own output for surface
    // and window modes, and the sound into the given buffer. It then passes the other chunks to
    // the chunk callback, frees the slot and moves m_nCurrentFrame on. Only one decode runs at a
    // time: a call that finds another under way, or playback not running, returns VMV_OK and
    // decodes nothing. sound may be null, as the timer passes it.
    if (!IsRunning())
        return VMV_OK;
    bool idle = false;
    if (!m_bDecoding.compare_exchange_strong(idle, true))
        return VMV_OK;
    m_nLastError = VMV_OK;

    // The frame's record, once the reader has put it in the ring.
    RingEntry* entry = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_RingLock);
        // Waits in 5 ms steps for the reader. A stop or the end of playback returns VMV_OK with
        // nothing decoded, leaving the frame where it is.
        while (!(entry = FindEntry(frame)))
        {
            if (m_Close.IsSet() || !IsRunning())
            {
                m_bDecoding = false;
                return VMV_OK;
            }
            m_RingChanged.wait_for(lock, RING_POLL);
        }
    }

    m_pMask = nullptr;
    m_nMaskSize = 0;
    // Only the first "AL" chunk is taken as the mask: returning false ends the walk.
    if (m_pMaskCallback)
        VmvWalkChunks(entry->data.data(), entry->data.size(), [this](const VmvChunk& chunk) {
            if (!chunk.Is("AL"))
                return true;
            m_pMask = chunk.payload;
            m_nMaskSize = chunk.payloadSize;
            return false;
        });

    int32_t code = VMV_OK;
    VmvChunk picture;
    const VmvPictureKind kind = VmvFindPicture(entry->data.data(), entry->data.size(), picture);
    code = kind == VmvPictureKind::None ? int32_t(VMV_ERROR_NO_PICTURE) : DecodePicture(kind, picture);
    if (code == VMV_OK && m_nStartMode != VMV_START_BUFFER)
        code = WriteOwnOutput(frame);
    if (code == VMV_OK)
        code = DecodeSound(frame, *entry, sound, soundBytes);
    if (code != VMV_OK)
    {
        // A frame that cannot be decoded ends playback: nobody is left waiting for the next one.
        m_pMask = nullptr;
        m_nMaskSize = 0;
        SetError(code);
        m_bDecoding = false;
        EndPlayback();
        return code;
    }

    // Each tag is copied into a zero-ended string of its two characters; "IX", "AA" and "BB"
    // chunks are not passed on.
    if (m_pChunkCallback)
        VmvWalkChunks(entry->data.data(), entry->data.size(), [this](const VmvChunk& chunk) {
            if (!chunk.Is("IX") && !chunk.Is("AA") && !chunk.Is("BB"))
            {
                const char tag[3] = {chunk.tag[0], chunk.tag[1], 0};
                m_pChunkCallback(tag, chunk.payload, chunk.payloadSize, m_pChunkUser);
            }
            return true;
        });

    m_pMask = nullptr;
    m_nMaskSize = 0;
    // A looping movie that fits in the ring keeps its frames there: later passes read nothing.
    if (!(m_bLoop && m_nRingSize >= m_nFrameCount))
    {
        std::lock_guard<std::mutex> lock(m_RingLock);
        FreeEntry(frame);
    }
    int32_t next = frame + 1;
    // The pass count goes up each time a looping movie wraps to frame 0; DecodeSound uses it to
    // tell a replay of frame 0 from the first one.
    if (m_bLoop && next >= m_nFrameCount)
    {
        next = 0;
        ++m_nPasses;
    }
    m_nCurrentFrame = next;
    // One slot count is given back per decoded frame, even when the entry stays for a looping
    // movie; the reader then finds the frame present and returns the count.
    if (m_pRingFree)
        m_pRingFree->Release();
    m_RingChanged.notify_all();
    m_bDecoding = false;
    return VMV_OK;
}

int32_t CVmvPlayer::DecodePicture(VmvPictureKind kind, const VmvChunk& chunk)
{
    switch (kind)
    {
    case VmvPictureKind::Ix: return DecodeIx(chunk);
    case VmvPictureKind::Jpeg: return DecodeJpeg(chunk);
    case VmvPictureKind::Xvid: return DecodeXvid(chunk);
    case VmvPictureKind::None: break;
    }
    return VMV_ERROR_NO_PICTURE;
}

int32_t CVmvPlayer::DecodeIx(const VmvChunk& chunk)
{
    // "IX" pictures need the frame buffers of an output format.
    if (!m_nPixelFormat || !m_pCurrentBuffer)
        return VMV_ERROR_NO_PICTURE;
    const size_t bytes = size_t(m_nWidth) * size_t(m_nHeight) * size_t(m_nBytesPerPixel);
    if (m_nScreenMode == 0)
    {
        // m_pCurrentBuffer receives the new picture, which is the one published, while the other
        // buffer holds the previous picture. After the swap, the buffer just published becomes the
        // other one for the next frame.
        uint8_t* other = m_pCurrentBuffer == m_FrameA.data() ? m_FrameB.data() : m_FrameA.data();
        if (!IxDecodeFrame(chunk.payload, chunk.payloadSize, other, m_pCurrentBuffer))
            return VMV_ERROR_NO_PICTURE;
        PublishIxPicture(bytes);
        m_pCurrentBuffer = other;
        return VMV_OK;
    }
    // A screen mode: the picture (640 pixels wide) is decoded, kept as the next reference and
    // zoomed into the output.
    if (m_nWidth != 640 || !IxDecodeFrame(chunk.payload, chunk.payloadSize, m_FrameA.data(), m_Scaled.data()))
        return VMV_ERROR_NO_PICTURE;
    // The new picture becomes the previous one for the next frame's decode.
    std::memcpy(m_FrameA.data(), m_Scaled.data(), bytes);
    std::lock_guard<std::mutex> lock(m_PictureLock);
    const size_t zoomed = size_t(m_nDisplayWidth) * size_t(m_nDisplayHeight) * size_t(m_nBytesPerPixel);
    // For 800 × 600 at 2 bytes, the zoom needs 960000 bytes, and the target, sized at 4 bytes per
    // display pixel in Start, holds 1920000.
    if (m_pTarget && zoomed <= m_nTargetSize)
    {
        using Zoom = void (*)(const void*, void*, int32_t, int32_t);
        // 15 and 16 bits pick the 555 and 565 zooms; any other format, which SetPixelFormat limits
        // to 32, picks the 32-bit one.
        Zoom zoom = m_nScreenMode == 800 ? (m_nPixelFormat == 15   ? ZoomTo800_555
                                            : m_nPixelFormat == 16 ? ZoomTo800_565
                                                                   : ZoomTo800_32)
                                         : (m_nPixelFormat == 15   ? ZoomTo1024_555
                                            : m_nPixelFormat == 16 ? ZoomTo1024_565
                                                                   : ZoomTo1024_32);
        zoom(m_Scaled.data(), m_pTarget, m_nHeight, m_nDisplayWidth);
    }
    m_OutputKind = VmvOutputKind::Native;
    m_DecoderImage = VmvYuvPicture();
    m_nPictureWidth = m_nDisplayWidth;
    m_nPictureHeight = m_nDisplayHeight;
    return VMV_OK;
}

// Copies the current IX picture into the target when it fits. With a mask callback, a mask and the
// tables, it instead blends the picture into the target by the frame's mask. The callback is
// called with 0 and the mask before the blend, and with 1 and the target after it.
void CVmvPlayer::PublishIxPicture(size_t bytes)
{
    const bool fits = m_pTarget && bytes <= m_nTargetSize;
    const bool masked = fits && m_pMaskCallback && m_pMask && m_pMaskTables;
    VmvMaskRecord record;
    record.pitch = m_nWidth * m_nBytesPerPixel;
    record.width = m_nWidth;
    record.height = m_nHeight;
    record.bytesPerPixel = m_nBytesPerPixel;
    record.maskSize = m_nMaskSize;
    // The callback runs outside the picture lock, so that it may read the picture itself.
    if (masked)
        m_pMaskCallback(m_pMask, 0, &record, m_pMaskUser);
    {
        std::lock_guard<std::mutex> lock(m_PictureLock);
        if (masked)
            VmvMergeMask(m_pMask, m_nMaskSize, m_pCurrentBuffer, m_pTarget, size_t(m_nWidth) * size_t(m_nHeight),
                         m_nPixelFormat, *m_pMaskTables);
        else if (fits)
            std::memcpy(m_pTarget, m_pCurrentBuffer, bytes);
        m_OutputKind = VmvOutputKind::Native;
        m_DecoderImage = VmvYuvPicture();
        m_nPictureWidth = m_nWidth;
        m_nPictureHeight = m_nHeight;
    }
    if (masked)
        m_pMaskCallback(m_pTarget, 1, &record, m_pMaskUser);
}

// level[l][v] scales v by l / 31, rounding down: level 31 keeps v, level 0 gives 0, and level 15
// of 31 gives 15.
void VmvBuildMaskTables(VmvMaskTables& tables)
{
    for (int l = 0; l < 32; ++l)
        for (int v = 0; v < 256; ++v)
            tables.level[l][v] = uint8_t(v * l / 31);
}

namespace
{
// One pixel of a format as its channels (blue first) and back.
struct MaskChannels
{
    // Channels per pixel: 3 for 15 and 16 bits, 4 otherwise.
    int count;
    // Bit position of each channel's lowest bit.
    int shift[4];
    // Largest value of each channel, also used as its mask after the shift.
    uint32_t max[4];
};

// 15 bits are 5-5-5, 16 bits are 5-6-5 with a 63-level green, and any other format is treated as
// four 8-bit channels.
MaskChannels ChannelsOf(int32_t format)
{
    switch (format)
    {
    case 15: return {3, {0, 5, 10, 0}, {31, 31, 31, 0}};
    case 16: return {3, {0, 5, 11, 0}, {31, 63, 31, 0}};
    default: return {4, {0, 8, 16, 24}, {255, 255, 255, 255}};
    }
}
} // namespace

// Walks the mask as byte pairs of a run length less one and a level. Each run covers mask[pair] +
// 1 pixels, clamped to the pixels left, and a level above 31 counts as 31. Level 0 leaves the
// destination pixel as it is, 31 copies the source pixel, and levels in between blend each
// channel. A trailing odd byte is ignored.
void VmvMergeMask(const uint8_t* mask, size_t maskSize, const void* source, void* destination, size_t pixels,
                  int32_t format, const VmvMaskTables& tables)
{
    const int bytes = format == 32 ? 4 : 2;
    const MaskChannels channels = ChannelsOf(format);
    const uint8_t* src = static_cast<const uint8_t*>(source);
    uint8_t* dst = static_cast<uint8_t*>(destination);
    // Pixels are read and written little-endian, byte by byte, so no alignment is needed.
    auto load = [bytes](const uint8_t* p) {
        return bytes == 4 ? uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24)
                          : uint32_t(p[0] | p[1] << 8);
    };
    auto store = [bytes](uint8_t* p, uint32_t v) {
        for (int i = 0; i < bytes; ++i)
            p[i] = uint8_t(v >> (8 * i));
    };
    size_t at = 0;
    for (size_t pair = 0; pair + 1 < maskSize && at < pixels; pair += 2)
    {
        const size_t run = std::min<size_t>(size_t(mask[pair]) + 1, pixels - at);
        const int level = std::min<int>(mask[pair + 1], 31);
        for (size_t i = 0; i < run; ++i, ++at)
        {
            const uint8_t* s = src + at * bytes;
            uint8_t* d = dst + at * bytes;
            if (level == 0)
                continue;
            if (level == 31)
            {
                std::memcpy(d, s, size_t(bytes));
                continue;
            }
            const uint32_t sv = load(s), dv = load(d);
            uint32_t out = 0;
            for (int c = 0; c < channels.count; ++c)
            {
                const uint32_t a = sv >> channels.shift[c] & channels.max[c];
                const uint32_t b = dv >> channels.shift[c] & channels.max[c];
                // The two scaled parts never exceed the channel's maximum, since l/31 + (31-l)/31
                // is 1. A 5-bit source of 31 and a destination of 0 at level 15 give 15 + 0 = 15,
                // so nothing spills into the next channel.
                out |= uint32_t(tables.level[level][a] + tables.level[31 - level][b]) << channels.shift[c];
            }
            store(d, out);
        }
    }
    // What the mask does not reach shows the picture.
    if (at < pixels)
        std::memcpy(dst + at * bytes, src + at * bytes, (pixels - at) * size_t(bytes));
}

// Reads the JPEG's size first and refuses any picture above maxPixels before the buffer is sized.
// It then decodes into 3 bytes per pixel in RGB or BGR order: 640 × 480 takes 921600 bytes. A
// truncated image still counts as decoded. The buffer pointers are cleared on every return, so
// jpeg never keeps pointing at the payload or the pixels.
bool VmvDecodeJpeg(JpegProperties& jpeg, const uint8_t* payload, uint32_t size, bool rgbOrder, int64_t maxPixels,
                   std::vector<uint8_t>& pixels, int32_t& width, int32_t& height)
{
    jpeg.jpegBuffer = payload;
    jpeg.jpegSize = size;
    const int32_t params = JpegRead(&jpeg, JPEG_READ_PARAMS_FROM_BUFFER);
    const int64_t count = int64_t(jpeg.jpegWidth) * int64_t(jpeg.jpegHeight);
    if (params != JPEG_OK || jpeg.jpegWidth <= 0 || jpeg.jpegHeight <= 0 || count > maxPixels)
    {
        jpeg.jpegBuffer = nullptr;
        return false;
    }
    try
    {
        pixels.resize(size_t(count) * 3);
    }
    catch (const std::bad_alloc&)
    {
        jpeg.jpegBuffer = nullptr;
        return false;
    }
    jpeg.dibWidth = jpeg.jpegWidth;
    jpeg.dibHeight = jpeg.jpegHeight;
    jpeg.dibChannels = 3;
    jpeg.dibColor = rgbOrder ? JPEG_COLOR_RGB : JPEG_COLOR_BGR;
    jpeg.dibPadBytes = 0;
    jpeg.dibBytes = pixels.data();
    const int32_t status = JpegRead(&jpeg, JPEG_READ_IMAGE_FROM_BUFFER);
    jpeg.jpegBuffer = nullptr;
    jpeg.dibBytes = nullptr;
    width = jpeg.jpegWidth;
    height = jpeg.jpegHeight;
    return status == JPEG_OK || status == JPEG_ERROR_TRUNCATED;
}

int32_t CVmvPlayer::DecodeJpeg(const VmvChunk& chunk)
{
    // A 700 × 400 picture is within a 640 × 480 movie's limit of 307200 pixels; 800 × 600 is not.
    int32_t width = 0, height = 0;
    // The picture is decoded at its own size; it must not hold more pixels than the movie.
    if (!m_bJpegReady || !VmvDecodeJpeg(m_Jpeg, chunk.payload, chunk.payloadSize, m_Header.rgbOrder,
                                        int64_t(m_nWidth) * int64_t(m_nHeight), m_Decoded, width, height))
        return VMV_ERROR_NO_PICTURE;
    const size_t bytes = size_t(width) * size_t(height) * 3;
    std::lock_guard<std::mutex> lock(m_PictureLock);
    // The RGB picture is copied only when its 3 bytes per pixel fit the target; its size is
    // recorded either way.
    if (m_pTarget && bytes <= m_nTargetSize)
        std::memcpy(m_pTarget, m_Decoded.data(), bytes);
    m_OutputKind = VmvOutputKind::Rgb24;
    m_DecoderImage = VmvYuvPicture();
    m_nPictureWidth = width;
    m_nPictureHeight = height;
    return VMV_OK;
}

// Decodes an Xvid chunk and copies its Y, U and V planes, cropped to the movie's size, into
// m_Planes without row padding, then points m_DecoderImage at them.
int32_t CVmvPlayer::DecodeXvid(const VmvChunk& chunk)
{
    VmvYuvPicture picture;
    if (!m_Xvid.IsCreated() || !m_Xvid.Decode(chunk.payload, chunk.payloadSize, picture))
        return VMV_ERROR_NO_PICTURE;
    if (!picture.plane[0])
        return VMV_OK; // a stream header alone: the picture stays
    // The planes are converted at the movie's size: the stream's must cover it.
    if (picture.width < m_nWidth || picture.height < m_nHeight || m_nWidth <= 0 || m_nHeight <= 0)
        return VMV_ERROR_NO_PICTURE;
    const size_t w = size_t(m_nWidth), h = size_t(m_nHeight);
    // The chroma planes are half size, rounded up: a 641 × 481 movie has 321 × 241 chroma planes.
    const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
    // The planes are rewritten under the picture lock, so no other holder of that lock sees a
    // half-copied picture.
    std::lock_guard<std::mutex> lock(m_PictureLock);
    try
    {
        m_Planes.resize(w * h + 2 * cw * ch);
    }
    catch (const std::bad_alloc&)
    {
        return VMV_ERROR_MEMORY;
    }
    uint8_t* out[3] = {m_Planes.data(), m_Planes.data() + w * h, m_Planes.data() + w * h + cw * ch};
    const size_t widths[3] = {w, cw, cw}, heights[3] = {h, ch, ch};
    for (int i = 0; i < 3; ++i)
        for (size_t y = 0; y < heights[i]; ++y)
            std::memcpy(out[i] + y * widths[i], picture.plane[i] + ptrdiff_t(y) * picture.stride[i], widths[i]);
    m_DecoderImage = VmvYuvPicture();
    for (int i = 0; i < 3; ++i)
    {
        m_DecoderImage.plane[i] = out[i];
        m_DecoderImage.stride[i] = int32_t(widths[i]);
    }
    m_DecoderImage.width = m_nWidth;
    m_DecoderImage.height = m_nHeight;
    m_OutputKind = VmvOutputKind::Yuv;
    m_nPictureWidth = m_nWidth;
    m_nPictureHeight = m_nHeight;
    return VMV_OK;
}

// Decodes one frame's sound into sound; without sound or without a buffer, as in the timer's case,
// it does nothing. A frame with no chunk for the selected track gives silence.
int32_t CVmvPlayer::DecodeSound(int32_t frame, const RingEntry& entry, uint8_t* sound, uint32_t soundBytes)
{
    if (!m_bHasSound || !sound || !soundBytes)
        return VMV_OK;
    const uint32_t perFrame = m_Sound.BytesPerFrame();
    const int32_t remaining = m_nFrameCount - frame;
    const bool replaying = !m_SavedFirstChunk.empty() && m_nPasses > 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // On a looping movie, the last 31 frames of a pass take their sound from frame 0's saved
    // chunk. With 100 frames, frame 69 (31 left) reopens the saved sound and decodes from just
    // past its header, and frame 99 decodes from 30 slices further on.
    if (m_bLoop && !m_SavedFirstChunk.empty() && frame > 0 && remaining < 32)
    {
        // The last frames of a looping pass replay the sound of the next pass's first frames.
        if (remaining == 31 && !m_Sound.Open(m_SavedFirstChunk.data(), uint32_t(m_SavedFirstChunk.size())))
            return VMV_ERROR_APC;
        const uint64_t offset = APC_HEADER_SIZE + uint64_t(frame - m_nFrameCount + 31) * perFrame;
        if (offset < m_SavedFirstChunk.size())
        {
            data = m_SavedFirstChunk.data() + offset;
            size = uint32_t(m_SavedFirstChunk.size() - offset);
        }
    }
    else
    {
        VmvChunk chunk;
        if (!VmvFindSound(entry.data.data(), entry.data.size(), m_nSelectedIndex, chunk))
        {
            std::memset(sound, 0, soundBytes);
            return VMV_OK;
        }
        data = chunk.payload;
        size = chunk.payloadSize;
        // Frame 0's chunk carries a header before its samples. On the first pass the header is
        // skipped and, for a looping movie, the whole chunk is saved. On later passes, frame 0
        // instead decodes the saved chunk from 31 slices in, after the part the last frames of the
        // previous pass used.
        if (frame == 0)
        {
            if (replaying)
            {
                const uint64_t offset = APC_HEADER_SIZE + uint64_t(31) * perFrame;
                data = offset < m_SavedFirstChunk.size() ? m_SavedFirstChunk.data() + offset : nullptr;
                size = data ? uint32_t(m_SavedFirstChunk.size() - offset) : 0;
            }
            else
            {
                if (m_bLoop)
                {
                    try
                    {
                        m_SavedFirstChunk.assign(chunk.payload, chunk.payload + chunk.payloadSize);
                    }
                    catch (const std::bad_alloc&)
                    {
                        m_SavedFirstChunk.clear();
                        return VMV_ERROR_MEMORY;
                    }
                }
                // A chunk shorter than the header fails the frame.
                if (size < APC_HEADER_SIZE)
                    return VMV_ERROR_APC;
                data += APC_HEADER_SIZE;
                size -= uint32_t(APC_HEADER_SIZE);
            }
        }
    }
    // A failed decode returns VMV_ERROR_APC, which makes DecodeFrame end playback.
    return m_Sound.Decode(data, size, sound, soundBytes) ? int32_t(VMV_OK) : int32_t(VMV_ERROR_APC);
}
