/*
 * Reads and writes TGA pictures. A header is read, then checked against the bytes left in the
 * reader, and then the optional colour map and the pixels are decoded into surfaces whose formats
 * follow the header's depths. Load and LoadWithPalette both run ReadHeader, CheckHeader, surface
 * setup and Decode in that order, and LoadWithPalette reads the colour map between the last two.
 * DecodeToRgba goes on to turn each pixel, through the colour map when there is one, into four
 * bytes. Write converts a surface to 32-bit or 16-bit true colour and passes its rows to Encode,
 * which lays out the header and stores the pixels raw or run-length packed.
 */
#include "display/TgaDecoder.h"

#include "display/Blit.h"
#include "display/Surface.h"
#include "platform/files/Reader.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace
{
// Stores the text only when the caller passed somewhere to put it, and answers false so that a
// check can return its result directly.
bool Refuse(std::string* reason, const char* text)
{
    if (reason)
        *reason = text;
    return false;
}

// These are the four image types read here: colour-mapped and true colour, each stored raw or
// run-length packed.
bool IsDecodedType(uint8_t type)
{
    return type == TGA_COLOR_MAPPED || type == TGA_TRUE_COLOR || type == TGA_COLOR_MAPPED_RLE ||
           type == TGA_TRUE_COLOR_RLE;
}

bool IsRunLength(uint8_t type) { return type == TGA_COLOR_MAPPED_RLE || type == TGA_TRUE_COLOR_RLE; }

// Reads the stored pixels, top row first in the output, into rows of stride bytes.
bool ReadPixels(CReader& in, const TgaHeader& header, uint8_t* first, ptrdiff_t stride)
{
    const uint32_t bytes = TgaDecoder::StoredBytesPerPixel(header);
    const size_t rowLength = size_t(header.width) * bytes;
    // Without the top-row bit, the file stores the bottom row first. For example, with height 4,
    // file row 0 lands at output row 3.
    const bool topFirst = (header.descriptor & TGA_TOP_ROW_FIRST) != 0;
    auto row = [&](uint32_t fileRow) {
        const uint32_t y = topFirst ? fileRow : header.height - 1 - fileRow;
        return first + ptrdiff_t(y) * stride;
    };
    // For raw data, each file row is read straight into its output row, and any short read fails
    // the whole decode.
    if (!IsRunLength(header.imageType))
    {
        for (uint32_t r = 0; r < header.height; ++r)
            if (!in.Read(row(r), rowLength))
                return false;
        return true;
    }
    // Packets of one pixel repeated or of raw pixels, crossing row ends; whatever the stream
    // does not reach stays zero, and no packet writes past the picture.
    std::vector<uint8_t> buffer(rowLength * header.height, 0);
    const size_t total = buffer.size();
    // This counts bytes, not pixels, so it always moves in whole pixels of the stored width.
    size_t filled = 0;
    uint8_t pixel[4];
    while (filled < total && !in.AtEnd())
    {
        // In the packet header, the high bit marks a repeat packet and the low seven bits hold the
        // count minus one. So 0x83 repeats one pixel four times, and 0x02 carries three raw
        // pixels.
        const uint8_t h = in.U8();
        const size_t count = size_t(h & 0x7F) + 1;
        if (h & 0x80)
        {
            if (!in.Read(pixel, bytes))
                break;
            // The run is cut at total, so a packet longer than what is left of the picture never
            // writes past the buffer.
            for (size_t i = 0; i < count && filled < total; ++i, filled += bytes)
                std::memcpy(&buffer[filled], pixel, bytes);
        }
        else
        {
            // A raw packet is clamped in the same way. If the reader runs dry, the loop breaks and
            // the rest of the buffer keeps its zeros.
            const size_t n = std::min(count * bytes, total - filled);
            if (!in.Read(&buffer[filled], n))
                break;
            filled += n;
        }
    }
    // The buffer is in file order because packets cross row ends, so rows are placed only now,
    // flipped when the file stores the bottom row first.
    for (uint32_t r = 0; r < header.height; ++r)
        std::memcpy(row(r), &buffer[size_t(r) * rowLength], rowLength);
    return true;
}

// Reads a little-endian value of one to four bytes. For example, {0x34, 0x12} with 2 bytes gives
// 0x1234.
uint32_t LoadValue(const uint8_t* p, uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// A pixel value of a format as red, green, blue, alpha bytes.
void ToRgba(const CPixelFormat& format, uint32_t value, uint8_t* out)
{
    // Widens the value to A8R8G8B8. A format without an alpha mask gets full alpha, 255, whatever
    // the conversion produced.
    const uint32_t argb = ConvertPixelValue(CPixelFormat::FromId(PF_A8R8G8B8), format, value);
    out[0] = uint8_t(argb >> 16);
    out[1] = uint8_t(argb >> 8);
    out[2] = uint8_t(argb);
    out[3] = format.alphaMask ? uint8_t(argb >> 24) : 255;
}
// Reads the fixed fields in file order and answers the reader's state once, so a single check
// covers every read. It does not skip the ID, which lets ReadHeaderFromFile use it on exactly
// TGA_HEADER_SIZE bytes.
bool ReadHeaderFields(CReader& in, TgaHeader& header)
{
    // Starting from a default header means no field left over from an earlier header survives a
    // short read.
    header = TgaHeader();
    header.idLength = in.U8();
    header.colorMapType = in.U8();
    header.imageType = in.U8();
    header.colorMapFirst = in.U16();
    header.colorMapLength = in.U16();
    header.colorMapEntrySize = in.U8();
    header.xOrigin = in.U16();
    header.yOrigin = in.U16();
    header.width = in.U16();
    header.height = in.U16();
    header.pixelDepth = in.U8();
    header.descriptor = in.U8();
    return in.Ok();
}
// The format of pixels (or colour-map entries) of a depth: 8 and 15 or 16 bits as the caller
// says, 24 and 32 bits true colour; no format for another depth.
CPixelFormat FormatOfDepth(uint8_t depth, uint32_t eightBits, uint32_t sixteenBits)
{
    switch (depth)
    {
    case 8:
        return CPixelFormat::FromId(eightBits);
    case 15:
    case 16:
        return CPixelFormat::FromId(sixteenBits);
    case 24:
        return CPixelFormat::FromId(PF_R8G8B8);
    case 32:
        return CPixelFormat::FromId(PF_A8R8G8B8);
    }
    return CPixelFormat();
}
} // namespace

namespace TgaDecoder
{
// On success the reader stands past the image ID, at the colour map or, when there is none, at the
// pixels.
bool ReadHeader(CReader& in, TgaHeader& header)
{
    if (!ReadHeaderFields(in, header))
        return false;
    if (header.idLength)
        in.Skip(header.idLength);
    return in.Ok();
}

// Reads only the fixed fields from the file's current position. The ID is not skipped, so the file
// is left just past those fields.
bool ReadHeaderFromFile(FILE* file, TgaHeader& header)
{
    uint8_t bytes[TGA_HEADER_SIZE];
    if (!file || std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes)
        return false;
    CReader in(bytes, sizeof bytes);
    return ReadHeaderFields(in, header);
}

// 8-bit pixels are palette indices. 15- and 16-bit pixels are indices only when the header
// declares a colour map, and 5-5-5 true colour otherwise.
CPixelFormat GetPixelFormat(const TgaHeader& header)
{
    return FormatOfDepth(header.pixelDepth, PF_PALETTE8, header.colorMapType != 0 ? PF_PALETTE16 : PF_R5G5B5);
}

CPixelFormat GetPaletteFormat(const TgaHeader& header)
{
    // 8-bit map entries are taken as R3G3B2, and 15- or 16-bit entries as R5G5B5.
    return FormatOfDepth(header.colorMapEntrySize, PF_R3G3B2, PF_R5G5B5);
}

// Rounds up, so depth 15 stores 2 bytes and depth 24 stores 3.
uint32_t StoredBytesPerPixel(const TgaHeader& header) { return (uint32_t(header.pixelDepth) + 7) / 8; }

bool IsColorMapped(const CPixelFormat& format)
{
    const uint32_t id = format.GetId();
    return id == PF_PALETTE8 || id == PF_PALETTE16;
}

// The caller's reason receives only the first failed check.
bool CheckHeader(const CReader& in, const TgaHeader& header, std::string* reason)
{
    if (header.width == 0 || header.height == 0)
        return Refuse(reason, "the picture has no pixels");
    const CPixelFormat format = GetPixelFormat(header);
    if (format.bitsPerPixel == 0)
        return Refuse(reason, "pixel depth not read (8, 15, 16, 24 or 32 bits)");
    if (!IsDecodedType(header.imageType))
        return Refuse(reason, "image type not read (1, 2, 9 or 10)");
    uint64_t mapBytes = 0;
    if (IsColorMapped(format))
    {
        if (header.colorMapType == 0 || header.colorMapLength == 0)
            return Refuse(reason, "colour-mapped pixels without a colour map");
        if (GetPaletteFormat(header).bitsPerPixel == 0)
            return Refuse(reason, "colour-map entry size not read (8, 15, 16, 24 or 32 bits)");
        if (header.colorMapFirst > header.colorMapLength)
            return Refuse(reason, "colour-map first index past the map");
        // Only entries from colorMapFirst on are counted, which is what ReadPalette reads. For
        // example, length 256, first 0 and 24-bit entries give 768 bytes. For other image types,
        // mapBytes stays zero.
        if (header.imageType == TGA_COLOR_MAPPED || header.imageType == TGA_COLOR_MAPPED_RLE)
            mapBytes = uint64_t(header.colorMapLength - header.colorMapFirst) * (GetPaletteFormat(header).bitsPerPixel / 8);
    }
    if (mapBytes > in.Remaining())
        return Refuse(reason, "the colour map runs past the end of the file");
    const uint64_t pixels = uint64_t(header.width) * header.height;
    const uint64_t data = in.Remaining() - mapBytes;
    // A run-length packet holds at most 128 pixels in at least one byte, so data × 128 bounds what
    // a packed stream can cover. Raw data must hold every pixel: 100 × 100 at 24 bits needs 30000
    // bytes.
    if (IsRunLength(header.imageType) ? pixels > data * 128 : pixels * StoredBytesPerPixel(header) > data)
        return Refuse(reason, "the pixel data is shorter than the picture");
    return true;
}

// True-colour types leave the palette untouched. The palette surface must already have the map's
// entry size and room for colorMapLength entries, and the entries before colorMapFirst are not
// written.
bool ReadPalette(CReader& in, const TgaHeader& header, CSurface& palette)
{
    if (header.imageType != TGA_COLOR_MAPPED && header.imageType != TGA_COLOR_MAPPED_RLE)
        return true;
    const uint32_t entryBytes = palette.format.bitsPerPixel / 8;
    if (header.colorMapFirst > header.colorMapLength || entryBytes == 0 ||
        entryBytes != GetPaletteFormat(header).bitsPerPixel / 8 ||
        uint64_t(palette.width) * palette.height < header.colorMapLength)
        return false;
    CSurfaceLock lock(palette, SURFACE_LOCK_WRITE);
    if (!palette.pixels)
        return false;
    // Entries are contiguous from the palette's first pixel.
    const size_t count = size_t(header.colorMapLength - header.colorMapFirst);
    return in.Read(palette.pixels + size_t(header.colorMapFirst) * entryBytes, count * entryBytes);
}

// The surface may be larger than the picture, and only its top-left area of header size is
// written. The stride is pitch × bytes, so pitch counts pixels here, as the pitch ≥ width check
// assumes.
bool Decode(CReader& in, const TgaHeader& header, CSurface& surface)
{
    if (!IsDecodedType(header.imageType))
        return false;
    const uint32_t bytes = StoredBytesPerPixel(header);
    if (surface.width < header.width || surface.height < header.height || surface.BytesPerPixel() != bytes ||
        bytes == 0 || surface.pitch < int32_t(surface.width))
        return false;
    CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
    if (!surface.pixels)
        return false;
    return ReadPixels(in, header, surface.pixels, ptrdiff_t(surface.pitch) * bytes);
}

// Decodes from the file's current position, then moves the file to wherever the reader stopped,
// whether or not the decode succeeded.
bool DecodeFromFile(FILE* file, const TgaHeader& header, CSurface& surface)
{
    if (!file)
        return false;
    const long start = std::ftell(file);
    if (start < 0)
        return false;
    CFileSource source(file);
    CReader in(source);
    in.Seek(uint64_t(start));
    const bool ok = Decode(in, header, surface);
    std::fseek(file, long(in.Tell()), SEEK_SET);
    return ok;
}

// The surface takes the header's size and pixel format before the pixels are decoded into it.
bool Load(CReader& in, CMemorySurface& surface)
{
    TgaHeader header;
    if (!ReadHeader(in, header) || !CheckHeader(in, header))
        return false;
    surface.Initialize(header.width, header.height, GetPixelFormat(header));
    return Decode(in, header, surface);
}

bool LoadWithPalette(CReader& in, CMemorySurface& surface, CMemorySurface& palette)
{
    TgaHeader header;
    if (!ReadHeader(in, header) || !CheckHeader(in, header))
        return false;
    surface.Initialize(header.width, header.height, GetPixelFormat(header));
    // The max with 1 gives a picture without a colour map a one-entry palette rather than an empty
    // one.
    palette.Initialize(std::max<uint32_t>(header.colorMapLength, 1), 1, GetPaletteFormat(header));
    return ReadPalette(in, header, palette) && Decode(in, header, surface);
}

// Dimensions are capped at 65535 because the header stores them in 16-bit fields. Surfaces of 24
// bits or more are blitted to A8R8G8B8 and others to R5G5B5, then stored raw with the top row
// first.
bool Write(std::ostream& out, CSurface& surface)
{
    if (surface.width == 0 || surface.height == 0 || surface.width > 0xFFFF || surface.height > 0xFFFF)
        return false;
    const bool wide = surface.format.bitsPerPixel >= 24;
    CMemorySurface copy(surface.width, surface.height, CPixelFormat::FromId(wide ? PF_A8R8G8B8 : PF_R5G5B5));
    BlitSurface(copy, surface);
    TgaPicture picture;
    picture.imageType = TGA_TRUE_COLOR;
    picture.pixelDepth = wide ? 32 : 16;
    picture.descriptor = TGA_TOP_ROW_FIRST;
    picture.width = uint16_t(surface.width);
    picture.height = uint16_t(surface.height);
    const size_t bytes = wide ? 4 : 2;
    {
        CSurfaceLock lock(copy, SURFACE_LOCK_READ);
        if (!copy.pixels)
            return false;
        for (uint32_t y = 0; y < copy.height; ++y)
        {
            const uint8_t* row = copy.PixelAddress(0, int32_t(y));
            // Copies width × bytes from each row, so any pitch padding stays out of the picture.
            picture.pixels.insert(picture.pixels.end(), row, row + copy.width * bytes);
        }
    }
    std::vector<uint8_t> bytesOut;
    if (!TgaEncoder::Encode(picture, bytesOut))
        return false;
    out.write(reinterpret_cast<const char*>(bytesOut.data()), std::streamsize(bytesOut.size()));
    return bool(out);
}

// The output is width × height × 4 bytes of red, green, blue and alpha, top row first. On failure,
// reason tells which stage refused.
bool DecodeToRgba(CReader& in, uint32_t& width, uint32_t& height, std::vector<uint8_t>& rgba, std::string* reason)
{
    TgaHeader header;
    if (!ReadHeader(in, header))
        return Refuse(reason, "the file is shorter than a TGA header");
    if (!CheckHeader(in, header, reason))
        return false;
    const CPixelFormat format = GetPixelFormat(header);
    CMemorySurface picture(header.width, header.height, format);
    CMemorySurface palette;
    const bool mapped = IsColorMapped(format);
    if (mapped)
    {
        palette.Initialize(header.colorMapLength, 1, GetPaletteFormat(header));
        if (!ReadPalette(in, header, palette))
            return Refuse(reason, "the colour map cannot be read");
    }
    if (!Decode(in, header, picture))
        return Refuse(reason, "the pixels cannot be read");
    width = header.width;
    height = header.height;
    rgba.assign(size_t(width) * height * 4, 0);
    CSurfaceLock pictureLock(picture, SURFACE_LOCK_READ);
    CSurfaceLock paletteLock(palette, SURFACE_LOCK_READ);
    // entryBytes is used only for colour-mapped pictures, whose palette was initialized from the
    // map's entry format.
    const uint32_t bytes = picture.BytesPerPixel(), entryBytes = palette.format.bitsPerPixel / 8;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* out = &rgba[(size_t(y) * width + x) * 4];
            uint32_t value = LoadValue(picture.PixelAddress(int32_t(x), int32_t(y)), bytes);
            if (!mapped)
                ToRgba(format, value, out);
            else if (value < header.colorMapLength && palette.pixels)
                ToRgba(palette.format, LoadValue(palette.pixels + size_t(value) * entryBytes, entryBytes), out);
            // else: past the map, transparent black
        }
    return true;
}
} // namespace TgaDecoder

namespace TgaEncoder
{
namespace
{
// Writes the value little-endian, low byte first.
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Packets over the whole pixel stream: runs of 2 to 128 equal pixels, raw packets otherwise.
void PackRuns(const std::vector<uint8_t>& pixels, size_t bytes, std::vector<uint8_t>& out)
{
    const size_t count = pixels.size() / bytes;
    auto same = [&](size_t a, size_t b) { return std::memcmp(&pixels[a * bytes], &pixels[b * bytes], bytes) == 0; };
    size_t i = 0;
    while (i < count)
    {
        size_t run = 1;
        while (i + run < count && run < 128 && same(i, i + run))
            ++run;
        if (run >= 2)
        {
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.insert(out.end(), &pixels[i * bytes], &pixels[i * bytes] + bytes);
            i += run;
            continue;
        }
        size_t raw = 1;
        // A raw packet stops before a pixel that begins a pair of equal pixels, so that pair
        // starts the next run. For example, A B C C gives a raw packet of A and B, then a run of
        // two C.
        while (i + raw < count && raw < 128 && !(i + raw + 1 < count && same(i + raw, i + raw + 1)))
            ++raw;
        // The header byte is the count minus one with the high bit clear, for example 1 for two
        // raw pixels.
        out.push_back(uint8_t(raw - 1));
        out.insert(out.end(), &pixels[i * bytes], &pixels[(i + raw) * bytes]);
        i += raw;
    }
}
} // namespace

// Fails when the pixel bytes are not exactly width × height × bytes, or when the ID is longer than
// its one-byte length allows. The picture's pixels are always taken top row first.
bool Encode(const TgaPicture& picture, std::vector<uint8_t>& output)
{
    output.clear();
    const size_t bytes = (size_t(picture.pixelDepth) + 7) / 8;
    const size_t rowLength = size_t(picture.width) * bytes;
    if (bytes == 0 || picture.pixels.size() != rowLength * picture.height || picture.id.size() > 255)
        return false;
    output.push_back(uint8_t(picture.id.size()));
    output.push_back(picture.colorMapType);
    output.push_back(picture.imageType);
    Put16(output, picture.colorMapFirst);
    Put16(output, picture.colorMapLength);
    output.push_back(picture.colorMapEntrySize);
    // The x and y origins are written as zero.
    Put16(output, 0);
    Put16(output, 0);
    Put16(output, picture.width);
    Put16(output, picture.height);
    output.push_back(picture.pixelDepth);
    output.push_back(picture.descriptor);
    output.insert(output.end(), picture.id.begin(), picture.id.end());
    output.insert(output.end(), picture.colorMap.begin(), picture.colorMap.end());

    // The rows in file order.
    std::vector<uint8_t> stream;
    stream.reserve(picture.pixels.size());
    const bool topFirst = (picture.descriptor & TGA_TOP_ROW_FIRST) != 0;
    for (uint32_t r = 0; r < picture.height; ++r)
    {
        const uint32_t y = topFirst ? r : picture.height - 1 - r;
        const uint8_t* row = picture.pixels.data() + size_t(y) * rowLength;
        stream.insert(stream.end(), row, row + rowLength);
    }
    // Packing runs over the whole reordered stream, so runs may cross row ends, as ReadPixels
    // accepts.
    if (IsRunLength(picture.imageType))
        PackRuns(stream, bytes, output);
    else
        output.insert(output.end(), stream.begin(), stream.end());
    return true;
}
} // namespace TgaEncoder
