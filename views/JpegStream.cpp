/*
 * Reads whole JPEG pictures into memory, from a file manager handle or a caller's byte source,
 * decodes them into surfaces, and writes bytes to a file handle or a memory vector. ReadParams
 * must come first: it fills m_Data from the current position up to the data size and takes the
 * picture's width and height. ReadImage then decodes that buffer into a locked surface and frees
 * it. The library writes 24- or 32-bit rows itself, while 16-bit rows go strip by strip through
 * DitherSink. Read, Write, Seek and Tell share m_Position, and ReadHeaderInfo scans markers
 * through Read without decoding.
 */
#include "views/JpegStream.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/PixelRows.h"
#include "display/Surface.h"
#include "platform/files/Reader.h"
#include "resources/DataFileSource.h"
#include "resources/FileManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace
{
// Null when there is no core; the one-handle constructor passes that null on to the data file
// source.
CFileManager* CoreFileManager()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetFileManager() : nullptr;
}

// The dithered row copy of a 16-bit picture, null for another picture.
PixelRowKernel DitherKernel(const CSurface& picture)
{
    // Only the two 16-bit targets have a kernel; 24- and 32-bit rows are written by the decoder
    // itself.
    switch (GetJpegTarget(picture.format))
    {
    case JPEG_TARGET_565:
        return GetPixelRows().rows24To565;
    case JPEG_TARGET_555:
        return GetPixelRows().rows24To555;
    default:
        return nullptr;
    }
}

// Rows decoded into a 16-bit picture: each strip converted as it comes, with the dither row of
// the whole picture's copy (the row count less the row, modulo 4).
struct DitherSink
{
    CSurface* picture;
    PixelRowKernel kernel;

    // Called by JpegReadRows with count packed 24-bit rows starting at firstRow. For a 480-row
    // picture, row 0 gets dither row 0 and row 1 gets 479 & 3 = 3, so strips match the phase of a
    // whole-picture copy.
    static void Take(void* context, const unsigned char* rows, int32_t rowBytes, int32_t firstRow, int32_t count)
    {
        auto* sink = static_cast<DitherSink*>(context);
        CSurface& picture = *sink->picture;
        const int32_t height = int32_t(picture.height);
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t y = firstRow + i;
            // rowBytes is the strip's own stride, distinct from the picture's pitch.
            sink->kernel(rows + ptrdiff_t(i) * rowBytes, picture.PixelAddress(0, y), int32_t(picture.width), 0,
                         (height - y) & 3);
        }
    }
};
} // namespace

// Bits per pixel decide first, so any 24-bit format is 24-bit whatever its masks; 32 and 16 bits
// are told apart by the green mask width. Anything else gives NONE, which ReadImage and
// ClearPictureRows refuse.
JpegTarget GetJpegTarget(const CPixelFormat& format)
{
    if (format.bitsPerPixel == 24)
        return JPEG_TARGET_24;
    const int green = GetMaskWidth(format.greenMask);
    if (format.bitsPerPixel == 32 && green == 8)
        return JPEG_TARGET_32;
    if (format.bitsPerPixel == 16 && green == 6)
        return JPEG_TARGET_565;
    if (format.bitsPerPixel == 16 && green == 5)
        return JPEG_TARGET_555;
    return JPEG_TARGET_NONE;
}

void ClearPictureRows(CSurface& picture)
{
    if (!picture.pixels)
        return;
    const JpegTarget target = GetJpegTarget(picture.format);
    if (target == JPEG_TARGET_NONE)
        return;
    // One packed 24-bit row of zeros, the source the 32- and 16-bit row copies convert.
    std::vector<unsigned char> black(size_t(picture.width) * 3, 0);
    const int32_t height = int32_t(picture.height);
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* row = picture.PixelAddress(0, y);
        switch (target)
        {
        case JPEG_TARGET_24:
            std::memset(row, 0, size_t(picture.width) * 3);
            break;
        case JPEG_TARGET_32:
            GetPixelRows().rows24To32(black.data(), row, int32_t(picture.width), 0, 0);
            break;
        default:
            // Reached only for 5-6-5 and 5-5-5, since NONE returned above, so the kernel is not
            // null here.
            DitherKernel(picture)(black.data(), row, int32_t(picture.width), 0, (height - y) & 3);
            break;
        }
    }
}

CJpegStream::CJpegStream(int handle) : CJpegStream(CoreFileManager(), handle) {}

CJpegStream::CJpegStream(CFileManager* files, int handle) : m_nHandle(handle), m_pFiles(files)
{
    // The stream owns this source and reads through it; m_pFiles and m_nHandle stay for GetSize
    // and Write.
    m_pOwnSource = std::make_unique<CDataFileSource>(files, handle);
    MakeReader(*m_pOwnSource);
}

// With no file manager set, Write on this form answers false.
CJpegStream::CJpegStream(CReadSource& source) { MakeReader(source); }

// No reader here, so Read fails and ReadParams reads no bytes.
CJpegStream::CJpegStream(std::vector<unsigned char>* output) : m_pOutput(output) {}

CJpegStream::~CJpegStream() { JpegFree(&m_Properties); }

void CJpegStream::MakeReader(CReadSource& source)
{
    m_pReader = std::make_unique<CReader>(source);
    // The data size starts as the whole source (capped at INT32_MAX); one picture inside a larger
    // file needs SetDataSize after this.
    m_nDataSize = GetSize();
}

bool CJpegStream::IsOpen() const { return m_pReader || m_pOutput || (m_pFiles && m_nHandle != 0); }

int32_t CJpegStream::ReadParams()
{
    // State left from a previous picture is released and the properties reset before the library
    // starts again.
    JpegFree(&m_Properties);
    m_Properties = JpegProperties();
    int32_t status = JpegInit(&m_Properties);
    if (status != JPEG_OK)
        return status;

    // The whole picture into memory. The buffer grows with the bytes actually read, never with
    // the size asked for (a header's or a file's claim): a picture cut short holds what the data
    // gave and is reported as truncated.
    m_Data.clear();
    m_bShortRead = false;
    if (m_nDataSize > 0 && m_pReader)
    {
        // Data size 5000 at position 1000 of a 4000-byte source gives 3000 available, so the
        // picture comes out short.
        const uint64_t available = std::min<uint64_t>(uint64_t(m_nDataSize), m_pReader->Size() > m_Position
                                                                                  ? m_pReader->Size() - m_Position
                                                                                  : 0);
        // Growing 1 MiB per step means a large claimed size costs memory only as bytes actually
        // arrive.
        constexpr uint64_t STEP = 1u << 20;
        bool read = true;
        try
        {
            while (read && m_Data.size() < available)
            {
                const size_t at = m_Data.size();
                const size_t step = size_t(std::min<uint64_t>(STEP, available - at));
                m_Data.resize(at + step);
                read = Read(m_Data.data() + at, int32_t(step));
                // A failed step is trimmed off, so m_Data holds only steps that were read whole.
                if (!read)
                    m_Data.resize(at);
            }
        }
        catch (const std::bad_alloc&)
        {
            // Running out of memory is handled like a failed read: the bytes so far stay and the
            // picture is reported truncated.
            read = false;
        }
        m_bShortRead = !read || m_Data.size() < uint64_t(m_nDataSize);
    }
    m_Properties.jpegBuffer = m_Data.data();
    m_Properties.jpegSize = uint32_t(m_Data.size());
    status = JpegRead(&m_Properties, JPEG_READ_PARAMS_FROM_BUFFER);
    // Width and height are set only when the header parsed; otherwise both are 0.
    m_nWidth = status == JPEG_OK ? m_Properties.jpegWidth : 0;
    m_nHeight = status == JPEG_OK ? m_Properties.jpegHeight : 0;
    // A truncated picture keeps its width and height but answers JPEG_ERROR_TRUNCATED.
    if (status == JPEG_OK && m_bShortRead)
        status = JPEG_ERROR_TRUNCATED;
    return status;
}

int32_t CJpegStream::ReadImage(CSurface& picture)
{
    // The lock is held for the whole decode and released when ReadImage returns.
    CSurfaceLock lock(picture, SURFACE_LOCK_WRITE);
    int32_t status = JPEG_ERROR_ARGUMENT;
    const JpegTarget target = GetJpegTarget(picture.format);
    const int32_t bytes = int32_t(picture.format.bitsPerPixel / 8);
    // Pitch counts pixels here; pitch 648, width 640 at 24 bits gives 24 pad bytes per row. The
    // width bound keeps width times four channels within int.
    if (picture.pixels && target != JPEG_TARGET_NONE && picture.pitch >= int32_t(picture.width) &&
        picture.width <= uint32_t(INT_MAX / 4))
    {
        m_Properties.dibBytes = picture.pixels;
        m_Properties.dibWidth = int32_t(picture.width);
        m_Properties.dibHeight = int32_t(picture.height);
        m_Properties.dibChannels = target == JPEG_TARGET_32 ? 4 : 3;
        m_Properties.dibColor = JPEG_COLOR_BGR;
        m_Properties.dibPadBytes = (picture.pitch - int32_t(picture.width)) * bytes;
        m_Properties.jpegBuffer = m_Data.data();
        m_Properties.jpegSize = uint32_t(m_Data.size());
        const bool decoderWrites = target == JPEG_TARGET_24 || target == JPEG_TARGET_32;
        if (decoderWrites)
            status = JpegRead(&m_Properties, JPEG_READ_IMAGE_FROM_BUFFER);
        else
        {
            // Decoded and dithered in one pass, a strip of rows at a time.
            DitherSink sink{&picture, DitherKernel(picture)};
            // With no destination the library hands its rows to the sink instead of writing the
            // surface.
            m_Properties.dibBytes = nullptr;
            m_Properties.dibPadBytes = 0;
            status = JpegReadRows(&m_Properties, &DitherSink::Take, &sink);
        }
        // A picture that decoded but was short keeps the rows the decoder wrote and still answers
        // failure.
        if (status == JPEG_OK && m_bShortRead)
            status = JPEG_ERROR_TRUNCATED;
        // A picture the library could not start (no header, another size) leaves no row
        // written, and a damaged one dithered part way leaves some: clear them so that no
        // caller shows what the buffer held before.
        if (status == JPEG_ERROR_HEADER || status == JPEG_ERROR_SIZE || status == JPEG_ERROR_ARGUMENT ||
            status == JPEG_ERROR_MEMORY || (!decoderWrites && status == JPEG_ERROR_DECODE))
            ClearPictureRows(picture);
    }
    if (status != JPEG_OK)
        LogPrintf("Jpg %d\n", status);
    // The buffer is released after every decode, so a second ReadImage needs a new ReadParams.
    JpegFree(&m_Properties);
    m_Data.clear();
    m_Data.shrink_to_fit();
    return status;
}

bool CJpegStream::Read(void* buffer, int32_t n)
{
    // Zero bytes succeed even when there is no reader.
    if (n == 0)
        return true;
    if (!m_pReader || !buffer || n < 0)
        return false;
    // A leftover failure is cleared and the reader is moved to m_Position every time, so Seek only
    // has to change that field.
    m_pReader->ClearFailure();
    if (!m_pReader->Seek(m_Position))
        return false;
    bool ok = m_pReader->Read(buffer, size_t(n));
    // Taken from the reader, so a partial read still moves past the bytes it got.
    m_Position = m_pReader->Tell();
    return ok;
}

int32_t CJpegStream::Tell()
{
    if (!IsOpen())
        return 0;
    return m_Position > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(m_Position);
}

void CJpegStream::Seek(int32_t position, bool relative)
{
    if (!IsOpen())
        return;
    // A relative move counts from m_Position. A negative result leaves the position as it was, and
    // a position past the end is kept, so the next Read fails.
    int64_t target = int64_t(position) + (relative ? int64_t(m_Position) : 0);
    if (target >= 0)
        m_Position = uint64_t(target);
}

int32_t CJpegStream::GetSize()
{
    uint64_t size = 0;
    // The output vector comes first, then a reader with a nonzero size, then the file manager's
    // size of the handle.
    if (m_pOutput)
        size = m_pOutput->size();
    else if (m_pReader && m_pReader->Size() > 0)
        size = m_pReader->Size();
    else if (m_pFiles && m_nHandle != 0)
    {
        long fileSize = m_pFiles->GetSize(m_nHandle);
        size = fileSize > 0 ? uint64_t(fileSize) : 0;
    }
    return size > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(size);
}

bool CJpegStream::Write(const void* buffer, int32_t n)
{
    if (n < 0 || (!buffer && n > 0))
        return false;
    if (m_pOutput)
    {
        // Writing past the end grows the vector with zeros: size 10, position 20, n 4 resizes to
        // 24 with bytes 10 to 19 zero.
        if (m_Position + uint64_t(n) > m_pOutput->size())
            m_pOutput->resize(size_t(m_Position) + size_t(n));
        if (n > 0)
            std::memcpy(m_pOutput->data() + m_Position, buffer, size_t(n));
        m_Position += uint64_t(n);
        return true;
    }
    // The file form needs a handle and a position that fits in long for Seek.
    if (!m_pFiles || m_nHandle == 0 || m_Position > uint64_t(LONG_MAX))
        return false;
    if (n == 0)
        return true;
    if (!m_pFiles->Seek(m_nHandle, long(m_Position), 0))
        return false;
    int written = m_pFiles->Write(m_nHandle, buffer, size_t(n));
    // A partial write still advances by what was written but answers false.
    if (written > 0)
        m_Position += uint64_t(written);
    return written == n;
}

int32_t CJpegStream::ReadHeaderInfo()
{
    auto byte = [this](uint8_t& value) { return Read(&value, 1); };
    auto be16 = [this](uint16_t& value) {
        uint8_t b[2];
        if (!Read(b, 2))
            return false;
        value = uint16_t(b[0] << 8 | b[1]);
        return true;
    };
    for (;;)
    {
        // The next marker: a 0xFF, any fill bytes, and the byte that follows (0xFF 0x00 is a
        // stuffed data byte, not a marker).
        uint8_t value = 0;
        do
        {
            if (!byte(value))
                return JPEG_STREAM_READ_ERROR;
        } while (value != 0xFF);
        // Fill bytes 0xFF between markers are skipped.
        do
        {
            if (!byte(value))
                return JPEG_STREAM_READ_ERROR;
        } while (value == 0xFF);
        if (value == 0x00)
            continue;
        const uint8_t marker = value;
        // The frame (start-of-frame) markers C0 to CF, except C4, C8 and CC.
        const bool frame = (marker >= 0xC0 && marker <= 0xC3) || (marker >= 0xC5 && marker <= 0xC7) ||
                           (marker >= 0xC9 && marker <= 0xCB) || (marker >= 0xCD && marker <= 0xCF);
        if (frame)
        {
            uint16_t length = 0, height = 0, width = 0;
            uint8_t precision = 0, components = 0;
            if (!be16(length) || !byte(precision) || !be16(height) || !be16(width) || !byte(components))
                return JPEG_STREAM_READ_ERROR;
            // Precision and the frame length are read but not used.
            m_nWidth = width;
            m_nHeight = height;
            if (components == 1)
                m_PixelFormat.SetFromId(PF_L8);
            else if (components == 3)
                m_PixelFormat.SetFromId(PF_R8G8B8);
            else
                return int32_t(components) - 3;
            return 0;
        }
        // Listed markers carry a big-endian length that counts its own two bytes. Other markers
        // are passed and the scan looks for the next 0xFF.
        const bool segment = marker == 0xC4 || marker == 0xCC || marker == 0xD0 || (marker >= 0xD9 && marker <= 0xDB) ||
                             (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
        if (segment)
        {
            uint16_t length = 0;
            if (!be16(length))
                return JPEG_STREAM_READ_ERROR;
            // A length under 2 skips nothing.
            if (length >= 2)
                Seek(int32_t(length) - 2, true);
        }
    }
}
