// One LZ stream of an archive entry, read (or written) through its own view of the archive file.
#pragma once
#include "platform/files/HostFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CLzCodec;

class CBigFileStream
{
public:
    static constexpr int BUFFER_SIZE = 0x4000;

    CBigFileStream();
    ~CBigFileStream();
    CBigFileStream(const CBigFileStream&) = delete;
    CBigFileStream& operator=(const CBigFileStream&) = delete;

    // Binds a codec to the stream that starts at the archive's present position: mode 1 reads
    // (the header is read at once), mode 0 writes (the archive must be open for update). The
    // stream reads and writes through its own descriptor of the archive file at its own
    // position, so that other readers of the archive do not disturb it. Answers 1 or 0.
    int Attach(FILE* archive, int mode);
    // 1 when the codec answered 0 or more. *delivered (optional) receives the bytes delivered,
    // fewer than count when the stream ended or was cut short.
    int Read(void* buffer, size_t count, size_t* delivered = nullptr);
    int Write(const void* data, size_t count);
    // The codec's answer: the new position or a negative codec result.
    int64_t Seek(int64_t offset, int whence);
    // The codec's position while open, -6 otherwise.
    int64_t Tell() const;
    // The expanded length from the header.
    int64_t GetTotal() const;
    // Ends the codec (its answer is the result), releases everything and moves the archive's
    // stream to the saved position.
    int64_t Close();

    // The archive position where the stream starts, and where the stream's own file stands.
    int64_t GetStart() const { return m_nStart; }
    int64_t GetFilePosition() const { return m_nFilePos; }

private:
    static unsigned char* FillCallback(int size, void* user, int* got);
    static unsigned char* SeekCallback(int position, void* user);

    CLzCodec* m_pCodec = nullptr;
    unsigned char* m_pBuffer = nullptr;
    int64_t m_nStart = 0;
    int64_t m_nSaved = 0; // own file position before the seek callback last moved it
    CFileView m_View; // the archive file through a descriptor of its own
    int64_t m_nFilePos = 0;
    FILE* m_pArchive = nullptr;
    int m_nMode = 0;
};
