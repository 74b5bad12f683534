// The movie library's player: reads a movie file (from a file, a big-file archive or memory),
// reads its frames ahead into a ring on a reader thread, and decodes them one by one, the picture
// into the output and the frame's sound into wave-out buffers. Decoding is paced by the sound
// (a thread that refills 32 one-frame wave-out buffers as the device hands them back) or, for a
// movie without sound, by a periodic timer at the movie's rate. After each decoded frame the
// frame event is set; the application waits on it, then reads the picture under the picture lock.
//
// Threads: the application's (Open, Start, Stop, settings, waits), the reader, and one decoding
// context (the sound thread, or the timer's ticks; Start decodes frame 0 of a movie with sound).
// The ring, the run state and the picture are guarded; every wait is bounded, so a failing player
// ends its playback (the run event is reset and the frame event set) instead of leaving anybody
// waiting. The library never throws: operations answer a code (VmvError) and keep the last one.
#pragma once
#include "movie/ddraw/DirectDrawManager.h"
#include "movie/player/FrameTimer.h"
#include "movie/player/PlayerSync.h"
#include "movie/player/VmvFormat.h"
#include "movie/player/VmvSound.h"
#include "movie/player/VmvXvid.h"
#include "platform/files/Reader.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/sound/WaveOut.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CBigFile;
class CReadSource;
class CSoundManager;

// The library's codes (the last error).
enum VmvError : int32_t
{
    VMV_OK = 0,
    VMV_ERROR_MEMORY = 1,
    VMV_ERROR_NOT_READY = 2,
    VMV_ERROR_READ = 3,
    VMV_ERROR_NO_PICTURE = 4,
    VMV_ERROR_VERSION = 5,
    VMV_ERROR_SOUND_LIBRARY = 6,
    VMV_ERROR_DIRECTDRAW = 7,
    VMV_ERROR_WINDOW = 8,
    VMV_ERROR_FRAME_SIZE = 9,
    VMV_ERROR_ARGUMENT = 10,
    VMV_ERROR_THREAD = 11,
    VMV_ERROR_APC = 12,
    VMV_ERROR_WAVE_OUT = 13,
};

constexpr int32_t VMV_PLAYER_VERSION = 20300;
constexpr int VMV_WAVE_BUFFERS = 32;

enum VmvSourceKind : int32_t
{
    VMV_SOURCE_FILE = 0,
    VMV_SOURCE_ARCHIVE = 1,
    VMV_SOURCE_MEMORY = 2,
};

enum VmvStartMode : int32_t
{
    VMV_START_SURFACE = 0,
    VMV_START_WINDOW = 1,
    VMV_START_BUFFER = 2,
};

// What the published picture holds.
enum class VmvOutputKind
{
    None,
    Rgb24,  // 3 bytes B, G, R per pixel, rows packed, in the output target (a "JP" picture)
    Native, // pixels of the output format in the output target (an "IX" picture)
    Yuv,    // the player's copy of an MPEG-4 picture's planes (an "XV" picture)
};

// Decodes a "JP" payload at the JPEG's own size into 24-bit rows (B, G, R bytes, or R, G, B
// with rgbOrder), through a properties record made ready by JpegInit. False when the payload is
// not a picture the JPEG library reads, holds more than maxPixels pixels, or is damaged beyond
// its end (a picture cut short is kept, its rest filled).
bool VmvDecodeJpeg(JpegProperties& jpeg, const uint8_t* payload, uint32_t size, bool rgbOrder, int64_t maxPixels,
                   std::vector<uint8_t>& pixels, int32_t& width, int32_t& height);

// Attach's flags: make an own sound-library object (bit 0) or DirectDraw-library object (bit 1)
// when none is given.
constexpr uint32_t VMV_ATTACH_SOUND = 1;
constexpr uint32_t VMV_ATTACH_DIRECTDRAW = 2;

// The mask merge of "AL" chunks: the mask is a list of (count - 1, level 0..31) byte pairs over
// the picture's pixels row by row. Level 0 keeps the destination pixel (what is behind), 31 copies
// the source pixel (the picture), the levels between blend every channel through the tables:
// level[l][v] = v x l / 31, a blend being level[l][source] + level[31 - l][destination].
struct VmvMaskTables
{
    uint8_t level[32][256];
};
void VmvBuildMaskTables(VmvMaskTables& tables);
// Merges pixels pixels of source into destination (both packed, of pixel format 15, 16 or 32) as
// the mask says. Runs are cut at the last pixel; pixels the mask does not reach are copied as
// they are (as level 31). Levels above 31 count as 31.
void VmvMergeMask(const uint8_t* mask, size_t maskSize, const void* source, void* destination, size_t pixels,
                  int32_t format, const VmvMaskTables& tables);

// What the mask callback receives beside the data: the output's geometry.
struct VmvMaskRecord
{
    int32_t pitch = 0; // bytes from one row of the output to the next
    uint32_t maskSize = 0; // bytes of the frame's "AL" payload
    int32_t width = 0, height = 0;
    int32_t bytesPerPixel = 0;
};

class CVmvPlayer
{
public:
    using FrameCallback = void (*)(void* user);
    using ChunkCallback = void (*)(const char* tag, const uint8_t* payload, uint32_t size, void* user);
    // Stage 0: data is the frame's "AL" payload, before the mask is merged; stage 1: data is the
    // merged picture in the output target.
    using MaskCallback = void (*)(const uint8_t* data, int32_t stage, VmvMaskRecord* record, void* user);

    CVmvPlayer();
    ~CVmvPlayer();
    CVmvPlayer(const CVmvPlayer&) = delete;
    CVmvPlayer& operator=(const CVmvPlayer&) = delete;

    // 0, or 5 (nothing attached) unless version is 20300. The objects given are kept (the caller
    // keeps owning them); with flag bit 0 and no sound library given the player makes its own,
    // initialised at the library's version, and deletes it when attached again or destroyed
    // (6 when it cannot be initialised); with flag bit 1 and no DirectDraw library given, its own
    // DirectDraw library, checked against ddraw.dll's version (7 when the check fails).
    int32_t Attach(int32_t version, uint32_t flags, CSoundManager* soundLibrary, DirectDrawManager* directDraw);
    CSoundManager* GetSoundLibrary() const { return m_pSoundLibrary; }
    bool OwnsSoundLibrary() const { return m_pOwnSoundLibrary != nullptr; }
    DirectDrawManager* GetDirectDraw() const { return m_pDirectDraw; }
    bool OwnsDirectDraw() const { return m_pOwnDirectDraw != nullptr; }
    // File, archive (the object must not be null) or memory; only while closed and not running.
    bool SetSource(int32_t kind, CBigFile* archive = nullptr);
    // Opens a movie: name is a path, an archive entry, or (memory) the data; with a memory
    // source, size is the data's size. Format 15, 16 or 32 sets the output format, 0 none.
    int32_t Open(const char* name, int32_t pixelFormat, size_t size = 0);
    int32_t SetPixelFormat(int32_t format);

    // Starts playback into target with a ring of ringSize frames. Mode 2: a block of width x
    // height x 4 bytes that the caller keeps until Stop. Mode 0: a DirectDraw surface (an
    // IDirectDrawSurface4*) at least the display size, whose pixel format picks the output
    // format (15, 16 or 32); each picture is written there at the surface position. Mode 1: a
    // window (HWND); the picture goes to a DIB section of the display size (5-5-5 or 32-bit) and
    // the display is switched to that size unless the keep-display-mode flag is set.
    int32_t Start(void* target, int32_t mode, uintptr_t argument, int32_t ringSize);
    // Ends playback and closes the movie (it must be opened again to play again). Returns once
    // the threads have ended; a second call does nothing.
    void Stop();
    // Own-window playback: opens file (format 16; 2 when it cannot), makes a top-level window of
    // the display size at the window position, owned by window, and starts on the attached
    // DirectDraw library (opened on that window: full screen, or windowed with the keep-display-
    // mode flag; 7 when it fails) or else on a DIB section (8 when the window or the section
    // cannot be made); a display thread presents each new frame. Stop closes it all.
    int32_t StartWindowed(const char* file, HWND window, int32_t frameLimit);
    // The own window while it lives.
    HWND GetOwnWindow() const { return m_hOwnWindow; }
    // Own-window settings, refused while running: keep the display mode (and, with the DirectDraw
    // library, play in a window rather than full screen), the window's place; the picture's
    // place on a surface.
    bool SetWindowPlacement(bool keepDisplayMode, int32_t x, int32_t y);
    bool SetSurfacePosition(int32_t x, int32_t y);
    int32_t GetPixelFormat() const { return m_nPixelFormat; }
    // Surface and own-window modes: called on the decoding thread with the picture just written
    // to the surface or DIB section (width x height pixels of the output format, pitch bytes
    // apart), under the picture lock.
    using OutputCallback = void (*)(int32_t frame, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                                    int32_t format, void* user);
    bool SetOutputCallback(OutputCallback callback, void* user);

    // A fresh frame event (the previous one is closed), or null while running. The event belongs
    // to the player and lives until the next call or the player's end.
    CVmvEvent* GetFrameEvent();
    bool IsRunning() const { return m_Run.IsSet(); }
    void Pause();
    void Resume();
    bool SetRate(float fps);
    bool SetVolume(int32_t volume);
    bool SetTrack(int32_t track);
    bool SetScreenMode(int32_t mode);
    bool SetFrameLimit(int32_t frames);
    bool SetLoop(bool loop);
    bool SetFrameCallback(FrameCallback callback, void* user);
    bool SetChunkCallback(ChunkCallback callback, void* user);
    // Installs the mask callback (null removes it): "AL" chunks are then merged into the pictures
    // that are decoded in the output format ("IX" pictures at the movie's size); the output target
    // holds what is behind, and the callback sees each frame's mask before the merge (it may
    // change what is behind) and the merged picture after it.
    bool SetMaskCallback(MaskCallback callback, void* user);
    bool GetSoundFormat(int32_t* stereo, int32_t* rate) const;

    // The steps of reading and decoding (the threads call them; tests may too).
    int32_t ReadHeader(int32_t pixelFormat);
    int32_t ReadFrame();
    int32_t DecodeFrame(int32_t frame, uint8_t* sound, uint32_t soundBytes);

    // The published picture: hold the lock while reading the output target or the planes.
    std::unique_lock<std::mutex> LockPicture() { return std::unique_lock<std::mutex>(m_PictureLock); }
    VmvOutputKind GetOutputKind() const { return m_OutputKind; }
    // The decoder image: the planes of the last "XV" picture, empty when the last picture was not
    // one (under the picture lock).
    const VmvYuvPicture& GetDecoderImage() const { return m_DecoderImage; }
    // Size of the published 24-bit picture (a "JP" picture has its own size).
    int32_t GetPictureWidth() const { return m_nPictureWidth; }
    int32_t GetPictureHeight() const { return m_nPictureHeight; }

    const VmvHeader& GetHeader() const { return m_Header; }
    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    int32_t GetFrameCount() const { return m_nFrameCount; }
    int32_t GetCurrentFrame() const { return m_nCurrentFrame.load(); }
    float GetFps() const { return m_fFps; }
    int32_t GetLastError() const { return m_nLastError.load(); }
    bool HasSound() const { return m_bHasSound.load(); }
    bool IsOpened() const { return m_bOpened.load(); }
    int32_t GetVolume() const { return m_nVolume; }
    int32_t GetBytesPerPixel() const { return m_nBytesPerPixel; }
    uint32_t GetPcmBytesPerFrame() const { return m_nPcmBytesPerFrame; }
    // The timer's period in whole ms (the timer itself keeps time from its start).
    int32_t GetTimerPeriod() const { return m_nTimerPeriod; }
    int32_t GetRingSize() const { return m_nRingSize; }
    // Frame records read from the source since Start.
    uint64_t GetFramesRead() const { return m_nFramesRead.load(); }

private:
    struct RingEntry
    {
        std::vector<uint8_t> data; // the record's chunk bytes (size - 4)
        int32_t frame = 0;
    };

    void Reset();
    // The picture in the current buffer to the output target: copied, or merged with the mask.
    void PublishIxPicture(size_t bytes);
    void SetError(int32_t code) { m_nLastError = code; }
    bool OpenSource(const char* name, size_t size);
    void CloseSource();
    bool AllocateFrameBuffers();
    void FreeFrameBuffers();

    // Ring
    RingEntry* FindEntry(int32_t frame);
    void FreeEntry(int32_t frame);
    // Ends playback from any thread: the run event reset, the frame event set, waiters woken.
    void EndPlayback();

    // Decoding
    int32_t DecodePicture(VmvPictureKind kind, const VmvChunk& chunk);
    int32_t DecodeJpeg(const VmvChunk& chunk);
    int32_t DecodeXvid(const VmvChunk& chunk);
    int32_t DecodeIx(const VmvChunk& chunk);
    int32_t DecodeSound(int32_t frame, const RingEntry& entry, uint8_t* sound, uint32_t soundBytes);

    // Playback
    void ReaderThread();
    void SoundThread();
    void TimerTick();
    void StartTimer(double fps);
    void StopTimer();
    int32_t StartSound();
    void StopSound();
    static void WaveCallback(HWAVEOUT device, UINT message, uintptr_t instance, uintptr_t param1, uintptr_t param2);

    // Surface and own-window output
    int32_t StartOwnOutput(void* target, int32_t mode);
    int32_t WriteOwnOutput(int32_t frame);
    void DisplayThread();
    void StopOwnOutput();

    // Header and movie
    VmvHeader m_Header;
    int32_t m_nWidth = 0, m_nHeight = 0;
    int32_t m_nFrameCount = 0;
    std::atomic<int32_t> m_nNextRead{0};
    std::atomic<int32_t> m_nCurrentFrame{0};
    int32_t m_nBytesPerPixel = 2;
    int32_t m_nPixelFormat = 0;
    float m_fFps = VMV_DEFAULT_FPS;
    int32_t m_nPasses = 0;
    int32_t m_nStartMode = VMV_START_BUFFER;
    int32_t m_nDisplayWidth = 0, m_nDisplayHeight = 0;
    int32_t m_nScreenMode = 0;
    int32_t m_nFrameLimit = 0;
    bool m_bLoop = false;
    uint8_t m_nSelectedIndex = 0;
    std::atomic<int32_t> m_nLastError{0};
    int32_t m_nVolume = 100;
    float m_fRate = 0.0f;

    // Flags shared with the threads
    std::atomic<bool> m_bDecoding{false};
    std::atomic<bool> m_bHasSound{false};
    std::atomic<bool> m_bOpened{false};
    std::atomic<bool> m_bStopping{false};
    CVmvEvent m_Run{true};
    CVmvEvent m_Close{true};
    std::unique_ptr<CVmvEvent> m_pFrameEvent;
    FrameCallback m_pFrameCallback = nullptr;
    void* m_pFrameUser = nullptr;
    ChunkCallback m_pChunkCallback = nullptr;
    void* m_pChunkUser = nullptr;
    MaskCallback m_pMaskCallback = nullptr;
    void* m_pMaskUser = nullptr;
    std::unique_ptr<VmvMaskTables> m_pMaskTables;
    // The "AL" chunk of the frame being decoded (found only with a mask callback).
    const uint8_t* m_pMask = nullptr;
    uint32_t m_nMaskSize = 0;

    // Attached libraries
    CSoundManager* m_pSoundLibrary = nullptr;
    std::unique_ptr<CSoundManager> m_pOwnSoundLibrary;
    DirectDrawManager* m_pDirectDraw = nullptr;
    std::unique_ptr<DirectDrawManager> m_pOwnDirectDraw;

    // Surface and own-window output
    IDirectDrawSurface4* m_pOutputSurface = nullptr;
    HBITMAP m_hDib = nullptr; // the DIB section: top-down, display size
    uint8_t* m_pDib = nullptr; // its pixels
    int32_t m_nDibBits = 0;
    std::vector<uint8_t> m_OwnPicture; // what the decoders publish before it is written out
    HWND m_hOwnWindow = nullptr;
    bool m_bOpenedDirectDraw = false; // the player opened the library on its window
    bool m_bKeepDisplayMode = false;
    bool m_bDisplaySwitched = false;
    int32_t m_nWindowX = 0, m_nWindowY = 0;
    int32_t m_nSurfaceX = 0, m_nSurfaceY = 0;
    OutputCallback m_pOutputCallback = nullptr;
    void* m_pOutputUser = nullptr;
    std::thread m_DisplayThread;
    std::atomic<int32_t> m_nDisplayError{0};

    // Source
    int32_t m_nSourceKind = VMV_SOURCE_FILE;
    CBigFile* m_pArchive = nullptr;
    int m_nArchiveHandle = -1;
    FILE* m_pFile = nullptr;
    std::unique_ptr<CReadSource> m_pSource;
    std::unique_ptr<CReader> m_pReader;

    // Ring
    std::mutex m_RingLock;
    std::condition_variable m_RingChanged;
    std::vector<std::unique_ptr<RingEntry>> m_Ring;
    int32_t m_nRingSize = 0;
    std::unique_ptr<CVmvSemaphore> m_pRingFree;
    std::thread m_Reader;
    bool m_bReaderDone = false; // under the ring lock
    std::atomic<uint64_t> m_nFramesRead{0};

    // Pictures
    uint8_t* m_pTarget = nullptr;
    size_t m_nTargetSize = 0;
    std::vector<uint8_t> m_FrameA, m_FrameB, m_Scaled;
    uint8_t* m_pCurrentBuffer = nullptr;
    std::vector<uint8_t> m_Decoded; // the picture being decoded, before it is published
    std::mutex m_PictureLock;
    VmvOutputKind m_OutputKind = VmvOutputKind::None;
    int32_t m_nPictureWidth = 0, m_nPictureHeight = 0;
    VmvYuvPicture m_DecoderImage;
    std::vector<uint8_t> m_Planes;
    JpegProperties m_Jpeg;
    bool m_bJpegReady = false;
    CVmvXvidDecoder m_Xvid;

    // Sound
    CVmvSoundStream m_Sound;
    std::vector<uint8_t> m_SavedFirstChunk;
    uint32_t m_nPcmBytesPerFrame = 0;
    HWAVEOUT m_hWaveOut = nullptr;
    WAVEHDR m_WaveHeaders[VMV_WAVE_BUFFERS] = {};
    std::vector<uint8_t> m_WaveData;
    int32_t m_nWaveIndex = 0;
    std::unique_ptr<CVmvSemaphore> m_pFreeBuffers;
    std::thread m_SoundThread;

    // Timer
    std::unique_ptr<CVmvFrameTimer> m_pTimer;
    std::atomic<bool> m_bSkipFirstTick{false};
    std::atomic<bool> m_bTickBusy{false};
    int32_t m_nTimerPeriod = 0;
    std::mutex m_TimerLock;
};
