// The movie container: a 64-byte header, then one record per frame in display order. A record is
// a 4-byte size word (its low 24 bits: the whole record, the word included) followed by tagged
// chunks on 4-byte boundaries. A chunk is its size (header included), a 2-character tag, an index
// byte (the sound track of an "AA" chunk) and a padding count; the next chunk starts roundup4(size)
// bytes later and the payload is roundup4(size) - padding - 8 bytes, the padding being
// roundup4(size) - size when the size is not a multiple of 4 and the low 2 bits of the padding
// byte otherwise.
//
// The reading side here is the one walk of chunks that the player, datatool and the fuzz targets
// share; the writing side makes movies for the tests, datatool and the sample.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CReader;

constexpr size_t VMV_HEADER_SIZE = 64;
constexpr size_t VMV_CHUNK_HEADER_SIZE = 8;
// The low 24 bits of a record's size word: a record is never larger.
constexpr uint32_t VMV_MAX_RECORD_SIZE = 0xFFFFFF;
// The largest picture side of a movie: no output of the player (its frame buffers, a DIB section
// or surface, the application's picture) takes a larger one, so a header that announces one is
// refused before anything is sized from it.
constexpr int32_t VMV_MAX_PICTURE_SIDE = 4096;
// The frames per second of a header whose frame duration is 0.
constexpr float VMV_DEFAULT_FPS = 15.0f;

// The header's fields that are read, and its 64 bytes as they stand.
struct VmvHeader
{
    uint8_t bytes[VMV_HEADER_SIZE] = {};
    bool rgbOrder = false;   // byte 4: "JP" pictures decode as R, G, B (else B, G, R)
    uint8_t trackCount = 1;  // byte 5, 0 counted as 1
    uint8_t storedTracks = 0; // byte 5 as stored
    bool hasSound = false;   // byte 6
    uint16_t width = 0;      // byte 8
    uint16_t height = 0;     // byte 10
    uint16_t frameCount = 0; // byte 16
    uint16_t period = 0;     // byte 24: the frame duration in units of 5 ms, 0 for the default rate

    // 200 / period, or the default rate when the period is 0.
    float Fps() const { return period ? 200.0f / float(period) : VMV_DEFAULT_FPS; }
    // The "AA" index of sound track n (counted from 0): track count - 1 - n.
    uint8_t TrackIndex(int track) const { return uint8_t(trackCount - 1 - track); }
};

// Reads the 64-byte header at the reader's position; false on a short read.
bool VmvReadHeader(CReader& in, VmvHeader& header);
// The header's fields from its 64 bytes.
void VmvParseHeader(const uint8_t bytes[VMV_HEADER_SIZE], VmvHeader& header);

enum class VmvRecordStatus
{
    Ok,
    Short,     // the file ends before the record does
    ZeroSize,  // a size word whose low 24 bits are 0
    TooSmall,  // a size of 1 to 3: smaller than its own size word
};

// Reads one frame record at the reader's position: its size word, then size - 4 bytes of chunks
// into chunks (allocated only once the file is known to hold them).
VmvRecordStatus VmvReadRecord(CReader& in, std::vector<uint8_t>& chunks, uint32_t* sizeWord = nullptr);

// One chunk of a record as the walk finds it.
struct VmvChunk
{
    char tag[2] = {0, 0};
    uint8_t index = 0;
    uint8_t paddingByte = 0;  // as stored
    uint32_t size = 0;        // as stored
    uint32_t offset = 0;      // of the chunk header in the record's chunk bytes
    const uint8_t* payload = nullptr;
    uint32_t payloadSize = 0; // by the padding rule

    bool Is(const char* t) const { return tag[0] == t[0] && tag[1] == t[1]; }
};

// The payload size of a chunk by the padding rule (negative when the chunk cannot hold one).
int64_t VmvPayloadSize(uint32_t size, uint8_t paddingByte);

// Walks the chunks of a record in file order, calling visit for each until it answers false.
// The walk stops at the end of the chunk bytes, and also at a chunk that does not fit: a size
// below the chunk header, a padding that leaves no room, or a chunk running past the end. Answers
// true when the sizes added up exactly to the chunk bytes (or visit stopped the walk).
bool VmvWalkChunks(const uint8_t* chunks, size_t size, const std::function<bool(const VmvChunk&)>& visit);

// The first chunk whose tag and index match; false when there is none.
bool VmvFindChunk(const uint8_t* chunks, size_t size, const char* tag, uint8_t index, VmvChunk& found);

enum class VmvPictureKind
{
    None,
    Ix,
    Jpeg,
    Xvid,
};

// The frame's picture chunk: "IX" is looked for first, then "JP", then "XV" (index 0).
VmvPictureKind VmvFindPicture(const uint8_t* chunks, size_t size, VmvChunk& found);
// The frame's sound chunk: "AA" of the selected index, else "AA" of index 0, else "BB".
bool VmvFindSound(const uint8_t* chunks, size_t size, uint8_t selectedIndex, VmvChunk& found);

// ADPCM bytes per frame of a movie whose first sound chunk has this payload: (payload - 32) / 32,
// truncated towards zero (0 for a payload too small to hold the APC header).
uint32_t VmvSoundBytesPerFrame(uint32_t firstPayloadSize);

// ---------------------------------------------------------------------------------------------
// Writing

struct VmvChunkOut
{
    char tag[2] = {0, 0};
    uint8_t index = 0;
    std::vector<uint8_t> payload;
};

// A movie file in memory: the header's fields, then the frames added one by one. Chunk sizes
// are 8 + payload; a chunk whose size is a multiple of 4 gets a padding byte of 0, any other the
// padding up to the boundary.
class CVmvWriter
{
public:
    CVmvWriter(int width, int height, uint16_t period = 13);

    void SetColourOrder(bool rgb) { m_Header[4] = rgb ? 1 : 0; }
    void SetTrackCount(uint8_t tracks) { m_Header[5] = tracks; }
    void SetHasSound(bool sound) { m_Header[6] = sound ? 1 : 0; }
    // Appends a record holding these chunks in this order.
    void AddFrame(const std::vector<VmvChunkOut>& chunks);
    // The file: the header (with the frame count of the frames added) and the records.
    std::vector<uint8_t> Finish() const;
    size_t FrameCount() const { return m_Frames; }

private:
    uint8_t m_Header[VMV_HEADER_SIZE] = {};
    std::vector<uint8_t> m_Records;
    size_t m_Frames = 0;
};

// A chunk of one of the tags.
VmvChunkOut VmvChunkOf(const char* tag, uint8_t index, std::vector<uint8_t> payload);
