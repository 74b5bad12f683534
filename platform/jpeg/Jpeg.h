// The JPEG library of the engine: a properties record that names a JPEG picture in memory and a
// destination of packed pixel rows, and three calls in the shape the engine uses them: make the
// record ready, read the picture's parameters or its whole image from the buffer, and free what
// the record holds. Decoding is the library's default (accurate) decoding.
//
// The engine reads 3-channel pictures in blue, green, red order into rows of width x 3 bytes
// (or a longer row stride), or straight into 4-byte pixels (the fourth byte 0xFF), or hands the
// decoded rows, a few at a time, to a caller that converts them while they are in the cache. The destination must have exactly the picture's size: a picture
// whose size differs from the destination's is refused, never scaled or cut.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum JpegStatus : int32_t
{
    JPEG_OK = 0,
    JPEG_ERROR_ARGUMENT = -1,   // no record, no buffer, or a destination it cannot write
    JPEG_ERROR_HEADER = -2,     // the buffer does not start a JPEG picture the library reads
    JPEG_ERROR_SIZE = -3,       // the destination's size is not the picture's
    JPEG_ERROR_DECODE = -4,     // the picture data is damaged; the destination is cleared
    JPEG_ERROR_TRUNCATED = -5,  // the data ends early or holds bad entropy data; the rest is filled
    JPEG_ERROR_MEMORY = -6,
};

enum JpegReadType : int32_t
{
    JPEG_READ_PARAMS_FROM_BUFFER = 1,
    JPEG_READ_IMAGE_FROM_BUFFER = 3,
};

enum JpegColorOrder : int32_t
{
    JPEG_COLOR_RGB = 1,
    JPEG_COLOR_BGR = 2,
};

struct JpegProperties
{
    // The JPEG picture in memory (not owned).
    const unsigned char* jpegBuffer = nullptr;
    uint32_t jpegSize = 0;
    // Written by a parameter read.
    int32_t jpegWidth = 0;
    int32_t jpegHeight = 0;
    int32_t jpegChannels = 0;
    // The destination of an image read.
    unsigned char* dibBytes = nullptr;
    int32_t dibWidth = 0;
    int32_t dibHeight = 0;
    int32_t dibChannels = 3; // 3, or 4 for pixels whose fourth byte is 0xFF
    int32_t dibColor = JPEG_COLOR_BGR;
    int32_t dibPadBytes = 0; // bytes after each row's width x channels
    // The decoder, made by JpegInit and freed by JpegFree.
    void* decoder = nullptr;
};

// Makes the record ready for reads (the record should be zeroed or default-made first).
int32_t JpegInit(JpegProperties* properties);
// Reads the parameters or the whole image of the buffer.
int32_t JpegRead(JpegProperties* properties, JpegReadType type);
// Receives decoded rows: count rows of width x 3 bytes in the record's colour order, rowBytes
// apart, the first of them row firstRow of the picture; rows come in order, each once.
using JpegRowSink = void (*)(void* context, const unsigned char* rows, int32_t rowBytes, int32_t firstRow,
                             int32_t count);
// Reads the whole image of the buffer as JPEG_READ_IMAGE_FROM_BUFFER does (same checks, same
// statuses, the same pixels: the library's accurate decoding with smooth upsampling), but hands
// the rows to the sink as they are decoded instead of writing a destination; dibWidth and
// dibHeight give the size expected, dibChannels must be 3. A damaged picture (JPEG_ERROR_DECODE)
// may stop after some rows were handed over; with JPEG_ERROR_TRUNCATED every row was.
int32_t JpegReadRows(JpegProperties* properties, JpegRowSink sink, void* context);
// Frees the decoder; the record can be made ready again.
int32_t JpegFree(JpegProperties* properties);

// Encodes rows of 3-byte pixels (in the given colour order, rows pitch bytes apart) at a quality
// of 1 to 100 with full-resolution colour; the tools write their JPEG pictures with it.
bool JpegEncode(const unsigned char* pixels, int32_t width, int32_t height, int32_t pitch, JpegColorOrder order,
                int32_t quality, std::vector<unsigned char>& output);
