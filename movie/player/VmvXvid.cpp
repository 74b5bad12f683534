#include "movie/player/VmvXvid.h"

#include <xvid.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>

namespace
{
// xvidcore's tables are made once for the process.
void InitXvid()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xvid_gbl_init_t init{};
        init.version = XVID_VERSION;
        xvid_global(nullptr, XVID_GBL_INIT, &init, nullptr);
    });
}

// A stream frame holds at most a stream header and a picture; a few more rounds tolerate
// stuffing without letting a damaged stream loop.
constexpr int MAX_DECODE_ROUNDS = 4;

// Bits of a payload, the most significant first; reading past the end marks the reader.
class BitReader
{
public:
    BitReader(const uint8_t* data, size_t size) : m_Data(data), m_Bits(uint64_t(size) * 8) {}
    uint32_t Get(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
        {
            if (m_At >= m_Bits)
            {
                m_bOver = true;
                return 0;
            }
            value = value << 1 | uint32_t(m_Data[m_At >> 3] >> (7 - (m_At & 7)) & 1);
            ++m_At;
        }
        return value;
    }
    bool Over() const { return m_bOver; }

private:
    const uint8_t* m_Data;
    uint64_t m_Bits;
    uint64_t m_At = 0;
    bool m_bOver = false;
};

// The picture size of a video object layer header, read from the bits after its start code
// (MPEG-4 Visual, video_object_layer() up to video_object_layer_height); false when the header
// ends first, when its time increment resolution is 0 (the field after it has no size then) or
// when its shape is not rectangular (it carries no size).
bool ReadLayerSize(const uint8_t* data, size_t size, int32_t& width, int32_t& height)
{
    constexpr uint32_t SHAPE_RECTANGULAR = 0, SHAPE_GRAYSCALE = 3, EXTENDED_PAR = 15;
    BitReader bits(data, size);
    bits.Get(1); // random_accessible_vol
    bits.Get(8); // video_object_type_indication
    uint32_t verid = 1;
    if (bits.Get(1)) // is_object_layer_identifier
    {
        verid = bits.Get(4);
        bits.Get(3); // video_object_layer_priority
    }
    if (bits.Get(4) == EXTENDED_PAR) // aspect_ratio_info
        bits.Get(16);                // par_width, par_height
    if (bits.Get(1)) // vol_control_parameters
    {
        bits.Get(3);     // chroma_format, low_delay
        if (bits.Get(1)) // vbv_parameters: rates, buffer size and occupancy with their markers
            bits.Get(79);
    }
    const uint32_t shape = bits.Get(2);
    if (shape == SHAPE_GRAYSCALE && verid != 1)
        bits.Get(4); // video_object_layer_shape_extension
    bits.Get(1);     // marker
    const uint32_t resolution = bits.Get(16);
    bits.Get(1); // marker
    if (resolution == 0)
        return false;
    if (bits.Get(1)) // fixed_vop_rate: the increment takes the bits of resolution - 1, at least one
    {
        int increment = 1;
        while (increment < 16 && (resolution - 1) >> increment)
            ++increment;
        bits.Get(increment);
    }
    if (shape != SHAPE_RECTANGULAR)
        return false;
    bits.Get(1);
    width = int32_t(bits.Get(13));
    bits.Get(1);
    height = int32_t(bits.Get(13));
    return !bits.Over();
}
} // namespace

bool VmvXvidHeadersFit(const uint8_t* data, size_t size, int32_t maxWidth, int32_t maxHeight)
{
    // Start codes 00 00 01 20 to 00 00 01 2F open a video object layer; the coded data between
    // start codes never holds their prefix.
    for (size_t at = 0; data && size >= 4 && at <= size - 4; ++at)
    {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1 || (data[at + 3] & 0xF0) != 0x20)
            continue;
        int32_t width = 0, height = 0;
        if (!ReadLayerSize(data + at + 4, size - at - 4, width, height) || width <= 0 || height <= 0 ||
            width > maxWidth || height > maxHeight)
            return false;
        at += 3;
    }
    return true;
}

void CVmvXvidDecoder::SetMaxSize(int32_t width, int32_t height)
{
    m_nMaxWidth = std::clamp(width, 0, VMV_MAX_PICTURE_SIDE);
    m_nMaxHeight = std::clamp(height, 0, VMV_MAX_PICTURE_SIDE);
}

CVmvXvidDecoder::~CVmvXvidDecoder() { Destroy(); }

bool CVmvXvidDecoder::Create()
{
    Destroy();
    InitXvid();
    xvid_dec_create_t create{};
    create.version = XVID_VERSION;
    create.width = 0;
    create.height = 0;
    if (xvid_decore(nullptr, XVID_DEC_CREATE, &create, nullptr) < 0 || !create.handle)
        return false;
    m_Handle = create.handle;
    m_nWidth = m_nHeight = 0;
    m_Planes.clear();
    return true;
}

void CVmvXvidDecoder::Destroy()
{
    if (m_Handle)
        xvid_decore(m_Handle, XVID_DEC_DESTROY, nullptr, nullptr);
    m_Handle = nullptr;
}

bool CVmvXvidDecoder::Decode(const uint8_t* data, size_t size, VmvYuvPicture& picture)
{
    picture = VmvYuvPicture();
    if (!m_Handle || size > size_t(INT_MAX) || !VmvXvidHeadersFit(data, size, m_nMaxWidth, m_nMaxHeight))
        return false;
    const uint8_t* at = data;
    int left = int(size);
    bool layer = false; // a stream header was in the frame
    for (int round = 0; round < MAX_DECODE_ROUNDS && left > 0; ++round)
    {
        // The picture goes into planes of our own, laid out as I420 at an even size.
        const size_t stride = size_t(m_nWidth + 1) & ~size_t(1), rows = size_t(m_nHeight + 1) & ~size_t(1);
        xvid_dec_frame_t frame{};
        frame.version = XVID_VERSION;
        frame.bitstream = const_cast<uint8_t*>(at);
        frame.length = left;
        frame.general = XVID_LOWDELAY;
        uint8_t* const u = m_Planes.data() + stride * rows;
        uint8_t* const v = u + (stride / 2) * (rows / 2);
        if (stride && rows)
        {
            // Each plane given by its own pointer and stride, whatever the picture's parity.
            frame.output.csp = XVID_CSP_PLANAR;
            frame.output.plane[0] = m_Planes.data();
            frame.output.plane[1] = u;
            frame.output.plane[2] = v;
            frame.output.stride[0] = int(stride);
            frame.output.stride[1] = frame.output.stride[2] = int(stride / 2);
        }
        else
            frame.output.csp = XVID_CSP_NULL; // no stream header yet: nothing to decode into
        xvid_dec_stats_t stats{};
        stats.version = XVID_VERSION;
        const int used = xvid_decore(m_Handle, XVID_DEC_DECODE, &frame, &stats);
        if (used < 0)
            return false;
        if (stats.type == XVID_TYPE_VOL)
        {
            const int32_t w = stats.data.vol.width, h = stats.data.vol.height;
            if (w <= 0 || h <= 0 || w > m_nMaxWidth || h > m_nMaxHeight)
                return false;
            m_nWidth = w;
            m_nHeight = h;
            layer = true;
            const size_t evenW = size_t(w + 1) & ~size_t(1), evenH = size_t(h + 1) & ~size_t(1);
            m_Planes.assign(evenW * evenH * 3 / 2, 0);
        }
        else if (stats.type > 0 && stride && rows)
        {
            picture.plane[0] = m_Planes.data();
            picture.plane[1] = u;
            picture.plane[2] = v;
            picture.stride[0] = int32_t(stride);
            picture.stride[1] = picture.stride[2] = int32_t(stride / 2);
            picture.width = m_nWidth;
            picture.height = m_nHeight;
        }
        if (used == 0)
            break;
        at += used;
        left -= used;
    }
    // Data that gave neither a picture nor a stream header is no frame of a stream the decoder
    // knows (a damaged stream, or pictures before any stream header).
    return picture.plane[0] || layer;
}

bool VmvConvertYuv(const VmvYuvPicture& picture, int32_t width, int32_t height, VmvRgbFormat format, uint8_t* target,
                   int32_t strideBytes)
{
    if (!picture.plane[0] || !picture.plane[1] || !picture.plane[2] || width <= 0 || height <= 0 ||
        width > picture.width || height > picture.height)
        return false;
    // xvidcore converts one layout of planes: YV12 in one block (luminance, then V, then U, the
    // chroma rows half as long), of even size.
    const size_t w = size_t(width + 1) & ~size_t(1), h = size_t(height + 1) & ~size_t(1);
    const size_t cw = w / 2, ch = h / 2;
    std::vector<uint8_t> block(w * h + 2 * cw * ch);
    uint8_t* v = block.data() + w * h;
    uint8_t* u = v + cw * ch;
    const size_t rows[3] = {size_t(height), (size_t(height) + 1) / 2, (size_t(height) + 1) / 2};
    const size_t columns[3] = {size_t(width), (size_t(width) + 1) / 2, (size_t(width) + 1) / 2};
    uint8_t* const out[3] = {block.data(), u, v};
    const size_t strides[3] = {w, cw, cw};
    for (int i = 0; i < 3; ++i)
        for (size_t y = 0; y < rows[i]; ++y)
            std::memcpy(out[i] + y * strides[i], picture.plane[i] + ptrdiff_t(y) * picture.stride[i], columns[i]);
    InitXvid();
    xvid_gbl_convert_t convert{};
    convert.version = XVID_VERSION;
    convert.input.csp = XVID_CSP_YV12;
    convert.input.plane[0] = block.data();
    convert.input.stride[0] = int(w);
    convert.output.csp = format == VmvRgbFormat::Rgb555   ? XVID_CSP_RGB555
                         : format == VmvRgbFormat::Rgb565 ? XVID_CSP_RGB565
                                                          : XVID_CSP_BGRA;
    // The converters work on 2 x 2 blocks: an odd size goes through a block of even size.
    const size_t bytes = format == VmvRgbFormat::Bgra32 ? 4 : 2;
    const bool even = w == size_t(width) && h == size_t(height);
    std::vector<uint8_t> rgb(even ? 0 : w * h * bytes);
    convert.output.plane[0] = even ? target : rgb.data();
    convert.output.stride[0] = even ? strideBytes : int(w * bytes);
    convert.width = int(w);
    convert.height = int(h);
    convert.interlacing = 0;
    if (xvid_global(nullptr, XVID_GBL_CONVERT, &convert, nullptr) < 0)
        return false;
    if (!even)
        for (size_t y = 0; y < size_t(height); ++y)
            std::memcpy(target + ptrdiff_t(y) * strideBytes, rgb.data() + y * w * bytes, size_t(width) * bytes);
    return true;
}

CVmvXvidEncoder::~CVmvXvidEncoder()
{
    if (m_Handle)
        xvid_encore(m_Handle, XVID_ENC_DESTROY, nullptr, nullptr);
}

bool CVmvXvidEncoder::Create(int32_t width, int32_t height, int32_t fpsNumerator, int32_t fpsDenominator)
{
    InitXvid();
    xvid_enc_create_t create{};
    create.version = XVID_VERSION;
    create.width = width;
    create.height = height;
    create.fincr = fpsDenominator;
    create.fbase = fpsNumerator;
    create.max_key_interval = 30;
    if (xvid_encore(nullptr, XVID_ENC_CREATE, &create, nullptr) < 0 || !create.handle)
        return false;
    m_Handle = create.handle;
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

bool CVmvXvidEncoder::Encode(const uint32_t* pixels, std::vector<uint8_t>& payload)
{
    if (!m_Handle)
        return false;
    std::vector<uint8_t> buffer(size_t(m_nWidth) * size_t(m_nHeight) * 4 + 4096);
    xvid_enc_frame_t frame{};
    frame.version = XVID_VERSION;
    frame.input.csp = XVID_CSP_BGRA;
    frame.input.plane[0] = const_cast<uint32_t*>(pixels);
    frame.input.stride[0] = m_nWidth * 4;
    frame.vop_flags = XVID_VOP_HALFPEL;
    frame.motion = XVID_ME_ADVANCEDDIAMOND16 | XVID_ME_HALFPELREFINE16;
    frame.type = XVID_TYPE_AUTO;
    frame.quant = 4;
    frame.bitstream = buffer.data();
    frame.length = int(buffer.size());
    const int size = xvid_encore(m_Handle, XVID_ENC_ENCODE, &frame, nullptr);
    if (size < 0)
        return false;
    payload.assign(buffer.begin(), buffer.begin() + size);
    return true;
}
