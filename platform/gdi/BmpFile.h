// Windows bitmap files (".bmp"): the reader behind LoadImageA's files and the writer the tools
// and tests make them with.
//
// A file is a 14-byte file header ("BM", size, offset of the pixels), an information header of
// 40 bytes or one of its longer versions, a colour table for 1, 4 and 8 bits per pixel, and the
// rows, bottom-up unless the height is negative, each padded to 4 bytes. Read are 1, 4, 8, 24 and
// 32 bits uncompressed, and 16 and 32 bits uncompressed or with bit fields. Everything read is
// checked against the file: header sizes, a colour count of at most 256 (and at most what the
// depth can index), the pixels' offset and every row inside the file, width and height from 1
// to BMP_MAX_SIDE with at most BMP_MAX_PIXELS pixels. A file that fails a check is refused whole.
#pragma once
#include "platform/gdi/GdiTypes.h"
#include "platform/system/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t BMP_MAX_SIDE = 16384;
constexpr int64_t BMP_MAX_PIXELS = int64_t(1) << 26;

struct BmpImage
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0; // as the file stores it
    // The colour table as 0x00RRGGBB (empty above 8 bits).
    std::vector<uint32_t> palette;
    // Top-down: a palette index per pixel for 1 to 8 bits (empty above).
    std::vector<uint8_t> indices;
    // Top-down: every pixel as 0x00RRGGBB.
    std::vector<uint32_t> pixels;
};

// The position of a colour mask's lowest set bit and the mask's width; an empty mask (no alpha)
// has 0 and 0. Bit-field bitmaps and surface pixel formats take their components' places so.
void MaskPlace(uint32_t mask, int32_t& shift, int32_t& bits);

// Reads a bitmap from bytes; false (with the reason in error when given) when they are not one.
bool ReadBmp(const uint8_t* data, size_t size, BmpImage& image, std::string* error = nullptr);
// Reads a bitmap file by host path.
bool ReadBmpFile(const char* path, BmpImage& image, std::string* error = nullptr);
// Writes an image as an uncompressed bitmap of 8 bits with its palette (indices, at most 256
// colours) or of 24 bits (pixels), bottom-up.
bool WriteBmp(const BmpImage& image, std::vector<uint8_t>& out);

// LoadImageA's bitmaps from files: IMAGE_BITMAP with LR_LOADFROMFILE (LR_CREATEDIBSECTION or
// not, both give a DIB section) reads the file with ReadBmpFile into a top-down 32-bit DIB
// section of the file's size (cx and cy are not used). Null for anything else, or a file that is
// not a bitmap. Delete it with DeleteObject.
constexpr unsigned IMAGE_BITMAP = 0;
constexpr unsigned LR_LOADFROMFILE = 0x10;
constexpr unsigned LR_CREATEDIBSECTION = 0x2000;
HANDLE LoadImageA(HINSTANCE instance, const char* name, unsigned type, int cx, int cy, unsigned flags);
