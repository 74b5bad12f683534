/*
 * Implements the little-endian byte writer, the bounded readers of texts and counts, the date
 * text, and two stdio streams backed by memory. COutput appends every value to one vector, so
 * PatchI32 can later fill in a value written earlier as a placeholder. CStreamWriter collects a
 * script's output through open_memstream and appends it to a COutput on Finish. CStreamReader
 * copies the reader's remaining bytes into a buffer, exposes them through fmemopen, and on Finish
 * moves the reader past as many bytes as the script consumed.
 */
#include "scene/SaveFormat.h"

#include "platform/files/Reader.h"
#include "platform/system/ByteOrder.h"
#include "platform/system/KeyboardLanguage.h"

#include <cstdlib>
#include <cstring>

namespace save
{
void COutput::I32(int32_t value)
{
    unsigned char bytes[4];
    StoreLE32(bytes, static_cast<uint32_t>(value));
    Bytes(bytes, 4);
}

void COutput::Float(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    // The float's bit pattern is stored unchanged as a 32-bit integer.
    I32(static_cast<int32_t>(bits));
}

void COutput::Bytes(const void* data, size_t size)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
}

void COutput::String(const std::string& text)
{
    I32(static_cast<int32_t>(text.size()));
    Bytes(text.data(), text.size());
}

void COutput::PatchI32(size_t position, int32_t value)
{
    // A position whose four bytes do not all lie inside the buffer is ignored.
    if (position + 4 <= m_Bytes.size())
        StoreLE32(&m_Bytes[position], static_cast<uint32_t>(value));
}

bool ReadText(CReader& in, std::string& text, uint32_t maxLength)
{
    text.clear();
    int32_t length = in.I32();
    if (!in.Ok())
        return false;
    // A negative length, or one above maxLength, fails the reader, e.g. 300 against 255.
    if (length < 0 || uint32_t(length) > maxLength)
    {
        in.Fail();
        return false;
    }
    return in.String(text, uint32_t(length));
}

bool ReadCount(CReader& in, uint64_t entrySize, int32_t& count)
{
    count = in.I32();
    // Fits checks count times entrySize against the bytes left, so a huge count fails before
    // anything is allocated for it.
    if (in.Ok() && count >= 0 && in.Fits(uint64_t(count), entrySize))
        return true;
    in.Fail();
    return false;
}

std::string DateText(const std::tm& time, uint16_t language, bool seconds)
{
    // Month first by default; the swap puts the day first.
    int first = time.tm_mon + 1, second = time.tm_mday;
    if (IsFrenchLanguage(language))
        std::swap(first, second);
    char text[64];
    if (seconds)
        std::snprintf(text, sizeof(text), "%02d/%02d/%02d %02d:%02d:%02d", first, second, time.tm_year + 1900,
                      time.tm_hour, time.tm_min, time.tm_sec);
    else
        std::snprintf(text, sizeof(text), "%02d/%02d/%02d %02d:%02d", first, second, time.tm_year + 1900,
                      time.tm_hour, time.tm_min);
    return text;
}

CStreamWriter::CStreamWriter() { m_File = open_memstream(&m_Buffer, &m_Size); }

CStreamWriter::~CStreamWriter()
{
    if (m_File)
        std::fclose(m_File);
    std::free(m_Buffer);
}

bool CStreamWriter::Finish(COutput& out)
{
    if (!m_File)
        return false;
    bool ok = !std::ferror(m_File);
    // The error state is read before close; closing flushes the stream and sets m_Buffer and
    // m_Size.
    ok = std::fclose(m_File) == 0 && ok;
    m_File = nullptr;
    if (ok && m_Size)
        out.Bytes(m_Buffer, m_Size);
    return ok;
}

CStreamReader::CStreamReader(CReader& in) : m_In(in)
{
    uint64_t left = in.Remaining();
    // One extra byte keeps data() valid and gives fmemopen a nonzero size even when nothing is
    // left.
    m_Bytes.resize(size_t(left) + 1);
    if (left && !in.Ok())
        return;
    if (left)
    {
        uint64_t at = in.Tell();
        in.Read(m_Bytes.data(), size_t(left));
        // The reader is put back where it was; only Finish advances it.
        in.Seek(at);
    }
    // One spare byte keeps the stream non-empty; an empty stream starts at that byte's end.
    m_File = fmemopen(m_Bytes.data(), left ? size_t(left) : 1, "rb");
    if (m_File && !left)
        std::fgetc(m_File);
}

CStreamReader::~CStreamReader()
{
    if (m_File)
        std::fclose(m_File);
}

bool CStreamReader::Finish()
{
    if (!m_File)
        return false;
    long used = std::ftell(m_File);
    bool empty = m_Bytes.size() == 1;
    std::fclose(m_File);
    m_File = nullptr;
    if (used < 0)
        return false;
    // An empty stream reports ftell 1 from the spare byte, so 0 is skipped instead.
    return m_In.Skip(empty ? 0 : uint64_t(used));
}
} // namespace save
