// MPEG-4 ("XV") pictures through xvidcore: a decoder that keeps its picture in its own planes,
// and the conversion of such planes to the screen's formats.
#pragma once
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
    CVmvXvidDecoder() = default;
    ~CVmvXvidDecoder();
    CVmvXvidDecoder(const CVmvXvidDecoder&) = delete;
    CVmvXvidDecoder& operator=(const CVmvXvidDecoder&) = delete;

    // Makes the decoder (its size comes from the stream); false when xvidcore refuses.
    bool Create();
    void Destroy();
    bool IsCreated() const { return m_Handle != nullptr; }

    // Decodes one frame of the stream. picture receives the decoded planes (the decoder's, valid
    // until the next call) when the frame gave a picture, and stays empty when it gave none (a
    // stream header alone). False on an error of the decoder or a stream header announcing a
    // picture larger than 4096 pixels a side.
    bool Decode(const uint8_t* data, size_t size, VmvYuvPicture& picture);

private:
    void* m_Handle = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    std::vector<uint8_t> m_Planes;
};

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
