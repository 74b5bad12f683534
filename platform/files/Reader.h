// The one checked reader of the project: every parser of a file format reads through it.
//
// A reader walks a source of known size (a buffer in memory, a host file, a seekable stream, or
// anything that can read at a position: an archive entry, a data file of the file manager) and reads fixed-size
// little-endian (or big-endian) values, byte runs, strings and arrays. Nothing is read past the
// end of the source, nor past the nearest limit set by a CReaderLimit (a record inside the file):
// a read that would is refused whole, delivers zeros (or an empty string or array), moves the
// reader to that end and marks it failed, so every later read fails as well until the reader is
// moved back with Seek and the failure cleared. Arrays and strings check their whole size against
// what remains before anything is allocated, so a huge count from a damaged file fails cheaply.
//
// Parsers read as a list of fields and test Ok() once at the end of a block:
//
//     CReader in(data, size);
//     uint32_t magic = in.U32();
//     uint32_t count = in.U32();
//     std::vector<Entry> entries;
//     in.Array(entries, count, 12, [](CReader& r, Entry& e) { e.a = r.U32(); e.b = r.Float(); ... });
//     if (!in.Ok()) return false;
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <string>
#include <vector>

// Bytes of known size that can be read at any position.
class CReadSource
{
public:
    virtual ~CReadSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads size bytes at position; false when they could not all be read.
    virtual bool ReadAt(uint64_t position, void* buffer, size_t size) = 0;
    // The bytes themselves when the source lies in memory, null otherwise.
    virtual const unsigned char* Data() const { return nullptr; }
};

// A buffer in memory (not owned: it must outlive the source).
class CMemorySource : public CReadSource
{
public:
    CMemorySource(const void* data, size_t size) : m_Data(static_cast<const unsigned char*>(data)), m_Size(size) {}
    uint64_t Size() const override { return m_Size; }
    bool ReadAt(uint64_t position, void* buffer, size_t size) override;
    const unsigned char* Data() const override { return m_Data; }

private:
    const unsigned char* m_Data;
    size_t m_Size;
};

// An open host file, read with positional reads (the file's own position is not used). The size
// is taken when the source is made. Small reads come from a window of the file kept in memory, so
// that a parser reading field by field makes few system calls. The file is not closed by the
// source.
class CFileSource : public CReadSource
{
public:
    explicit CFileSource(FILE* file);
    uint64_t Size() const override { return m_Size; }
    bool ReadAt(uint64_t position, void* buffer, size_t size) override;

private:
    static constexpr size_t WINDOW_SIZE = 16384;
    bool ReadFile(uint64_t position, void* buffer, size_t size);

    FILE* m_File;
    uint64_t m_Size = 0;
    std::vector<unsigned char> m_Window;
    uint64_t m_WindowStart = 0;
};

// A seekable standard input stream (an archive entry's stream, a file or string stream). The size
// is taken when the source is made; a read that does not follow the previous one seeks first. The
// stream is not closed by the source, and nothing else may read it while the source is in use.
class CStreamSource : public CReadSource
{
public:
    explicit CStreamSource(std::istream& stream);
    uint64_t Size() const override { return m_Size; }
    bool ReadAt(uint64_t position, void* buffer, size_t size) override;

private:
    std::istream& m_Stream;
    uint64_t m_Size = 0;
    uint64_t m_Next = UINT64_MAX; // where the stream stands, when known
};

class CReader
{
public:
    // Over a buffer in memory (not owned).
    CReader(const void* data, size_t size);
    // Over a source (not owned), from its first byte.
    explicit CReader(CReadSource& source);
    CReader(const CReader&) = delete;
    CReader& operator=(const CReader&) = delete;

    // No read has failed since the reader was made (or the failure cleared).
    bool Ok() const { return !m_Failed; }
    bool Failed() const { return m_Failed; }
    void ClearFailure() { m_Failed = false; }
    // Marks the reader failed (a parser that finds a value it refuses).
    void Fail() { m_Failed = true; }

    // Position from the start of the source.
    uint64_t Tell() const { return m_Position; }
    // Size of the whole source.
    uint64_t Size() const { return m_Source->Size(); }
    // The end of what may be read: the source's end or the nearest limit.
    uint64_t End() const { return m_End; }
    uint64_t Remaining() const { return m_End > m_Position ? m_End - m_Position : 0; }
    bool AtEnd() const { return m_Position >= m_End; }
    // Whether count elements of elementSize bytes remain (without overflow).
    bool Fits(uint64_t count, uint64_t elementSize) const;

    // Moves to a position inside the current end; a position past it fails (the reader moves to
    // the end).
    bool Seek(uint64_t position);
    bool Skip(uint64_t count);

    // Reads exactly size bytes; on failure the buffer is zero-filled.
    bool Read(void* buffer, size_t size);

    uint8_t U8();
    int8_t I8() { return static_cast<int8_t>(U8()); }
    uint16_t U16();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U24();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint64_t U64();
    float Float();
    double Double();
    uint16_t U16BE();
    uint32_t U32BE();

    // A run of exactly length bytes as a string (may hold zeros).
    bool String(std::string& text, uint64_t length);
    // A run of exactly length bytes, the text ending at its first zero byte (a fixed-size name
    // field).
    bool FixedString(std::string& text, uint64_t length);
    // Bytes up to and including a zero byte (the zero is not kept); fails when no zero comes
    // before the end or within maxLength bytes.
    bool CString(std::string& text, uint64_t maxLength = UINT64_MAX);
    // Exactly count raw bytes.
    bool Bytes(std::vector<unsigned char>& bytes, uint64_t count);
    // A line of text: the bytes up to and including the next '\n' (kept), at most maxLength bytes
    // (fgets with a buffer of maxLength + 1). False, with nothing read, when no byte remains;
    // unterminated is set when the source ended before the line end and the length.
    bool Line(std::string& text, uint64_t maxLength, bool* unterminated = nullptr);

    // count elements of elementSize bytes each, decoded one by one by decode(reader, element).
    // The whole size is checked against what remains before the array is allocated; on failure
    // the array is empty.
    template <typename T, typename Decode>
    bool Array(std::vector<T>& values, uint64_t count, uint64_t elementSize, Decode decode)
    {
        values.clear();
        if (!Fits(count, elementSize))
            return Refuse();
        values.resize(static_cast<size_t>(count));
        for (T& value : values)
            decode(*this, value);
        if (m_Failed)
            values.clear();
        return !m_Failed;
    }

    // The bytes at the current position when the source lies in memory and size bytes remain,
    // without moving; null otherwise.
    const unsigned char* Peek(uint64_t size) const;

    // The source read from.
    CReadSource& Source() { return *m_Source; }

private:
    friend class CReaderLimit;
    bool Refuse();

    CMemorySource m_Memory;
    CReadSource* m_Source;
    uint64_t m_Position = 0;
    uint64_t m_End = 0;
    bool m_Failed = false;
};

// While alive, the reader stops at position end (or at the end already set, whichever is
// nearer); the previous end comes back when it dies.
class CReaderLimit
{
public:
    CReaderLimit(CReader& reader, uint64_t end);
    ~CReaderLimit();
    CReaderLimit(const CReaderLimit&) = delete;
    CReaderLimit& operator=(const CReaderLimit&) = delete;

private:
    CReader& m_Reader;
    uint64_t m_Previous;
};
