// MPEG-4 ("XV") pictures through xvidcore: a decoder that keeps its picture in its own planes,
// and the conversion of such planes to the screen's formats.
#pragma once
#include "movie/player/VmvFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A 4:2:0 picture: a luminance plane and two quarter-size chroma planes.
struct VmvYuvPicture
{
    const uint8_t* plane[3] = {nullptr, nullptr, nullptr};
    int32_t stride[3] = {0, 0, 0};
    int32_t width = 0;
    int32_t height = 0;
};

class CVmvXvidDecoder
{
public:
    CVmvXvidDecoder() : m_nMaxWidth(VMV_MAX_PICTURE_SIDE), m_nMaxHeight(VMV_MAX_PICTURE_SIDE) {}
    ~CVmvXvidDecoder();
    CVmvXvidDecoder(const CVmvXvidDecoder&) = delete;
    CVmvXvidDecoder& operator=(const CVmvXvidDecoder&) = delete;

    // Makes the decoder (its size comes from the stream); false when xvidcore refuses.
    bool Create();
    void Destroy();
    bool IsCreated() const { return m_Handle != nullptr; }

    // The largest picture a stream header may announce (4096 x 4096 until set); kept by Create.
    void SetMaxSize(int32_t width, int32_t height);

    // Decodes one frame of the stream. picture receives the decoded planes (the decoder's, valid
    // until the next call) when the frame gave a picture, and stays empty when it gave none (a
    // stream header alone). False on an error of the decoder, for a frame that gave neither a
    // picture nor a stream header (damaged, or pictures before any stream header), and, before
    // xvidcore sees the frame, when a stream header in it announces a picture larger than the
    // largest size, or cannot be read up to its size (xvidcore would make and clear the planes of
    // any size it announces).
    bool Decode(const uint8_t* data, size_t size, VmvYuvPicture& picture);

private:
    void* m_Handle = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_nMaxWidth;
    int32_t m_nMaxHeight;
    std::vector<uint8_t> m_Planes;
};

// The picture sizes announced by the stream headers (video object layers) of an MPEG-4 frame,
// found at their start codes: false when one of them is not a rectangular picture whose size can
// be read, or is larger than maxWidth x maxHeight; true when every one fits (or there is none).
bool VmvXvidHeadersFit(const uint8_t* data, size_t size, int32_t maxWidth, int32_t maxHeight);

// The target formats of the conversion.
enum class VmvRgbFormat
{
    Rgb555,
    Rgb565,
    Bgra32, // 0xAARRGGBB pixels
};

// Converts width x height pixels of the picture into rows of the format, stride bytes apart;
// false when xvidcore refuses.
bool VmvConvertYuv(const VmvYuvPicture& picture, int32_t width, int32_t height, VmvRgbFormat format, uint8_t* target,
                   int32_t strideBytes);

// Encodes pictures of 0x00RRGGBB pixels (width and height even) as an MPEG-4 stream, one payload
// per picture: the tools and the tests make their "XV" chunks with it.
class CVmvXvidEncoder
{
public:
    CVmvXvidEncoder() = default;
    ~CVmvXvidEncoder();
    CVmvXvidEncoder(const CVmvXvidEncoder&) = delete;
    CVmvXvidEncoder& operator=(const CVmvXvidEncoder&) = delete;

    bool Create(int32_t width, int32_t height, int32_t fpsNumerator, int32_t fpsDenominator);
    bool Encode(const uint32_t* pixels, std::vector<uint8_t>& payload);

private:
    void* m_Handle = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::vector<uint8_t> m_Bgra;
};
