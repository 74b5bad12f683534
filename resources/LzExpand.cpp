// LZ expansion straight into the caller's memory.
//
// Output position o of a call lies at ring position (m_nRingPos + o) & RING_MASK, so a copy from
// ring position P is a copy from distance ((ring position - P - 1) & RING_MASK) + 1 back, between
// 1 and 1024 bytes. Bytes produced by the same call are copied from the output itself; only the
// bytes from before the call (earlier pieces of a streamed read, or the zeros the ring starts
// with) come from the ring, which is brought up to date when the call ends.
//
// Tokens are decoded from a 64-bit bit buffer held in locals while whole words remain in the
// current input piece; near the end of a piece, and for the last bits of the stream, the
// word-by-word reader of the codec takes over for one token (it refills and detects a cut
// stream).
#include "resources/LzCodec.h"
#include "platform/system/ByteOrder.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int RING_MASK = CLzCodec::RING_SIZE - 1;
constexpr size_t SKIP_PIECE = 4096;

// Bytes a wide copy may write past the copy's end (its last 8-byte step).
constexpr size_t WIDE_SLACK = 24;

inline void Copy8(unsigned char* d, const unsigned char* s)
{
    uint64_t v;
    std::memcpy(&v, s, 8);
    std::memcpy(d, &v, 8);
}
} // namespace

size_t CLzCodec::Expand(unsigned char* out, size_t wanted)
{
    if (out)
        return ExpandInto(out, wanted, 0);
    // Skipping: expand into a scratch piece at a time.
    unsigned char scratch[SKIP_PIECE];
    size_t produced = 0;
    while (produced < wanted)
    {
        const size_t n = std::min(SKIP_PIECE, wanted - produced);
        const size_t got = ExpandInto(scratch, n, wanted - produced - n);
        produced += got;
        if (got < n)
            break;
    }
    return produced;
}

void CLzCodec::CopyPending(unsigned char* out, size_t produced, size_t count)
{
    // The distance stays fixed while both positions advance.
    const size_t distance = static_cast<size_t>(((m_nRingPos + static_cast<int>(produced & RING_MASK)) -
                                                 m_nMatchPos - 1) & RING_MASK) + 1;
    const unsigned char* ring = m_pRing;
    for (size_t i = 0; i < count; ++i, ++produced)
    {
        out[produced] = produced >= distance
                            ? out[produced - distance]
                            : ring[(m_nRingPos + static_cast<int>(produced) - static_cast<int>(distance)) & RING_MASK];
    }
    m_nMatchPos = (m_nMatchPos + static_cast<int>(count)) & RING_MASK;
    m_nMatchLength -= static_cast<int>(count);
}

void CLzCodec::KeepInRing(const unsigned char* out, size_t produced)
{
    const size_t keep = std::min(produced, static_cast<size_t>(RING_SIZE));
    const unsigned char* from = out + produced - keep;
    size_t at = static_cast<size_t>((m_nRingPos + static_cast<int>((produced - keep) & RING_MASK)) & RING_MASK);
    const size_t first = std::min(keep, static_cast<size_t>(RING_SIZE) - at);
    std::memcpy(m_pRing + at, from, first);
    std::memcpy(m_pRing, from + first, keep - first);
    m_nRingPos = static_cast<int>((static_cast<size_t>(m_nRingPos) + produced) & RING_MASK);
}

size_t CLzCodec::ExpandInto(unsigned char* const out, const size_t wanted, const size_t beyond)
{
    size_t produced = 0;
    const int ringStart = m_nRingPos;
    while (produced < wanted)
    {
        if (m_nMatchLength > 0)
        {
            const size_t n = std::min(static_cast<size_t>(m_nMatchLength), wanted - produced);
            CopyPending(out, produced, n);
            produced += n;
            continue;
        }
        if (m_bEnded)
            break;

        // Whole tokens from the local bit buffer: unread bits at the top, count of them.
        {
            uint64_t bits = m_nBits ? static_cast<uint64_t>(m_nWord) << (64 - m_nBits) : 0;
            int count = m_nBits;
            const unsigned char* in = m_pIn;
            size_t available = in ? m_nAvailable : 0;
            bool marker = false;
            bool pending = false;
            while (produced < wanted)
            {
                if (count <= 32 && available >= 4)
                {
                    bits |= static_cast<uint64_t>(LoadLE32(in)) << (32 - count);
                    count += 32;
                    in += 4;
                    available -= 4;
                }
                if (count < 15)
                    break; // the word-by-word reader finishes the piece or the stream
                const uint32_t token = static_cast<uint32_t>(bits >> 49); // the next 15 bits
                if (token & 0x4000)
                {
                    out[produced++] = static_cast<unsigned char>(token >> 6);
                    bits <<= 9;
                    count -= 9;
                    continue;
                }
                const int position = static_cast<int>((token >> 4) & 0x3FF);
                if (position == 0)
                {
                    bits <<= 11;
                    count -= 11;
                    marker = true;
                    break;
                }
                bits <<= 15;
                count -= 15;
                const size_t length = (token & 0xF) + 2;
                const size_t distance =
                    static_cast<size_t>(((ringStart + static_cast<int>(produced & RING_MASK)) - position - 1) &
                                        RING_MASK) +
                    1;
                if (distance <= produced && produced + WIDE_SLACK <= wanted)
                {
                    unsigned char* d = out + produced;
                    const unsigned char* s = d - distance;
                    if (distance >= 8)
                    {
                        // Each step reads bytes at least 8 behind the ones it writes.
                        Copy8(d, s);
                        Copy8(d + 8, s + 8);
                        if (length > 16)
                            Copy8(d + 16, s + 16);
                    }
                    else
                        for (size_t i = 0; i < length; ++i)
                            d[i] = s[i];
                    produced += length;
                    continue;
                }
                // Near the ring's start or the end of the output: byte by byte.
                m_nMatchPos = position;
                m_nMatchLength = static_cast<int>(length);
                pending = true;
                break;
            }
            // Give back a whole word still in the input piece, so that the word holds the rest.
            if (count > 32)
            {
                in -= 4;
                available += 4;
                count -= 32;
            }
            m_nWord = count ? static_cast<uint32_t>(bits >> (64 - count)) : 0;
            m_nBits = count;
            if (in)
            {
                m_pIn = in;
                m_nAvailable = available;
            }
            if (marker)
            {
                m_bEnded = true;
                m_bMarker = true;
                break;
            }
            if (pending || produced >= wanted)
                continue;
        }

        // One token through the word-by-word reader.
        m_nWanted = wanted - produced + beyond;
        uint32_t flag, value;
        if (!TakeBits(1, flag))
        {
            m_bEnded = true;
            break;
        }
        if (flag)
        {
            if (!TakeBits(8, value))
            {
                m_bEnded = true;
                break;
            }
            out[produced++] = static_cast<unsigned char>(value);
            continue;
        }
        uint32_t position;
        if (!TakeBits(10, position))
        {
            m_bEnded = true;
            break;
        }
        if (position == 0)
        {
            m_bEnded = true;
            m_bMarker = true;
            break;
        }
        if (!TakeBits(4, value))
        {
            m_bEnded = true;
            break;
        }
        m_nMatchLength = static_cast<int>(value) + 2;
        m_nMatchPos = static_cast<int>(position);
    }
    KeepInRing(out, produced);
    return produced;
}
