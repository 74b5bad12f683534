// Encoding: each row of a picture becomes spans of opaque or blended pixels separated by skips
// over transparent ones. The file is laid out header, frame table, then per frame (or per part of
// a warp frame) its row table followed by its rows.
#include "platform/spr/SprWriter.h"

#include "platform/spr/SprFormat.h"

namespace spr
{
namespace
{
// Append-only byte buffer for building a file. U16 and U32 append low byte first. SetU16 and
// SetU32 patch bytes already appended, so at + 2 or at + 4 must not pass Size().
class CBytes
{
public:
    size_t Size() const { return m_Bytes.size(); }
    void U8(uint8_t v) { m_Bytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void Zeros(size_t n) { m_Bytes.resize(m_Bytes.size() + n, 0); }
    void SetU32(size_t at, uint32_t v) { PutU32(m_Bytes.data() + at, v); }
    void SetU16(size_t at, uint16_t v) { PutU16(m_Bytes.data() + at, v); }
    // The bytes are moved out, so the buffer is not meant to be used afterwards.
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    std::vector<uint8_t> m_Bytes;
};

enum class Kind
{
    Transparent,
    Opaque,
    Blended,
};

Kind KindOf(uint32_t c)
{
    // Alpha is the top byte: 0x80FF0000 has alpha 128, so it is Blended.
    const uint32_t a = c >> 24;
    return a == 0 ? Kind::Transparent : a == 255 ? Kind::Opaque : Kind::Blended;
}

bool Fail(std::string* why, const std::string& cause)
{
    // why is optional. The false return lets callers write return Fail(...).
    if (why)
        *why = cause;
    return false;
}

std::vector<uint8_t> Refused(std::string* why, const std::string& cause)
{
    Fail(why, cause);
    return {};
}

bool CheckPicture(const Picture& p, const std::string& what, std::string* why)
{
    if (p.width < 1 || p.height < 1 || p.width > int32_t(MAX_IMAGE_SIZE) || p.height > int32_t(MAX_IMAGE_SIZE))
        return Fail(why, what + ": size " + std::to_string(p.width) + " x " + std::to_string(p.height) +
                             " out of range (1 to 8192)");
    // The pixel count must match width * height so that At stays inside pixels.
    if (p.pixels.size() != size_t(p.width) * size_t(p.height))
        return Fail(why, what + ": pixel count does not match its size");
    return true;
}

// One row: span count, then each span's skip, count and pixels.
void WriteRow(CBytes& out, const Picture& p, int32_t y)
{
    const size_t countAt = out.Size();
    // Placeholder for the row header, which holds the span count and a reserved 0. The count is
    // patched once the row is done.
    out.U32(0);
    uint16_t spans = 0;
    int32_t x = 0, last = 0;
    while (x < p.width)
    {
        if (KindOf(p.At(x, y)) == Kind::Transparent)
        {
            ++x;
            continue;
        }
        const Kind kind = KindOf(p.At(x, y));
        int32_t end = x;
        // A span holds pixels of one kind only. CheckPicture limits widths to 8192, so the
        // SPAN_COUNT_MASK cap and the u16 skip always hold.
        while (end < p.width && KindOf(p.At(end, y)) == kind && end - x < SPAN_COUNT_MASK)
            ++end;
        // The skip is measured from the end of the previous span, not from the row start. For a
        // row T T O O B T, this writes skip 2 with count 2, then skip 0 with count 1 | 0x8000. A
        // row of only transparent pixels gets 0 spans.
        out.U16(uint16_t(x - last));
        out.U16(uint16_t((end - x) | (kind == Kind::Blended ? SPAN_BLENDED : 0)));
        for (int32_t i = x; i < end; ++i)
            out.U32(p.At(i, y));
        ++spans;
        last = x = end;
    }
    out.SetU16(countAt, spans);
}

// The row table at the current end, then the rows; answers (rows, data, data size) and whether
// a span carries alpha.
struct ImagePlace
{
    uint32_t rows, data, dataSize;
    bool blended;
};

ImagePlace WriteImage(CBytes& out, const Picture& p)
{
    ImagePlace place{};
    place.rows = uint32_t(out.Size());
    // The row table is zeroed first. Each entry is then patched with the offset where its row
    // starts.
    out.Zeros(size_t(p.height) * 4);
    place.data = uint32_t(out.Size());
    for (int32_t y = 0; y < p.height; ++y)
    {
        out.SetU32(place.rows + 4u * uint32_t(y), uint32_t(out.Size()));
        WriteRow(out, p, y);
    }
    place.dataSize = uint32_t(out.Size()) - place.data;
    // The blended flag comes from every pixel, which gives the same answer as asking whether any
    // written span has SPAN_BLENDED.
    for (uint32_t c : p.pixels)
        place.blended = place.blended || KindOf(c) == Kind::Blended;
    return place;
}

void WriteHeader(CBytes& out, uint32_t magic, uint32_t count, uint32_t faceSize)
{
    // The 32-byte header in field order. The frame table always starts right after it, and the
    // state word and reserved word are written as 0.
    out.U32(magic);
    out.U16(FORMAT_VERSION);
    out.U16(HEADER_SIZE);
    out.U32(0); // file size, set at the end
    out.U32(count);
    out.U32(HEADER_SIZE);
    out.U32(faceSize);
    out.U32(0);
    out.U32(0);
}

std::vector<uint8_t> Finish(CBytes& out, std::string* why)
{
    // Offsets are kept as u32, so the whole file must stay under 4 GB. On success, the final size
    // is patched into the header.
    if (out.Size() > UINT32_MAX)
        return Refused(why, "the file would be larger than 4 GB");
    out.SetU32(HEADER_FILE_SIZE, uint32_t(out.Size()));
    return out.Take();
}
} // namespace

std::vector<uint8_t> WriteSheet(const std::vector<SheetFrameSource>& frames, std::string* why)
{
    // Every frame is checked before anything is written, so a refusal returns empty with no
    // partial output.
    if (frames.empty() || frames.size() > 0xFFFFFF)
        return Refused(why, "a sheet needs 1 to 16777215 frames");
    for (size_t f = 0; f < frames.size(); ++f)
        if (!CheckPicture(frames[f].picture, "frame " + std::to_string(f), why))
            return {};
    CBytes out;
    WriteHeader(out, MAGIC_SHEET, uint32_t(frames.size()), 0);
    // The frame table is zeroed, and each entry is filled once its image has been appended after
    // the table.
    out.Zeros(frames.size() * SHEET_FRAME_SIZE);
    for (size_t f = 0; f < frames.size(); ++f)
    {
        const SheetFrameSource& frame = frames[f];
        const ImagePlace place = WriteImage(out, frame.picture);
        const size_t e = HEADER_SIZE + f * SHEET_FRAME_SIZE;
        out.SetU16(e + FRAME_WIDTH, uint16_t(frame.picture.width));
        out.SetU16(e + FRAME_HEIGHT, uint16_t(frame.picture.height));
        // The i16 offsets are stored by their bit pattern.
        out.SetU16(e + FRAME_OFFSET_X, uint16_t(frame.offsetX));
        out.SetU16(e + FRAME_OFFSET_Y, uint16_t(frame.offsetY));
        out.SetU32(e + FRAME_ROWS, place.rows);
        out.SetU32(e + FRAME_DATA, place.data);
        out.SetU32(e + FRAME_DATA_SIZE, place.dataSize);
        out.SetU32(e + FRAME_FLAGS, place.blended ? FRAME_FLAG_BLENDED : 0);
    }
    return Finish(out, why);
}

std::vector<uint8_t> WriteWarp(uint32_t faceSize, const std::vector<WarpFrameSource>& frames, std::string* why)
{
    if (faceSize != 512 && faceSize != 768 && faceSize != 1024)
        return Refused(why, "face size " + std::to_string(faceSize) + " is not 512, 768 or 1024");
    if (frames.empty() || frames.size() > 0xFFFFFF)
        return Refused(why, "a sprite warp needs 1 to 16777215 frames");
    for (size_t f = 0; f < frames.size(); ++f)
    {
        bool seen[FACE_COUNT] = {};
        for (const WarpPartSource& part : frames[f].parts)
        {
            const std::string what = "frame " + std::to_string(f) + " face " + std::to_string(part.face);
            // The face is tested against 0 to 5 before seen is indexed, so seen is never read out
            // of bounds. Each face may appear once per frame.
            if (part.face < 0 || part.face >= int32_t(FACE_COUNT) || seen[part.face])
                return Refused(why, what + ": face out of range or given twice");
            seen[part.face] = true;
            if (!CheckPicture(part.picture, what, why))
                return {};
            // The fit test is done in 64 bits. For example, face size 512 with x 500 and width 20
            // gives 520, which is refused.
            if (part.x < 0 || part.y < 0 || int64_t(part.x) + part.picture.width > int64_t(faceSize) ||
                int64_t(part.y) + part.picture.height > int64_t(faceSize))
                return Refused(why, what + ": the picture at " + std::to_string(part.x) + "," + std::to_string(part.y) +
                                     " does not fit the face");
        }
    }
    CBytes out;
    WriteHeader(out, MAGIC_WARP, uint32_t(frames.size()), faceSize);
    out.Zeros(frames.size() * WARP_FRAME_SIZE);
    for (size_t f = 0; f < frames.size(); ++f)
    {
        const std::vector<WarpPartSource>& parts = frames[f].parts;
        const size_t e = HEADER_SIZE + f * WARP_FRAME_SIZE;
        out.SetU32(e + WARP_FRAME_PARTS, uint32_t(parts.size()));
        // A frame with no parts keeps the part table offset at 0.
        if (parts.empty())
            continue;
        // The frame's part table is placed directly before its part images. Parts are written in
        // the order given, not sorted by face.
        const size_t table = out.Size();
        out.SetU32(e + WARP_FRAME_PART_TABLE, uint32_t(table));
        out.Zeros(parts.size() * PART_SIZE);
        for (size_t p = 0; p < parts.size(); ++p)
        {
            const WarpPartSource& part = parts[p];
            const ImagePlace place = WriteImage(out, part.picture);
            const size_t at = table + p * PART_SIZE;
            out.SetU16(at + PART_FACE, uint16_t(part.face)); // the face byte and a reserved 0
            out.SetU16(at + PART_X, uint16_t(part.x));
            out.SetU16(at + PART_Y, uint16_t(part.y));
            out.SetU16(at + PART_WIDTH, uint16_t(part.picture.width));
            out.SetU16(at + PART_HEIGHT, uint16_t(part.picture.height));
            out.SetU32(at + PART_ROWS, place.rows);
            out.SetU32(at + PART_DATA, place.data);
            out.SetU32(at + PART_DATA_SIZE, place.dataSize);
        }
    }
    return Finish(out, why);
}
} // namespace spr
