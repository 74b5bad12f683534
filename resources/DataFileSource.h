// A data file open under a handle of the file manager, as a source of the checked reader
// (platform/files/Reader.h): a loose file or an archive entry. The size is taken when the source
// is made; a read moves the handle first when it does not stand at the position, so the handle's
// own position is whatever the last read left. The manager and the handle stay the caller's: the
// source does not close the handle, and a handle that is not open (or no manager) gives an empty
// source.
#pragma once
#include "platform/files/Reader.h"

#include <cstddef>
#include <cstdint>

class CFileManager;

class CDataFileSource : public CReadSource
{
public:
    CDataFileSource(CFileManager* files, int handle);
    uint64_t Size() const override { return m_Size; }
    bool ReadAt(uint64_t position, void* buffer, size_t size) override;

private:
    CFileManager* m_pFiles;
    int m_nHandle;
    uint64_t m_Size = 0;
};
