// The APC library: the program's own compressed sound, IMA ADPCM behind a 32-byte header.
//
// An APC sound is an ApcHeader followed by 4-bit codes, one per 16-bit sample. Mono: two samples
// per byte, the first in the high nibble; an odd count ends with a byte whose low nibble is 0.
// Stereo: one byte per sample frame, left in the high nibble, right in the low one. The same data
// is found as whole ".apc" files (the sound readers) and split across the sound chunks of movie
// files (the movie player), which is why the decoder also runs as a stream that continues where
// the previous call stopped.
//
// Plain functions with status codes (ADPCM_OK, or 1 to 16 with a text from
// Adpcm_GetErrorText). One program-wide flag is set by a successful Adpcm_Init; until then
// every function answers ADPCM_ERROR_NOT_INITIALISED and writes nothing. Nothing is logged and
// nothing is allocated here.
#pragma once
#include <cstddef>
#include <cstdint>

// The version compiled into every caller of the library.
constexpr int32_t ADPCM_VERSION = 182;

constexpr size_t APC_HEADER_SIZE = 32;
constexpr char APC_MAGIC[8] = {'V', 'E', 'X', 'O', '_', 'A', 'P', 'C'};
constexpr char APC_VERSION_TEXT[4] = {'1', '.', '2', '0'};
constexpr int32_t APC_FLAG_STEREO = 1;

// Room for any text of Adpcm_GetErrorText.
constexpr size_t ADPCM_ERROR_TEXT_SIZE = 128;

// Status codes.
enum AdpcmStatus : int32_t
{
    ADPCM_OK = 0,
    ADPCM_ERROR_VERSION = 1,
    ADPCM_ERROR_NOT_INITIALISED = 2,
    ADPCM_ERROR_PCM_SIZE_ODD = 3,
    ADPCM_ERROR_PCM_SIZE_ZERO = 4,
    ADPCM_ERROR_PCM_SIZE_NULL = 5,
    ADPCM_ERROR_PCM_NULL = 6,
    ADPCM_ERROR_FREQUENCY_NULL = 7,
    ADPCM_ERROR_ADPCM_SIZE_ZERO = 8,
    ADPCM_ERROR_ADPCM_SIZE_NULL = 9,
    ADPCM_ERROR_ADPCM_NULL = 10,
    ADPCM_ERROR_STEREO_NULL = 11,
    ADPCM_ERROR_STREAM_NULL = 12,
    ADPCM_ERROR_NOT_APC = 13,
    ADPCM_ERROR_APC_VERSION = 14,
    ADPCM_ERROR_UNKNOWN_CODE = 15,
    ADPCM_ERROR_TEXT_NULL = 16,
};

// The header at the start of every APC file or first movie sound chunk (32 bytes, little-endian).
struct ApcHeader
{
    char magic[8];   // "VEXO_APC", no terminator
    char version[4]; // "1.20", no terminator
    int32_t samples; // per channel
    int32_t sampleRate;
    int32_t leftPredictor;  // initial predictor of the left (or only) channel
    int32_t rightPredictor; // of the right channel; 0 for mono
    int32_t flags;          // APC_FLAG_STEREO
};
static_assert(sizeof(ApcHeader) == APC_HEADER_SIZE, "the APC header is 32 bytes");

// A decoding run, filled by Adpcm_OpenStream. A caller that hands the decoder a new input
// buffer between calls points input at it and, when the buffer starts on a whole byte, sets
// phase to 0.
struct AdpcmStream
{
    int32_t stereo;
    const uint8_t* input; // the next byte of codes
    int32_t phase;        // 0: the next sample starts a new byte; 1: it is the low nibble of current
    int32_t sampleRate;
    int32_t samples;     // per channel, from the header
    int32_t samplesLeft; // sample frames not yet decoded
    int32_t leftPredictor;
    int32_t rightPredictor;
    int32_t leftIndex; // 0 to 88
    int32_t rightIndex;
    int32_t leftStep;
    int32_t rightStep;
    uint8_t current; // the byte being decoded
};

// An encoding run, filled by Adpcm_OpenEncodeStream.
struct AdpcmEncoder
{
    int32_t stereo;
    uint8_t* output; // where the next byte of codes goes
    int32_t phase;   // 0: the next code starts a byte; 1: it completes the pending byte
    int32_t sampleRate;
    int32_t samplesLeft; // sample frames not yet encoded
    int32_t leftDifference;
    int32_t rightDifference;
    int32_t leftPredictor;
    int32_t rightPredictor;
    int32_t leftIndex;
    int32_t rightIndex;
    int32_t leftStep;
    int32_t rightStep;
    uint8_t leftCode;
    uint8_t rightCode;
    uint8_t pending; // the high nibble held until its low nibble comes
};

// Turns the library on when version is ADPCM_VERSION (else 1); it stays on for the run.
int32_t Adpcm_Init(int32_t version);

// The size of the buffer Adpcm_Encode needs for pcmSize bytes of PCM: pcmSize / 4 + 33.
int32_t Adpcm_GetEncodedSize(uint32_t pcmSize, uint32_t* adpcmSize, int32_t stereo);

// Encodes pcmSize bytes of 16-bit PCM (stereo interleaved left, right) into adpcm, which must be
// Adpcm_GetEncodedSize bytes. The header and one nibble per sample are written, that is
// ApcEncodedBytes(samples, stereo) bytes; the last byte of the buffer may stay unused.
int32_t Adpcm_Encode(const void* pcm, uint32_t pcmSize, void* adpcm, uint32_t adpcmSize, int32_t frequency,
                     int32_t stereo);

// The same encoding in two calls: the first writes the header (for mono the right predictor is
// left as it was) and fills the record; the second encodes every sample from pcm.
int32_t Adpcm_OpenEncodeStream(AdpcmEncoder* encoder, const void* pcm, uint32_t pcmSize, void* adpcm,
                               int32_t frequency, int32_t stereo);
int32_t Adpcm_EncodeStream(AdpcmEncoder* encoder, const void* pcm);

// Reads a header: the PCM bytes its samples decode to, its rate and whether it is stereo. A
// header whose sample count is negative or decodes to more than 4 GB is not a valid APC file.
int32_t Adpcm_GetInfo(const void* adpcm, uint32_t* pcmSize, int32_t* frequency, int32_t* stereo);

// Decodes a whole APC sound of adpcmSize bytes into pcm, which holds pcmSize bytes. The header's
// magic and version are not tested (callers use Adpcm_GetInfo first), but its sample count is:
// a count whose codes do not lie within adpcmSize, or whose samples do not fit in pcmSize, is
// refused (ADPCM_ERROR_NOT_APC) before anything is written.
int32_t Adpcm_Decode(const void* adpcm, size_t adpcmSize, void* pcm, size_t pcmSize);

// Starts a decoding run on an APC sound whose codes follow its header in memory.
int32_t Adpcm_OpenStream(const void* adpcm, AdpcmStream* stream);
// Decodes up to frames sample frames at *pcm and moves *pcm past them; *shortfall receives how
// many of them the sound no longer had. The codes are read from stream->input, which must hold
// the bytes of the frames decoded.
int32_t Adpcm_DecodeStream(int16_t** pcm, AdpcmStream* stream, int32_t frames, int32_t* shortfall);

// "Adpcm Error : <text>" into text (ADPCM_ERROR_TEXT_SIZE bytes at least).
int32_t Adpcm_GetErrorText(int32_t code, char* text);

// Bytes of an APC sound of that many samples per channel: the header and one nibble per sample.
uint64_t ApcEncodedBytes(uint64_t samples, bool stereo);
