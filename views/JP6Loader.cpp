/*
 * Reads and writes JP6 files: six cube faces stored one after another behind a fixed header that
 * gives each face a record of its offset, size and flags. Init must accept the version text before
 * any other call does anything. Reading opens a file or a source, ReadHeader turns the header into
 * records in cube order, then ReadFace or SkipFace take one position per call, and ReadExtra reads
 * a chunk of the face read last. Writing runs Create, then AddChunk for each face and its extras,
 * then Finish, which computes each record's size and rewrites the header.
 */
#include "views/JP6Loader.h"

#include "core/Core.h"
#include "display/Surface.h"
#include "platform/files/Reader.h"
#include "resources/FileManager.h"
#include "views/JpegStream.h"

#include <cstring>
#include <utility>

namespace
{
// Init accepts only this exact text; any other text, or null, leaves every reading and writing
// call refusing.
const char kVersionText[] = "v2.00.00";

// The flags of the offset entries of a version-0x10000 file, entries 0 to 5.
const uint32_t kVersion1Flags[JP6_FACE_COUNT] = {0x44, 0x48, 0x50, 0x60, 0x41, 0x42};

struct ErrorEntry
{
    int32_t code;
    const char* text;
};
const ErrorEntry kErrors[] = {
    {-8101, "Erreur de lecture !"},
    {-8102, "Erreur allocation buffer de lecture !"},
    {-8103, "Erreur Lecture des donnés impossible !"},
    {-8104, "Erreur decompression des données impossible !"},
    {-8105, "Erreur interne !"},
    {-8106, "Erreur Source de donné inconnu !"},
    {-8107, "Erreur Format de couleur inconnu !"},
    {-8108, "Erreur pointeur de fichier null !"},
    {-8109, "Erreur flux invalide !"},
    {-8110, "Erreur d'écriture !"},
};

// Little-endian, as the header reader expects: 0x1234 is stored as the bytes 0x34, 0x12.
void PutU16(unsigned char* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void PutU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Clears a face that is refused, under a write lock, so that no stale pixels of an earlier face
// remain.
void ClearFaceRows(CSurface& picture)
{
    CSurfaceLock lock(picture, SURFACE_LOCK_WRITE);
    ClearPictureRows(picture);
}

// The file manager used when the loader was constructed without one; null when there is no core.
CFileManager* CoreFiles()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetFileManager() : nullptr;
}
} // namespace

CJP6Loader::CJP6Loader(CFileManager* files) : m_pFiles(files) {}

CJP6Loader::~CJP6Loader() { Close(); }

// Linear search of the table; any code not in it gets the generic text.
const char* CJP6Loader::ErrorText(int32_t code)
{
    for (const ErrorEntry& e : kErrors)
        if (e.code == code)
            return e.text;
    return "Erreur inconu !";
}

void CJP6Loader::GetErrorText(int32_t code, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // Copies at most size - 1 characters and always terminates, so a size of 1 yields an empty
    // string.
    std::strncpy(buffer, ErrorText(code), size - 1);
    buffer[size - 1] = 0;
}

bool CJP6Loader::Init(const char* version)
{
    m_bInit = version && std::strcmp(version, kVersionText) == 0;
    return m_bInit;
}

// ---------------------------------------------------------------------------------------------
// Reading

bool CJP6Loader::Open(const char* fileName)
{
    if (!m_bInit)
        return false;
    // Closes whatever was open before, so a loader can be reopened without leaking a handle.
    Close();
    m_nFaceIndex = 0;
    m_nHandle = 0;
    CFileManager* files = m_pFiles ? m_pFiles : CoreFiles();
    if (!files || !fileName)
        return false;
    int handle = 0;
    if (!files->Open(&handle, fileName, "rb"))
    {
        files->Close(handle);
        return false;
    }
    // The handle is stored before the header is read, so that Close on a bad header also closes
    // the file.
    m_nHandle = handle;
    m_pStream = std::make_unique<CJpegStream>(files, handle);
    if (!ReadHeader())
    {
        Close();
        return false;
    }
    return true;
}

// A source has no file handle, so Close only drops the stream.
bool CJP6Loader::Open(CReadSource& source)
{
    if (!m_bInit)
        return false;
    Close();
    m_pStream = std::make_unique<CJpegStream>(source);
    if (!ReadHeader())
    {
        Close();
        return false;
    }
    return true;
}

// Moves a record and its file index together, so that m_Stored[j] always names the file record
// held at position j.
void CJP6Loader::SwapRecords(int32_t a, int32_t b)
{
    std::swap(m_Header.records[a], m_Header.records[b]);
    std::swap(m_Stored[a], m_Stored[b]);
}

bool CJP6Loader::ReadHeader()
{
    m_nFaceIndex = 0;
    m_nFileSize = m_pStream->GetSize();
    m_Header = JP6Header();
    for (int32_t j = 0; j < JP6_FACE_COUNT; ++j)
        m_Stored[j] = j;

    unsigned char bytes[JP6_HEADER_SIZE] = {};
    // The version sits at byte 4, little-endian; it is read first to choose the header layout,
    // then the stream is rewound to read the whole header.
    m_pStream->Seek(4, false);
    uint32_t version = 0;
    if (!m_pStream->Read(bytes, 4))
        return false;
    version = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    m_pStream->Seek(0, false);

    if (version == JP6_VERSION_1)
    {
        if (!m_pStream->Read(bytes, JP6_HEADER_SIZE_1))
            return false;
        // Version-1 header: magic, version, 8 skipped bytes, then six offsets; sizes are the gaps
        // between offsets, and the last face runs to the end of the file.
        CReader in(bytes, JP6_HEADER_SIZE_1);
        in.Read(m_Header.magic, 4);
        m_Header.version = in.U32();
        in.Skip(8);
        uint32_t offsets[JP6_FACE_COUNT];
        for (uint32_t& offset : offsets)
            offset = in.U32();
        if (!in.Ok() || std::memcmp(m_Header.magic, "JP6", 3) != 0 || m_Header.version != JP6_VERSION_1)
            return false;
        for (int32_t k = 0; k < JP6_FACE_COUNT; ++k)
        {
            // A size that would be negative wraps to a huge value, which ReadFace refuses.
            uint32_t end = k + 1 < JP6_FACE_COUNT ? offsets[k + 1] : uint32_t(m_nFileSize);
            m_Header.records[k] = JP6FaceRecord{JP6_RECORD_SIZE, offsets[k], end - offsets[k], kVersion1Flags[k]};
        }
        // Version-1 files store faces in another order; combined with the common swaps below, cube
        // positions 0 to 5 end up holding file records 4, 5, 0, 1, 2, 3.
        SwapRecords(0, 5);
        SwapRecords(2, 4);
        SwapRecords(3, 4);
    }
    else if (version == JP6_VERSION_2 || version == JP6_VERSION_2_CHUNKS)
    {
        if (!m_pStream->Read(bytes, JP6_HEADER_SIZE))
            return false;
        CReader in(bytes, JP6_HEADER_SIZE);
        in.Read(m_Header.magic, 4);
        m_Header.version = in.U32();
        m_Header.width = in.U16();
        m_Header.height = in.U16();
        m_Header.bitsPerPixel = in.U8();
        m_Header.faceCount = in.U8();
        for (JP6FaceRecord& record : m_Header.records)
        {
            record.recordSize = in.U32();
            record.offset = in.U32();
            record.size = in.U32();
            record.flags = in.U32();
        }
        if (!in.Ok() || std::memcmp(m_Header.magic, "JP6", 3) != 0 || m_Header.version > JP6_VERSION_2_CHUNKS)
            return false;
    }
    else
        return false;

    // Into cube order: position j holds cube face j.
    SwapRecords(0, 2);
    // Traced from file order 0 to 5, these swaps leave positions 0 to 5 holding file records 2, 0,
    // 5, 1, 3, 4.
    SwapRecords(1, 2);
    SwapRecords(2, 5);
    SwapRecords(3, 5);
    SwapRecords(4, 5);
    return true;
}

bool CJP6Loader::RecordFits(const JP6FaceRecord& record) const
{
    const uint64_t fileSize = m_nFileSize > 0 ? uint64_t(m_nFileSize) : 0;
    // Compared in 64 bits, so offset plus size cannot wrap; a negative file size fits no record.
    return uint64_t(record.offset) <= fileSize && uint64_t(record.size) <= fileSize - record.offset;
}

// Advances one cube position without reading, for faces the caller does not need.
bool CJP6Loader::SkipFace()
{
    if (!m_bInit || !m_pStream || m_nFaceIndex >= m_nFaceCount)
        return false;
    ++m_nFaceIndex;
    return true;
}

bool CJP6Loader::ReadFace(CSurface& picture)
{
    if (!m_bInit || !m_pStream || m_nFaceIndex >= m_nFaceCount)
        return false;
    // Each call stands for one cube position, whatever happens to this face.
    const JP6FaceRecord record = m_Header.records[m_nFaceIndex++];
    // Every refusal clears the face and returns false.
    auto refuse = [&picture]() {
        ClearFaceRows(picture);
        return false;
    };
    if (!RecordFits(record))
        return refuse();
    m_pStream->Seek(int32_t(record.offset), false);

    uint32_t dataSize = record.size;
    if (m_Header.version == JP6_VERSION_2_CHUNKS)
    {
        // In chunked files the record starts with an 8-byte chunk header: a tag and a length equal
        // to the data size plus 4.
        unsigned char chunk[8];
        if (record.size < 8 || !m_pStream->Read(chunk, 8))
            return refuse();
        CReader in(chunk, 8);
        in.Read(m_ChunkTag, 4);
        m_nChunkValue = in.U32();
        // The tag must be "JPG" with its terminator, and the data must fit inside the record after
        // the 8 header bytes.
        if (std::memcmp(m_ChunkTag, "JPG", 4) != 0 || m_nChunkValue < 4 || m_nChunkValue - 4 > record.size - 8)
            return refuse();
        dataSize = m_nChunkValue - 4;
    }
    // The stream takes the size as a signed 32-bit value.
    if (dataSize > uint32_t(INT32_MAX))
        return refuse();

    m_pStream->SetDataSize(int32_t(dataSize));
    const int32_t status = m_pStream->ReadParams();
    const int32_t width = m_pStream->GetWidth(), height = m_pStream->GetHeight();
    // Version-1 headers carry no size, so only the face buffer's size is checked for them.
    const bool headerSize = m_Header.version == JP6_VERSION_1 || (width == m_Header.width && height == m_Header.height);
    if ((status == JPEG_OK || status == JPEG_ERROR_TRUNCATED) &&
        (!headerSize || width != int32_t(picture.width) || height != int32_t(picture.height)))
        return refuse(); // another size than the face buffer's: never decoded
    // A truncated face is still decoded into the picture, but the call reports failure.
    return m_pStream->ReadImage(picture) == JPEG_OK && status == JPEG_OK;
}

bool CJP6Loader::ReadExtra(CSurface& picture, uint32_t kind)
{
    if (!m_bInit || !m_pStream || m_nFaceIndex < 1 || m_nFaceIndex > m_nFaceCount)
        return false;
    const JP6FaceRecord& record = m_Header.records[m_nFaceIndex - 1];
    CSurfaceLock lock(picture, SURFACE_LOCK_READ | SURFACE_LOCK_WRITE);
    // Alpha is written into byte 3 of each pixel, so only 32-bit pictures can take it.
    const bool alphaPicture = picture.pixels && picture.format.bitsPerPixel == 32;
    if (!(record.flags & kind))
    {
        // A face without an alpha chunk gets full alpha (255) everywhere, yet the call still
        // returns false.
        if (kind == JP6_FACE_ALPHA && alphaPicture)
            for (uint32_t y = 0; y < picture.height; ++y)
                for (uint32_t x = 0; x < picture.width; ++x)
                    picture.PixelAddress(int32_t(x), int32_t(y))[3] = 255;
        return false;
    }
    // Extras exist only in chunked files; any kind other than depth or alpha is refused.
    if (m_Header.version != JP6_VERSION_2_CHUNKS || !RecordFits(record))
        return false;
    if (kind != JP6_FACE_DEPTH && kind != JP6_FACE_ALPHA)
        return false;

    // Walks the chunks of the face's record from its start; the JPEG chunk comes first and is
    // passed over like the others.
    uint32_t passed = 0;
    while (passed < record.size)
    {
        unsigned char chunk[8];
        if (record.size - passed < 8)
            return false;
        m_pStream->Seek(int32_t(record.offset + passed), false);
        if (!m_pStream->Read(chunk, 8))
            return false;
        CReader in(chunk, 8);
        in.Read(m_ChunkTag, 4);
        m_nChunkValue = in.U32();
        const uint32_t n = m_nChunkValue;
        // The chunk must end inside the record, so passed + n + 4 never exceeds the record size
        // and the loop ends exactly at its end.
        if (n < 4 || n - 4 > record.size - passed - 8)
            return false;
        // Only a depth request reads nothing: its walk returns true once every chunk of the record
        // is well formed.
        if (kind == JP6_FACE_ALPHA && std::memcmp(m_ChunkTag, "AL", 3) == 0 && m_ChunkTag[3] == 0)
        {
            if (!alphaPicture)
                return false;
            std::vector<unsigned char> runs(n - 4);
            if (!m_pStream->Read(runs.data(), int32_t(runs.size())))
                return false;
            // Runs of (count - 1, alpha) along the rows; they stop at the picture's end.
            const uint64_t total = uint64_t(picture.width) * picture.height;
            uint64_t p = 0;
            // For example, the bytes 2, 128 give the next three pixels alpha 128; an odd last byte
            // is ignored.
            for (size_t i = 0; i + 1 < runs.size() && p < total; i += 2)
                for (uint32_t c = uint32_t(runs[i]) + 1; c > 0 && p < total; --c, ++p)
                    picture.PixelAddress(int32_t(p % picture.width), int32_t(p / picture.width))[3] = runs[i + 1];
        }
        // The chunk spans 8 header bytes plus n - 4 data bytes: with 100 data bytes, n is 104 and
        // the next chunk starts 108 bytes on.
        passed += n + 4;
    }
    return true;
}

void CJP6Loader::Close()
{
    // Nothing to do when neither a stream nor a handle is held.
    if (!m_pStream && m_nHandle == 0)
        return;
    m_nFaceIndex = 0;
    m_pStream.reset();
    if (m_nHandle != 0)
    {
        CFileManager* files = m_pFiles ? m_pFiles : CoreFiles();
        if (files)
            files->Close(m_nHandle);
        m_nHandle = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

bool CJP6Loader::Create(const char* fileName, CSurface& picture)
{
    // Writing takes only 24-bit pictures; the header records the picture's width and height for
    // every face.
    if (!m_bInit || picture.format.bitsPerPixel != 24)
        return false;
    Close();
    CFileManager* files = m_pFiles ? m_pFiles : CoreFiles();
    int handle = 0;
    if (!files || !fileName || !files->Open(&handle, fileName, "wb"))
    {
        if (files && handle)
            files->Close(handle);
        return false;
    }
    m_nHandle = handle;
    m_pStream = std::make_unique<CJpegStream>(files, handle);
    m_pStream->Seek(0, false);
    m_Header = JP6Header();
    m_Header.width = uint16_t(picture.width);
    m_Header.height = uint16_t(picture.height);
    m_nFaceIndex = 0;
    return WriteHeader();
}

bool CJP6Loader::Create(std::vector<unsigned char>* output, CSurface& picture)
{
    // Memory output also refuses sizes that do not fit the header's 16-bit fields.
    if (!m_bInit || !output || picture.format.bitsPerPixel != 24 || picture.width > 0xFFFF || picture.height > 0xFFFF)
        return false;
    Close();
    output->clear();
    m_pStream = std::make_unique<CJpegStream>(output);
    m_Header = JP6Header();
    m_Header.width = uint16_t(picture.width);
    m_Header.height = uint16_t(picture.height);
    m_nFaceIndex = 0;
    return WriteHeader();
}

// Always writes the chunked version. Called once with placeholder records and again by Finish with
// the final offsets and sizes.
bool CJP6Loader::WriteHeader()
{
    std::memcpy(m_Header.magic, "JP6", 4);
    m_Header.version = JP6_VERSION_2_CHUNKS;
    m_Header.bitsPerPixel = 24;
    m_Header.faceCount = JP6_FACE_COUNT;
    unsigned char bytes[JP6_HEADER_SIZE] = {};
    std::memcpy(bytes, m_Header.magic, 4);
    PutU32(bytes + 4, m_Header.version);
    PutU16(bytes + 8, m_Header.width);
    PutU16(bytes + 10, m_Header.height);
    bytes[12] = m_Header.bitsPerPixel;
    bytes[13] = m_Header.faceCount;
    for (int32_t k = 0; k < JP6_FACE_COUNT; ++k)
    {
        JP6FaceRecord& record = m_Header.records[k];
        // A record not yet filled gets the JPEG flag plus a bit for its position k.
        if (record.recordSize == 0)
            record = JP6FaceRecord{JP6_RECORD_SIZE, 0, 0, JP6_FACE_JPEG + (1u << k)};
        // Records follow the 14 bytes of magic, version, width, height, bits per pixel and face
        // count.
        unsigned char* p = bytes + 14 + k * JP6_RECORD_SIZE;
        PutU32(p, record.recordSize);
        PutU32(p + 4, record.offset);
        PutU32(p + 8, record.size);
        PutU32(p + 12, record.flags);
    }
    return m_pStream->Write(bytes, JP6_HEADER_SIZE);
}

// The tag is padded with zeros to 4 bytes; the length field first holds the chunk's own position,
// which EndChunk needs.
bool CJP6Loader::BeginChunk(const char* tag)
{
    if (!m_bInit || !m_pStream || !tag || std::strlen(tag) > 3)
        return false;
    std::memset(m_ChunkTag, 0, sizeof m_ChunkTag);
    std::memcpy(m_ChunkTag, tag, std::strlen(tag));
    m_nChunkValue = uint32_t(m_pStream->Tell());
    unsigned char bytes[8];
    std::memcpy(bytes, m_ChunkTag, 4);
    PutU32(bytes + 4, m_nChunkValue);
    return m_pStream->Write(bytes, 8);
}

bool CJP6Loader::EndChunk()
{
    if (!m_bInit || !m_pStream)
        return false;
    const int32_t here = m_pStream->Tell();
    unsigned char length[4];
    // Length is the data size plus 4, measured from the tag position kept in m_nChunkValue; the
    // stream then returns to the end.
    PutU32(length, uint32_t(here) - m_nChunkValue - 4);
    m_pStream->Seek(int32_t(m_nChunkValue + 4), false);
    bool ok = m_pStream->Write(length, 4);
    m_pStream->Seek(here, false);
    return ok;
}

// A JPEG chunk opens the next face and records its offset; depth and alpha chunks belong to the
// face added last and only set its flag.
bool CJP6Loader::AddChunk(uint32_t kind, const void* data, int32_t size)
{
    if (!m_bInit || !m_pStream || !data || size <= 0)
        return false;
    const char* tag = nullptr;
    JP6FaceRecord* record = nullptr;
    if (kind == JP6_FACE_JPEG)
    {
        if (m_nFaceIndex >= m_nFaceCount)
            return false;
        record = &m_Header.records[m_nFaceIndex];
        record->offset = uint32_t(m_pStream->Tell());
        tag = "JPG";
    }
    else if (kind == JP6_FACE_DEPTH || kind == JP6_FACE_ALPHA)
    {
        if (m_nFaceIndex < 1 || m_nFaceIndex > m_nFaceCount)
            return false;
        record = &m_Header.records[m_nFaceIndex - 1];
        tag = kind == JP6_FACE_DEPTH ? "ZBF" : "AL";
    }
    else
        return false;
    record->flags |= kind;
    // The chunk holds its data: the length is written after it.
    bool ok = BeginChunk(tag) && m_pStream->Write(data, size);
    // The face index advances even when writing failed, so each JPEG call takes one position.
    if (kind == JP6_FACE_JPEG)
        ++m_nFaceIndex;
    return EndChunk() && ok;
}

bool CJP6Loader::Finish()
{
    if (!m_bInit || !m_pStream)
        return false;
    const int32_t end = m_pStream->Tell();
    for (int32_t k = 0; k < m_nFaceIndex; ++k)
    {
        // A face's size runs to the next face's offset or to the end of the stream, so it covers
        // its depth and alpha chunks too.
        uint32_t next = k + 1 < m_nFaceIndex ? m_Header.records[k + 1].offset : uint32_t(end);
        m_Header.records[k].size = next - m_Header.records[k].offset;
    }
    // The header is rewritten in place, then the stream goes back to the end.
    m_pStream->Seek(0, false);
    bool ok = WriteHeader();
    m_pStream->Seek(end, false);
    if (!ok)
        Close();
    return ok;
}
