#include "resources/StringManager.h"

#include "platform/files/Reader.h"
#include "resources/DataFileSource.h"
#include "resources/FileManager.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

CStringManager::CStringManager(CFileManager* fileManager) : m_pFileManager(fileManager)
{
}

CStringManager::~CStringManager() = default;

bool CStringManager::Load(const char* fileName)
{
    if (!fileName || !*fileName || !m_pFileManager)
        return false;
    int handle = 0;
    // A damaged or missing file is named in the log, through the file manager.
    auto report = [&](const std::string& cause) {
        m_pFileManager->ReportProblem(std::string("Erreur( CStringManager \\ Load ) : Fichier ") + fileName + " " +
                                      cause + " !");
    };
    if (!m_pFileManager->Open(&handle, fileName, "rb"))
    {
        m_pFileManager->Close(handle);
        report("introuvable");
        return false;
    }
    CDataFileSource source(m_pFileManager, handle);
    CReader in(source);
    char signature[STRING_FILE_SIGNATURE_SIZE];
    if (!in.Read(signature, sizeof signature) || std::memcmp(signature, STRING_FILE_SIGNATURE, sizeof signature) != 0)
    {
        m_pFileManager->Close(handle);
        report("sans signature de fichier de textes");
        return false;
    }
    // A header or a count cut by the end of the file counts 0.
    uint32_t header = in.U32();
    uint32_t count = in.U32();
    const bool headerCut = !in.Ok();
    m_nHeader = header;

    // The records; the table cannot hold more than the file does, so a short record ends them.
    std::set<uint32_t> ids;
    uint32_t records = 0;
    for (; records < count; ++records)
    {
        uint32_t id = in.U32();
        uint32_t nameLength = in.U32();
        uint32_t textLength = in.U32();
        uint32_t value = in.U32();
        if (!in.Ok())
            break;
        CEntry& e = m_Table[id];
        e.m_nNameLength = nameLength;
        e.m_nTextLength = textLength;
        e.m_nValue = value;
        ids.insert(id);
    }

    // Names and texts in ascending id order, through one buffer that always ends with a zero. A
    // file that ends early gives what it holds of a text, then empty texts.
    std::vector<char> buffer(STRING_MAX_LENGTH + 1, 0);
    bool textsCut = false;
    auto readText = [&](uint32_t length, std::string& out) {
        if (length == 0)
        {
            out.clear();
            return;
        }
        size_t wanted = length < STRING_MAX_LENGTH ? length : STRING_MAX_LENGTH;
        size_t got = static_cast<size_t>(std::min<uint64_t>(wanted, in.Remaining()));
        in.Read(buffer.data(), got);
        if (got < wanted)
        {
            std::memset(buffer.data() + got, 0, wanted - got);
            textsCut = true;
        }
        else
            in.Skip(static_cast<uint64_t>(length) - wanted);
        out.assign(buffer.data());
    };
    for (uint32_t id : ids)
    {
        CEntry& e = m_Table[id];
        readText(e.m_nNameLength, e.m_Name);
        readText(e.m_nTextLength, e.m_Text);
    }
    m_pFileManager->Close(handle);
    if (headerCut)
        report("tronque : en-tete incomplet");
    else if (records < count)
        report("tronque : " + std::to_string(count) + " enregistrements annonces, " + std::to_string(records) + " lus");
    else if (textsCut)
        report("tronque : des textes s'arretent a la fin du fichier");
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
