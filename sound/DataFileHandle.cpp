// A data file of the core's file manager, read through the manager's operations on its record
// (taken once at the open: reads may come from the refill thread).
#include "sound/SoundReaders.h"

#include "core/Core.h"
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

size_t DataFileHandle::Read(void* buffer, size_t count) { return CFileManager::Read(entry, buffer, count); }

bool DataFileHandle::Seek(long offset, int whence) { return CFileManager::Seek(entry, offset, whence); }

long DataFileHandle::Tell() { return CFileManager::Tell(entry); }

long DataFileHandle::Size() { return CFileManager::GetSize(entry); }

bool DataFileHandle::AtEnd() { return CFileManager::IsEof(entry); }
