// An open data file of the file manager (a loose file or an archive entry) as a source of the
// checked reader. The size is taken when the source is made; reads seek the handle to their
// position first, so the handle's own position is whatever the last read left.
#pragma once
#include "platform/files/Reader.h"

class CFileManager;

class CFileManagerSource : public CReadSource
{
public:
    // The manager and handle stay the caller's; a handle that is not open gives an empty source.
    CFileManagerSource(CFileManager* files, int handle);

    uint64_t Size() const override { return m_Size; }
    bool ReadAt(uint64_t position, void* buffer, size_t size) override;

    CFileManager* GetFileManager() const { return m_pFiles; }
    int GetHandle() const { return m_nHandle; }

private:
    CFileManager* m_pFiles;
    int m_nHandle;
    uint64_t m_Size = 0;
};
