/*
 * Decodes bytes from memory buffers, host files and seekable streams through CReader, which keeps
 * a position, an end and a failure flag that stays set once raised. Every typed read goes through
 * Read, which checks the bytes left before m_End before asking the source; on refusal Refuse moves
 * the reader to the end and marks it failed. CString and Line read pieces from the source
 * directly, so they can search for a terminator without moving past it. CReaderLimit narrows m_End
 * while it lives and puts the saved end back when it dies, so nested limits must die in the
 * reverse order of their making.
 */
#include "platform/files/Reader.h"

#include "platform/files/HostFile.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

bool CMemorySource::ReadAt(uint64_t position, void* buffer, size_t size)
{
    // Testing position first lets size be compared with m_Size - position without wrapping. With
    // m_Size 10, position 8 and size 3, the read is refused because 3 > 2.
    if (position > m_Size || size > m_Size - position)
        return false;
    if (size)
        std::memcpy(buffer, m_Data + position, size);
    return true;
}

CFileSource::CFileSource(FILE* file) : m_File(file)
{
    struct stat st;
    // The size stays 0 for a null file, a failed fstat or an empty file, so every read of one byte
    // or more is refused.
    if (file && fstat(fileno(file), &st) == 0 && st.st_size > 0)
        m_Size = static_cast<uint64_t>(st.st_size);
}

bool CFileSource::ReadAt(uint64_t position, void* buffer, size_t size)
{
    if (!m_File || position > m_Size || size > m_Size - position)
        return false;
    // Reads larger than half the window go straight to the file instead of being copied through
    // the window.
    if (size > WINDOW_SIZE / 2)
        return ReadFile(position, buffer, size);
    // The window is refilled starting at the requested position. The request is at most half a
    // window and fits before m_Size, so the new window always holds it. For example, with the
    // window at 0 and a read of 8 bytes at 16380, the window is reloaded from 16380.
    if (position < m_WindowStart || position + size > m_WindowStart + m_Window.size())
    {
        size_t length = static_cast<size_t>(m_Size - position < WINDOW_SIZE ? m_Size - position : WINDOW_SIZE);
        m_Window.resize(length);
        if (!ReadFile(position, m_Window.data(), length))
        {
            // After a failed fill the window is emptied, so no later read is served from partly
            // read bytes.
            m_Window.clear();
            return false;
        }
        m_WindowStart = position;
    }
    if (size)
        std::memcpy(buffer, m_Window.data() + (position - m_WindowStart), size);
    return true;
}

bool CFileSource::ReadFile(uint64_t position, void* buffer, size_t size)
{
    return ReadFileAt(m_File, position, buffer, size) == static_cast<int64_t>(size);
}

CStreamSource::CStreamSource(std::istream& stream) : m_Stream(stream)
{
    std::istream::pos_type start = stream.tellg();
    // The size is measured by seeking to the end and going back to the saved start. clear() drops
    // the error flags a failed tell or seek leaves behind, and the size stays 0 when the stream
    // cannot be measured.
    if (start < 0 || !stream.seekg(0, std::ios::end))
    {
        stream.clear();
        return;
    }
    std::istream::pos_type end = stream.tellg();
    if (end > 0)
        m_Size = static_cast<uint64_t>(end);
    stream.clear();
    stream.seekg(start);
}

bool CStreamSource::ReadAt(uint64_t position, void* buffer, size_t size)
{
    if (position > m_Size || size > m_Size - position)
        return false;
    if (size == 0)
        return true;
    // m_Next is UINT64_MAX after any failure, which forces a seek; back-to-back reads skip seekg.
    if (position != m_Next)
    {
        m_Stream.clear();
        if (!m_Stream.seekg(static_cast<std::streamoff>(position)))
        {
            m_Next = UINT64_MAX;
            return false;
        }
    }
    m_Stream.read(static_cast<char*>(buffer), static_cast<std::streamsize>(size));
    if (static_cast<size_t>(m_Stream.gcount()) != size)
    {
        m_Next = UINT64_MAX;
        return false;
    }
    m_Next = position + size;
    return true;
}

CReader::CReader(const void* data, size_t size) : m_Memory(data, size), m_Source(&m_Memory), m_End(size) {}

CReader::CReader(CReadSource& source) : m_Memory(nullptr, 0), m_Source(&source), m_End(source.Size()) {}

bool CReader::Fits(uint64_t count, uint64_t elementSize) const
{
    if (elementSize == 0)
        return true;
    // Dividing avoids the overflow of count * elementSize: 2^62 elements of 8 bytes fail here
    // instead of wrapping. A size of zero always fits.
    return count <= Remaining() / elementSize;
}

bool CReader::Refuse()
{
    m_Position = m_End;
    m_Failed = true;
    return false;
}

bool CReader::Seek(uint64_t position)
{
    if (position > m_End)
        return Refuse();
    m_Position = position;
    return true;
}

bool CReader::Skip(uint64_t count)
{
    if (count > Remaining())
        return Refuse();
    m_Position += count;
    return true;
}

bool CReader::Read(void* buffer, size_t size)
{
    // An empty read never touches the source, but it still reports an earlier failure.
    if (size == 0)
        return !m_Failed;
    if (m_Failed || size > Remaining() || !m_Source->ReadAt(m_Position, buffer, size))
    {
        std::memset(buffer, 0, size);
        return Refuse();
    }
    m_Position += size;
    return true;
}

uint8_t CReader::U8()
{
    unsigned char b = 0;
    Read(&b, 1);
    return b;
}

uint16_t CReader::U16()
{
    unsigned char b[2];
    Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t CReader::U24()
{
    unsigned char b[3];
    Read(b, 3);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16);
}

uint32_t CReader::U32()
{
    unsigned char b[4];
    Read(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

uint64_t CReader::U64()
{
    // The low word comes first (little-endian); a failed read gives 0 for each half.
    uint64_t low = U32();
    uint64_t high = U32();
    return low | (high << 32);
}

float CReader::Float()
{
    uint32_t bits = U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double CReader::Double()
{
    uint64_t bits = U64();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint16_t CReader::U16BE()
{
    unsigned char b[2];
    Read(b, 2);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t CReader::U32BE()
{
    unsigned char b[4];
    Read(b, 4);
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
}

bool CReader::String(std::string& text, uint64_t length)
{
    text.clear();
    // The length is checked before resize, so a huge length from a damaged file allocates nothing.
    if (m_Failed || length > Remaining())
        return Refuse();
    text.resize(static_cast<size_t>(length));
    if (!Read(&text[0], static_cast<size_t>(length)))
    {
        text.clear();
        return false;
    }
    return true;
}

bool CReader::FixedString(std::string& text, uint64_t length)
{
    if (!String(text, length))
        return false;
    size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return true;
}

bool CReader::CString(std::string& text, uint64_t maxLength)
{
    text.clear();
    if (m_Failed)
        return false;
    uint64_t start = m_Position;
    // The zero must lie within min(maxLength, Remaining()) bytes. For "ab\0" at position 10 the
    // text is "ab" and the position becomes 13; with maxLength 2 the same bytes fail. m_Position
    // moves only once the zero is found, and a source failure counts as no zero.
    uint64_t limit = Remaining();
    if (maxLength < limit)
        limit = maxLength;
    char piece[256];
    uint64_t done = 0;
    while (done < limit)
    {
        size_t n = static_cast<size_t>(limit - done < sizeof piece ? limit - done : sizeof piece);
        if (!m_Source->ReadAt(start + done, piece, n))
            break;
        const void* zero = std::memchr(piece, 0, n);
        if (zero)
        {
            size_t used = static_cast<size_t>(static_cast<const char*>(zero) - piece);
            text.append(piece, used);
            m_Position = start + done + used + 1;
            return true;
        }
        text.append(piece, n);
        done += n;
    }
    text.clear();
    return Refuse();
}

bool CReader::Bytes(std::vector<unsigned char>& bytes, uint64_t count)
{
    bytes.clear();
    if (m_Failed || count > Remaining())
        return Refuse();
    bytes.resize(static_cast<size_t>(count));
    if (count && !Read(bytes.data(), static_cast<size_t>(count)))
    {
        bytes.clear();
        return false;
    }
    return true;
}

bool CReader::Line(std::string& text, uint64_t maxLength, bool* unterminated)
{
    text.clear();
    if (unterminated)
        *unterminated = false;
    if (m_Failed || AtEnd())
        return false;
    char piece[256];
    while (text.size() < maxLength)
    {
        uint64_t left = maxLength - text.size();
        // With maxLength 4 over "abcdef\n", the call gives "abcd" and true, and the next call
        // continues with "ef\n". unterminated is set only when the bytes run out before both '\n'
        // and maxLength.
        size_t n = static_cast<size_t>(std::min<uint64_t>({left, Remaining(), sizeof piece}));
        if (n == 0)
        {
            if (unterminated)
                *unterminated = true;
            break;
        }
        if (!m_Source->ReadAt(m_Position, piece, n))
        {
            text.clear();
            return Refuse();
        }
        const void* end = std::memchr(piece, '\n', n);
        size_t used = end ? static_cast<size_t>(static_cast<const char*>(end) - piece) + 1 : n;
        text.append(piece, used);
        m_Position += used;
        if (end)
            break;
    }
    return true;
}

const unsigned char* CReader::Peek(uint64_t size) const
{
    const unsigned char* data = m_Source->Data();
    // Sources without Data() always answer null here, whatever remains.
    if (!data || m_Failed || size > Remaining())
        return nullptr;
    return data + m_Position;
}

CReaderLimit::CReaderLimit(CReader& reader, uint64_t end) : m_Reader(reader), m_Previous(reader.m_End)
{
    // A limit only narrows the end. An end below the position is raised to the position, so
    // Remaining() gives 0 instead of wrapping: with the end at 5 and the position at 8, the end
    // becomes 8.
    if (end < reader.m_End)
        reader.m_End = end < reader.m_Position ? reader.m_Position : end;
}

// The saved end comes back unconditionally, even if the reader failed or moved while the limit
// lived.
CReaderLimit::~CReaderLimit() { m_Reader.m_End = m_Previous; }
