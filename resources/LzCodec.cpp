/*
 * Compresses and expands a bit-packed LZ format whose dictionary is a ring of recent bytes, either
 * as a stream through caller callbacks or as whole buffers in memory. Each stream starts with a
 * 32-bit little-endian header: a negative value means raw bytes follow, numbering minus that
 * value; any other value is the expanded length of a stream of 32-bit words read from the most
 * significant bit down. A stream runs Init, SetIO, Begin, then Read and Seek (mode 1) or Write
 * (mode 0), then End. The one fill callback works both ways: when expanding it hands out the next
 * input bytes; when compressing it takes the given number of bytes from the buffer it last
 * returned and hands back a buffer to go on filling. While compressing, a binary tree over ring
 * positions finds the longest earlier match for the bytes ahead.
 */
#include "resources/LzCodec.h"
#include "platform/system/ByteOrder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// Wraps ring positions; masking works only while RING_SIZE is a power of two.
constexpr int RING_MASK = CLzCodec::RING_SIZE - 1;
// The extra tree node past the ring positions; its FIRST link holds the top of the tree.
constexpr int ROOT = CLzCodec::RING_SIZE; // tree node of the root
// Indices of a node's three links. A link of 0 means none, so ring position 0 is never put in the
// tree, and a node whose PARENT is 0 is out of it.
constexpr int PARENT = 0;
constexpr int FIRST = 1;
constexpr int SECOND = 2;

// Input held whole in memory: the fill callback hands out pieces of it without copying.
struct MemoryInput
{
    const unsigned char* data;
    size_t size;
    // The next byte to hand out; never beyond size.
    size_t offset;
};

// Hands out up to size bytes in place from the current offset and reports how many. At the end it
// still returns a non-null pointer with 0 got, which the codec takes as exhausted input rather
// than a failed fill.
unsigned char* MemoryFill(int size, void* user, int* got)
{
    auto* in = static_cast<MemoryInput*>(user);
    size_t n = std::min(static_cast<size_t>(size < 0 ? 0 : size), in->size - in->offset);
    unsigned char* p = const_cast<unsigned char*>(in->data + in->offset);
    in->offset += n;
    if (got)
        *got = static_cast<int>(n);
    return p;
}

// Moves the read offset, clamped to 0..size, and returns a non-null pointer so that the codec sees
// the seek succeed.
unsigned char* MemorySeek(int position, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    in->offset = std::min(static_cast<size_t>(position < 0 ? 0 : position), in->size);
    return const_cast<unsigned char*>(in->data);
}

// Output into caller memory through the codec's own buffer.
struct MemoryOutput
{
    unsigned char* dest;
    size_t capacity;
    size_t offset;
    // The furthest offset reached, so that rewriting the header at offset 0 does not shrink the
    // reported size.
    size_t high; // bytes written so far
    unsigned char* buffer;
};

// Copies the first size bytes of the codec's buffer to dest at the current offset and hands the
// same buffer back for reuse. A null result, when dest has no room left, is the codec's fill
// failure; a call with size 0 only hands out the buffer.
unsigned char* MemoryWrite(int size, void* user, int*)
{
    auto* out = static_cast<MemoryOutput*>(user);
    size_t n = static_cast<size_t>(size < 0 ? 0 : size);
    if (n > out->capacity - out->offset)
        return nullptr;
    std::memcpy(out->dest + out->offset, out->buffer, n);
    out->offset += n;
    out->high = std::max(out->high, out->offset);
    return out->buffer;
}

// Moves the write offset within dest, used to rewrite the header at 0; a position past capacity
// fails with null.
unsigned char* MemoryWriteSeek(int position, void* user)
{
    auto* out = static_cast<MemoryOutput*>(user);
    if (position < 0 || static_cast<size_t>(position) > out->capacity)
        return nullptr;
    out->offset = static_cast<size_t>(position);
    return out->buffer;
}
} // namespace

CLzCodec::CLzCodec() = default;

CLzCodec::~CLzCodec()
{
    Release();
}

// Allocates the ring and the tree (RING_SIZE+1 nodes, the last being ROOT), both zeroed; a failed
// allocation frees both, and Begin then answers LZ_ERROR_MEMORY.
int CLzCodec::Init(int version)
{
    if (version != LZ_INTERFACE_VERSION)
        return LZ_ERROR_VERSION;
    Release();
    m_pRing = new (std::nothrow) unsigned char[RING_SIZE];
    m_pTree = new (std::nothrow) int16_t[RING_SIZE + 1][3];
    if (!m_pRing || !m_pTree)
    {
        Release();
        return LZ_ERROR_MEMORY;
    }
    std::memset(m_pRing, 0, RING_SIZE);
    std::memset(m_pTree, 0, sizeof(int16_t) * 3 * (RING_SIZE + 1));
    return 0;
}

void CLzCodec::Release()
{
    delete[] m_pTree;
    m_pTree = nullptr;
    delete[] m_pRing;
    m_pRing = nullptr;
}

// Sizes below MIN_BUFFER are refused and the earlier callbacks kept. The size caps each fill
// request when expanding, and when compressing the buffer the fill callback hands out must hold
// that many bytes, since up to that many are written before a flush.
int CLzCodec::SetIO(LzFillCallback fill, LzSeekCallback seek, int bufferSize, void* user)
{
    if (bufferSize < MIN_BUFFER)
        return LZ_ERROR_BUFFER;
    m_pFill = fill;
    m_pSeek = seek;
    m_nBufferSize = bufferSize;
    m_pUser = user;
    return 0;
}

// Mode 1 reads the header and answers the expanded length; mode 0 resets the compressor and
// answers 0; any other mode answers 0 without opening anything.
int64_t CLzCodec::Begin(int mode)
{
    if (m_bOpen)
        return LZ_ERROR_NOT_OPEN;
    if (!m_pFill)
        return LZ_ERROR_CALLBACK;
    if (!m_pRing || !m_pTree)
        return LZ_ERROR_MEMORY;
    if (mode == 1)
    {
        m_nMode = MODE_EXPAND;
        m_nPosition = 0;
        m_nMatchLength = 0;
        m_nMatchPos = 0;
        m_nRingPos = 1;
        m_bEnded = false;
        m_bMarker = false;
        m_bTruncated = false;
        m_bFillFailed = false;
        m_nWanted = 0;
        std::memset(m_pRing, 0, RING_SIZE);
        int got = 0;
        // Asks for the header and the first word at once; a short answer is accepted down to the
        // header alone.
        unsigned char* buffer = m_pFill(8, m_pUser, &got);
        if (!buffer)
            return LZ_ERROR_FILL;
        got = std::clamp(got, 0, 8);
        if (got < HEADER_SIZE)
            return LZ_ERROR_FILL;
        m_bOpen = true;
        int32_t header = static_cast<int32_t>(LoadLE32(buffer));
        // Example: the bytes F6 FF FF FF give -10, so ten raw bytes follow, and whatever of them
        // came with this first fill stays available as input.
        if (header < 0)
        {
            m_nMode = MODE_READ_STORED;
            m_nTotal = -static_cast<int64_t>(header);
            m_pIn = buffer + HEADER_SIZE;
            m_nAvailable = static_cast<size_t>(got - HEADER_SIZE);
            m_nBits = 0;
            return m_nTotal;
        }
        m_nTotal = header;
        // With all 8 bytes the first word is loaded already, so nothing is left available and the
        // next LoadWord refills.
        if (got == 8)
        {
            m_nWord = LoadLE32(buffer + HEADER_SIZE);
            m_nBits = 32;
            m_pIn = buffer + 8;
            m_nAvailable = 0;
        }
        else
        {
            // Part of the first word only: the stream is cut short.
            m_nWord = 0;
            m_nBits = 0;
            m_pIn = buffer + HEADER_SIZE;
            m_nAvailable = static_cast<size_t>(got - HEADER_SIZE);
        }
        return m_nTotal;
    }
    if (mode == 0)
    {
        // The output buffer is fetched on the first Write or in End, and the header slot is
        // reserved on the first Write.
        m_nMode = MODE_COMPRESS;
        m_bOpen = true;
        m_bStarted = false;
        m_nBits = 32;
        m_nWord = 0;
        m_nRingPos = 1;
        m_nLookAhead = 0;
        m_nProduced = 0;
        m_nMatchLength = 0;
        m_nMatchPos = 0;
        m_nSteps = 0;
        m_nOutUsed = 0;
        m_pOut = nullptr;
        m_nPosition = 0;
        m_nTotal = 0;
        return 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Expansion

bool CLzCodec::Refill()
{
    // Sizes the request from m_nWanted: below the buffer size it is rounded down to a multiple of
    // 4 and 4 added, so 10 wanted asks for 12 and 8 also asks for 12; otherwise the whole buffer
    // size is asked.
    size_t size = m_nWanted < static_cast<size_t>(m_nBufferSize) ? (m_nWanted & ~static_cast<size_t>(3)) + 4
                                                                  : static_cast<size_t>(m_nBufferSize);
    size = std::min(size, static_cast<size_t>(m_nBufferSize));
    if (m_nMode == MODE_EXPAND)
        size &= ~static_cast<size_t>(3); // whole words only, so that none is split across refills
    int got = 0;
    unsigned char* buffer = m_pFill(static_cast<int>(size), m_pUser, &got);
    if (!buffer)
    {
        // A null buffer is a failed fill, told apart from plain exhausted input (m_pIn set,
        // nothing available) by m_bFillFailed.
        m_pIn = nullptr;
        m_nAvailable = 0;
        m_bFillFailed = true;
        return false;
    }
    m_pIn = buffer;
    // A callback reporting more than asked, or a negative count, is held to 0..size.
    m_nAvailable = static_cast<size_t>(std::clamp(got, 0, static_cast<int>(size)));
    return true;
}

// Loads the next word; false when the input is exhausted (or the fill failed: m_pIn is null).
bool CLzCodec::LoadWord()
{
    if (m_nAvailable < 4)
    {
        if (m_nAvailable > 0)
            return false; // a partial word: the input was cut
        // An empty buffer is refilled once; fewer than 4 bytes after that also count as the end.
        if (!Refill() || m_nAvailable < 4)
            return false;
    }
    m_nWord = LoadLE32(m_pIn);
    m_pIn += 4;
    m_nAvailable -= 4;
    m_nBits = 32;
    return true;
}

// Reads count bits, most significant first. When the word lacks enough bits the value is built
// across words: with 3 bits left and count 9, the old word's last 3 bits come first and the next
// word's top 6 follow. Answers false when input runs out mid-value.
bool CLzCodec::TakeBits(int count, uint32_t& value)
{
    if (m_nBits >= count)
    {
        m_nBits -= count;
        value = (m_nWord >> m_nBits) & ((1u << count) - 1u);
        return true;
    }
    value = 0;
    while (count > 0)
    {
        if (m_nBits == 0 && !LoadWord())
            return false;
        int take = std::min(count, m_nBits);
        m_nBits -= take;
        value = (value << take) | ((m_nWord >> m_nBits) & ((1u << take) - 1u));
        count -= take;
    }
    return true;
}

// Copies up to wanted raw bytes of a stored stream, or skips them when out is null (Seek); it
// stops early at the end of input, setting m_bEnded, and answers the count moved.
size_t CLzCodec::CopyStored(unsigned char* out, size_t wanted)
{
    size_t produced = 0;
    while (produced < wanted)
    {
        if (m_nAvailable == 0)
        {
            // Lets Refill size its request to what is still wanted.
            m_nWanted = wanted - produced;
            if (!Refill() || m_nAvailable == 0)
            {
                m_bEnded = true;
                break;
            }
        }
        size_t n = std::min(wanted - produced, m_nAvailable);
        if (out)
            std::memcpy(out + produced, m_pIn, n);
        m_pIn += n;
        m_nAvailable -= n;
        produced += n;
    }
    return produced;
}

// Advances the position by what was produced; any shortfall marks the stream truncated.
size_t CLzCodec::Produce(unsigned char* out, size_t wanted)
{
    size_t produced = m_nMode == MODE_READ_STORED ? CopyStored(out, wanted) : Expand(out, wanted);
    m_nPosition += static_cast<int64_t>(produced);
    if (produced < wanted)
        m_bTruncated = true;
    return produced;
}

// Answers the number of bytes not delivered, so 0 means the whole count was read: asking 100 with
// 30 left before the expanded length reads 30 and answers 70. A failed fill answers LZ_ERROR_FILL
// even when some bytes arrived.
int64_t CLzCodec::Read(void* buffer, size_t count)
{
    if (m_nMode == MODE_COMPRESS || m_nMode == MODE_WRITE_STORED)
        return LZ_ERROR_NOT_READING;
    if (!m_bOpen)
        return LZ_ERROR_NOT_OPEN;
    if (!m_pFill)
        return LZ_ERROR_CALLBACK;
    size_t left = m_nTotal > m_nPosition ? static_cast<size_t>(m_nTotal - m_nPosition) : 0;
    size_t wanted = std::min(count, left);
    // Cleared per call so that only a failure during this read is reported.
    m_bFillFailed = false;
    size_t got = Produce(static_cast<unsigned char*>(buffer), wanted);
    if (m_bFillFailed)
        return LZ_ERROR_FILL;
    return static_cast<int64_t>(count - got);
}

// Moves to a position in the expanded data and answers it. Forward moves expand and discard;
// backward moves rewind the input through the seek callback and restart from the header, so their
// cost grows with the target.
int64_t CLzCodec::Seek(int64_t offset, int whence)
{
    if (m_nMode == MODE_COMPRESS || m_nMode == MODE_WRITE_STORED)
        return LZ_ERROR_NOT_READING;
    if (!m_bOpen)
        return LZ_ERROR_NOT_OPEN;
    int64_t target;
    switch (whence)
    {
    case 0:
        target = offset;
        break;
    case 1:
        target = m_nPosition + offset;
        break;
    case 2:
        // Counts back from the end: with 1000 expanded bytes, offset 10 gives 990.
        target = m_nTotal - offset;
        break;
    // An unknown whence leaves the position as it is.
    default:
        return m_nPosition;
    }
    if (target < m_nPosition)
    {
        if (!m_pSeek)
            return LZ_ERROR_CALLBACK;
        if (!m_pSeek(0, m_pUser))
            return LZ_ERROR_FILL;
        // Begin refuses an open stream, so it is marked closed before restarting.
        m_bOpen = false;
        int64_t r = Begin(1);
        if (r < 0)
            return r;
        if (target < 0)
            target = 0;
    }
    // Targets past the expanded length stop at its end.
    int64_t skip = std::min(target, m_nTotal) - m_nPosition;
    if (skip > 0)
    {
        m_bFillFailed = false;
        Produce(nullptr, static_cast<size_t>(skip));
        if (m_bFillFailed)
            return LZ_ERROR_FILL;
    }
    return m_nPosition;
}

// ---------------------------------------------------------------------------------------------
// Compression

bool CLzCodec::FlushOutput()
{
    // Hands the used part of the output buffer to the fill callback and continues in the buffer it
    // returns; with nothing used there is no call.
    if (m_nOutUsed == 0)
        return true;
    unsigned char* buffer = m_pFill(static_cast<int>(m_nOutUsed), m_pUser, nullptr);
    if (!buffer)
        return false;
    m_pOut = buffer;
    m_nOutUsed = 0;
    return true;
}

// Writes the finished word little-endian, flushing first when fewer than 4 bytes of buffer remain,
// and starts an empty word.
bool CLzCodec::StoreWord()
{
    if (m_nOutUsed + 4 > static_cast<size_t>(m_nBufferSize) && !FlushOutput())
        return false;
    StoreLE32(m_pOut + m_nOutUsed, m_nWord);
    m_nOutUsed += 4;
    m_nProduced += 4;
    m_nWord = 0;
    m_nBits = 32;
    return true;
}

// Packs the low count bits of value into the word from its top down, storing each word as it
// fills: a 9-bit literal into an empty word lands in bits 31 to 23, leaving 23 bits.
bool CLzCodec::PutBits(uint32_t value, int count)
{
    while (count > 0)
    {
        int take = std::min(count, m_nBits);
        uint32_t part = (value >> (count - take)) & ((1u << take) - 1u);
        m_nBits -= take;
        m_nWord |= part << m_nBits;
        count -= take;
        if (m_nBits == 0 && !StoreWord())
            return false;
    }
    return true;
}

// Appends one raw byte of a stored stream, flushing a full buffer first.
bool CLzCodec::PutByte(unsigned char byte)
{
    if (m_nOutUsed + 1 > static_cast<size_t>(m_nBufferSize) && !FlushOutput())
        return false;
    m_pOut[m_nOutUsed++] = byte;
    ++m_nProduced;
    return true;
}

// After the flush the buffer is empty, so the header goes at its start, the output moves back to
// position 0 and exactly the header's bytes are handed over, overwriting the reserved slot.
// Without a seek callback this fails.
bool CLzCodec::WriteHeader(int32_t value)
{
    if (!FlushOutput())
        return false;
    StoreLE32(m_pOut, static_cast<uint32_t>(value));
    if (!m_pSeek || !m_pSeek(0, m_pUser))
        return false;
    return m_pFill(HEADER_SIZE, m_pUser, nullptr) != nullptr;
}

// Points p's parent at q instead of p and, when q is a node, gives q that parent; p's own links
// are left to the caller.
void CLzCodec::ReplaceInParent(int p, int q)
{
    int parent = m_pTree[p][PARENT];
    if (m_pTree[parent][FIRST] == p)
        m_pTree[parent][FIRST] = static_cast<int16_t>(q);
    else
        m_pTree[parent][SECOND] = static_cast<int16_t>(q);
    if (q)
        m_pTree[q][PARENT] = static_cast<int16_t>(parent);
}

// Takes ring position p out of the tree. A node with two children is replaced by the node reached
// by following FIRST links down from its SECOND child, which first hands its own place to its
// SECOND child.
void CLzCodec::DeleteNode(int p)
{
    int16_t(*t)[3] = m_pTree;
    if (t[p][PARENT] == 0)
        return;
    int q;
    if (t[p][SECOND] == 0)
        q = t[p][FIRST];
    else if (t[p][FIRST] == 0)
        q = t[p][SECOND];
    else
    {
        q = t[p][SECOND];
        while (t[q][FIRST] != 0)
            q = t[q][FIRST];
        // q has no first child: its second child takes its place.
        ReplaceInParent(q, t[q][SECOND]);
        t[q][FIRST] = t[p][FIRST];
        t[t[q][FIRST]][PARENT] = static_cast<int16_t>(q);
        t[q][SECOND] = t[p][SECOND];
        if (t[q][SECOND])
            t[t[q][SECOND]][PARENT] = static_cast<int16_t>(q);
    }
    ReplaceInParent(p, q);
    t[p][PARENT] = 0;
}

// Puts ring position r in the tree while searching it for the longest match of the MAX_MATCH bytes
// from r, leaving it in m_nMatchLength and m_nMatchPos. Every node compared on the way is a
// candidate; on equal lengths the later, deeper one wins.
void CLzCodec::InsertNode(int r)
{
    int16_t(*t)[3] = m_pTree;
    m_nMatchLength = 0;
    if (r == 0)
        return;
    // An empty tree gets r as its only node, and the match stays at length 0.
    int p = t[ROOT][FIRST];
    if (p == 0)
    {
        t[ROOT][FIRST] = static_cast<int16_t>(r);
        t[r][PARENT] = static_cast<int16_t>(ROOT);
        t[r][FIRST] = t[r][SECOND] = 0;
        return;
    }
    const unsigned char* ring = m_pRing;
    int best = 0;
    for (;;)
    {
        int i = 0;
        while (i < MAX_MATCH && ring[(r + i) & RING_MASK] == ring[(p + i) & RING_MASK])
            ++i;
        if (i >= best)
        {
            best = i;
            m_nMatchPos = p;
        }
        // On a full-length match r takes over p's links and place, so the newer position is the
        // one kept.
        if (i == MAX_MATCH)
        {
            // r takes p's place; p leaves the tree.
            t[r][FIRST] = t[p][FIRST];
            t[r][SECOND] = t[p][SECOND];
            if (t[r][FIRST])
                t[t[r][FIRST]][PARENT] = static_cast<int16_t>(r);
            if (t[r][SECOND])
                t[t[r][SECOND]][PARENT] = static_cast<int16_t>(r);
            ReplaceInParent(p, r);
            t[p][PARENT] = 0;
            break;
        }
        unsigned char a = ring[(r + i) & RING_MASK];
        unsigned char b = ring[(p + i) & RING_MASK];
        // The side comes from the high bit of the first differing bytes' difference modulo 256:
        // 0x05 at r against 0x10 at p gives 0xF5, so SECOND.
        int side = (static_cast<unsigned char>(a - b) & 0x80) ? SECOND : FIRST;
        if (t[p][side] == 0)
        {
            t[p][side] = static_cast<int16_t>(r);
            t[r][PARENT] = static_cast<int16_t>(p);
            t[r][FIRST] = t[r][SECOND] = 0;
            break;
        }
        p = t[p][side];
    }
    m_nMatchLength = best;
}

// Starts the compressed form on the first Write: clears ring and tree, makes position 1 the tree's
// first node, and moves up to MAX_MATCH input bytes into the ring from position 1 as the
// look-ahead.
bool CLzCodec::StartCompressed(const unsigned char*& input, size_t& remaining)
{
    m_nMode = MODE_COMPRESS;
    std::memset(m_pTree, 0, sizeof(int16_t) * 3 * (RING_SIZE + 1));
    std::memset(m_pRing, 0, RING_SIZE);
    m_pTree[ROOT][FIRST] = 1;
    m_pTree[1][PARENT] = static_cast<int16_t>(ROOT);
    size_t n = std::min(remaining, static_cast<size_t>(MAX_MATCH));
    std::memcpy(m_pRing + 1, input, n);
    input += n;
    remaining -= n;
    m_nLookAhead = static_cast<int>(n);
    m_nMatchLength = 0;
    m_nMatchPos = 0;
    m_nSteps = 0;
    m_nRingPos = 1;
    m_nWord = 0;
    m_nBits = 32;
    return true;
}

// Emits tokens and advances the ring; waits for more input unless finishing.
int CLzCodec::Encode(const unsigned char*& input, size_t& remaining, bool finishing)
{
    unsigned char* ring = m_pRing;
    for (;;)
    {
        // A token is emitted only after the previous token's steps are all done, so an Encode that
        // returned for lack of input resumes its pending steps without repeating a token.
        if (m_nSteps == 0)
        {
            if (m_nLookAhead == 0)
                return 0;
            // Matches of 0 or 1 byte go out as literals; a match is cut to the bytes still ahead.
            int length = std::min(m_nMatchLength, m_nLookAhead);
            bool ok;
            if (length <= 1)
            {
                // Literal: a 1 flag bit, then the byte.
                ok = PutBits(0x100u | ring[m_nRingPos], 9);
                m_nSteps = 1;
            }
            else
            {
                // Match: position shifted by 4 with length minus 2 below, 15 bits in all; position
                // 5 and length 4 give (5 << 4) | 2 = 82.
                ok = PutBits((static_cast<uint32_t>(m_nMatchPos) << 4) | static_cast<uint32_t>(length - 2), 15);
                m_nSteps = length;
            }
            if (!ok)
                return LZ_ERROR_FILL;
        }
        while (m_nSteps > 0)
        {
            // The slot MAX_MATCH past the current position, just beyond the look-ahead: its old
            // string leaves the tree before it takes the next input byte.
            int s = (m_nRingPos + MAX_MATCH) & RING_MASK;
            if (remaining > 0)
            {
                DeleteNode(s);
                ring[s] = *input++;
                --remaining;
            }
            else if (finishing)
            {
                // Finishing with no input: the slot leaves the tree and the look-ahead shrinks
                // instead, ending when it is empty.
                DeleteNode(s);
                if (--m_nLookAhead == 0)
                {
                    m_nSteps = 0;
                    return 0;
                }
            }
            else
                return 0;
            // Entering the next position also finds the match the next token will use.
            m_nRingPos = (m_nRingPos + 1) & RING_MASK;
            InsertNode(m_nRingPos);
            --m_nSteps;
        }
    }
}

// Answers the total bytes produced so far, header included; a null data pointer with a nonzero
// count writes nothing and answers that total.
int64_t CLzCodec::Write(const void* data, size_t count)
{
    if (m_nMode == MODE_EXPAND || m_nMode == MODE_READ_STORED)
        return LZ_ERROR_READ_ONLY;
    if (!m_bOpen)
        return LZ_ERROR_NOT_OPEN;
    if (!m_pFill)
        return LZ_ERROR_CALLBACK;
    if (!data && count)
        return m_nProduced;
    // The fill callback is asked with size 0 for the first output buffer.
    if (!m_pOut)
    {
        m_pOut = m_pFill(0, m_pUser, nullptr);
        if (!m_pOut)
            return LZ_ERROR_FILL;
        m_nOutUsed = 0;
    }
    static const unsigned char nothing = 0;
    const unsigned char* input = data ? static_cast<const unsigned char*>(data) : &nothing;
    size_t remaining = count;
    if (!m_bStarted)
    {
        m_bStarted = true;
        // Room for the header, written at the end.
        std::memset(m_pOut, 0, HEADER_SIZE);
        m_nOutUsed = HEADER_SIZE;
        m_nProduced = HEADER_SIZE;
        // The stored form is chosen only when the first Write is shorter than MAX_MATCH bytes and
        // compression is not forced; later Writes then go raw too, whatever their size.
        if (!m_bForceCompressed && count < static_cast<size_t>(MAX_MATCH) && m_nPosition == 0)
            m_nMode = MODE_WRITE_STORED;
        else
            StartCompressed(input, remaining);
    }
    if (m_nMode == MODE_WRITE_STORED)
    {
        for (size_t i = 0; i < count; ++i)
            if (!PutByte(input[i]))
                return LZ_ERROR_FILL;
    }
    else
    {
        int r = Encode(input, remaining, false);
        if (r < 0)
            return r;
    }
    // Counts input accepted, including bytes still in the look-ahead; End writes this as the
    // header.
    m_nPosition += static_cast<int64_t>(count);
    return m_nProduced;
}

// Closes the stream. Compression writes what remains, the end marker and the header, answering the
// bytes produced with the header; a stored stream answers its raw length instead, and a reading
// stream 0.
int64_t CLzCodec::End()
{
    if (!m_bOpen)
        return LZ_ERROR_NOT_OPEN;
    m_bOpen = false;
    if (m_nMode == MODE_EXPAND || m_nMode == MODE_READ_STORED)
        return 0;
    // End with no Write still needs a buffer to build the header in.
    if (!m_pOut)
    {
        m_pOut = m_pFill ? m_pFill(0, m_pUser, nullptr) : nullptr;
        if (!m_pOut)
            return LZ_ERROR_FILL;
        m_nOutUsed = 0;
    }
    if (!m_bStarted)
    {
        // Nothing was written: the header 0 alone.
        m_nProduced = HEADER_SIZE;
        if (!WriteHeader(0))
            return LZ_ERROR_FILL;
        return m_nProduced;
    }
    if (m_nMode == MODE_WRITE_STORED)
    {
        if (!WriteHeader(static_cast<int32_t>(-m_nPosition)))
            return LZ_ERROR_FILL;
        return m_nPosition;
    }
    const unsigned char* none = nullptr;
    size_t zero = 0;
    // Encodes the look-ahead left over, with no new input.
    if (Encode(none, zero, true) < 0)
        return LZ_ERROR_FILL;
    // End marker: eleven zero bits, then zeros to the end of the word; when it does not fit in
    // what is left of the word, one more zero word follows.
    bool extra = m_nBits <= 11;
    // With 20 bits left in the word, the marker's 11 zero bits fit and this word carries them;
    // with 11 or fewer the extra zero word follows.
    if (!StoreWord())
        return LZ_ERROR_FILL;
    if (extra && !StoreWord())
        return LZ_ERROR_FILL;
    if (!WriteHeader(static_cast<int32_t>(m_nPosition)))
        return LZ_ERROR_FILL;
    return m_nProduced;
}

// ---------------------------------------------------------------------------------------------
// Whole buffers

int64_t CLzCodec::GetLength(const void* stream)
{
    // The expanded length from the header alone, for either form; a null stream gives 0.
    if (!stream)
        return 0;
    int32_t header = static_cast<int32_t>(LoadLE32(static_cast<const unsigned char*>(stream)));
    return header < 0 ? -static_cast<int64_t>(header) : header;
}

// Expands a whole stream into dest, answering the expanded length, or LZ_ERROR_FILL when the
// stream is short, the length exceeds destSize or the data does not end at the end marker.
int64_t CLzCodec::DecodeBuffer(const void* stream, size_t streamSize, void* dest, size_t destSize)
{
    if (!stream || streamSize < HEADER_SIZE)
        return LZ_ERROR_FILL;
    const unsigned char* bytes = static_cast<const unsigned char*>(stream);
    int32_t header = static_cast<int32_t>(LoadLE32(bytes));
    if (header < 0)
    {
        // A stored stream is copied once its raw bytes are checked to lie inside the stream and
        // fit dest.
        size_t length = static_cast<size_t>(-static_cast<int64_t>(header));
        if (length > streamSize - HEADER_SIZE || length > destSize || (!dest && length))
            return LZ_ERROR_FILL;
        if (length)
            std::memcpy(dest, bytes + HEADER_SIZE, length);
        return static_cast<int64_t>(length);
    }
    if (static_cast<size_t>(header) > destSize || (!dest && header))
        return LZ_ERROR_FILL;
    CLzCodec codec;
    int r = codec.Init(LZ_INTERFACE_VERSION);
    if (r < 0)
        return r;
    MemoryInput input{bytes, streamSize, 0};
    codec.SetIO(MemoryFill, MemorySeek, 0x40000000, &input);
    int64_t total = codec.Begin(1);
    if (total < 0)
        return total;
    // Expands exactly the header's length straight into dest.
    size_t produced = codec.Expand(static_cast<unsigned char*>(dest), static_cast<size_t>(header));
    if (produced != static_cast<size_t>(header))
        return LZ_ERROR_FILL;
    // The end marker must follow.
    unsigned char spare;
    if (codec.Expand(&spare, 1) != 0 || !codec.m_bMarker)
        return LZ_ERROR_FILL;
    return header;
}

// The worst case: every byte a 9-bit literal, plus the marker's 11 bits, rounded up to whole
// words, plus the header and one spare word. For 10 bytes, (90 + 11 + 31) / 32 = 4 words, so 16 +
// HEADER_SIZE + 4 bytes.
size_t CLzCodec::MaxEncodedSize(size_t length)
{
    return HEADER_SIZE + 4 * ((9 * length + 11 + 31) / 32) + 4;
}

// Compresses a whole buffer into dest, which must hold MaxEncodedSize(length) bytes, answering the
// bytes written or a negative error. Lengths past 0x7FFFFFFF are refused because the header holds
// a signed 32-bit length.
int64_t CLzCodec::EncodeBuffer(const void* source, size_t length, void* dest)
{
    if (!dest || (!source && length) || length > 0x7FFFFFFF)
        return LZ_ERROR_FILL;
    CLzCodec codec;
    int r = codec.Init(LZ_INTERFACE_VERSION);
    if (r < 0)
        return r;
    constexpr int BUFFER_SIZE = 0x4000;
    unsigned char* buffer = new (std::nothrow) unsigned char[BUFFER_SIZE];
    if (!buffer)
        return LZ_ERROR_MEMORY;
    MemoryOutput output{static_cast<unsigned char*>(dest), MaxEncodedSize(length), 0, 0, buffer};
    codec.SetIO(MemoryWrite, MemoryWriteSeek, BUFFER_SIZE, &output);
    codec.Begin(0);
    // Set after Begin, which leaves it alone, so even a short input gets the compressed form and
    // never a raw header.
    codec.m_bForceCompressed = true;
    int64_t result = codec.Write(source ? source : "", length);
    if (result >= 0)
        result = codec.End();
    delete[] buffer;
    if (result < 0)
        return result;
    // The furthest byte placed in dest, which is the encoded size.
    return static_cast<int64_t>(output.high);
}

// Sized for the worst case, then cut to the encoded size, or emptied on failure.
std::vector<unsigned char> CLzCodec::Encode(const void* source, size_t length)
{
    std::vector<unsigned char> out(MaxEncodedSize(length));
    int64_t n = EncodeBuffer(source, length, out.data());
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}
