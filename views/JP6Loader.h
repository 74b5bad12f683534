// JP6 panorama files: the six face pictures of a panorama cube in one file, a small header with
// a table of six face records followed by the faces, each a JPEG picture (in the chunked version
// a run of chunks "JPG", "AL" alpha runs and "ZBF" depth).
//
// CJP6Loader reads such a file for the panorama: Open checks the header and puts the face
// records into cube order (position j holds cube face j), ReadFace decodes one face after the
// other through the JPEG stream into 24-bit pictures (or straight into a face format the stream
// writes), ReadExtra reads a face's alpha runs. It
// also writes the chunked version (Create, AddChunk, Finish), which the tools use.
//
// Every offset and size taken from a file is checked against the file's size before it is used.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CFileManager;
class CJpegStream;
class CReadSource;
class CSurface;

enum JP6Version : uint32_t
{
    JP6_VERSION_1 = 0x10000,       // six offsets, plain JPEG faces, no face size
    JP6_VERSION_2 = 0x20000,       // face records, plain JPEG faces
    JP6_VERSION_2_CHUNKS = 0x20001, // face records, faces made of chunks
};

// Face flags of a record, and the kinds of AddChunk and ReadExtra.
enum JP6FaceFlag : uint32_t
{
    JP6_FACE_JPEG = 0x40,
    JP6_FACE_DEPTH = 0x80,
    JP6_FACE_ALPHA = 0x100,
};

enum : int32_t
{
    JP6_FACE_COUNT = 6,
    JP6_HEADER_SIZE = 110,
    JP6_HEADER_SIZE_1 = 40,
    JP6_RECORD_SIZE = 16,
};

struct JP6FaceRecord
{
    uint32_t recordSize = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t flags = 0;
};

struct JP6Header
{
    char magic[4] = {};
    uint32_t version = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 0;
    uint8_t faceCount = 0;
    JP6FaceRecord records[JP6_FACE_COUNT];
};

class CJP6Loader
{
public:
    // Files are opened through the given file manager, or the core's when none is given.
    explicit CJP6Loader(CFileManager* files = nullptr);
    virtual ~CJP6Loader();
    CJP6Loader(const CJP6Loader&) = delete;
    CJP6Loader& operator=(const CJP6Loader&) = delete;

    // Copies the text of an error code (-8101 to -8110) into the buffer (cut to its size).
    virtual void GetErrorText(int32_t code, char* buffer, size_t size);
    // The loader works only after the version text "v2.00.00"; every other operation answers
    // false (or does nothing) until then.
    virtual bool Init(const char* version);
    // Starts writing a chunked file of the picture's size (a 24-bit picture) through the file
    // manager with mode "wb".
    virtual bool Create(const char* fileName, CSurface& picture);
    // Kind JP6_FACE_JPEG: the next face's JPEG picture; JP6_FACE_DEPTH or JP6_FACE_ALPHA: a
    // depth or alpha chunk of the face last added. True when the chunk was written whole.
    virtual bool AddChunk(uint32_t kind, const void* data, int32_t size);
    // Completes the face records and rewrites the header; a failed write closes the file.
    virtual bool Finish();
    virtual bool Open(const char* fileName);
    // Decodes the next face (in cube order) into a locked picture of the face size, 24-bit or in
    // another format of CJpegStream::ReadImage (the pixels the 24-bit face gives through its row
    // copy). False, with the picture's rows cleared (ClearPictureRows), when the face cannot be
    // read, its JPEG picture has another size than the header's or the picture's, or it cannot
    // be decoded whole; the next call reads the next face either way.
    virtual bool ReadFace(CSurface& picture);
    // The alpha (JP6_FACE_ALPHA) or depth (JP6_FACE_DEPTH) chunks of the face last read into a
    // 32-bit picture. A face without alpha gets alpha 255 everywhere and the answer false.
    virtual bool ReadExtra(CSurface& picture, uint32_t kind);
    virtual void Close();
    virtual bool BeginChunk(const char* tag);
    virtual bool EndChunk();

    // The forms the tools use: reading a source the caller keeps, writing into bytes in memory.
    bool Open(CReadSource& source);
    bool Create(std::vector<unsigned char>* output, CSurface& picture);
    // Passes over the next face without decoding it.
    bool SkipFace();

    uint16_t GetWidth() const { return m_Header.width; }
    uint16_t GetHeight() const { return m_Header.height; }
    uint32_t GetVersion() const { return m_Header.version; }
    // The face record at cube position j (0 to 5), and the file's record (for version 0x10000
    // the offset entry) that was put there.
    const JP6FaceRecord& GetRecord(int32_t j) const { return m_Header.records[j]; }
    int32_t GetStoredIndex(int32_t j) const { return m_Stored[j]; }
    int32_t GetFaceIndex() const { return m_nFaceIndex; }
    bool IsOpen() const { return m_pStream != nullptr; }

    static const char* ErrorText(int32_t code);

private:
    bool ReadHeader();
    void SwapRecords(int32_t a, int32_t b);
    bool WriteHeader();
    // The record's bytes lie inside the file.
    bool RecordFits(const JP6FaceRecord& record) const;

    JP6Header m_Header;
    int32_t m_nFaceCount = JP6_FACE_COUNT;
    int32_t m_nFaceIndex = 0;
    int32_t m_nFileSize = 0;
    char m_ChunkTag[4] = {};
    uint32_t m_nChunkValue = 0; // the length read, or the start of the chunk being written
    int m_nHandle = 0;
    bool m_bInit = false;
    std::unique_ptr<CJpegStream> m_pStream;

    CFileManager* m_pFiles;
    int32_t m_Stored[JP6_FACE_COUNT] = {0, 1, 2, 3, 4, 5};
};
