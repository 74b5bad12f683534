#include "resources/DataFileSource.h"

#include "resources/FileManager.h"

#include <climits>

CDataFileSource::CDataFileSource(CFileManager& files, int handle) : m_Files(files), m_nHandle(handle)
{
    long size = files.GetSize(handle);
    if (size > 0)
        m_Size = static_cast<uint64_t>(size);
}

bool CDataFileSource::ReadAt(uint64_t position, void* buffer, size_t size)
{
    if (position > m_Size || size > m_Size - position || position > LONG_MAX)
        return false;
    if (size == 0)
        return true;
    if (m_Files.Tell(m_nHandle) != static_cast<long>(position) &&
        !m_Files.Seek(m_nHandle, static_cast<long>(position), 0))
        return false;
    return m_Files.Read(m_nHandle, buffer, size) == size;
}
