/*
 * Reads a file-manager handle at given positions, seeking only when the handle stands elsewhere,
 * and refuses any read past the size taken at construction.
 */
#include "resources/DataFileSource.h"

#include "resources/FileManager.h"

#include <climits>

CDataFileSource::CDataFileSource(CFileManager* files, int handle) : m_pFiles(files), m_nHandle(handle)
{
    long size = files ? files->GetSize(handle) : -1;
    if (size > 0)
        m_Size = static_cast<uint64_t>(size);
}

bool CDataFileSource::ReadAt(uint64_t position, void* buffer, size_t size)
{
    // Written as size > m_Size - position so the check cannot overflow; Seek takes a long, so
    // larger positions are refused.
    if (!m_pFiles || position > m_Size || size > m_Size - position || position > uint64_t(LONG_MAX))
        return false;
    if (size == 0)
        return true;
    if (m_pFiles->Tell(m_nHandle) != static_cast<long>(position) &&
        !m_pFiles->Seek(m_nHandle, static_cast<long>(position), 0))
        return false;
    return m_pFiles->Read(m_nHandle, buffer, size) == size;
}
