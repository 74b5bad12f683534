// The JPEG reader of the engine: a small stream over an open data file (or any source of bytes)
// that reads a whole JPEG picture into memory and decodes it with the JPEG library into packed
// 24-bit rows in blue, green, red order. The panorama's JP6 loader, the JPEG picture items and
// the print manager read their pictures through it; the JP6 writer writes through it.
//
// A picture is read once and decoded once: ReadParams reads data-size bytes from the current
// position and takes the picture's width and height; ReadImage decodes them into a surface of
// exactly that size and frees the buffer. The surface is 24-bit (blue, green, red), or holds a
// format the picture reaches in the same pass: 32-bit pixels written by the decoder (the fourth
// byte 0xFF), or 16-bit 5-6-5 or 5-5-5 pixels dithered strip by strip as the decoder delivers
// the rows. The pixels are those of the 24-bit picture put through the row copies
// BlitRows24To32, BlitRows24To565 and BlitRows24To555.
#pragma once
#include "display/PixelFormat.h"
#include "platform/jpeg/Jpeg.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFileManager;
class CReadSource;
class CReader;
class CSurface;

// Answered by ReadHeaderInfo when the data ends before a frame header.
enum : int32_t
{
    JPEG_STREAM_READ_ERROR = -8101,
};

// The formats a picture is decoded into, by bits per pixel and the width of the green mask.
enum JpegTarget
{
    JPEG_TARGET_NONE,
    JPEG_TARGET_24,  // 24-bit
    JPEG_TARGET_32,  // 32-bit, green of 8 bits
    JPEG_TARGET_565, // 16-bit, green of 6 bits
    JPEG_TARGET_555, // 16-bit, green of 5 bits
};
JpegTarget GetJpegTarget(const CPixelFormat& format);
// Every row of a locked picture of one of those formats as a picture that cannot be decoded
// shows: black put through the format's row copy (24-bit rows are zeros). Other formats are
// left as they are.
void ClearPictureRows(CSurface& picture);

class CJpegStream
{
public:
    // Over a handle of the core's file manager; the data size starts as the file's size.
    explicit CJpegStream(int handle);
    // Over a handle of the given file manager.
    CJpegStream(CFileManager* files, int handle);
    // Over a source of bytes that the caller keeps alive (the tools read host files so).
    explicit CJpegStream(CReadSource& source);
    // Writing into bytes in memory that the caller keeps alive (the tools write files so).
    explicit CJpegStream(std::vector<unsigned char>* output);
    ~CJpegStream();
    CJpegStream(const CJpegStream&) = delete;
    CJpegStream& operator=(const CJpegStream&) = delete;

    // Reads data-size bytes from the current position and the picture's width and height.
    // Answers the library's status: JPEG_OK, a header error, or JPEG_ERROR_TRUNCATED when fewer
    // bytes than the data size could be read (the missing bytes read as zeros).
    int32_t ReadParams();
    // Decodes the picture read by ReadParams into a surface (locked by the caller or here) of
    // exactly the picture's size in one of the formats above, then frees the buffer. Every row
    // of the surface's width is written whatever happens (cleared when the picture cannot be
    // decoded). Answers
    // JPEG_OK only when the whole picture was read and decoded; else logs "Jpg %d" with the
    // status and answers it.
    int32_t ReadImage(CSurface& picture);

    // Reads n bytes at the current position; true when all n were read (n = 0 answers true).
    bool Read(void* buffer, int32_t n);
    int32_t Tell();
    void Seek(int32_t position, bool relative);
    // The size of what is read (or written so far).
    int32_t GetSize();
    // Writes n bytes at the current position; true when all were written.
    bool Write(const void* buffer, int32_t n);
    // Scans the markers from the current position for the frame header: width, height and the
    // pixel format (luminance 158 or r8g8b8 148) are taken and 0 answered; another component
    // count answers the count minus 3; data that ends first answers JPEG_STREAM_READ_ERROR.
    int32_t ReadHeaderInfo();

    void SetDataSize(int32_t size) { m_nDataSize = size; }
    int32_t GetDataSize() const { return m_nDataSize; }
    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    const CPixelFormat& GetPixelFormat() const { return m_PixelFormat; }
    bool IsOpen() const;

private:
    void MakeReader(CReadSource& source);

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    CPixelFormat m_PixelFormat;
    int32_t m_nDataSize = 0;
    std::vector<unsigned char> m_Data;
    bool m_bShortRead = false;
    JpegProperties m_Properties;
    int m_nHandle = 0;
    CFileManager* m_pFiles = nullptr;

    std::unique_ptr<CReadSource> m_pOwnSource;
    std::unique_ptr<CReader> m_pReader;
    std::vector<unsigned char>* m_pOutput = nullptr;
    uint64_t m_Position = 0; // of the writing forms
};
