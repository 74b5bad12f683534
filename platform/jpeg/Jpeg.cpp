#include "platform/jpeg/Jpeg.h"

#include <turbojpeg.h>

#include <climits>
#include <cstring>

namespace
{
tjhandle Decoder(JpegProperties* properties) { return static_cast<tjhandle>(properties->decoder); }

int32_t ReadParams(JpegProperties* p)
{
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(Decoder(p), p->jpegBuffer, p->jpegSize, &width, &height, &subsampling, &colourspace) != 0)
        return JPEG_ERROR_HEADER;
    p->jpegWidth = width;
    p->jpegHeight = height;
    p->jpegChannels = colourspace == TJCS_GRAY ? 1 : colourspace == TJCS_CMYK || colourspace == TJCS_YCCK ? 4 : 3;
    return JPEG_OK;
}

int32_t ReadImage(JpegProperties* p)
{
    if (!p->dibBytes || p->dibChannels != 3 || p->dibWidth <= 0 || p->dibHeight <= 0 || p->dibPadBytes < 0 ||
        (p->dibColor != JPEG_COLOR_BGR && p->dibColor != JPEG_COLOR_RGB))
        return JPEG_ERROR_ARGUMENT;
    int32_t status = ReadParams(p);
    if (status != JPEG_OK)
        return status;
    // The library would scale a picture to a smaller destination: the engine's buffers have the
    // picture's own size or the picture is refused.
    if (p->jpegWidth != p->dibWidth || p->jpegHeight != p->dibHeight)
        return JPEG_ERROR_SIZE;
    const long long pitch = static_cast<long long>(p->dibWidth) * 3 + p->dibPadBytes;
    if (pitch > INT_MAX)
        return JPEG_ERROR_ARGUMENT;
    const int format = p->dibColor == JPEG_COLOR_BGR ? TJPF_BGR : TJPF_RGB;
    if (tjDecompress2(Decoder(p), p->jpegBuffer, p->jpegSize, p->dibBytes, p->dibWidth, static_cast<int>(pitch),
                      p->dibHeight, format, 0) == 0)
        return JPEG_OK;
    // A warning (data that ends early, a damaged entropy segment) still delivers every row; a
    // fatal error stops part way, so the rows are cleared rather than left half written.
    if (tjGetErrorCode(Decoder(p)) == TJERR_WARNING)
        return JPEG_ERROR_TRUNCATED;
    for (int32_t y = 0; y < p->dibHeight; ++y)
        std::memset(p->dibBytes + y * pitch, 0, static_cast<size_t>(p->dibWidth) * 3);
    return JPEG_ERROR_DECODE;
}
} // namespace

int32_t JpegInit(JpegProperties* properties)
{
    if (!properties)
        return JPEG_ERROR_ARGUMENT;
    if (!properties->decoder)
        properties->decoder = tjInitDecompress();
    return properties->decoder ? JPEG_OK : JPEG_ERROR_MEMORY;
}

int32_t JpegRead(JpegProperties* properties, JpegReadType type)
{
    if (!properties || !properties->decoder || !properties->jpegBuffer || properties->jpegSize == 0)
        return JPEG_ERROR_ARGUMENT;
    switch (type)
    {
    case JPEG_READ_PARAMS_FROM_BUFFER:
        return ReadParams(properties);
    case JPEG_READ_IMAGE_FROM_BUFFER:
        return ReadImage(properties);
    }
    return JPEG_ERROR_ARGUMENT;
}

int32_t JpegFree(JpegProperties* properties)
{
    if (!properties)
        return JPEG_ERROR_ARGUMENT;
    if (properties->decoder)
        tjDestroy(Decoder(properties));
    properties->decoder = nullptr;
    return JPEG_OK;
}

bool JpegEncode(const unsigned char* pixels, int32_t width, int32_t height, int32_t pitch, JpegColorOrder order,
                int32_t quality, std::vector<unsigned char>& output)
{
    output.clear();
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 3 || quality < 1 || quality > 100)
        return false;
    tjhandle encoder = tjInitCompress();
    if (!encoder)
        return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int format = order == JPEG_COLOR_BGR ? TJPF_BGR : TJPF_RGB;
    bool ok = tjCompress2(encoder, pixels, width, pitch, height, format, &jpeg, &size, TJSAMP_444, quality,
                          TJFLAG_ACCURATEDCT) == 0;
    if (ok)
        output.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(encoder);
    return ok;
}
