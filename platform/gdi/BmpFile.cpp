/*
 * Reads Windows BMP files into a BmpImage and writes one back out. ReadBmpFile loads the whole
 * file after a size check and hands it to ReadBmp. ReadBmp checks the headers against the limits
 * and decodes rows into 0x00RRGGBB pixels, top row first, keeping the indices of 1, 4 and 8 bit
 * images. WriteBmp produces an 8-bit indexed or 24-bit bottom-up file with a 40-byte header.
 * LoadImageA copies a loaded image into a 32-bit top-down DIB section.
 */
#include "platform/gdi/BmpFile.h"

#include "platform/files/HostFile.h"
#include "platform/files/Reader.h"
#include "platform/gdi/Gdi.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// Records the reason when the caller asked for one and returns false, so each refusal takes one
// line.
bool Refuse(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return false;
}

// A channel of bits width widened (or narrowed) to 8 bits.
uint32_t Channel(uint32_t value, uint32_t mask)
{
    int32_t shift, bits;
    MaskPlace(mask, shift, bits);
    if (!bits)
        return 0;
    uint32_t v = (value & mask) >> shift;
    // Wider channels keep their top 8 bits; a 10-bit channel is shifted right by 2.
    if (bits >= 8)
        return v >> (bits - 8);
    // Bit replication: the top bits fill the low ones.
    uint32_t wide = 0;
    // A 5-bit 0x1F gives 0xF8 | 0x07 = 0xFF and 0x10 gives 0x80 | 0x04 = 0x84, so a full channel
    // reaches 255.
    for (int at = 8 - bits; at > -bits; at -= bits)
        wide |= at >= 0 ? v << at : v >> -at;
    return wide & 0xFFu;
}
} // namespace

bool ReadBmp(const uint8_t* data, size_t size, BmpImage& image, std::string* error)
{
    // The image is reset first, so any refusal leaves it empty.
    image = BmpImage();
    if (!data)
        return Refuse(error, "no data");
    CReader in(data, size);
    if (in.U8() != 'B' || in.U8() != 'M')
        return Refuse(error, "not a bitmap file");
    in.U32(); // the file's size, often wrong: the reader's own size counts
    in.U32();
    // Byte offset of the first pixel row from the start of the file.
    const uint32_t pixelsOffset = in.U32();
    const uint32_t headerSize = in.U32();
    // The reader's state is checked after a group of reads rather than after each one.
    if (!in.Ok())
        return Refuse(error, "file header cut short");
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 && headerSize != 124)
        return Refuse(error, "unknown information header size");
    // The header size counts its own 4 bytes, which are already read.
    if (!in.Fits(headerSize - 4, 1))
        return Refuse(error, "information header cut short");
    const int32_t width = in.I32();
    const int32_t storedHeight = in.I32();
    const uint16_t planes = in.U16();
    const uint16_t bitCount = in.U16();
    const uint32_t compression = in.U32();
    in.U32(); // image size
    in.U32();
    in.U32();
    const uint32_t coloursUsed = in.U32();
    in.U32();
    // These masks apply when there are no bit fields: 8 bits per channel, or 5-5-5 for 16 bits.
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    if (bitCount == 16)
    {
        masks[0] = 0x7C00u;
        masks[1] = 0x03E0u;
        masks[2] = 0x001Fu;
    }
    if (compression == 3)
    {
        // Bit fields: three masks after a 40-byte header, inside a longer one.
        for (uint32_t& mask : masks)
            mask = in.U32();
    }
    if (!in.Ok())
        return Refuse(error, "information header cut short");
    if (planes != 1)
        return Refuse(error, "more than one plane");
    // Bounding the stored height also keeps its negation below from overflowing.
    if (width <= 0 || width > BMP_MAX_SIDE || storedHeight == 0 || storedHeight < -BMP_MAX_SIDE ||
        storedHeight > BMP_MAX_SIDE)
        return Refuse(error, "width or height out of limits");
    const int32_t height = storedHeight < 0 ? -storedHeight : storedHeight;
    if (int64_t(width) * height > BMP_MAX_PIXELS)
        return Refuse(error, "too many pixels");
    const bool indexed = bitCount == 1 || bitCount == 4 || bitCount == 8;
    if (!indexed && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return Refuse(error, "unsupported bit count");
    // Only uncompressed rows, or bit fields at 16 or 32 bits, are decoded.
    if (compression != 0 && !(compression == 3 && (bitCount == 16 || bitCount == 32)))
        return Refuse(error, "unsupported compression");
    if (compression == 3 && (!masks[0] || !masks[1] || !masks[2]))
        return Refuse(error, "empty bit field");

    // The colour table follows the information header (and the bit fields of a 40-byte one).
    const uint64_t tableAt = 14 + uint64_t(headerSize) + (compression == 3 && headerSize == 40 ? 12 : 0);
    if (indexed)
    {
        // A count of zero means a full table: 16 entries at 4 bits, 256 at 8.
        if (coloursUsed > 256 || coloursUsed > (1u << bitCount))
            return Refuse(error, "colour count over what the depth indexes");
        const uint32_t count = coloursUsed ? coloursUsed : (1u << bitCount);
        if (!in.Seek(tableAt) || !in.Fits(count, 4))
            return Refuse(error, "colour table outside the file");
        image.palette.resize(count);
        for (uint32_t& colour : image.palette)
        {
            // Entries are stored as blue, green, red, then a spare byte.
            const uint32_t b = in.U8(), g = in.U8(), r = in.U8();
            in.U8();
            colour = r << 16 | g << 8 | b;
        }
    }

    // Rows are padded to 4 bytes, e.g. 5 pixels at 4 bits are 20 bits, and (20 + 31) / 32 * 4 = 4
    // bytes.
    const uint64_t stride = (uint64_t(width) * bitCount + 31) / 32 * 4;
    // The rows may not start before the colour table's position, and all height rows of stride
    // bytes must fit in the data.
    if (pixelsOffset < tableAt || pixelsOffset > size || !in.Seek(pixelsOffset) || !in.Fits(height, stride))
        return Refuse(error, "rows outside the file");
    image.width = width;
    image.height = height;
    image.bitCount = bitCount;
    image.pixels.assign(size_t(width) * size_t(height), 0);
    if (indexed)
        image.indices.assign(size_t(width) * size_t(height), 0);
    std::vector<uint8_t> row(stride);
    for (int32_t r = 0; r < height; ++r)
    {
        in.Read(row.data(), row.size());
        // A positive stored height means the first row in the file is the bottom one.
        const int32_t y = storedHeight < 0 ? r : height - 1 - r;
        uint32_t* out = &image.pixels[size_t(y) * size_t(width)];
        for (int32_t x = 0; x < width; ++x)
        {
            if (indexed)
            {
                const uint64_t bit = uint64_t(x) * bitCount;
                // Indices are packed from the high bits of each byte, e.g. at 4 bits, x = 3 is bit
                // 12: byte 1 shifted by 8 - 4 - 4 = 0, which is its low half.
                const uint32_t index = (row[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
                // An index past the table shows black.
                image.indices[size_t(y) * size_t(width) + size_t(x)] = uint8_t(index);
                out[x] = index < image.palette.size() ? image.palette[index] : 0;
                continue;
            }
            const uint8_t* p = &row[size_t(x) * (bitCount / 8)];
            if (bitCount == 24)
            {
                out[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
                continue;
            }
            // Pixels are little-endian: 16-bit ones from two bytes, 32-bit ones from four.
            const uint32_t v = bitCount == 16 ? uint32_t(p[0] | p[1] << 8)
                                              : uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
            out[x] = Channel(v, masks[0]) << 16 | Channel(v, masks[1]) << 8 | Channel(v, masks[2]);
        }
    }
    // A failed read leaves no partly decoded image.
    if (!in.Ok())
    {
        image = BmpImage();
        return Refuse(error, "rows cut short");
    }
    return true;
}

bool ReadBmpFile(const char* path, BmpImage& image, std::string* error)
{
    image = BmpImage();
    if (!path)
        return Refuse(error, "no file name");
    // The file is closed on every return.
    std::unique_ptr<FILE, int (*)(FILE*)> file(OpenHostFile(path, "rb"), &std::fclose);
    if (!file)
        return Refuse(error, "cannot open the file");
    // A bitmap larger than the largest accepted one is refused before it is read.
    const uint64_t largest = 14 + 124 + 1024 + uint64_t(BMP_MAX_PIXELS) * 4 + uint64_t(BMP_MAX_SIDE) * 4;
    // The limit is the headers, a 256-entry table, 4 bytes per pixel at the pixel limit, and up to
    // 4 bytes of row padding per row at the side limit. The length is found by seeking to the end.
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return Refuse(error, "cannot read the file");
    const long length = std::ftell(file.get());
    if (length < 0 || uint64_t(length) > largest || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return Refuse(error, "file too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    // An empty file skips the read and goes to ReadBmp with no bytes.
    if (length && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        return Refuse(error, "cannot read the file");
    return ReadBmp(bytes.data(), bytes.size(), image, error);
}

namespace
{
// Writes the low byte first, the little-endian order in which BMP fields are stored.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

// Writes 8-bit indexed rows when indices are present, leaving pixels unused, or else 24-bit rows
// from pixels. It returns false, with out empty, when the sizes or vectors do not match.
bool WriteBmp(const BmpImage& image, std::vector<uint8_t>& out)
{
    out.clear();
    const size_t count = size_t(image.width) * size_t(image.height);
    if (image.width <= 0 || image.height <= 0 || image.width > BMP_MAX_SIDE || image.height > BMP_MAX_SIDE)
        return false;
    const bool indexed = !image.indices.empty();
    if (indexed ? (image.indices.size() != count || image.palette.empty() || image.palette.size() > 256)
                : image.pixels.size() != count)
        return false;
    const uint32_t bits = indexed ? 8 : 24;
    // Rows are padded to 4 bytes, e.g. width 3 gives 12 bytes at 24 bits and 4 at 8 bits.
    const uint32_t stride = (uint32_t(image.width) * bits + 31) / 32 * 4;
    const uint32_t table = indexed ? uint32_t(image.palette.size()) * 4 : 0;
    const uint32_t offset = 14 + 40 + table;
    out.push_back('B');
    out.push_back('M');
    // File size, then a reserved field, then where the rows start.
    Put32(out, offset + stride * uint32_t(image.height));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, uint32_t(image.width));
    // A positive height marks the rows as bottom-up.
    Put32(out, uint32_t(image.height));
    Put16(out, 1);
    Put16(out, bits);
    Put32(out, 0);
    Put32(out, stride * uint32_t(image.height));
    // Resolution in pixels per metre, close to 72 per inch.
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, indexed ? uint32_t(image.palette.size()) : 0);
    Put32(out, 0);
    for (size_t i = 0; indexed && i < image.palette.size(); ++i)
        Put32(out, image.palette[i] & 0xFFFFFFu);
    // Writes the bottom row first, to match the positive height.
    for (int32_t r = image.height - 1; r >= 0; --r)
    {
        const size_t start = out.size();
        for (int32_t x = 0; x < image.width; ++x)
        {
            const size_t at = size_t(r) * size_t(image.width) + size_t(x);
            if (indexed)
                out.push_back(image.indices[at]);
            else
            {
                const uint32_t c = image.pixels[at];
                out.push_back(uint8_t(c));
                out.push_back(uint8_t(c >> 8));
                out.push_back(uint8_t(c >> 16));
            }
        }
        // Pads the row with zeros up to the stride.
        out.resize(start + stride, 0);
    }
    return true;
}

// Supports only bitmaps loaded from a file. The size arguments are ignored, and the image keeps
// its own size.
HANDLE LoadImageA(HINSTANCE, const char* name, unsigned type, int, int, unsigned flags)
{
    if (type != IMAGE_BITMAP || !(flags & LR_LOADFROMFILE) || !name)
        return nullptr;
    BmpImage image;
    if (!ReadBmpFile(name, image))
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width;
    // A negative height makes the section top-down, matching the image's row order.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return nullptr;
    // Rows of 32-bit pixels need no padding: the pixels go as they are (B, G, R, 0 bytes).
    std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof(uint32_t));
    return bitmap;
}

// Gives the index of a mask's lowest set bit and the length of the run of set bits from there,
// e.g. 0x03E0 gives shift 5 and bits 5. A zero mask gives 0 and 0.
void MaskPlace(uint32_t mask, int32_t& shift, int32_t& bits)
{
    shift = bits = 0;
    if (!mask)
        return;
    while (!(mask & 1u))
    {
        mask >>= 1;
        ++shift;
    }
    while (mask & 1u)
    {
        mask >>= 1;
        ++bits;
    }
}
