// The LZ codec of compressed archive entries.
//
// A stream is a signed 32-bit little-endian header N, then either -N stored bytes (N < 0) or,
// for N >= 0, an LZ77 bit stream over a 1024-byte ring that expands to N bytes. The bit stream
// is a run of 32-bit little-endian words read from their most significant bit down:
//   1 + 8 bits            a literal byte
//   0 + 10 bits P (P > 0) + 4 bits L   copy L + 2 bytes from ring position P on
//   0 + 10 zero bits      end of the stream
// The ring's write position starts at 1; every produced byte goes into the ring.
//
// The codec works piece by piece through two callbacks: the fill callback hands it buffers of
// input (reading) or takes its full output buffers (writing), the seek callback moves the
// underlying stream to a position from the stream's start.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Reading: fills a buffer with the next `size` bytes of the stream, stores in *got how many
// bytes it could deliver and answers the buffer. Writing: writes the first `size` bytes of the
// buffer to the stream and answers the buffer for reuse (with size 0 it only answers the
// buffer). Null on failure.
using LzFillCallback = unsigned char* (*)(int size, void* user, int* got);
// Moves the stream to the position (from the stream's start); answers the buffer, null on failure.
using LzSeekCallback = unsigned char* (*)(int position, void* user);

constexpr int LZ_INTERFACE_VERSION = 10000;

// Codec results.
constexpr int LZ_ERROR_VERSION = -1;     // wrong interface version
constexpr int LZ_ERROR_MEMORY = -2;      // memory exhausted
constexpr int LZ_ERROR_CALLBACK = -3;    // no callback installed
constexpr int LZ_ERROR_NOT_READING = -4; // not open for reading
constexpr int LZ_ERROR_READ_ONLY = -5;   // writing a stream opened for reading
constexpr int LZ_ERROR_NOT_OPEN = -6;    // not open, or already open at Begin
constexpr int LZ_ERROR_BUFFER = -7;      // buffer smaller than 17 bytes
constexpr int LZ_ERROR_FILL = -8;        // the fill callback returned no buffer

class CLzCodec
{
public:
    static constexpr int RING_SIZE = 1024;
    static constexpr int MAX_MATCH = 17;
    static constexpr int HEADER_SIZE = 4;
    static constexpr int MIN_BUFFER = 17;

    enum Mode
    {
        MODE_COMPRESS = 0,
        MODE_EXPAND = 1,
        MODE_READ_STORED = 2,
        MODE_WRITE_STORED = 3,
    };

    CLzCodec();
    ~CLzCodec();
    CLzCodec(const CLzCodec&) = delete;
    CLzCodec& operator=(const CLzCodec&) = delete;

    // Only version 10000 is accepted (-1 otherwise); allocates the ring and the match tree.
    int Init(int version);
    void Release();
    int SetIO(LzFillCallback fill, LzSeekCallback seek, int bufferSize, void* user);

    // Opens for writing (0) or reading (1). Reading fills the header and the first word at once
    // and answers the expanded length.
    int64_t Begin(int mode);
    // Delivers up to count expanded bytes; answers the bytes not delivered (0 when all were),
    // or a negative result. Fewer bytes are delivered at the stream's end, at its end marker or
    // when its input runs out (see IsTruncated); the rest of the buffer may then have been
    // written too.
    int64_t Read(void* buffer, size_t count);
    // whence 0 from the start, 1 from the position, 2 back from the expanded length; answers the
    // new position or a negative result.
    int64_t Seek(int64_t offset, int whence);
    // Answers the compressed bytes produced so far (header included) or a negative result.
    int64_t Write(const void* data, size_t count);
    // Closes; when writing, finishes the stream and writes its header. Answers the compressed
    // size (compressing), the stored length (writing stored) or 0 (reading).
    int64_t End();

    bool IsOpen() const { return m_bOpen; }
    int GetMode() const { return m_nMode; }
    int64_t GetPosition() const { return m_nPosition; }
    int64_t GetTotal() const { return m_nTotal; }
    // True once a read met the end of the input or an end marker before the expanded length.
    bool IsTruncated() const { return m_bTruncated; }

    // The absolute value of a stream's header.
    static int64_t GetLength(const void* stream);
    // Expands a whole stream held in memory until its end marker (a stored stream is copied).
    // Answers the expanded length, or LZ_ERROR_FILL when the stream is shorter than it says,
    // lacks its end marker where its length ends, or would write past destSize.
    static int64_t DecodeBuffer(const void* stream, size_t streamSize, void* dest, size_t destSize);
    // Writes the header (always the compressed form) and the compressed stream; answers the bytes
    // written. The destination holds at least MaxEncodedSize(length) bytes.
    static int64_t EncodeBuffer(const void* source, size_t length, void* dest);
    static size_t MaxEncodedSize(size_t length);
    // The whole stream of EncodeBuffer as a vector.
    static std::vector<unsigned char> Encode(const void* source, size_t length);

private:
    // Expansion.
    bool Refill();
    bool LoadWord();
    bool TakeBits(int count, uint32_t& value);
    // Expands up to wanted bytes into out (null: skips them); answers the bytes produced.
    size_t Expand(unsigned char* out, size_t wanted);
    // Expands into out, which holds wanted bytes; beyond is how many more the caller wants
    // after these (it sizes the refills).
    size_t ExpandInto(unsigned char* out, size_t wanted, size_t beyond);
    // Copies count bytes of the pending match into out from produced on.
    void CopyPending(unsigned char* out, size_t produced, size_t count);
    // Puts the last bytes of a call's output into the ring, for the next call's matches.
    void KeepInRing(const unsigned char* out, size_t produced);
    size_t CopyStored(unsigned char* out, size_t wanted);
    size_t Produce(unsigned char* out, size_t wanted);

    // Compression.
    bool PutBits(uint32_t value, int count);
    bool StoreWord();
    bool PutByte(unsigned char byte);
    bool FlushOutput();
    bool WriteHeader(int32_t value);
    void InsertNode(int r);
    void DeleteNode(int p);
    void ReplaceInParent(int p, int q);
    int Encode(const unsigned char*& input, size_t& remaining, bool finishing);
    bool StartCompressed(const unsigned char*& input, size_t& remaining);

    // Current word: bits still free (compressing) or unread (expanding).
    int m_nBits = 0;
    uint32_t m_nWord = 0;
    int m_nRingPos = 1;
    const unsigned char* m_pIn = nullptr;
    unsigned char* m_pOut = nullptr;
    unsigned char* m_pRing = nullptr;
    int m_nLookAhead = 0;
    int64_t m_nProduced = 0;
    size_t m_nWanted = 0;
    int m_nMatchLength = 0; // compressing: match length; expanding: copy still pending
    int m_nMatchPos = 0;    // compressing: match position; expanding: the copy's ring read position
    // Match tree: nodes 1..1023 are ring positions, node 1024 the root (its first child is the top).
    int16_t (*m_pTree)[3] = nullptr;
    int m_nSteps = 0;
    size_t m_nAvailable = 0;
    int m_nMode = MODE_COMPRESS;
    LzFillCallback m_pFill = nullptr;
    LzSeekCallback m_pSeek = nullptr;
    void* m_pUser = nullptr;
    bool m_bOpen = false;
    int64_t m_nTotal = 0;
    size_t m_nOutUsed = 0;
    int m_nBufferSize = 0;
    int64_t m_nPosition = 0;

    bool m_bStarted = false;        // writing: the first write chose the form
    bool m_bForceCompressed = false; // EncodeBuffer: compressed form whatever the length
    bool m_bEnded = false;          // reading: no more bytes can come
    bool m_bMarker = false;         // reading: the end marker was met
    bool m_bTruncated = false;
    bool m_bFillFailed = false;
};
