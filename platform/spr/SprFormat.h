// The layout of ".SPR" sheets and ".SPW" sprite warps (README.md beside this file), shared by
// the library, its writer and the tools: field offsets and limits, the check that a whole file
// is sound, and typed access to the fields of a block that passed it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace spr
{
enum class FileKind
{
    Sheet, // ".SPR"
    Warp,  // ".SPW"
};

constexpr uint32_t MAGIC_SHEET = 0x52505341u; // "ASPR"
constexpr uint32_t MAGIC_WARP = 0x57505341u;  // "ASPW"
constexpr uint16_t FORMAT_VERSION = 1;

// Header fields (both kinds).
constexpr uint32_t HEADER_SIZE = 32;
constexpr uint32_t HEADER_MAGIC = 0;
constexpr uint32_t HEADER_VERSION = 4;      // u16
constexpr uint32_t HEADER_HEADER_SIZE = 6;  // u16
constexpr uint32_t HEADER_FILE_SIZE = 8;    // u32
constexpr uint32_t HEADER_FRAME_COUNT = 12; // u32
constexpr uint32_t HEADER_FRAME_TABLE = 16; // u32, always HEADER_SIZE
constexpr uint32_t HEADER_FACE_SIZE = 20;   // u32: the warp's face size; 0 in a sheet
constexpr uint32_t HEADER_STATE = 24;       // u32: 0 in the file, the library's own state once loaded
constexpr uint32_t HEADER_RESERVED = 28;    // u32, 0

// Bits of the state word that a load writes.
constexpr uint32_t STATE_LOADED = 0x1;
constexpr uint32_t STATE_TEXTURE16 = 0x100;
constexpr uint32_t STATE_TEXTURE32 = 0x200;
constexpr uint32_t STATE_TEXTURE_MASK = STATE_TEXTURE16 | STATE_TEXTURE32;

// A sheet's frame entry.
constexpr uint32_t SHEET_FRAME_SIZE = 24;
constexpr uint32_t FRAME_WIDTH = 0;     // u16
constexpr uint32_t FRAME_HEIGHT = 2;    // u16
constexpr uint32_t FRAME_OFFSET_X = 4;  // i16
constexpr uint32_t FRAME_OFFSET_Y = 6;  // i16
constexpr uint32_t FRAME_ROWS = 8;      // u32
constexpr uint32_t FRAME_DATA = 12;     // u32
constexpr uint32_t FRAME_DATA_SIZE = 16; // u32
constexpr uint32_t FRAME_FLAGS = 20;    // u32
constexpr uint32_t FRAME_FLAG_BLENDED = 0x1; // some span carries alpha

// A warp's frame entry, and its part entries (one per face at most).
constexpr uint32_t WARP_FRAME_SIZE = 8;
constexpr uint32_t WARP_FRAME_PARTS = 0;      // u32 part count, 0 to 6
constexpr uint32_t WARP_FRAME_PART_TABLE = 4; // u32
constexpr uint32_t PART_SIZE = 24;
constexpr uint32_t PART_FACE = 0;      // u8
constexpr uint32_t PART_X = 4;         // u16
constexpr uint32_t PART_Y = 6;         // u16
constexpr uint32_t PART_WIDTH = 8;     // u16
constexpr uint32_t PART_HEIGHT = 10;   // u16
constexpr uint32_t PART_ROWS = 12;     // u32
constexpr uint32_t PART_DATA = 16;     // u32
constexpr uint32_t PART_DATA_SIZE = 20; // u32

constexpr uint32_t FACE_COUNT = 6;
constexpr uint32_t MAX_IMAGE_SIZE = 8192; // width and height of a frame or part

// Rows: u16 span count, u16 reserved (0); each span u16 skip, u16 count (bit 15 set: the
// pixels carry alpha), then count pixels 0xAARRGGBB.
constexpr uint32_t ROW_HEADER_SIZE = 4;
constexpr uint32_t SPAN_HEADER_SIZE = 4;
constexpr uint16_t SPAN_BLENDED = 0x8000;
constexpr uint16_t SPAN_COUNT_MASK = 0x7FFF;

// Checks a whole file in memory. On success answers true; otherwise false with the cause in
// why (for the tools and the log). Nothing is changed.
bool CheckFile(const void* data, size_t size, FileKind kind, std::string* why = nullptr);

// ---- Access to the fields of a block (no bounds check: the block passed CheckFile).

inline uint16_t U16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t U32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
inline void PutU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void PutU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// The pixels of one frame or part: its size and where its row table lies in the block.
struct Image
{
    const uint8_t* base = nullptr; // the block
    int32_t width = 0;
    int32_t height = 0;
    uint32_t rows = 0; // offset of the row table
};

// The first byte of row y of the image.
inline const uint8_t* Row(const Image& image, int32_t y)
{
    return image.base + U32(image.base + image.rows + 4u * uint32_t(y));
}
} // namespace spr
