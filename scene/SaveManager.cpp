/*
 * Saves and restores a game as one byte buffer. The buffer holds a "SAV" header whose record count
 * is patched in after the records, then an optional raw a8r8g8b8 thumbnail, then one typed record
 * per registered variable. Save builds the whole buffer in a save::COutput and hands it to
 * ReplaceFileContents; Load, PutGameBack, IsEmpty and the listing read it back through CReader and
 * ReadHeaderStart. Every path derives from the users folder and the profile set by ListSaves, and
 * numbered slots index m_ListPaths, so a listing must exist before a numbered slot loads.
 * Thumbnails move between two memory surfaces, which work without a display, and two display
 * surfaces.
 */
#include "scene/SaveManager.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "display/Blit.h"
#include "display/DirectDrawSurface.h"
#include "display/ScreenRect.h"
#include "display/Surface.h"
#include "scene/PictureDraw.h"
#include "platform/files/Files.h"
#include "platform/files/HostFile.h"
#include "platform/files/Reader.h"
#include "platform/files/ReplaceFile.h"
#include "platform/system/KeyboardLanguage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <new>

namespace
{
// Three bytes with no terminator, written with Bytes(…, 3) and compared with memcmp over the same
// three bytes.
const char SIGNATURE[3] = {'S', 'A', 'V'};
// The name stored in the header when Save or KeepGame is given none.
const char* const UNNAMED_SAVE = "temporaire";

// localtime_r fills the caller's own tm rather than a shared static one.
std::tm LocalNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The largest number the listing reads back from a file name (nine digits).
constexpr int64_t MAX_SAVE_NUMBER = 999999999;

// "Save.NNN" with three or more digits: its number, else -1.
int32_t SaveNumber(const std::string& name)
{
    // Eight characters is the prefix plus at least three digits; only these three spellings of the
    // prefix pass, so "sAve.001" or "Save.01" answers -1.
    if (name.size() < 8 || (name.compare(0, 5, "Save.") != 0 && name.compare(0, 5, "save.") != 0 &&
                            name.compare(0, 5, "SAVE.") != 0))
        return -1;
    int64_t number = 0;
    for (size_t i = 5; i < name.size(); ++i)
    {
        // The bound is checked before each multiply, so at most nine digits pass: "Save.999999999"
        // gives 999999999, while "Save.1234567890" meets 123456789 > 99999999 at its tenth digit
        // and answers -1.
        if (name[i] < '0' || name[i] > '9' || number > 99999999)
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    // Nine digits fit in int32_t, so the narrowing keeps the value.
    return int32_t(number);
}

std::string NumberedName(int64_t number)
{
    char name[32];
    // %03lld pads to three digits and no further: 7 gives "Save.007" and 1234 gives "Save.1234";
    // SaveNumber reads both back as the same number.
    std::snprintf(name, sizeof(name), "Save.%03lld", static_cast<long long>(number));
    return name;
}

// The core's script host, null without a core or without scripts: the saved globals then read
// as 0, "" or false and every write is taken, as with no script state.
CScriptHost* Scripts()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetScriptHost() : nullptr;
}
} // namespace

CSaveManager::CSaveManager() = default;

// Frees the four thumbnail surfaces; the inventory set by SetInventory is not deleted here.
CSaveManager::~CSaveManager() { DestroyThumbnails(); }

// --- Folders and names

const std::string& CSaveManager::GetUsersFolder()
{
    // Computed on the first call and cached; SetUsersFolder replaces the cached value directly.
    if (m_UsersFolder.empty())
    {
        // Beside the player's other data: the installation may be read-only.
        if (const char* users = std::getenv("ALDANE_USERS_DIR"); users && *users)
            m_UsersFolder = users;
        else if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
            m_UsersFolder = std::string(data) + "/aldane/Users";
        else if (const char* home = std::getenv("HOME"); home && *home)
            m_UsersFolder = std::string(home) + "/.local/share/aldane/Users";
        else
            m_UsersFolder = "Users";
    }
    return m_UsersFolder;
}

bool CSaveManager::IsSafeProfileName(const std::string& profile)
{
    // Refusing "." and ".." and bounding the length keeps the profile a single entry directly
    // under the users folder.
    if (profile.empty() || profile.size() > save::MAX_NAME_LENGTH || profile == "." || profile == "..")
        return false;
    // Control bytes, both separators and ':' are refused; bytes of 0x80 and above pass, so UTF-8
    // names are accepted.
    for (unsigned char c : profile)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

std::string CSaveManager::GetProfileFolder()
{
    // An empty answer means no folder; GetQuickSavePath, NewSlotPath, SlotPath and
    // MakeProfileFolder all treat it as failure.
    if (!IsSafeProfileName(m_Profile))
        return std::string();
    return GetUsersFolder() + "/" + m_Profile;
}

std::string CSaveManager::GetQuickSavePath()
{
    // Each player's own, beside the profile's other saves: one quick save shared by every profile
    // (and every copy of the game) would overwrite another player's game.
    const std::string folder = GetProfileFolder();
    return folder.empty() ? folder : folder + "/Save.tmp";
}

void CSaveManager::SetProfile(const char* profile)
{
    // ListSaves sets m_Profile, so it has to run before the stray check, which looks at the new
    // profile's folder.
    ListSaves(profile);
    // The path answered is dropped; the call is made for its log line only.
    StrayQuickSave(true);
}

std::string CSaveManager::StrayQuickSave(bool log)
{
    const std::string own = GetQuickSavePath();
    const std::string stray = GetUsersFolder() + "/Save.tmp";
    const HostPathKind kind = GetHostEntryKind(ResolvePath(stray));
    // Without a valid profile, or with nothing at the stray's place, there is no stray to
    // consider.
    if (own.empty() || kind == HostPathKind::Missing)
        return std::string();
    const char* why = nullptr;
    // A link would bring whatever file it leads to into the profile, and the next quick save
    // would be written there.
    if (kind != HostPathKind::File)
        why = kind == HostPathKind::Link ? "c'est un lien" : "ce n'est pas un fichier";
    else if (GetHostEntryKind(ResolvePath(own)) != HostPathKind::Missing)
        why = "le profil a la sienne";
    // A stray is answered only when it is a regular file and nothing of any kind stands at the
    // profile's own quick save path.
    if (!why)
        return stray;
    if (log)
        LogPrintf("Sauvegarde rapide %s laissée en place : %s.\n", stray.c_str(), why);
    return std::string();
}

std::string CSaveManager::GetQuickLoadPath()
{
    // No logging here, since this runs on every quick load; SetProfile already logged why a stray
    // stays.
    const std::string stray = StrayQuickSave(false);
    return stray.empty() ? GetQuickSavePath() : stray;
}

void CSaveManager::EndQuickLoad(const std::string& path, bool loaded)
{
    const std::string own = GetQuickSavePath();
    // A load from the profile's own quick save, or with no path, has nothing to move.
    if (path.empty() || path == own)
        return;
    // Never over a quick save the profile got meanwhile (another copy of the game).
    if (loaded && MakeProfileFolder() && MoveFileNoReplace(path, own))
        LogPrintf("Sauvegarde rapide %s reprise dans %s.\n", path.c_str(), own.c_str());
    else
        LogPrintf("Erreur( CSaveManager \\ Load ) : sauvegarde rapide %s laissée en place.\n", path.c_str());
}

bool CSaveManager::MakeProfileFolder()
{
    std::string folder = GetProfileFolder();
    // An unsafe profile short-circuits, so no folder is created for it.
    return !folder.empty() && CreateDirectories(folder);
}

std::vector<int32_t> CSaveManager::ListSaveNumbers(const std::string& folder)
{
    std::vector<int32_t> numbers;
    if (folder.empty())
        return numbers;
    // SaveNumber rejects what the pattern lets through; number > 0 also drops "Save.000", which
    // the listing adds on its own as entry 0.
    for (const std::string& name : ListFolder(folder, "Save.*"))
    {
        int32_t number = SaveNumber(name);
        if (number > 0)
            numbers.push_back(number);
    }
    // Sorting then removing neighbours merges names with the same number: "Save.007" and
    // "Save.0007" both give 7 and yield one entry.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::string CSaveManager::NewSlotPath(int32_t slot)
{
    std::string folder = GetProfileFolder();
    if (folder.empty())
        return std::string();
    // Past every number present, so that the new save is the last line of the next listing (the
    // listing shows the files by number and passes over gaps): its page picks it there, also when
    // another copy of the game has saved into this profile meanwhile.
    int64_t number = slot;
    // After the sort, back() is the highest number present.
    std::vector<int32_t> present = ListSaveNumbers(folder);
    // Example: slot 3 with files 1, 2 and 5 gives 6; slot 9 with files 1 and 2 keeps 9; a file at
    // 999999999 pushes past MAX_SAVE_NUMBER and the answer is empty.
    if (!present.empty())
        number = std::max<int64_t>(number, int64_t(present.back()) + 1);
    // A file the listing would never show is not written.
    if (number > MAX_SAVE_NUMBER)
        return std::string();
    return folder + "/" + NumberedName(number);
}

// --- Files

bool CSaveManager::ReadSaveFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    // Cleared first, so every failing return leaves an empty buffer.
    bytes.clear();
    std::string native = ResolvePath(path);
    // The size is checked before reading, so an oversized file is never loaded; the check after
    // the read bounds what was actually read.
    int64_t size = GetFileSize(path);
    if (size < 0 || uint64_t(size) > save::MAX_FILE_SIZE)
        return false;
    return ReadHostFile(native, bytes) && bytes.size() <= save::MAX_FILE_SIZE;
}

bool CSaveManager::WriteSaveFile(const std::string& path, const save::COutput& out)
{
    // Without a path nothing is written, so the caller's false leaves any earlier file in place.
    if (path.empty())
        return false;
    // The player's own file, whatever stood at its place: a link is replaced, not written
    // through, and bits that kept the old file from being read are not given to the new one.
    return ReplaceFileContents(path, out.Data().data(), out.Size(), ReplaceMode::OwnFile);
}

size_t CSaveManager::WriteHeaderStart(save::COutput& out, const char* name)
{
    out.Bytes(SIGNATURE, 3);
    out.U8(1);
    // The position is taken before the placeholder, so PatchI32 later overwrites exactly those
    // four bytes.
    size_t countPosition = out.Size();
    // A placeholder only: an inventory writes one record per item, so the final count can differ
    // from the number of variables.
    out.I32(int32_t(m_Variables.size()));
    out.String(name ? name : UNNAMED_SAVE);
    out.String(SaveDateText());
    return countPosition;
}

bool CSaveManager::ReadHeaderStart(CReader& in, int32_t& count, std::string* name)
{
    char signature[3] = {};
    in.Read(signature, 3);
    if (!in.Ok() || std::memcmp(signature, SIGNATURE, 3) != 0)
        return false;
    // The version byte is read and not checked.
    in.U8();
    count = in.I32();
    std::string text, date;
    // The date is bounded like the name and then discarded.
    if (!save::ReadText(in, text, save::MAX_NAME_LENGTH) || !save::ReadText(in, date, save::MAX_NAME_LENGTH))
        return false;
    if (name)
        *name = text;
    // This final check also covers the version and count reads, which are not checked one by one.
    return in.Ok();
}

// --- Saving and loading (the engine's own container)

std::string CSaveManager::SlotPath(int32_t slot, bool saving)
{
    // Example: slot -2 gives "/Save002.tmp" and -1234 gives "/Save1234.tmp"; forty bytes hold even
    // the longest int32_t value.
    if (slot < -1)
    {
        const std::string folder = GetProfileFolder();
        if (folder.empty())
            return std::string();
        char file[40];
        std::snprintf(file, sizeof(file), "/Save%03lld.tmp", -static_cast<long long>(slot));
        return folder + file;
    }
    if (slot == -1)
        return GetQuickSavePath();
    // Listed slot 0 is "Save.000", added by ListSaves whether or not the file exists.
    if (size_t(slot) < m_ListPaths.size())
        return m_ListPaths[size_t(slot)];
    // A slot past the list gets a fresh numbered file only when saving; loading from it finds no
    // path.
    return saving ? NewSlotPath(slot) : std::string();
}

bool CSaveManager::IsReadableName(const char* name)
{
    // A null name counts as readable: it is stored as the default name.
    return !name || std::strlen(name) <= save::MAX_NAME_LENGTH;
}

bool CSaveManager::Save(int32_t slot, const char* name, int32_t)
{
    if (!IsReadableName(name))
        return false;
    // A save without a name goes to the quick save.
    if (slot >= 0 && !name)
        slot = -1;
    // Resolved before the folder is made, so an unsafe profile fails without touching the disk.
    const std::string path = SlotPath(slot, true);
    if (path.empty() || !MakeProfileFolder())
        return false;

    save::COutput out;
    size_t countPosition = WriteHeaderStart(out, name);
    // Only numbered saves carry a thumbnail; Load mirrors this by passing slot >= 0 to
    // ReadSaveBytes.
    if (slot >= 0 && !WriteThumbnail(out))
        return false;
    // Every failure returns before WriteSaveFile, so the slot's previous file stays.
    int32_t count = WriteGameData(out);
    if (count < 0)
        return false;
    // Replaces the placeholder with the number of records actually written.
    out.PatchI32(countPosition, count);
    return WriteSaveFile(path, out);
}

bool CSaveManager::Load(int32_t slot, int32_t)
{
    // Reset before anything is read, so the first inventory record of this load empties the
    // inventory.
    m_bFirstInventoryRecord = true;
    // For the quick save, the path may be the stray in the users folder rather than the profile's
    // own file.
    const std::string path = slot == -1 ? GetQuickLoadPath() : SlotPath(slot, false);
    if (path.empty())
        return false;

    std::vector<unsigned char> bytes;
    // The thumbnail flag follows the same slot >= 0 rule that Save used when writing.
    const bool loaded = ReadSaveFile(path, bytes) && ReadSaveBytes(bytes, slot >= 0);
    // Passes the outcome on, so a stray moves into the profile only after a load that read whole.
    if (slot == -1)
        EndQuickLoad(path, loaded);
    return loaded;
}

bool CSaveManager::ReadSaveBytes(const std::vector<unsigned char>& bytes, bool thumbnail)
{
    // Set here as well because PutGameBack reaches this method without going through Load.
    m_bFirstInventoryRecord = true;
    CReader in(bytes.data(), bytes.size());
    int32_t count = 0;
    // A negative count is refused; a count of zero reads no records.
    if (!ReadHeaderStart(in, count, nullptr) || count < 0)
        return false;
    if (thumbnail && !ReadThumbnail(in))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // The engine's container holds only the five record types.
        int32_t type = ReadGameData(in);
        // The -1 failure and any type byte outside 1 to 5 both stop the load here.
        if (type < SAVE_NUMBER || type > SAVE_TABLE)
            return false;
    }
    // Runs only after every record has been read, so an empty saved inventory is applied only on a
    // load that read whole.
    EndLoadRecords();
    return true;
}

bool CSaveManager::KeepGame(std::vector<unsigned char>& bytes)
{
    save::COutput out;
    // No thumbnail is written, matching PutGameBack's false thumbnail flag.
    const size_t countPosition = WriteHeaderStart(out, nullptr);
    const int32_t count = WriteGameData(out);
    if (count < 0)
        return false;
    out.PatchI32(countPosition, count);
    // Bytes are assigned only on success, so a failed keep leaves the caller's buffer as it was.
    bytes = out.Data();
    return true;
}

bool CSaveManager::PutGameBack(const std::vector<unsigned char>& bytes) { return ReadSaveBytes(bytes, false); }

bool CSaveManager::LoadThumbnail(int32_t slot)
{
    // With no listing the loaded flag is left as it was; with a listing and a slot outside it, the
    // flag is cleared.
    if (m_ListPaths.empty())
        return false;
    if (slot < 0 || size_t(slot) >= m_ListPaths.size())
    {
        m_bThumbnailLoaded = false;
        return false;
    }
    std::vector<unsigned char> bytes;
    if (!ReadSaveFile(m_ListPaths[size_t(slot)], bytes))
        return false;
    CReader in(bytes.data(), bytes.size());
    int32_t count = 0;
    // ReadThumbnail sets m_bThumbnailLoaded on a picture of the current size.
    return ReadHeaderStart(in, count, nullptr) && ReadThumbnail(in);
}

bool CSaveManager::IsEmpty(int32_t slot)
{
    // The quick save and the slots past the list count as empty.
    if (slot == -1 || (slot >= 0 && size_t(slot) >= m_ListPaths.size()) || (slot == 0 && !m_bSavesExist))
        return true;
    const std::string path = SlotPath(slot, false);
    std::vector<unsigned char> bytes;
    if (path.empty() || !ReadSaveFile(path, bytes))
        return true;
    CReader in(bytes.data(), bytes.size());
    int32_t count = 0;
    // Only the header is checked; the records are not read.
    return !ReadHeaderStart(in, count, nullptr);
}

// Leaves value untouched.
bool CSaveManager::GetUserValue(int32_t, int32_t&) { return false; }

void CSaveManager::ClearListing()
{
    m_ListTexts.clear();
    m_ListPaths.clear();
}

void CSaveManager::AddListEntry(const std::string& text, const std::string& path)
{
    m_ListTexts.push_back(text);
    m_ListPaths.push_back(path);
}

void CSaveManager::ListSaves(const char* profile)
{
    // A null profile becomes the empty name, which is unsafe, so the listing stays empty.
    m_Profile = profile ? profile : "";
    ClearListing();
    m_bSavesExist = false;
    std::string folder = GetProfileFolder();
    if (folder.empty())
        return;
    // True for any "Save.*" match, including names SaveNumber rejects.
    m_bSavesExist = !ListFolder(folder, "Save.*").empty();
    // Entry 0 is added unread and with empty text, whether or not the file exists.
    AddListEntry(std::string(), folder + "/Save.000");
    // Every numbered save present, by number: a gap hides nothing.
    for (int32_t number : ListSaveNumbers(folder))
    {
        std::string path = folder + "/" + NumberedName(number);
        std::vector<unsigned char> bytes;
        // Unreadable or headerless files are skipped, so list indexes differ from file numbers:
        // readable files 1, 2 and 5 become slots 1, 2 and 3.
        if (!ReadSaveFile(path, bytes))
            continue;
        CReader in(bytes.data(), bytes.size());
        int32_t count = 0;
        std::string name;
        if (ReadHeaderStart(in, count, &name))
            AddListEntry(name, path);
    }
}

const char* CSaveManager::GetListText(int32_t n) const
{
    // The unsigned cast turns a negative n into a huge index, which also answers null.
    if (m_ListTexts.empty() || uint32_t(n) >= m_ListTexts.size())
        return nullptr;
    return m_ListTexts[size_t(n)].c_str();
}

// --- Records

bool CSaveManager::AddVariable(const std::string& name, int32_t type)
{
    // emplace never overwrites: a duplicate name answers false and keeps its first type.
    return m_Variables.emplace(name, type).second;
}

void CSaveManager::ClearVariables() { m_Variables.clear(); }

// Each record is a type byte, then the name, then the value; count is raised once per record
// written.
bool CSaveManager::WriteRecord(save::COutput& out, const std::string& name, int32_t type, int32_t& count)
{
    const char* global = name.c_str();
    switch (type)
    {
    case SAVE_NUMBER: {
        float value = 0.0f;
        // Without scripts the defaults 0, "" and false are written.
        if (CScriptHost* scripts = Scripts())
            scripts->GetGlobalNumber(global, value);
        out.U8(SAVE_NUMBER);
        out.String(name);
        out.Float(value);
        break;
    }
    case SAVE_STRING: {
        std::string value;
        if (CScriptHost* scripts = Scripts())
            scripts->GetGlobalString(global, value);
        out.U8(SAVE_STRING);
        out.String(name);
        out.String(value);
        break;
    }
    case SAVE_BOOLEAN: {
        bool value = false;
        if (CScriptHost* scripts = Scripts())
            scripts->GetGlobalBool(global, value);
        out.U8(SAVE_BOOLEAN);
        out.String(name);
        out.U8(value ? 1 : 0);
        break;
    }
    case SAVE_INVENTORY:
        // Without an inventory nothing is written and count stays unchanged.
        if (!m_pInventory)
            return true;
        for (const std::string& item : m_pInventory->GetItems())
        {
            // One item name too long for the reader fails the whole save.
            if (item.size() > save::MAX_NAME_LENGTH)
                return false;
            out.U8(SAVE_INVENTORY);
            out.String(item);
            // Counted per item; the return below skips the shared increment at the end of the
            // switch.
            ++count;
        }
        return true;
    // A table record has no name field: after the type byte comes whatever SaveGlobalArray writes
    // through the stream, and the reader reads it back the same way.
    case SAVE_TABLE: {
        CCore* core = CCore::GetCore();
        if (!core)
            return false;
        out.U8(SAVE_TABLE);
        save::CStreamWriter stream;
        CScriptHost* scripts = core->GetScriptHost();
        if (!stream.File() || !scripts || !scripts->SaveGlobalArray(stream.File(), global))
            return false;
        if (!stream.Finish(out))
            return false;
        break;
    }
    default:
        return false;
    }
    ++count;
    return true;
}

int32_t CSaveManager::WriteGameData(save::COutput& out)
{
    int32_t count = 0;
    // std::map iterates in key order, so the records come out sorted by name.
    for (const auto& [name, type] : m_Variables)
    {
        // A name the reader would refuse is not written.
        if (name.size() > save::MAX_NAME_LENGTH || !WriteRecord(out, name, type, count))
            return -1;
    }
    return count;
}

int32_t CSaveManager::ReadGameData(CReader& in)
{
    // The first byte chooses the case; a short read fails before any name is read.
    uint8_t type = in.U8();
    if (!in.Ok())
        return -1;
    std::string name;
    switch (type)
    {
    case SAVE_NUMBER: {
        if (!save::ReadText(in, name, save::MAX_NAME_LENGTH))
            return -1;
        float value = in.Float();
        CScriptHost* scripts = Scripts();
        // Without scripts the value is read and dropped, so the records after it stay aligned.
        if (!in.Ok() || (scripts && !scripts->SetGlobalNumber(name.c_str(), value)))
            return -1;
        return type;
    }
    case SAVE_STRING: {
        // Values are not limited to names' length (a script text can be longer); a length of
        // zero or below is the empty text, without bytes.
        std::string value;
        if (!save::ReadText(in, name, save::MAX_NAME_LENGTH))
            return -1;
        // The value's length is a plain I32 here, not ReadText's bounded form; zero or below reads
        // no bytes.
        int32_t length = in.I32();
        if (!in.Ok() || (length > 0 && !in.String(value, uint32_t(length))))
            return -1;
        // Cut at the first NUL, because the value is passed on as a C string.
        if (value.find('\0') != std::string::npos)
            value.resize(value.find('\0'));
        CScriptHost* scripts = Scripts();
        return !scripts || scripts->SetGlobalString(name.c_str(), value.c_str()) ? type : -1;
    }
    case SAVE_BOOLEAN: {
        if (!save::ReadText(in, name, save::MAX_NAME_LENGTH))
            return -1;
        uint8_t flag = in.U8();
        CScriptHost* scripts = Scripts();
        // Only the byte 1 reads as true; every other byte gives false.
        if (!in.Ok() || (scripts && !scripts->SetGlobalBool(name.c_str(), flag == 1)))
            return -1;
        return type;
    }
    case SAVE_INVENTORY: {
        if (!save::ReadText(in, name, save::MAX_NAME_LENGTH) || !m_pInventory)
            return -1;
        // The first inventory record of a load empties the inventory, and each record after that
        // only adds to it.
        if (m_bFirstInventoryRecord)
            m_pInventory->Clear();
        m_bFirstInventoryRecord = false;
        // An item that Add refuses fails the load.
        return m_pInventory->Add(name) ? type : -1;
    }
    case SAVE_TABLE: {
        CCore* core = CCore::GetCore();
        if (!core)
            return -1;
        save::CStreamReader stream(in);
        CScriptHost* scripts = core->GetScriptHost();
        if (!stream.File() || !scripts || !scripts->LoadGlobalArray(stream.File()))
            return -1;
        return stream.Finish() ? type : -1;
    }
    default:
        // Nothing more is read; ReadSaveBytes then refuses the type, while a derived manager may
        // read on.
        return type;
    }
}

void CSaveManager::EndLoadRecords()
{
    // A game saved with nothing in its inventory gives none of the items of the game played
    // before the load.
    if (!m_bFirstInventoryRecord || !m_pInventory)
        return;
    // The inventory is emptied only if an inventory variable is registered.
    for (const auto& variable : m_Variables)
        if (variable.second == SAVE_INVENTORY)
        {
            m_pInventory->Clear();
            break;
        }
    // Cleared so that a second call does not empty the inventory again.
    m_bFirstInventoryRecord = false;
}

// --- Dates

std::string CSaveManager::SaveDateText() { return save::DateText(LocalNow(), GetKeyboardLanguage(), true); }

const char* CSaveManager::FormatSaveTime()
{
    // One static buffer shared by all callers: each call overwrites the text an earlier call
    // returned, and longer dates are cut at 63 bytes.
    static char text[64];
    std::string date = save::DateText(LocalNow(), GetKeyboardLanguage(), false);
    std::snprintf(text, sizeof(text), "%s", date.c_str());
    return text;
}

// --- Thumbnails

bool CSaveManager::CreateDisplaySurfaces()
{
    CCore* core = CCore::GetCore();
    // Without a core, the 16-bit R5G6B5 format is used.
    CPixelFormat format = core ? core->GetScreenFormat() : CPixelFormat::FromId(PF_R5G6B5);
    // If Initialize throws, a surface made before the throw stays in its member and is freed later
    // by ReleaseThumbnail.
    try
    {
        m_pShown = new CDirectDrawSurface();
        m_pShown->Initialize(uint32_t(m_nThumbnailWidth), uint32_t(m_nThumbnailHeight), format, DDS_SYSTEM_MEMORY);
        m_pCapture = new CDirectDrawSurface();
        m_pCapture->Initialize(uint32_t(m_nThumbnailWidth), uint32_t(m_nThumbnailHeight), format, DDS_SYSTEM_MEMORY);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool CSaveManager::CreateThumbnail(int32_t tag, int32_t width, int32_t height)
{
    // All four surfaces go before the new size is set, so none keep the old size.
    DestroyThumbnails();
    m_nTag = tag;
    m_nThumbnailWidth = width;
    m_nThumbnailHeight = height;
    m_bThumbnailLoaded = false;
    // The size is stored before it is checked, so a refused size still shows through the getters.
    if (width <= 0 || height <= 0 || width > save::MAX_THUMBNAIL_SIDE || height > save::MAX_THUMBNAIL_SIDE)
        return false;
    // The memory surfaces first: they hold the pictures even when the display surfaces cannot be
    // made (no display yet).
    CPixelFormat argb = CPixelFormat::FromId(PF_A8R8G8B8);
    m_pFileBuffer = new (std::nothrow) CMemorySurface();
    m_pKept = new (std::nothrow) CMemorySurface();
    if (!m_pFileBuffer || !m_pKept)
        return false;
    m_pFileBuffer->Initialize(uint32_t(width), uint32_t(height), argb);
    m_pKept->Initialize(uint32_t(width), uint32_t(height), argb);
    // A null block means Initialize could not allocate the pixels.
    if (!m_pFileBuffer->block || !m_pKept->block)
        return false;
    return CreateDisplaySurfaces();
}

bool CSaveManager::SetThumbnailScale(int32_t tag, float scale)
{
    CCore* core = CCore::GetCore();
    double w = core ? core->GetScreenWidth() : 640.0;
    double h = core ? core->GetScreenHeight() : 480.0;
    // The reciprocal is truncated: a scale of 0.25 gives 4, and 0.3 gives 3.
    m_nReduction = scale > 0.0f ? static_cast<int32_t>(1.0f / scale) : 1;
    // Rounded to the nearest pixel: 640 × 0.25 gives 160 and 480 × 0.25 gives 120.
    int32_t width = static_cast<int32_t>(std::floor(w * double(scale) + 0.5));
    int32_t height = static_cast<int32_t>(std::floor(h * double(scale) + 0.5));
    return CreateThumbnail(tag, width, height);
}

void CSaveManager::ReleaseThumbnail()
{
    delete m_pShown;
    delete m_pCapture;
    m_pShown = m_pCapture = nullptr;
}

void CSaveManager::RecreateThumbnail()
{
    ReleaseThumbnail();
    // Rebuilds the display surfaces and refills them from the kept copy: the shown one when a
    // picture was loaded, otherwise the capture one.
    if (m_nThumbnailWidth <= 0 || m_nThumbnailHeight <= 0 || !CreateDisplaySurfaces())
        return;
    if (!m_pKept || !m_pKept->block)
        return;
    try
    {
        BlitSurface(m_bThumbnailLoaded ? *m_pShown : *m_pCapture, *m_pKept);
    }
    catch (const std::exception& e)
    {
        LogPrintf("Erreur( CSaveManager \\ RecreateThumbnail ) : Erreur copie de la vignette impossible : %s",
                  e.what());
    }
}

void CSaveManager::DestroyThumbnails()
{
    ReleaseThumbnail();
    delete m_pFileBuffer;
    delete m_pKept;
    m_pFileBuffer = m_pKept = nullptr;
}

bool CSaveManager::CaptureThumbnail()
{
    if (!m_pCapture)
        return false;
    CDirectDrawSurface& back = GetBackBuffer();
    if (back.width == 0 || back.height == 0)
        return false;
    try
    {
        Blit(*m_pCapture, back, 0x1000000);
        // The kept copy follows each capture, so RecreateThumbnail and WriteThumbnail still have
        // it without a display.
        if (m_pKept && m_pKept->block)
            BlitSurface(*m_pKept, *m_pCapture);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool CSaveManager::WriteThumbnail(save::COutput& out)
{
    // Without surfaces the thumbnail is empty: its size is 0 x 0.
    if (!m_pFileBuffer || !m_pFileBuffer->block || !m_pKept || !m_pKept->block)
    {
        // ReadThumbnail reads this 0 × 0 header and skips zero bytes.
        out.I32(0);
        out.I32(0);
        return true;
    }
    // The capture surface is a display surface; without a display the kept copy (the last
    // capture or loaded picture) is written.
    bool captured = false;
    try
    {
        if (m_pCapture)
        {
            // The live capture is preferred; the kept copy is used only when no capture surface
            // exists or this copy throws.
            BlitSurface(*m_pFileBuffer, *m_pCapture);
            captured = true;
        }
    }
    catch (const std::exception& e)
    {
        LogPrintf("Erreur( CSaveManager \\ WriteThumbnail ) : Erreur copie de la capture impossible : %s", e.what());
    }
    try
    {
        if (!captured)
            BlitSurface(*m_pFileBuffer, *m_pKept);
    }
    catch (const std::exception&)
    {
        return false;
    }
    {
        // Rows are taken through PixelAddress, so row padding is never written: 160 × 120 writes
        // 76800 bytes.
        CSurfaceLock lock(*m_pFileBuffer, SURFACE_LOCK_READ);
        out.I32(m_nThumbnailWidth);
        out.I32(m_nThumbnailHeight);
        for (int32_t y = 0; y < m_nThumbnailHeight; ++y)
            out.Bytes(m_pFileBuffer->PixelAddress(0, y), size_t(m_nThumbnailWidth) * 4);
    }
    try
    {
        // After a save, the shown thumbnail matches the picture just written.
        if (m_pShown && captured)
            BlitSurface(*m_pShown, *m_pCapture);
    }
    catch (const std::exception& e)
    {
        LogPrintf("Erreur( CSaveManager \\ WriteThumbnail ) : Erreur copie de la vignette affichee impossible : %s",
                  e.what());
    }
    return true;
}

bool CSaveManager::ReadThumbnail(CReader& in)
{
    int32_t width = in.I32();
    int32_t height = in.I32();
    // Fits checks that width × height × 4 bytes remain; on any refusal the reader is marked
    // failed.
    if (!in.Ok() || width < 0 || height < 0 || !in.Fits(uint64_t(width) * uint64_t(height), 4))
    {
        in.Fail();
        return false;
    }
    const uint64_t size = uint64_t(width) * uint64_t(height) * 4;
    // A picture of another size than the surfaces (a save made at another display size) is
    // passed over.
    if (width != m_nThumbnailWidth || height != m_nThumbnailHeight || !m_pFileBuffer || !m_pFileBuffer->block ||
        width == 0 || height == 0)
    {
        m_bThumbnailLoaded = false;
        // Skipping the pixels keeps the records after them readable.
        return in.Skip(size);
    }
    {
        CSurfaceLock lock(*m_pFileBuffer, SURFACE_LOCK_WRITE);
        for (int32_t y = 0; y < height; ++y)
            in.Read(m_pFileBuffer->PixelAddress(0, y), size_t(width) * 4);
    }
    // A short read leaves the loaded flag unchanged and fails.
    if (!in.Ok())
        return false;
    try
    {
        if (m_pKept && m_pKept->block)
            BlitSurface(*m_pKept, *m_pFileBuffer);
    }
    catch (const std::exception&)
    {
        return false;
    }
    // The shown thumbnail is a display surface: without a display it stays as it was, and the
    // kept copy brings the picture back once the display is made.
    try
    {
        if (m_pShown)
            BlitSurface(*m_pShown, *m_pFileBuffer);
    }
    catch (const std::exception& e)
    {
        LogPrintf("Erreur( CSaveManager \\ ReadThumbnail ) : Erreur copie de la vignette affichee impossible : %s",
                  e.what());
    }
    // Set even when the copy to the shown surface failed, because the kept copy holds the picture.
    m_bThumbnailLoaded = true;
    return true;
}

void CSaveManager::DrawThumbnail(int32_t x, int32_t y, CDirectDrawSurface& target)
{
    if (!m_bThumbnailLoaded || !m_pShown)
        return;
    // At x = 0 the thumbnail covers the whole target; elsewhere it keeps its size, clipped.
    CScreenRect rect(0, 0, int32_t(target.width) - 1, int32_t(target.height) - 1);
    if (x != 0)
        rect = CScreenRect(x, y, x + m_nThumbnailWidth - 1, y + m_nThumbnailHeight - 1);
    try
    {
        DrawPictureInRect(target, *m_pShown, rect);
    }
    catch (const std::exception& e)
    {
        LogPrintf("Erreur( CSaveManager \\ DrawThumbnail ) : Erreur affichage de la vignette impossible : %s",
                  e.what());
    }
}
