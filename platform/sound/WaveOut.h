// Wave-out devices over the software mixer: queued blocks of PCM played in order, each handed
// back with WOM_DONE through the caller's function once heard.
//
// A device plays any 8 or 16-bit PCM format (one or two channels), resampled to the mixer's
// output. The caller's function receives WOM_OPEN, one WOM_DONE per block in the order the
// blocks were written, and WOM_CLOSE, all on a thread of the device's own (never the caller's,
// never the audio callback). As on Windows, that function must not call the wave-out functions.
// waveOutReset marks every queued block done and returns once their WOM_DONE calls are over.
#pragma once
#include "platform/sound/SoundTypes.h"

#include <cstdint>

struct WaveOutDevice;
using HWAVEOUT = WaveOutDevice*;

constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
constexpr DWORD CALLBACK_NULL = 0x00000;
constexpr DWORD CALLBACK_FUNCTION = 0x30000;
constexpr DWORD CALLBACK_TYPEMASK = 0x70000;
constexpr DWORD WAVE_FORMAT_QUERY = 0x1;

constexpr UINT WOM_OPEN = 0x3BB;
constexpr UINT WOM_CLOSE = 0x3BC;
constexpr UINT WOM_DONE = 0x3BD;

constexpr DWORD WHDR_DONE = 0x1;
constexpr DWORD WHDR_PREPARED = 0x2;
constexpr DWORD WHDR_BEGINLOOP = 0x4;
constexpr DWORD WHDR_ENDLOOP = 0x8;
constexpr DWORD WHDR_INQUEUE = 0x10;

constexpr UINT TIME_MS = 0x1;
constexpr UINT TIME_SAMPLES = 0x2;
constexpr UINT TIME_BYTES = 0x4;

struct WAVEHDR
{
    char* lpData;
    DWORD dwBufferLength;
    DWORD dwBytesRecorded;
    uintptr_t dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    uintptr_t reserved;
};

struct MMTIME
{
    UINT wType;
    union
    {
        DWORD ms;
        DWORD sample;
        DWORD cb;
    } u;
};

// (device, message, instance, first parameter (the block for WOM_DONE), second parameter)
using LPWAVECALLBACK = void (*)(HWAVEOUT device, UINT message, uintptr_t instance, uintptr_t param1,
                                uintptr_t param2);

UINT waveOutGetNumDevs();
// callback is an LPWAVECALLBACK cast to an integer when flags hold CALLBACK_FUNCTION.
MMRESULT waveOutOpen(HWAVEOUT* device, UINT id, const WAVEFORMATEX* format, uintptr_t callback, uintptr_t instance,
                     DWORD flags);
// WAVERR_STILLPLAYING while blocks are queued.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT device, WAVEHDR* header, UINT size);
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
MMRESULT waveOutReset(HWAVEOUT device);
// Bytes, samples or milliseconds played since the open or the last reset.
MMRESULT waveOutGetPosition(HWAVEOUT device, MMTIME* time, UINT size);
// Low word left, high word right, 0 to 0xFFFF.
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);
MMRESULT waveOutGetVolume(HWAVEOUT device, DWORD* volume);
// 16.16 fixed point, 0x10000 the normal rate.
MMRESULT waveOutSetPlaybackRate(HWAVEOUT device, DWORD rate);
MMRESULT waveOutGetPlaybackRate(HWAVEOUT device, DWORD* rate);
