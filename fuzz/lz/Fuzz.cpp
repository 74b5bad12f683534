// Expands the input as an LZ stream (whole and in pieces, with seeks), and compresses it:
// whatever is compressed must expand back to the same bytes, however it was written.
#include "resources/LzCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// The read side of the codec's IO: offset is how far the input has been handed out, and buffer is
// where each piece is copied for the codec.
struct Input
{
    const uint8_t* data;
    size_t size;
    size_t offset;
    unsigned char buffer[0x4000];
};

// Copies at most what remains after offset, so once the input is used up it returns the buffer
// with *got set to 0.
unsigned char* Fill(int size, void* user, int* got)
{
    auto* in = static_cast<Input*>(user);
    size_t n = std::min(static_cast<size_t>(size), in->size - in->offset);
    std::memcpy(in->buffer, in->data + in->offset, n);
    in->offset += n;
    *got = static_cast<int>(n);
    return in->buffer;
}

// Takes position as an absolute offset and clamps it to the input's size.
unsigned char* Seek(int position, void* user)
{
    auto* in = static_cast<Input*>(user);
    in->offset = std::min(static_cast<size_t>(position), in->size);
    return in->buffer;
}

// The write side: the codec fills buffer, and data grows to hold whatever offset has reached.
struct Output
{
    std::vector<unsigned char> data;
    size_t offset = 0;
    unsigned char buffer[64];
};

// Copies size bytes of buffer to offset, growing data as needed, so a write after a seek back
// overwrites earlier bytes instead of appending.
unsigned char* Write(int size, void* user, int*)
{
    auto* out = static_cast<Output*>(user);
    if (size <= 0)
        return out->buffer;
    if (out->offset + static_cast<size_t>(size) > out->data.size())
        out->data.resize(out->offset + static_cast<size_t>(size));
    std::memcpy(out->data.data() + out->offset, out->buffer, static_cast<size_t>(size));
    out->offset += static_cast<size_t>(size);
    return out->buffer;
}

// Moves only the offset; data grows at the next write.
unsigned char* WriteSeek(int position, void* user)
{
    static_cast<Output*>(user)->offset = static_cast<size_t>(position);
    return static_cast<Output*>(user)->buffer;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input as a stream: read in pieces, it gives what the whole-buffer expansion gives
    // whenever that succeeds.
    {
        // Static, so the 64 KiB buffers stay off the stack; they also cap the whole-buffer
        // expansion at 64 KiB.
        static unsigned char out[1 << 16];
        static unsigned char whole[1 << 16];
        const int64_t length = CLzCodec::DecodeBuffer(data, size, whole, sizeof whole);
        if (length > 0)
        {
            Input in{data, size, 0, {}};
            CLzCodec codec;
            codec.Init(LZ_INTERFACE_VERSION);
            // A buffer size from 17 to 80 bytes varies how the input is split across Fill calls.
            codec.SetIO(Fill, Seek, 17 + data[0] % 64, &in);
            if (codec.Begin(1) != length)
                std::abort();
            // A piece of 1 to 100 bytes; for example data[2] = 205 gives 1 + 5 = 6.
            const size_t piece = 1 + (size > 2 ? data[2] % 100 : 0);
            for (size_t at = 0; at < static_cast<size_t>(length); at += piece)
            {
                const size_t n = std::min(piece, static_cast<size_t>(length) - at);
                if (codec.Read(out + at, n) != 0 || std::memcmp(out + at, whole + at, n) != 0)
                    std::abort();
            }
            codec.End();
        }
        // Runs even when the whole-buffer expansion failed; the seeks and reads below are
        // exercised without checking their results.
        Input in{data, size, 0, {}};
        CLzCodec codec;
        codec.Init(LZ_INTERFACE_VERSION);
        codec.SetIO(Fill, Seek, 17 + (size ? data[0] % 64 : 0), &in);
        if (codec.Begin(1) >= 0)
        {
            size_t piece = size > 1 ? 1 + data[1] % 200 : 1;
            for (int i = 0; i < 64; ++i)
                if (codec.Read(out, piece) != 0)
                    break;
            codec.Seek(5, 0);
            codec.Read(out, 100);
            codec.Seek(3, 2);
            codec.Read(out, 100);
            codec.End();
        }
    }
    // The input as data to compress.
    std::vector<unsigned char> stream = CLzCodec::Encode(data, size);
    // Even an empty input must compress to a non-empty stream that expands back to exactly size
    // bytes equal to the input.
    std::vector<unsigned char> back(size);
    if (stream.empty() || CLzCodec::DecodeBuffer(stream.data(), stream.size(), back.data(), back.size()) !=
                              static_cast<int64_t>(size) ||
        (size && std::memcmp(back.data(), data, size) != 0))
        std::abort();
    // Compresses again in chunks of 17 to 66 bytes through a 64-byte output buffer; the bytes
    // written must equal what Encode gave.
    if (size >= 17)
    {
        Output o;
        CLzCodec writer;
        writer.Init(LZ_INTERFACE_VERSION);
        writer.SetIO(Write, WriteSeek, sizeof o.buffer, &o);
        writer.Begin(0);
        size_t chunk = 17 + data[0] % 50;
        for (size_t at = 0; at < size; at += chunk)
            writer.Write(data + at, std::min(chunk, size - at));
        writer.End();
        if (o.data != stream)
            std::abort();
    }
    return 0;
}
