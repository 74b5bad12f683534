// The check of a whole ".SPR" or ".SPW" file before anything draws from it: every offset and
// count is read through the checked reader and compared with the file's size and the image's
// size, every row is walked once, and the work is bounded by the file's size, so that a block
// that passed can be drawn from without further checks.
#include "platform/spr/SprFormat.h"

#include "platform/files/Reader.h"

namespace spr
{
namespace
{
// Rows and spans walked over the whole file. An honest file holds at least 8 bytes per row
// (its row-table entry and row header) and 4 per span; a file whose tables point at the same
// rows over and over is refused once the walk exceeds what its size could hold.
struct Budget
{
    uint64_t rows;
    uint64_t spans;
};

bool Refuse(std::string* why, const std::string& cause)
{
    if (why)
        *why = cause;
    return false;
}

// An image: its size, its row table and its data block, then each row's spans.
bool CheckImage(CReader& in, uint32_t width, uint32_t height, uint32_t rows, uint32_t data, uint32_t dataSize,
                uint32_t firstFree, Budget& budget, std::string* why)
{
    if (width < 1 || height < 1 || width > MAX_IMAGE_SIZE || height > MAX_IMAGE_SIZE)
        return Refuse(why, "image size " + std::to_string(width) + " x " + std::to_string(height) +
                               " out of range");
    const uint64_t dataEnd = uint64_t(data) + dataSize;
    if (rows < firstFree || data < firstFree || dataEnd > in.Size())
        return Refuse(why, "image tables outside the file");
    if (!in.Seek(rows) || !in.Fits(height, 4))
        return Refuse(why, "row table outside the file");
    if (budget.rows < height)
        return Refuse(why, "more rows than the file can hold");
    budget.rows -= height;
    for (uint32_t y = 0; y < height; ++y)
    {
        in.Seek(uint64_t(rows) + 4u * y);
        const uint32_t row = in.U32();
        if (!in.Ok() || row < data || uint64_t(row) + ROW_HEADER_SIZE > dataEnd)
            return Refuse(why, "row " + std::to_string(y) + " outside its data");
        CReaderLimit limit(in, dataEnd);
        in.Seek(row);
        const uint32_t spans = in.U16();
        const uint32_t reserved = in.U16();
        if (reserved != 0 || spans > width)
            return Refuse(why, "row " + std::to_string(y) + " has a bad header");
        if (budget.spans < spans)
            return Refuse(why, "more spans than the file can hold");
        budget.spans -= spans;
        uint32_t x = 0;
        for (uint32_t s = 0; s < spans; ++s)
        {
            const uint32_t skip = in.U16();
            const uint32_t count = in.U16() & SPAN_COUNT_MASK;
            if (count < 1 || x + skip + count > width)
                return Refuse(why, "row " + std::to_string(y) + " runs past its width");
            in.Skip(uint64_t(count) * 4);
            x += skip + count;
        }
        if (!in.Ok())
            return Refuse(why, "row " + std::to_string(y) + " runs past its data");
    }
    return true;
}

bool CheckSheetFrames(CReader& in, uint32_t count, uint32_t firstFree, Budget& budget, std::string* why)
{
    for (uint32_t f = 0; f < count; ++f)
    {
        in.Seek(HEADER_SIZE + uint64_t(f) * SHEET_FRAME_SIZE);
        const uint32_t width = in.U16(), height = in.U16();
        in.Skip(4); // drawing offset: any value
        const uint32_t rows = in.U32(), data = in.U32(), dataSize = in.U32(), flags = in.U32();
        if (!in.Ok() || (flags & ~FRAME_FLAG_BLENDED) != 0)
            return Refuse(why, "frame " + std::to_string(f) + " has a bad entry");
        std::string cause;
        if (!CheckImage(in, width, height, rows, data, dataSize, firstFree, budget, &cause))
            return Refuse(why, "frame " + std::to_string(f) + ": " + cause);
    }
    return true;
}

bool CheckWarpFrames(CReader& in, uint32_t count, uint32_t faceSize, uint32_t firstFree, Budget& budget,
                     std::string* why)
{
    for (uint32_t f = 0; f < count; ++f)
    {
        in.Seek(HEADER_SIZE + uint64_t(f) * WARP_FRAME_SIZE);
        const uint32_t parts = in.U32(), table = in.U32();
        const std::string frame = "frame " + std::to_string(f);
        if (!in.Ok() || parts > FACE_COUNT)
            return Refuse(why, frame + " has a bad entry");
        if (parts == 0)
            continue;
        if (table < firstFree || !in.Seek(table) || !in.Fits(parts, PART_SIZE))
            return Refuse(why, frame + ": part table outside the file");
        if (budget.rows < parts)
            return Refuse(why, "more parts than the file can hold");
        budget.rows -= parts;
        bool seen[FACE_COUNT] = {};
        for (uint32_t p = 0; p < parts; ++p)
        {
            in.Seek(uint64_t(table) + uint64_t(p) * PART_SIZE);
            const uint32_t face = in.U8(), reserved8 = in.U8(), reserved16 = in.U16();
            const uint32_t x = in.U16(), y = in.U16(), width = in.U16(), height = in.U16();
            const uint32_t rows = in.U32(), data = in.U32(), dataSize = in.U32();
            const std::string part = frame + " part " + std::to_string(p);
            if (!in.Ok() || reserved8 != 0 || reserved16 != 0)
                return Refuse(why, part + " has a bad entry");
            if (face >= FACE_COUNT || seen[face])
                return Refuse(why, part + ": face " + std::to_string(face) + " missing or repeated");
            seen[face] = true;
            if (x + width > faceSize || y + height > faceSize)
                return Refuse(why, part + " lies outside its face");
            std::string cause;
            if (!CheckImage(in, width, height, rows, data, dataSize, firstFree, budget, &cause))
                return Refuse(why, part + ": " + cause);
        }
    }
    return true;
}
} // namespace

bool CheckFile(const void* data, size_t size, FileKind kind, std::string* why)
{
    if (!data)
        return Refuse(why, "no data");
    CReader in(data, size);
    const uint32_t magic = in.U32();
    const uint32_t version = in.U16(), headerSize = in.U16();
    const uint32_t fileSize = in.U32(), count = in.U32(), table = in.U32();
    const uint32_t faceSize = in.U32(), state = in.U32(), reserved = in.U32();
    if (!in.Ok())
        return Refuse(why, "shorter than its header");
    const bool sheet = kind == FileKind::Sheet;
    if (magic != (sheet ? MAGIC_SHEET : MAGIC_WARP))
        return Refuse(why, sheet ? "not a sprite sheet" : "not a sprite warp");
    if (version != FORMAT_VERSION || headerSize != HEADER_SIZE)
        return Refuse(why, "version " + std::to_string(version) + " is not known");
    if (fileSize != size)
        return Refuse(why, "the header gives " + std::to_string(fileSize) + " bytes, the file has " +
                               std::to_string(size));
    if (state != 0 || reserved != 0)
        return Refuse(why, "reserved header fields are not 0");
    if (sheet ? faceSize != 0 : (faceSize != 512 && faceSize != 768 && faceSize != 1024))
        return Refuse(why, "face size " + std::to_string(faceSize) + " is not allowed");
    const uint32_t entrySize = sheet ? SHEET_FRAME_SIZE : WARP_FRAME_SIZE;
    if (count < 1 || table != HEADER_SIZE || !in.Seek(table) || !in.Fits(count, entrySize))
        return Refuse(why, "frame table does not fit: " + std::to_string(count) + " frames");
    // Everything the frames point at lies past the frame table, which (with the header) is all
    // that the library ever changes in a loaded block.
    const uint32_t firstFree = HEADER_SIZE + count * entrySize;
    Budget budget{size / 8, size / 4};
    return sheet ? CheckSheetFrames(in, count, firstFree, budget, why)
                 : CheckWarpFrames(in, count, faceSize, firstFree, budget, why);
}
} // namespace spr
