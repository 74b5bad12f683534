// A data file of the core's file manager, read through its record (C stream or archive entry).
#include "sound/SoundReaders.h"

#include "core/Core.h"
#include "resources/BigFile.h"
#include "resources/FileManager.h"

bool DataFileHandle::Open(const char* name)
{
    Close();
    CCore* core = CCore::GetCore();
    files = core ? core->GetFileManager() : nullptr;
    if (!files || !name)
        return false;
    int opened = 0;
    // The manager hands out a handle even when the open fails; it is given back at once.
    if (!files->Open(&opened, name, "rb") || !files->GetEntry(opened))
    {
        files->Close(opened);
        return false;
    }
    handle = opened;
    entry = files->GetEntry(opened);
    return true;
}

void DataFileHandle::Close()
{
    if (files && handle)
        files->Close(handle);
    handle = 0;
    entry = nullptr;
}

size_t DataFileHandle::Read(void* buffer, size_t count)
{
    if (!entry || !buffer || count == 0)
        return 0;
    if (entry->m_pFile)
        return std::fread(buffer, 1, count, entry->m_pFile);
    if (entry->m_pBigFile)
    {
        size_t read = 0;
        entry->m_pBigFile->Read(entry->m_nBigFileHandle, buffer, count, &read);
        return read;
    }
    return 0;
}

bool DataFileHandle::Seek(long offset, int whence)
{
    if (!entry)
        return false;
    if (entry->m_pFile)
        return std::fseek(entry->m_pFile, offset, whence) == 0;
    return entry->m_pBigFile && entry->m_pBigFile->Seek(entry->m_nBigFileHandle, offset, whence) == 1;
}

long DataFileHandle::Tell()
{
    if (!entry)
        return -1;
    if (entry->m_pFile)
        return std::ftell(entry->m_pFile);
    return entry->m_pBigFile ? entry->m_pBigFile->Tell(entry->m_nBigFileHandle) : -1;
}

long DataFileHandle::Size()
{
    if (!entry)
        return -1;
    if (entry->m_pFile)
    {
        long at = std::ftell(entry->m_pFile);
        if (at < 0 || std::fseek(entry->m_pFile, 0, SEEK_END) != 0)
            return -1;
        long size = std::ftell(entry->m_pFile);
        return std::fseek(entry->m_pFile, at, SEEK_SET) == 0 ? size : -1;
    }
    return entry->m_pBigFile ? entry->m_pBigFile->GetSize(entry->m_nBigFileHandle) : -1;
}

bool DataFileHandle::AtEnd()
{
    if (!entry)
        return true;
    if (entry->m_pFile)
        return std::feof(entry->m_pFile) != 0;
    return !entry->m_pBigFile || entry->m_pBigFile->IsEof(entry->m_nBigFileHandle) == 1;
}
