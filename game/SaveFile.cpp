#include "game/SaveFile.h"

#include "game/DialogSystem.h"
#include "game/inventory/AtelierSave.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/IdeogramBook.h"
#include "game/inventory/Inventory.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "platform/files/Files.h"
#include "platform/files/Reader.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
const char USER_MARKER[3] = {'U', 'S', 'R'};

class CAtelierSaveOwner : public ISaveChunkOwner
{
public:
    bool SaveChunk(save::COutput& out) override { return SaveAtelier(out); }
    bool LoadChunk(CReader& in) override { return LoadAtelier(in); }
};

class CIdeogramSaveOwner : public ISaveChunkOwner
{
public:
    bool SaveChunk(save::COutput& out) override { return SaveIdeogramBook(out); }
    bool LoadChunk(CReader& in) override { return LoadIdeogramBook(in); }
};

// The records' objects are saved with their ages at the time of the save.
class CHistorySaveOwner : public ISaveChunkOwner
{
public:
    bool SaveChunk(save::COutput& out) override { return SaveCombiHistory(out, InventoryNow()); }
    bool LoadChunk(CReader& in) override { return LoadCombiHistory(in, InventoryNow()); }
};
} // namespace

ISaveChunkOwner& IdeogramSaveOwner()
{
    static CIdeogramSaveOwner owner;
    return owner;
}

ISaveChunkOwner& HistorySaveOwner()
{
    static CHistorySaveOwner owner;
    return owner;
}

ISaveChunkOwner& AtelierSaveOwner()
{
    static CAtelierSaveOwner owner;
    return owner;
}

// The inventory store, the dialogue state, the ideogram book and the combination history live
// for the whole program: every game save carries the store with the pending combinations, the
// played subjects, the learned ideograms and the performed combinations.
CGameSaveManager::CGameSaveManager()
{
    SetChunkOwner(SavePart::Workshop, &AtelierSaveOwner());
    SetChunkOwner(SavePart::Dialogues, &GetGameDialogSystem());
    SetChunkOwner(SavePart::Ideograms, &IdeogramSaveOwner());
    SetChunkOwner(SavePart::History, &HistorySaveOwner());
}

CGameSaveManager::~CGameSaveManager() = default;

void CGameSaveManager::SetChunkOwner(SavePart part, ISaveChunkOwner* owner)
{
    if (part < SavePart::Count)
        m_Owners[size_t(part)] = owner;
}

std::string CGameSaveManager::GetTemporaryPath(int32_t slot, int32_t index)
{
    std::string folder = GetProfileFolder();
    if (folder.empty())
        return folder;
    char name[64];
    std::snprintf(name, sizeof(name), "/Save%03lld_%02d.tmp", -static_cast<long long>(slot), index);
    return folder + name;
}

// --- Writing

bool CGameSaveManager::BuildBytes(const char* name, int32_t user, bool thumbnail, save::COutput& out)
{
    size_t countPosition = WriteHeaderStart(out, name);
    out.Bytes(USER_MARKER, 3);
    out.I32(user);
    if (thumbnail && !WriteThumbnail(out))
        return false;
    int32_t count = WriteGameData(out);
    if (count < 0)
        return false;
    out.PatchI32(countPosition, count);
    return true;
}

bool CGameSaveManager::Save(int32_t slot, const char* name, int32_t user)
{
    if (!IsReadableName(name))
        return false;
    std::string path;
    if (slot < -1)
        path = GetTemporaryPath(slot, user);
    else if (name && slot >= 0)
        path = size_t(slot) < GetListSize() ? GetListPath(size_t(slot)) : NewSlotPath(slot);
    else
    {
        // The quick save; a slot of -1 with a name is saved there too.
        path = GetQuickSavePath();
        slot = -1;
    }
    if (path.empty() || !MakeProfileFolder())
        return false;
    save::COutput out;
    if (!BuildBytes(name, user, slot >= 0, out) || !WriteSaveFile(path, out))
    {
        // The thumbnail went into a file that was not written: the picture shown is the one the
        // slot holds on disk (none for a new slot), not the game that could not be saved.
        if (slot >= 0 && !(size_t(slot) < GetListSize() && LoadThumbnail(slot)))
            m_bThumbnailLoaded = false;
        return false;
    }
    m_Damaged.erase(path);
    return true;
}

bool CGameSaveManager::WritePart(SavePart part, save::COutput& out)
{
    ISaveChunkOwner* owner = m_Owners[size_t(part)];
    return !owner || owner->SaveChunk(out);
}

bool CGameSaveManager::WriteJournal(save::COutput& out, const SJournalState& journal)
{
    out.I32(int32_t(journal.entries.size()));
    for (const SJournalEntry& entry : journal.entries)
    {
        out.I32(entry.kind);
        if (entry.kind < 0 || entry.kind > 4)
            continue;
        if (entry.text1.size() > save::MAX_NAME_LENGTH || entry.text2.size() > save::MAX_NAME_LENGTH)
            return false;
        out.I32(entry.id);
        out.String(entry.text1);
        out.String(entry.text2);
    }
    out.I32(journal.currentPage);
    out.I32(journal.pageCount);
    return true;
}

int32_t CGameSaveManager::WriteGameData(save::COutput& out)
{
    int32_t count = CSaveManager::WriteGameData(out);
    if (count < 0)
        return count;
    out.U8(SAVE_CHUNK_JOURNAL);
    if (!WriteJournal(out, *m_pJournal))
        return -1;
    out.U8(SAVE_CHUNK_WORKSHOP);
    if (!WritePart(SavePart::Workshop, out))
        return -1;
    out.U8(SAVE_CHUNK_STATE);
    if (!WriteChunk8(out))
        return -1;
    return count + 3;
}

bool CGameSaveManager::WriteChunk8(save::COutput& out)
{
    for (SavePart part : {SavePart::Dialogues, SavePart::Ideograms, SavePart::Vending, SavePart::History})
        if (!WritePart(part, out))
            return false;
    return true;
}

bool CGameSaveManager::ReadChunk8(CReader& in)
{
    for (SavePart part : {SavePart::Dialogues, SavePart::Ideograms, SavePart::Vending, SavePart::History})
        if (!ReadPart(part, in))
            return false;
    return true;
}

// --- Reading

bool CGameSaveManager::ReadHeader(CReader& in, int32_t& count, std::string* name, int32_t* user)
{
    if (!ReadHeaderStart(in, count, name))
        return false;
    if (user)
        *user = -1;
    // The user marker is optional: any other three bytes are the start of what follows.
    char marker[3] = {};
    if (in.Remaining() < 3)
        return in.Ok();
    uint64_t at = in.Tell();
    in.Read(marker, 3);
    if (std::memcmp(marker, USER_MARKER, 3) != 0)
        in.Seek(at);
    else
    {
        int32_t value = in.I32();
        if (user)
            *user = value;
    }
    return in.Ok();
}

bool CGameSaveManager::ReadJournal(CReader& in, SJournalState& journal)
{
    journal.entries.clear();
    int32_t count = in.I32();
    if (!in.Ok() || count < 0 || !in.Fits(uint64_t(count), 4))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        SJournalEntry entry;
        entry.kind = in.I32();
        if (!in.Ok())
            return false;
        if (entry.kind >= 0 && entry.kind <= 4)
        {
            entry.id = in.I32();
            if (!save::ReadText(in, entry.text1, save::MAX_NAME_LENGTH) ||
                !save::ReadText(in, entry.text2, save::MAX_NAME_LENGTH))
                return false;
        }
        bool known = false;
        for (const SJournalEntry& other : journal.entries)
        {
            if (entry.kind == 4 ? other.kind == 4 && strcasecmp(other.text1.c_str(), entry.text1.c_str()) == 0
                                : other.kind != 4 && other.id == entry.id)
            {
                known = true;
                break;
            }
        }
        if (!known)
            journal.entries.push_back(entry);
    }
    journal.currentPage = in.I32();
    journal.pageCount = in.I32();
    return in.Ok();
}

bool CGameSaveManager::ReadPart(SavePart part, CReader& in)
{
    ISaveChunkOwner* owner = m_Owners[size_t(part)];
    return !owner || (owner->LoadChunk(in) && in.Ok());
}

int32_t CGameSaveManager::ReadGameData(CReader& in)
{
    int32_t tag = CSaveManager::ReadGameData(in);
    switch (tag)
    {
    case SAVE_CHUNK_JOURNAL:
        return ReadJournal(in, *m_pJournal) ? tag : -1;
    case SAVE_CHUNK_WORKSHOP:
        return ReadPart(SavePart::Workshop, in) ? tag : -1;
    case SAVE_CHUNK_STATE:
        return ReadChunk8(in) ? tag : -1;
    default:
        // The engine's records, or a failure; 0 and the tags past 8 are no chunk of a game save.
        return tag >= SAVE_NUMBER && tag <= SAVE_TABLE ? tag : -1;
    }
}

bool CGameSaveManager::LoadBytes(const unsigned char* data, size_t size, bool thumbnail)
{
    m_bFirstInventoryRecord = true;
    CReader in(data, size);
    int32_t count = 0;
    if (!ReadHeader(in, count, nullptr, nullptr) || count < 0)
        return false;
    if (thumbnail && !ReadThumbnail(in))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (ReadGameData(in) < 1)
            return false;
    EndLoadRecords();
    return true;
}

bool CGameSaveManager::HeaderReads(const std::vector<unsigned char>& bytes, bool thumbnail, std::string* name,
                                   int32_t* user)
{
    CReader in(bytes.data(), bytes.size());
    int32_t count = 0;
    if (!ReadHeader(in, count, name, user) || count < 0)
        return false;
    if (!thumbnail)
        return true;
    const int32_t width = in.I32();
    const int32_t height = in.I32();
    return in.Ok() && width >= 0 && height >= 0 && in.Skip(uint64_t(width) * uint64_t(height) * 4);
}

bool CGameSaveManager::ScriptsAcceptLoadedGame()
{
    CCore* core = CCore::GetCore();
    CScriptHost* scripts = core ? core->GetScriptHost() : nullptr;
    return !scripts || scripts->AcceptLoadedGame();
}

bool CGameSaveManager::KeepGame(std::vector<unsigned char>& bytes)
{
    save::COutput out;
    if (!BuildBytes(nullptr, 0, false, out))
        return false;
    bytes = out.Data();
    m_KeptBook = CopyIdeogramBook();
    return true;
}

bool CGameSaveManager::PutGameBack(const std::vector<unsigned char>& bytes)
{
    const std::optional<CIdeogramBookCopy> book = std::move(m_KeptBook);
    m_KeptBook.reset();
    if (!LoadBytes(bytes.data(), bytes.size(), false))
        return false;
    // The load made the book again by index at its first page: the player's comes back.
    if (book)
        RestoreIdeogramBook(*book);
    return true;
}

bool CGameSaveManager::Load(int32_t slot, int32_t index)
{
    std::string path;
    if (slot >= 0)
    {
        if (size_t(slot) >= GetListSize())
            return false;
        path = GetListPath(size_t(slot));
    }
    else if (slot < -1)
        path = GetTemporaryPath(slot, index);
    else
    {
        // The quick save, or a stray one the profile may take once it loads whole.
        path = GetQuickLoadPath();
        const bool loaded = LoadFile(path, false);
        EndQuickLoad(path, loaded);
        return loaded;
    }
    return LoadFile(path, slot >= 0);
}

bool CGameSaveManager::LoadFile(const std::string& path, bool thumbnail)
{
    std::vector<unsigned char> bytes;
    if (path.empty())
        return false;
    if (!ReadSaveFile(path, bytes))
    {
        // A save that is there but cannot be read (its rights, a folder in its place) is named; no
        // save at all is only a quick load with nothing to load.
        if (FileExists(path) || DirectoryExists(path))
            LogPrintf("Erreur( CGameSaveManager \\ Load ) : sauvegarde %s illisible.\n", path.c_str());
        return false;
    }
    // A header that does not read changes nothing of the game.
    if (!HeaderReads(bytes, thumbnail, nullptr, nullptr))
    {
        m_Damaged.insert(path);
        LogPrintf("Erreur( CGameSaveManager \\ Load ) : sauvegarde %s illisible.\n", path.c_str());
        return false;
    }
    // The records change the game one after the other: the game as it is now is kept, and given
    // back when the file stops part-way, or when the scripts cannot go on with what it held, so
    // that a damaged save leaves no half-loaded game behind.
    save::COutput before;
    const bool kept = BuildBytes(nullptr, 0, false, before);
    const CIdeogramBookCopy book = CopyIdeogramBook();
    if (LoadBytes(bytes.data(), bytes.size(), thumbnail) && ScriptsAcceptLoadedGame())
        return true;
    m_Damaged.insert(path);
    LogPrintf("Erreur( CGameSaveManager \\ Load ) : sauvegarde %s endommagée, la partie reprend comme avant.\n",
              path.c_str());
    if (!kept || !LoadBytes(before.Data().data(), before.Size(), false))
        LogPrintf("Erreur( CGameSaveManager \\ Load ) : la partie d'avant n'a pas pu être reprise.\n");
    else
        RestoreIdeogramBook(book); // in the order learned, at its page, as the save cannot hold it
    return false;
}

// --- Listing

void CGameSaveManager::ListSaves(const char* profile)
{
    m_Profile = profile ? profile : "";
    ClearListing();
    m_UserValues.clear();
    m_bSavesExist = false;
    std::string folder = GetProfileFolder();
    if (folder.empty())
        return;
    std::string first = folder + "/Save.000";
    m_bSavesExist = FileExists(first);
    AddListEntry(std::string(), first);
    // Every numbered save present, by number: a gap hides nothing. A damaged one is listed
    // without a name (IsEmpty tells it), so that the player sees it is there.
    for (int32_t number : ListSaveNumbers(folder))
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/Save.%03d", number);
        std::string path = folder + name;
        std::vector<unsigned char> bytes;
        int32_t user = -1;
        std::string text;
        if (!ReadSaveFile(path, bytes) || !HeaderReads(bytes, true, &text, &user) || IsDamaged(path))
        {
            text.clear();
            user = -1;
        }
        AddListEntry(text, path);
        m_UserValues.push_back(user);
    }
}

bool CGameSaveManager::LoadThumbnail(int32_t slot)
{
    if (GetListSize() == 0)
        return false;
    if (slot < 0 || size_t(slot) >= GetListSize())
    {
        m_bThumbnailLoaded = false;
        return false;
    }
    // The picture of the save picked before never stands for one that cannot be read, nor does
    // the picture of a save whose load failed.
    std::vector<unsigned char> bytes;
    if (IsDamaged(GetListPath(size_t(slot))) || !ReadSaveFile(GetListPath(size_t(slot)), bytes))
    {
        m_bThumbnailLoaded = false;
        return false;
    }
    CReader in(bytes.data(), bytes.size());
    int32_t count = 0;
    if (ReadHeader(in, count, nullptr, nullptr) && ReadThumbnail(in))
        return true;
    m_bThumbnailLoaded = false;
    return false;
}

bool CGameSaveManager::IsEmpty(int32_t slot)
{
    if (slot < 0 || GetListSize() == 0 || size_t(slot) >= GetListSize())
        return true;
    if (slot == 0 && !m_bSavesExist)
        return true;
    const std::string& path = GetListPath(size_t(slot));
    std::vector<unsigned char> bytes;
    return IsDamaged(path) || !ReadSaveFile(path, bytes) || !HeaderReads(bytes, true, nullptr, nullptr);
}

bool CGameSaveManager::GetUserValue(int32_t index, int32_t& value)
{
    if (index < 1 || size_t(index) > m_UserValues.size())
        return false;
    value = m_UserValues[size_t(index) - 1];
    return true;
}
