// Pieces shared by the writers and readers of saved games: the byte writer the savers fill, the
// limits a reader holds a file to, the date text and the save stream handed to the scripts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

class CReader;

namespace save
{
// Names, item names, save names and dates are shorter than this.
constexpr uint32_t MAX_NAME_LENGTH = 255;
// A saved game is never larger than this (a thumbnail of 280 x 208 is 233 KB).
constexpr uint64_t MAX_FILE_SIZE = 64u << 20;
// Thumbnails are at most this wide and high.
constexpr int32_t MAX_THUMBNAIL_SIDE = 4096;

// Little-endian values appended to a growing buffer.
class COutput
{
public:
    void U8(uint8_t value) { m_Bytes.push_back(value); }
    void I32(int32_t value);
    void Float(float value);
    void Bytes(const void* data, size_t size);
    // A 32-bit length, then the bytes without terminator.
    void String(const std::string& text);
    // Overwrites 4 bytes at a position written before.
    void PatchI32(size_t position, int32_t value);
    size_t Size() const { return m_Bytes.size(); }
    const std::vector<unsigned char>& Data() const { return m_Bytes; }
    std::vector<unsigned char>& Data() { return m_Bytes; }

private:
    std::vector<unsigned char> m_Bytes;
};

// A length-prefixed text of at most maxLength bytes; false (and the reader failed) otherwise.
bool ReadText(CReader& in, std::string& text, uint32_t maxLength);

// An int32 count of entries of at least entrySize bytes each that the bytes left can hold; false
// (and the reader failed) for a negative count or one the rest cannot hold.
bool ReadCount(CReader& in, uint64_t entrySize, int32_t& count);

// "%02d/%02d/%04d %02d:%02d[:%02d]" of a local time, the day first for the French keyboard
// languages and the month first for the others.
std::string DateText(const std::tm& time, uint16_t language, bool seconds);

// The save stream of the scripts' SaveGlobalArray: a stdio stream writing into memory, whose
// bytes are appended to the output when it closes.
class CStreamWriter
{
public:
    CStreamWriter();
    ~CStreamWriter();
    CStreamWriter(const CStreamWriter&) = delete;
    CStreamWriter& operator=(const CStreamWriter&) = delete;
    FILE* File() const { return m_File; }
    // Closes the stream and appends what was written; false when the stream failed.
    bool Finish(COutput& out);

private:
    FILE* m_File = nullptr;
    char* m_Buffer = nullptr;
    size_t m_Size = 0;
};

// The save stream of LoadGlobalArray: a stdio stream over what is left of the reader. Reads past
// its end meet the end of the stream. Finish moves the reader past what the script read.
class CStreamReader
{
public:
    explicit CStreamReader(CReader& in);
    ~CStreamReader();
    CStreamReader(const CStreamReader&) = delete;
    CStreamReader& operator=(const CStreamReader&) = delete;
    FILE* File() const { return m_File; }
    bool Finish();

private:
    CReader& m_In;
    std::vector<unsigned char> m_Bytes;
    FILE* m_File = nullptr;
};
} // namespace save
