/*
 * Reads and writes the movie container. Reading parses the header's fields, reads one record after
 * checking that the file holds it, and walks a record's chunks with bounds checks; the searches
 * for picture and sound chunks are all built on that one walk. Writing builds each record in
 * memory: four bytes are reserved for the size word, the chunks are appended with zeroed padding,
 * and the record's size is then written back. The frame count goes into the header only when
 * Finish copies it out.
 */
#include "movie/player/VmvFormat.h"

#include "platform/files/Reader.h"

#include <algorithm>
#include <cstring>

namespace
{
// Rounds up to a multiple of 4: 9 gives 12, 12 stays 12.
uint32_t RoundUp4(uint32_t size) { return uint32_t((uint64_t(size) + 3) & ~uint64_t(3)); }

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

void PutLe(uint8_t* at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = uint8_t(value >> (8 * i));
}
} // namespace

void VmvParseHeader(const uint8_t bytes[VMV_HEADER_SIZE], VmvHeader& header)
{
    std::memcpy(header.bytes, bytes, VMV_HEADER_SIZE);
    header.rgbOrder = bytes[4] != 0;
    header.storedTracks = bytes[5];
    header.trackCount = bytes[5] ? bytes[5] : 1;
    header.hasSound = bytes[6] != 0;
    header.width = Le16(bytes + 8);
    header.height = Le16(bytes + 10);
    header.frameCount = Le16(bytes + 16);
    header.period = Le16(bytes + 24);
}

bool VmvReadHeader(CReader& in, VmvHeader& header)
{
    uint8_t bytes[VMV_HEADER_SIZE];
    if (!in.Read(bytes, sizeof bytes))
        return false;
    VmvParseHeader(bytes, header);
    return true;
}

VmvRecordStatus VmvReadRecord(CReader& in, std::vector<uint8_t>& chunks, uint32_t* sizeWord)
{
    chunks.clear();
    // The word is reported through sizeWord even when the read came up short.
    const uint32_t word = in.U32();
    if (sizeWord)
        *sizeWord = word;
    if (!in.Ok())
        return VmvRecordStatus::Short;
    // The top 8 bits of the size word are not part of the size.
    const uint32_t size = word & VMV_MAX_RECORD_SIZE;
    if (size == 0)
        return VmvRecordStatus::ZeroSize;
    if (size < 4)
        return VmvRecordStatus::TooSmall;
    // The reader checks what remains before anything is allocated.
    if (!in.Fits(size - 4, 1))
    {
        // The reader is moved over the announced bytes before Short is answered.
        in.Skip(size - 4);
        return VmvRecordStatus::Short;
    }
    chunks.resize(size - 4);
    if (!in.Read(chunks.data(), chunks.size()))
        return VmvRecordStatus::Short;
    return VmvRecordStatus::Ok;
}

int64_t VmvPayloadSize(uint32_t size, uint8_t paddingByte)
{
    const uint32_t aligned = RoundUp4(size);
    // Size 13 gives aligned 16, padding 3, payload 16 - 3 - 8 = 5; size 16 with padding byte 6
    // gives padding 2 and payload 6.
    const uint32_t padding = size % 4 ? aligned - size : paddingByte & 3u;
    return int64_t(aligned) - int64_t(padding) - int64_t(VMV_CHUNK_HEADER_SIZE);
}

bool VmvWalkChunks(const uint8_t* chunks, size_t size, const std::function<bool(const VmvChunk&)>& visit)
{
    size_t at = 0;
    while (at < size)
    {
        // Fewer than 8 bytes left cannot hold a chunk header, so the walk fails.
        if (size - at < VMV_CHUNK_HEADER_SIZE)
            return false;
        const uint8_t* p = chunks + at;
        VmvChunk chunk;
        chunk.size = uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
        chunk.tag[0] = char(p[4]);
        chunk.tag[1] = char(p[5]);
        chunk.index = p[6];
        chunk.paddingByte = p[7];
        chunk.offset = uint32_t(at);
        const uint64_t aligned = (uint64_t(chunk.size) + 3) & ~uint64_t(3);
        // Negative when the padding leaves less than the 8 header bytes, for example size 8 with
        // padding byte 1.
        const int64_t payload = VmvPayloadSize(chunk.size, chunk.paddingByte);
        // A chunk too small for its header, or one that runs past the record, ends the walk.
        if (chunk.size < VMV_CHUNK_HEADER_SIZE || payload < 0 || aligned > size - at)
            return false;
        chunk.payload = p + VMV_CHUNK_HEADER_SIZE;
        chunk.payloadSize = uint32_t(payload);
        // A visit that answers false ends the walk as a success.
        if (!visit(chunk))
            return true;
        // The next chunk starts at the rounded-up size, not at the stored size.
        at += size_t(aligned);
    }
    return true;
}

bool VmvFindChunk(const uint8_t* chunks, size_t size, const char* tag, uint8_t index, VmvChunk& found)
{
    bool any = false;
    // Answering false stops the walk at the first match. A failed walk still reports any match
    // found before the bad chunk.
    VmvWalkChunks(chunks, size, [&](const VmvChunk& chunk) {
        if (chunk.Is(tag) && chunk.index == index)
        {
            found = chunk;
            any = true;
            return false;
        }
        return true;
    });
    return any;
}

VmvPictureKind VmvFindPicture(const uint8_t* chunks, size_t size, VmvChunk& found)
{
    static const struct
    {
        const char* tag;
        VmvPictureKind kind;
    } kOrder[] = {{"IX", VmvPictureKind::Ix}, {"JP", VmvPictureKind::Jpeg}, {"XV", VmvPictureKind::Xvid}};
    // Each tag's search walks the record anew, so an "IX" chunk wins even when a "JP" chunk comes
    // before it in the file.
    for (const auto& entry : kOrder)
        if (VmvFindChunk(chunks, size, entry.tag, 0, found))
            return entry.kind;
    return VmvPictureKind::None;
}

bool VmvFindSound(const uint8_t* chunks, size_t size, uint8_t selectedIndex, VmvChunk& found)
{
    // The fallbacks are tried in order: the selected track, then track 0, then a "BB" chunk.
    return VmvFindChunk(chunks, size, "AA", selectedIndex, found) || VmvFindChunk(chunks, size, "AA", 0, found) ||
           VmvFindChunk(chunks, size, "BB", 0, found);
}

uint32_t VmvSoundBytesPerFrame(uint32_t firstPayloadSize)
{
    // A payload of 1632 gives (1632 - 32) / 32 = 50 bytes; a payload of 32 or less gives 0.
    return firstPayloadSize > 32 ? (firstPayloadSize - 32) / 32 : 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

CVmvWriter::CVmvWriter(int width, int height, uint16_t period)
{
    // Only these header fields are set here; every other byte stays 0 until the setters or Finish
    // write it.
    PutLe(m_Header + 8, uint32_t(width), 2);
    PutLe(m_Header + 10, uint32_t(height), 2);
    PutLe(m_Header + 24, period, 2);
}

void CVmvWriter::AddFrame(const std::vector<VmvChunkOut>& chunks)
{
    const size_t record = m_Records.size();
    // Space for the size word, which is written once the chunks are known.
    m_Records.resize(record + 4);
    for (const VmvChunkOut& chunk : chunks)
    {
        const size_t at = m_Records.size();
        const uint32_t size = uint32_t(VMV_CHUNK_HEADER_SIZE + chunk.payload.size());
        const uint32_t aligned = RoundUp4(size);
        // The new bytes are zeroed, so the padding up to the boundary is 0.
        m_Records.resize(at + aligned, 0);
        uint8_t* p = m_Records.data() + at;
        PutLe(p, size, 4);
        p[4] = uint8_t(chunk.tag[0]);
        p[5] = uint8_t(chunk.tag[1]);
        p[6] = chunk.index;
        // A payload of 5 gives size 13, aligned 16 and a padding byte of 3; an aligned size gives
        // 0, which the reading rule takes as no padding.
        p[7] = uint8_t(aligned - size);
        std::copy(chunk.payload.begin(), chunk.payload.end(), p + VMV_CHUNK_HEADER_SIZE);
    }
    // The record size counts its own size word.
    PutLe(m_Records.data() + record, uint32_t(m_Records.size() - record), 4);
    ++m_Frames;
}

std::vector<uint8_t> CVmvWriter::Finish() const
{
    std::vector<uint8_t> out(m_Header, m_Header + VMV_HEADER_SIZE);
    // The frame count goes into bytes 16 and 17.
    PutLe(out.data() + 16, uint32_t(m_Frames), 2);
    out.insert(out.end(), m_Records.begin(), m_Records.end());
    return out;
}

VmvChunkOut VmvChunkOf(const char* tag, uint8_t index, std::vector<uint8_t> payload)
{
    VmvChunkOut chunk;
    // Only the first two characters of the tag are used.
    chunk.tag[0] = tag[0];
    chunk.tag[1] = tag[1];
    chunk.index = index;
    chunk.payload = std::move(payload);
    return chunk;
}
