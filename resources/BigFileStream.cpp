/*
 * Drives an LZ codec over one entry's bytes in the archive. Attach records the archive's present
 * position as the stream start, opens a separate view of the file and wires the codec's fill and
 * seek callbacks to it. The codec then pulls (mode 1) or pushes (mode 0) whole buffers through
 * FillCallback, which tracks its own file position in m_nFilePos, while SeekCallback moves that
 * position relative to the start. Close must follow a successful Attach: it ends the codec, frees
 * the buffer and view, and repositions the archive's FILE.
 */
#include "resources/BigFileStream.h"

#include "resources/LzCodec.h"

#include <new>

CBigFileStream::CBigFileStream() = default;

CBigFileStream::~CBigFileStream()
{
    if (m_pCodec)
        Close();
}

int CBigFileStream::Attach(FILE* archive, int mode)
{
    // A second Attach while a codec is bound is refused; Close the first one before attaching
    // again.
    if (!archive || m_pCodec || (mode != 0 && mode != 1))
        return 0;
    // In write mode the FILE's buffered bytes are flushed, so the file holds them before the view
    // writes through its own descriptor.
    if (mode == 0)
        std::fflush(archive);
    off_t start = ftello(archive);
    if (start < 0)
        return 0;
    m_nStart = start;
    m_nSaved = 0;
    m_nFilePos = start;
    m_nMode = mode;
    if (!m_View.Open(archive))
        return 0;
    m_pCodec = new (std::nothrow) CLzCodec();
    m_pBuffer = new (std::nothrow) unsigned char[BUFFER_SIZE];
    // Any failed step undoes all the earlier ones, so the object is left with no codec and Close
    // and the destructor treat it as unbound.
    if (!m_pCodec || !m_pBuffer || m_pCodec->Init(LZ_INTERFACE_VERSION) != 0 ||
        m_pCodec->SetIO(FillCallback, SeekCallback, BUFFER_SIZE, this) != 0 || m_pCodec->Begin(mode) < 0)
    {
        delete m_pCodec;
        m_pCodec = nullptr;
        delete[] m_pBuffer;
        m_pBuffer = nullptr;
        m_View.Close();
        return 0;
    }
    // Recorded only on success; Close moves this FILE to m_nSaved.
    m_pArchive = archive;
    return 1;
}

int CBigFileStream::Read(void* buffer, size_t count, size_t* delivered)
{
    if (delivered)
        *delivered = 0;
    if (!m_pCodec)
        return 0;
    // The codec answers how many of count it left undelivered: count 100 with 30 left reports 70
    // delivered.
    int64_t left = m_pCodec->Read(buffer, count);
    if (left < 0)
        return 0;
    if (delivered)
        *delivered = count - static_cast<size_t>(left);
    return 1;
}

int CBigFileStream::Write(const void* data, size_t count)
{
    if (!m_pCodec)
        return 0;
    return m_pCodec->Write(data, count) >= 0 ? 1 : 0;
}

int64_t CBigFileStream::Seek(int64_t offset, int whence)
{
    if (!m_pCodec)
        return LZ_ERROR_NOT_OPEN;
    return m_pCodec->Seek(offset, whence);
}

int64_t CBigFileStream::Tell() const
{
    if (!m_pCodec || !m_pCodec->IsOpen())
        return LZ_ERROR_NOT_OPEN;
    return m_pCodec->GetPosition();
}

int64_t CBigFileStream::GetTotal() const
{
    return m_pCodec ? m_pCodec->GetTotal() : 0;
}

int64_t CBigFileStream::Close()
{
    if (!m_pCodec)
        return LZ_ERROR_NOT_OPEN;
    int64_t result = m_pCodec->End();
    m_pCodec->Release();
    delete m_pCodec;
    m_pCodec = nullptr;
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_View.Close();
    if (m_pArchive)
        fseeko(m_pArchive, m_nSaved, SEEK_SET);
    m_pArchive = nullptr;
    return result;
}

unsigned char* CBigFileStream::FillCallback(int size, void* user, int* got)
{
    auto* self = static_cast<CBigFileStream*>(user);
    if (got)
        *got = 0;
    // A request of zero or less only hands back the buffer, with nothing filled.
    if (size <= 0)
        return self->m_pBuffer;
    if (size > BUFFER_SIZE)
        size = BUFFER_SIZE;
    if (self->m_nMode == 1)
    {
        // One block; a short read at the end of the archive leaves what it got.
        int64_t done = self->m_View.ReadAt(static_cast<uint64_t>(self->m_nFilePos), self->m_pBuffer,
                                           static_cast<size_t>(size));
        if (done < 0)
            done = 0;
        self->m_nFilePos += done;
        if (got)
            *got = static_cast<int>(done);
        return self->m_pBuffer;
    }
    // In write mode the codec hands in a full buffer of size bytes to store. Any short write fails
    // the codec by answering null, and *got stays 0.
    if (self->m_View.WriteAt(static_cast<uint64_t>(self->m_nFilePos), self->m_pBuffer, static_cast<size_t>(size)) !=
        size)
        return nullptr;
    self->m_nFilePos += size;
    return self->m_pBuffer;
}

unsigned char* CBigFileStream::SeekCallback(int position, void* user)
{
    auto* self = static_cast<CBigFileStream*>(user);
    self->m_nSaved = self->m_nFilePos;
    // Positions are relative to the stream start: a start of 1000 and a position of 12 put the
    // next block at 1012.
    self->m_nFilePos = self->m_nStart + position;
    return self->m_pBuffer;
}
