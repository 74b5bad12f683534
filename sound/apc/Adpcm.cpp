// The APC codec: IMA ADPCM with the standard step and index tables, plus two correction tables
// that keep the encoder's rebuilt samples inside the 16-bit range, so that the decoders never
// need to limit them.
#include "sound/apc/Adpcm.h"

#include "platform/files/Reader.h"

#include <cstdio>
#include <cstring>

namespace
{
bool g_Initialised = false;

constexpr int32_t STEP_TABLE[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int32_t INDEX_TABLE[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int32_t LAST_INDEX = 88;

// Replacement codes for a code that would carry the rebuilt sample above 32767 or below -32768.
constexpr uint8_t TOO_HIGH[16] = {9, 0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 15};
constexpr uint8_t TOO_LOW[16] = {1, 2, 3, 4, 5, 6, 7, 7, 1, 0, 9, 10, 11, 12, 13, 14};

const char* const ERROR_TEXTS[17] = {
    "The request completed successfully.",
    "Wrong Adpcm library version.",
    "You must call Adpcm_Init() first.",
    "PcmSize parameter must be even (Pcm samples are 16 bits).",
    "PcmSize parameter must not be 0.",
    "PcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "Frequency parameter must not be NULL.",
    "AdpcmSize parameter must not be 0.",
    "AdpcmSize parameter must not be NULL.",
    "AdpcmBuf parameter must not be NULL.",
    "fStereo parameter must not be NULL.",
    "StreamDatas parameter must not be NULL.",
    "File is not a valid APC file.",
    "Invalid APC file version.",
    "Unknown ErrorCode parameter",
    "szOutStr parameter must not be NULL.",
};

// The difference a code stands for at a step (shifts of a non-negative step).
inline int32_t Rebuild(uint32_t code, int32_t step)
{
    int32_t v = step >> 3;
    if (code & 4)
        v += step;
    if (code & 2)
        v += step >> 1;
    if (code & 1)
        v += step >> 2;
    return (code & 8) ? -v : v;
}

inline uint32_t Quantise(int32_t difference, int32_t step)
{
    uint32_t code = 0;
    int32_t m = difference;
    if (difference < 0)
    {
        code = 8;
        m = -difference;
    }
    if (m >= step)
    {
        code |= 4;
        m -= step;
    }
    if (m >= step >> 1)
    {
        code |= 2;
        m -= step >> 1;
    }
    if (m >= step >> 2)
        code |= 1;
    return code;
}

inline void UpdateStep(uint32_t code, int32_t& index, int32_t& step)
{
    index += INDEX_TABLE[code & 7];
    if (index < 0)
        index = 0;
    else if (index > LAST_INDEX)
        index = LAST_INDEX;
    step = STEP_TABLE[index];
}

// One channel's state while encoding or decoding.
struct Channel
{
    int32_t predictor;
    int32_t index;
    int32_t step;
};

// Encodes one sample; the predictor stays within the 16-bit range.
inline uint32_t EncodeSample(int32_t sample, Channel& c, int32_t& difference)
{
    int32_t d = sample - c.predictor;
    if (d < -32768)
        d = -32768;
    else if (d > 32767)
        d = 32767;
    difference = d;
    uint32_t code = Quantise(d, c.step);
    // Each replacement moves the rebuilt sample towards the range; with steps below 32768 a
    // few always suffice, the bound only guards the loop.
    for (int guard = 0; guard < 16; ++guard)
    {
        int32_t rebuilt = c.predictor + Rebuild(code, c.step);
        if (rebuilt < -32768)
            code = TOO_LOW[code];
        else if (rebuilt > 32767)
            code = TOO_HIGH[code];
        else
            break;
    }
    c.predictor += Rebuild(code, c.step);
    UpdateStep(code, c.index, c.step);
    return code;
}

// Decodes one code. The predictor is not limited: files of this encoder never leave the range,
// and for others it wraps (its low 16 bits are the sample).
inline int16_t DecodeSample(uint32_t code, Channel& c)
{
    c.predictor = static_cast<int32_t>(static_cast<uint32_t>(c.predictor) + static_cast<uint32_t>(Rebuild(code, c.step)));
    UpdateStep(code, c.index, c.step);
    return static_cast<int16_t>(static_cast<uint16_t>(c.predictor));
}

inline int16_t ReadPcm(const uint8_t* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

inline void WritePcm(uint8_t* p, int16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

void Put32(uint8_t* p, int32_t v)
{
    uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// Writes the header's fields; the right predictor only when asked (the stream encoder leaves
// it alone for mono).
void WriteHeader(uint8_t* out, int32_t samples, int32_t rate, int32_t left, const int32_t* right, int32_t stereo)
{
    std::memcpy(out, APC_MAGIC, sizeof APC_MAGIC);
    char version[8];
    std::snprintf(version, sizeof version, "%d.%02d", 1, 20);
    std::memcpy(out + 8, version, 4);
    Put32(out + 12, samples);
    Put32(out + 16, rate);
    Put32(out + 20, left);
    if (right)
        Put32(out + 24, *right);
    Put32(out + 28, stereo ? 1 : 0);
}

// The encoder's loop over frames sample frames, shared by the one-call and the stream encoder.
void EncodeFrames(AdpcmEncoder& e, const uint8_t* pcm, int32_t frames)
{
    Channel left{e.leftPredictor, e.leftIndex, e.leftStep};
    Channel right{e.rightPredictor, e.rightIndex, e.rightStep};
    uint8_t* out = e.output;
    int32_t phase = e.phase;
    uint8_t pending = e.pending;
    auto store = [&](uint32_t code) {
        if (phase == 0)
        {
            pending = static_cast<uint8_t>(code << 4);
            phase = 1;
        }
        else
        {
            *out++ = static_cast<uint8_t>(pending | code);
            pending = 0;
            phase = 0;
        }
    };
    for (int32_t i = 0; i < frames; ++i)
    {
        uint32_t code = EncodeSample(ReadPcm(pcm), left, e.leftDifference);
        pcm += 2;
        e.leftCode = static_cast<uint8_t>(code);
        store(code);
        if (e.stereo)
        {
            code = EncodeSample(ReadPcm(pcm), right, e.rightDifference);
            pcm += 2;
            e.rightCode = static_cast<uint8_t>(code);
            store(code);
        }
    }
    // A held high nibble is written with a low half of 0.
    if (phase == 1)
    {
        *out++ = pending;
        pending = 0;
        phase = 0;
    }
    e.output = out;
    e.phase = phase;
    e.pending = pending;
    e.samplesLeft -= frames;
    e.leftPredictor = left.predictor;
    e.leftIndex = left.index;
    e.leftStep = left.step;
    e.rightPredictor = right.predictor;
    e.rightIndex = right.index;
    e.rightStep = right.step;
}

void StartEncoder(AdpcmEncoder& e, const uint8_t* pcm, uint32_t pcmSize, uint8_t* adpcm, int32_t frequency,
                  int32_t stereo)
{
    e = AdpcmEncoder{};
    e.stereo = stereo ? 1 : 0;
    e.output = adpcm + APC_HEADER_SIZE;
    e.sampleRate = frequency;
    e.samplesLeft = static_cast<int32_t>(stereo ? pcmSize / 4 : pcmSize / 2);
    e.leftIndex = e.rightIndex = 0;
    e.leftStep = e.rightStep = STEP_TABLE[0];
    if (e.samplesLeft > 0)
    {
        e.leftPredictor = ReadPcm(pcm);
        if (stereo)
            e.rightPredictor = ReadPcm(pcm + 2);
    }
}

// Decodes frames sample frames from the stream's input. Mono codes alternate between the high
// and the low nibble of a byte; stereo takes both nibbles of one byte per frame.
void DecodeFrames(AdpcmStream& s, uint8_t* out, int32_t frames)
{
    Channel left{s.leftPredictor, s.leftIndex, s.leftStep};
    Channel right{s.rightPredictor, s.rightIndex, s.rightStep};
    const uint8_t* in = s.input;
    uint8_t current = s.current;
    int32_t phase = s.phase;
    if (s.stereo)
    {
        // The left code is the high nibble of a new byte (or, when a caller left the phase on
        // a half-used byte, its low nibble); the right code is always the low nibble.
        for (int32_t i = 0; i < frames; ++i)
        {
            uint32_t code;
            if (phase == 0)
            {
                current = *in++;
                code = current >> 4;
            }
            else
            {
                code = current & 15u;
                phase = 0;
            }
            WritePcm(out, DecodeSample(code, left));
            WritePcm(out + 2, DecodeSample(current & 15u, right));
            out += 4;
        }
    }
    else
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            uint32_t code;
            if (phase == 0)
            {
                current = *in++;
                code = current >> 4;
                phase = 1;
            }
            else
            {
                code = current & 15u;
                phase = 0;
            }
            WritePcm(out, DecodeSample(code, left));
            out += 2;
        }
    }
    s.input = in;
    s.current = current;
    s.phase = phase;
    s.leftPredictor = left.predictor;
    s.leftIndex = left.index;
    s.leftStep = left.step;
    s.rightPredictor = right.predictor;
    s.rightIndex = right.index;
    s.rightStep = right.step;
}

// The header at the start of an APC sound, field by field (the caller holds its 32 bytes).
ApcHeader ReadHeader(const void* adpcm)
{
    CReader in(adpcm, APC_HEADER_SIZE);
    ApcHeader header{};
    in.Read(header.magic, sizeof header.magic);
    in.Read(header.version, sizeof header.version);
    header.samples = in.I32();
    header.sampleRate = in.I32();
    header.leftPredictor = in.I32();
    header.rightPredictor = in.I32();
    header.flags = in.I32();
    return header;
}

bool IsStereo(const ApcHeader& header) { return (header.flags & APC_FLAG_STEREO) != 0; }

// The header's sample count when it can be decoded into 32-bit PCM sizes, -1 otherwise.
int64_t CheckedSamples(const ApcHeader& header)
{
    if (header.samples < 0)
        return -1;
    uint64_t bytes = static_cast<uint64_t>(header.samples) * (IsStereo(header) ? 4u : 2u);
    return bytes > UINT32_MAX ? -1 : header.samples;
}

// The header of a sound to be played, read and checked: its magic and its version. The sample
// count is taken as it stands (the readers bound their work by the codes the data holds). The
// status is ADPCM_OK or the one that refuses the header.
struct CheckedHeader
{
    int32_t status;
    ApcHeader header;
    int64_t samples;
    bool stereo;
};

CheckedHeader ReadCheckedHeader(const void* adpcm)
{
    CheckedHeader checked{ADPCM_OK, ReadHeader(adpcm), -1, false};
    checked.stereo = IsStereo(checked.header);
    char version[8];
    std::snprintf(version, sizeof version, "%1d.%02d", 1, 20);
    if (std::memcmp(checked.header.magic, APC_MAGIC, sizeof APC_MAGIC) != 0)
        checked.status = ADPCM_ERROR_NOT_APC;
    else if (std::memcmp(checked.header.version, version, sizeof checked.header.version) != 0)
        checked.status = ADPCM_ERROR_APC_VERSION;
    checked.samples = checked.header.samples;
    return checked;
}
} // namespace

uint64_t ApcEncodedBytes(uint64_t samples, bool stereo)
{
    return APC_HEADER_SIZE + (stereo ? samples : (samples + 1) / 2);
}

int32_t Adpcm_Init(int32_t version)
{
    if (version != ADPCM_VERSION)
        return ADPCM_ERROR_VERSION;
    g_Initialised = true;
    return ADPCM_OK;
}

int32_t Adpcm_GetEncodedSize(uint32_t pcmSize, uint32_t* adpcmSize, int32_t stereo)
{
    if (!g_Initialised)
        return ADPCM_ERROR_NOT_INITIALISED;
    if (pcmSize == 0)
        return ADPCM_ERROR_PCM_SIZE_ZERO;
    if (stereo && pcmSize % 4 != 0)
        return ADPCM_ERROR_PCM_SIZE_ODD;
    if (!adpcmSize)
        return ADPCM_ERROR_ADPCM_SIZE_NULL;
    *adpcmSize = pcmSize / 4 + 33;
    return ADPCM_OK;
}

int32_t Adpcm_Encode(const void* pcm, uint32_t pcmSize, void* adpcm, uint32_t adpcmSize, int32_t frequency,
                     int32_t stereo)
{
    if (!g_Initialised)
        return ADPCM_ERROR_NOT_INITIALISED;
    if (!pcm)
        return ADPCM_ERROR_PCM_NULL;
    if (pcmSize == 0)
        return ADPCM_ERROR_PCM_SIZE_ZERO;
    if (!adpcm)
        return ADPCM_ERROR_ADPCM_NULL;
    if (adpcmSize == 0 || adpcmSize != pcmSize / 4 + 33)
        return ADPCM_ERROR_ADPCM_SIZE_ZERO;
    if (stereo && pcmSize % 4 != 0)
        return ADPCM_ERROR_PCM_SIZE_ODD;
    const auto* in = static_cast<const uint8_t*>(pcm);
    auto* out = static_cast<uint8_t*>(adpcm);
    AdpcmEncoder e;
    StartEncoder(e, in, pcmSize, out, frequency, stereo);
    int32_t right = stereo ? e.rightPredictor : 0;
    WriteHeader(out, e.samplesLeft, frequency, e.leftPredictor, &right, stereo);
    if (e.samplesLeft > 0)
        EncodeFrames(e, in, e.samplesLeft);
    return ADPCM_OK;
}

int32_t Adpcm_OpenEncodeStream(AdpcmEncoder* encoder, const void* pcm, uint32_t pcmSize, void* adpcm,
                               int32_t frequency, int32_t stereo)
{
    if (!g_Initialised)
        return ADPCM_ERROR_NOT_INITIALISED;
    if (!encoder)
        return ADPCM_ERROR_STREAM_NULL;
    if (!pcm)
        return ADPCM_ERROR_PCM_NULL;
    if (pcmSize == 0)
        return ADPCM_ERROR_PCM_SIZE_ZERO;
    if (!adpcm)
        return ADPCM_ERROR_ADPCM_NULL;
    if (stereo && pcmSize % 4 != 0)
        return ADPCM_ERROR_PCM_SIZE_ODD;
    auto* out = static_cast<uint8_t*>(adpcm);
    StartEncoder(*encoder, static_cast<const uint8_t*>(pcm), pcmSize, out, frequency, stereo);
    WriteHeader(out, encoder->samplesLeft, frequency, encoder->leftPredictor,
                encoder->stereo ? &encoder->rightPredictor : nullptr, encoder->stereo);
    return ADPCM_OK;
}

int32_t Adpcm_EncodeStream(AdpcmEncoder* encoder, const void* pcm)
{
    if (!g_Initialised)
        return ADPCM_ERROR_NOT_INITIALISED;
    if (!encoder)
        return ADPCM_ERROR_STREAM_NULL;
    if (!pcm)
        return ADPCM_ERROR_PCM_NULL;
    if (encoder->samplesLeft > 0)
        EncodeFrames(*encoder, static_cast<const uint8_t*>(pcm), encoder->samplesLeft);
    return ADPCM_OK;
}

int32_t Adpcm_GetInfo(const void* adpcm, uint32_t* pcmSize, int32_t* frequency, int32_t* stereo)
{
    if (!g_Initialised)
        return ADPCM_ERROR_NOT_INITIALISED;
    if (!adpcm)
        return ADPCM_ERROR_ADPCM_NULL;
    if (!pcmSize)
        return ADPCM_ERROR_PCM_SIZE_NULL;
    if (!frequency)
        return ADPCM_ERROR_FREQUENCY_NULL;
    if (!stereo)
        return ADPCM_ERROR_STEREO_NULL;
    const CheckedHeader checked = ReadCheckedHeader(adpcm);
    if (checked.status != ADPCM_OK)
        return checked.status;
    *stereo = checked.stereo ? 1 : 0;
    // The PCM bytes of the header's count, in 32 bits as the header's readers take them.
    *pcmSize = static_cast<uint32_t>(checked.header.samples) * (checked.stereo ? 4u : 2u);
    *frequency = checked.header.sampleRate;
    return ADPCM_OK;
}

int32_t Adpcm_Decode(const void* adpcm, size_t adpcmSize, void* pcm, size_t pcmSize)
{
    if (!g_Initialised)
        return ADPCM_ERROR_NOT_INITIALISED;
    if (!adpcm)
        return ADPCM_ERROR_ADPCM_NULL;
    if (adpcmSize < APC_HEADER_SIZE)
        return ADPCM_ERROR_NOT_APC;
    const ApcHeader header = ReadHeader(adpcm);
    // A sound whose first four bytes are zero holds nothing.
    static const char blank[4] = {};
    if (std::memcmp(header.magic, blank, sizeof blank) == 0)
        return ADPCM_ERROR_PCM_SIZE_ZERO;
    if (!pcm)
        return ADPCM_ERROR_ADPCM_NULL;
    const bool stereo = IsStereo(header);
    int64_t samples = CheckedSamples(header);
    if (samples < 0 || ApcEncodedBytes(static_cast<uint64_t>(samples), stereo) > adpcmSize ||
        static_cast<uint64_t>(samples) * (stereo ? 4u : 2u) > pcmSize)
        return ADPCM_ERROR_NOT_APC;
    AdpcmStream s{};
    s.stereo = stereo ? 1 : 0;
    s.input = static_cast<const uint8_t*>(adpcm) + APC_HEADER_SIZE;
    s.leftPredictor = header.leftPredictor;
    s.rightPredictor = header.rightPredictor;
    s.leftStep = s.rightStep = STEP_TABLE[0];
    DecodeFrames(s, static_cast<uint8_t*>(pcm), static_cast<int32_t>(samples));
    return ADPCM_OK;
}

int32_t Adpcm_OpenStream(const void* adpcm, AdpcmStream* stream)
{
    if (!g_Initialised)
        return ADPCM_ERROR_NOT_INITIALISED;
    if (!adpcm)
        return ADPCM_ERROR_ADPCM_NULL;
    if (!stream)
        return ADPCM_ERROR_STREAM_NULL;
    const CheckedHeader checked = ReadCheckedHeader(adpcm);
    if (checked.status != ADPCM_OK)
        return checked.status;
    *stream = AdpcmStream{};
    stream->stereo = checked.stereo ? 1 : 0;
    stream->input = static_cast<const uint8_t*>(adpcm) + APC_HEADER_SIZE;
    stream->phase = 0;
    stream->sampleRate = checked.header.sampleRate;
    stream->samples = stream->samplesLeft = static_cast<int32_t>(checked.samples);
    stream->leftPredictor = checked.header.leftPredictor;
    stream->rightPredictor = checked.header.rightPredictor;
    stream->leftIndex = stream->rightIndex = 0;
    stream->leftStep = stream->rightStep = STEP_TABLE[0];
    stream->current = 0;
    return ADPCM_OK;
}

int32_t Adpcm_DecodeStream(int16_t** pcm, AdpcmStream* stream, int32_t frames, int32_t* shortfall)
{
    if (!g_Initialised)
        return ADPCM_ERROR_NOT_INITIALISED;
    if (!pcm || !*pcm)
        return ADPCM_ERROR_PCM_SIZE_ZERO;
    if (!stream)
        return ADPCM_ERROR_ADPCM_NULL;
    if (frames < 0)
        frames = 0;
    int32_t count;
    int32_t missing;
    if (stream->samplesLeft > frames)
    {
        count = frames;
        missing = 0;
    }
    else
    {
        count = stream->samplesLeft > 0 ? stream->samplesLeft : 0;
        missing = frames - count;
    }
    DecodeFrames(*stream, reinterpret_cast<uint8_t*>(*pcm), count);
    stream->samplesLeft -= count;
    *pcm += static_cast<size_t>(count) * (stream->stereo ? 2 : 1);
    if (shortfall)
        *shortfall = missing;
    return ADPCM_OK;
}

int32_t Adpcm_GetErrorText(int32_t code, char* text)
{
    if (!g_Initialised)
        return ADPCM_ERROR_NOT_INITIALISED;
    if (code < 0 || code > ADPCM_ERROR_TEXT_NULL)
        return ADPCM_ERROR_UNKNOWN_CODE;
    if (!text)
        return ADPCM_ERROR_TEXT_NULL;
    std::snprintf(text, ADPCM_ERROR_TEXT_SIZE, "Adpcm Error : %s", ERROR_TEXTS[code]);
    return ADPCM_OK;
}
