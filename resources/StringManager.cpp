#include "resources/StringManager.h"
#include "platform/system/ByteOrder.h"

#include "resources/BigFile.h"
#include "resources/FileManager.h"

#include <cstring>
#include <set>
#include <vector>

namespace
{
// Reads through the handle's record: the C stream of a loose file or the archive entry.
size_t ReadEntry(CFileEntry* entry, void* buffer, size_t count)
{
    if (!entry || count == 0)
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

bool ReadU32(CFileEntry* entry, uint32_t& value)
{
    unsigned char b[4];
    if (ReadEntry(entry, b, 4) != 4)
        return false;
    value = LoadLE32(b);
    return true;
}

// Moves forward over bytes that do not fit the buffer.
bool SkipEntry(CFileEntry* entry, uint64_t count)
{
    if (count == 0)
        return true;
    if (entry->m_pFile)
        return fseeko(entry->m_pFile, static_cast<off_t>(count), SEEK_CUR) == 0;
    if (entry->m_pBigFile)
        return entry->m_pBigFile->Seek(entry->m_nBigFileHandle, static_cast<long>(count), 1) == 1;
    return false;
}
} // namespace

CStringManager::CStringManager(CFileManager* fileManager) : m_pFileManager(fileManager)
{
}

CStringManager::~CStringManager() = default;

bool CStringManager::Load(const char* fileName)
{
    if (!fileName || !*fileName || !m_pFileManager)
        return false;
    int handle = 0;
    if (!m_pFileManager->Open(&handle, fileName, "rb"))
    {
        m_pFileManager->Close(handle);
        return false;
    }
    CFileEntry* entry = m_pFileManager->GetEntry(handle);
    char signature[STRING_FILE_SIGNATURE_SIZE];
    if (ReadEntry(entry, signature, sizeof signature) != sizeof signature ||
        std::memcmp(signature, STRING_FILE_SIGNATURE, sizeof signature) != 0)
    {
        m_pFileManager->Close(handle);
        return false;
    }
    uint32_t header = 0, count = 0;
    ReadU32(entry, header);
    ReadU32(entry, count);
    m_nHeader = header;

    // The records; the table cannot hold more than the file does, so a short record ends them.
    std::set<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t values[4];
        unsigned char bytes[16];
        if (ReadEntry(entry, bytes, sizeof bytes) != sizeof bytes)
            break;
        for (int v = 0; v < 4; ++v)
            values[v] = LoadLE32(bytes + v * 4);
        CEntry& e = m_Table[values[0]];
        e.m_nNameLength = values[1];
        e.m_nTextLength = values[2];
        e.m_nValue = values[3];
        ids.insert(values[0]);
    }

    // Names and texts in ascending id order, through one buffer that always ends with a zero.
    std::vector<char> buffer(STRING_MAX_LENGTH + 1, 0);
    auto readText = [&](uint32_t length, std::string& out) {
        if (length == 0)
        {
            out.clear();
            return;
        }
        size_t wanted = length < STRING_MAX_LENGTH ? length : STRING_MAX_LENGTH;
        size_t got = ReadEntry(entry, buffer.data(), wanted);
        if (got < wanted)
            std::memset(buffer.data() + got, 0, wanted - got);
        else
            SkipEntry(entry, static_cast<uint64_t>(length) - wanted);
        out.assign(buffer.data());
    };
    for (uint32_t id : ids)
    {
        CEntry& e = m_Table[id];
        readText(e.m_nNameLength, e.m_Name);
        readText(e.m_nTextLength, e.m_Text);
    }
    m_pFileManager->Close(handle);
    return true;
}

const char* CStringManager::GetString(uint32_t id) const
{
    if (id == 0)
        return "";
    auto it = m_Table.find(id);
    return it == m_Table.end() ? "" : it->second.m_Text.c_str();
}

bool CStringManager::GetEntry(uint32_t id, std::string& text, std::string& name) const
{
    auto it = m_Table.find(id);
    if (it == m_Table.end())
        return false;
    text = it->second.m_Text;
    name = it->second.m_Name;
    return true;
}

bool CStringManager::HasName(uint32_t id) const
{
    auto it = m_Table.find(id);
    return it != m_Table.end() && !it->second.m_Name.empty();
}

void CStringManager::Clear()
{
    m_Table.clear();
}
