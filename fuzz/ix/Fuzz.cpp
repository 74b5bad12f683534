// Decodes the input as an IX frame into guarded buffers: the payload, the reference and the new
// picture each end on an inaccessible page and begin after one, so any read or write outside them
// faults, with or without the sanitizers. The first 4 bytes choose the set-up: format 15, 16 or 32
// (by index), width / 8 - 1, height / 8 - 1, and the SSE2 routines (bit 0). The frame is decoded
// twice, the buffers' roles swapped, so that the second decode reads the first's picture.
#include "movie/ix/IxDecoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
class CGuardedBuffer
{
public:
    explicit CGuardedBuffer(size_t size) : m_Size(size)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t inner = (size + page - 1) / page * page;
        m_Length = inner + 2 * page;
        void* p = mmap(nullptr, m_Length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            std::abort();
        m_Map = static_cast<uint8_t*>(p);
        if (inner && mprotect(m_Map + page, inner, PROT_READ | PROT_WRITE) != 0)
            std::abort();
        // The buffer's end touches the page after it.
        m_Data = m_Map + page + inner - size;
    }
    ~CGuardedBuffer() { munmap(m_Map, m_Length); }
    CGuardedBuffer(const CGuardedBuffer&) = delete;
    CGuardedBuffer& operator=(const CGuardedBuffer&) = delete;
    uint8_t* Data() { return m_Data; }
    size_t Size() const { return m_Size; }

private:
    uint8_t* m_Map = nullptr;
    uint8_t* m_Data = nullptr;
    size_t m_Length = 0, m_Size = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    static const IxFormat formats[] = {IxFormat::Rgb555, IxFormat::Rgb565, IxFormat::Rgb32};
    const IxFormat format = formats[data[0] % 3];
    const int width = 8 * (1 + data[1] % 16), height = 8 * (1 + data[2] % 16);
    static CIxDecoder decoder;
    if (!decoder.Setup(format, height, width, data[3] & 1 ? IxVariant::Sse2 : IxVariant::Portable))
        std::abort();
    CGuardedBuffer payload(size - 4);
    if (size > 4)
        std::memcpy(payload.Data(), data + 4, size - 4);
    const size_t bytes = size_t(width) * size_t(height) * size_t(IxBytesPerPixel(format));
    CGuardedBuffer a(bytes), b(bytes);
    std::memset(a.Data(), 0, bytes);
    std::memset(b.Data(), 0x5A, bytes);
    decoder.DecodeFrame(payload.Data(), payload.Size(), a.Data(), b.Data());
    decoder.DecodeFrame(payload.Data(), payload.Size(), b.Data(), a.Data());
    return 0;
}
