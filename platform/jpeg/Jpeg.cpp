#include "platform/jpeg/Jpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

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

// The checks before a decode: the destination's shape, the picture's header and size.
int32_t CheckImage(JpegProperties* p, int32_t channels)
{
    if (p->dibChannels != channels || p->dibWidth <= 0 || p->dibHeight <= 0 || p->dibPadBytes < 0 ||
        (p->dibColor != JPEG_COLOR_BGR && p->dibColor != JPEG_COLOR_RGB))
        return JPEG_ERROR_ARGUMENT;
    int32_t status = ReadParams(p);
    if (status != JPEG_OK)
        return status;
    // The library would scale a picture to a smaller destination: the engine's buffers have the
    // picture's own size or the picture is refused.
    if (p->jpegWidth != p->dibWidth || p->jpegHeight != p->dibHeight)
        return JPEG_ERROR_SIZE;
    return JPEG_OK;
}

int32_t ReadImage(JpegProperties* p)
{
    if (!p->dibBytes || (p->dibChannels != 3 && p->dibChannels != 4))
        return JPEG_ERROR_ARGUMENT;
    const int32_t channels = p->dibChannels;
    int32_t status = CheckImage(p, channels);
    if (status != JPEG_OK)
        return status;
    const long long pitch = static_cast<long long>(p->dibWidth) * channels + p->dibPadBytes;
    if (pitch > INT_MAX)
        return JPEG_ERROR_ARGUMENT;
    const bool bgr = p->dibColor == JPEG_COLOR_BGR;
    const int format = channels == 3 ? (bgr ? TJPF_BGR : TJPF_RGB) : (bgr ? TJPF_BGRA : TJPF_RGBA);
    if (tjDecompress2(Decoder(p), p->jpegBuffer, p->jpegSize, p->dibBytes, p->dibWidth, static_cast<int>(pitch),
                      p->dibHeight, format, 0) == 0)
        return JPEG_OK;
    // A warning (data that ends early, a damaged entropy segment) still delivers every row; a
    // fatal error stops part way, so the rows are cleared rather than left half written (black,
    // the fourth byte 0xFF as the library writes it).
    if (tjGetErrorCode(Decoder(p)) == TJERR_WARNING)
        return JPEG_ERROR_TRUNCATED;
    for (int32_t y = 0; y < p->dibHeight; ++y)
    {
        unsigned char* row = p->dibBytes + y * pitch;
        std::memset(row, 0, static_cast<size_t>(p->dibWidth) * channels);
        if (channels == 4)
            for (int32_t x = 0; x < p->dibWidth; ++x)
                row[4 * x + 3] = 0xFF;
    }
    return JPEG_ERROR_DECODE;
}

// The library's error handling for the row reader: a fatal error jumps back, a warning is noted
// (as the TurboJPEG interface does it, which goes on after a warning).
struct RowReaderErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf back;
    bool warning;
};

void ExitOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<RowReaderErrors*>(info->err)->back, 1);
}

void NoteMessage(j_common_ptr info, int level)
{
    if (level < 0)
        reinterpret_cast<RowReaderErrors*>(info->err)->warning = true;
}

void NoOutput(j_common_ptr) {}

// Rows handed over at a time: a strip that stays in the cache until it is converted.
constexpr int32_t kStripRows = 16;

// Decodes through the library's scanline reader into the strip buffer (width x 3 x kStripRows
// bytes). Nothing here has a destructor: a fatal error jumps back over the library's frames to
// the setjmp below.
int32_t DecodeRows(JpegProperties* p, JpegRowSink sink, void* context, unsigned char* strip)
{
    jpeg_decompress_struct info;
    RowReaderErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = ExitOnError;
    errors.manager.emit_message = NoteMessage;
    errors.manager.output_message = NoOutput;
    errors.warning = false;
    const int32_t rowBytes = p->dibWidth * 3;
    if (setjmp(errors.back))
    {
        jpeg_destroy_decompress(&info);
        return JPEG_ERROR_DECODE;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(p->jpegBuffer), p->jpegSize);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = p->dibColor == JPEG_COLOR_BGR ? JCS_EXT_BGR : JCS_EXT_RGB;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    jpeg_start_decompress(&info);
    if (int32_t(info.output_width) != p->dibWidth || int32_t(info.output_height) != p->dibHeight ||
        info.output_components != 3)
    {
        jpeg_destroy_decompress(&info);
        return JPEG_ERROR_SIZE;
    }
    JSAMPROW rows[kStripRows];
    while (info.output_scanline < info.output_height)
    {
        const int32_t first = int32_t(info.output_scanline);
        const int32_t count = std::min<int32_t>(kStripRows, int32_t(info.output_height) - first);
        for (int32_t i = 0; i < count; ++i)
            rows[i] = strip + size_t(i) * size_t(rowBytes);
        int32_t read = 0;
        while (read < count)
            read += int32_t(jpeg_read_scanlines(&info, rows + read, JDIMENSION(count - read)));
        sink(context, strip, rowBytes, first, count);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return errors.warning ? JPEG_ERROR_TRUNCATED : JPEG_OK;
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

int32_t JpegReadRows(JpegProperties* properties, JpegRowSink sink, void* context)
{
    if (!properties || !properties->decoder || !properties->jpegBuffer || properties->jpegSize == 0 || !sink)
        return JPEG_ERROR_ARGUMENT;
    int32_t status = CheckImage(properties, 3);
    if (status != JPEG_OK)
        return status;
    if (properties->dibWidth > INT_MAX / 3 / kStripRows)
        return JPEG_ERROR_ARGUMENT;
    std::vector<unsigned char> strip;
    try
    {
        strip.resize(size_t(properties->dibWidth) * 3 * kStripRows);
    }
    catch (const std::bad_alloc&)
    {
        return JPEG_ERROR_MEMORY;
    }
    return DecodeRows(properties, sink, context, strip.data());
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
