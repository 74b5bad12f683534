// The keeper of saved games, handed to the core by the game at start-up.
//
// Scripts register the global variables a saved game carries (AddVariable); a save writes each as
// a typed record after a small header, a load reads the records back into the script globals, the
// inventory and the script tables. The manager also keeps a small picture of the screen for each
// save (the thumbnail), lists the saves of a player profile and formats save dates.
//
// Saves live in the player's profile folder: the users folder + the profile's name. A save is
// built whole in memory and written through ReplaceFileContents, so a failed save leaves the
// previous file of its slot as it was. The game derives its own manager and replaces the virtual
// operations; it uses the record and thumbnail readers and writers of this one.
#pragma once
#include "scene/SaveFormat.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CDirectDrawSurface;
class CMemorySurface;
class CReader;

// Kinds of saved variables, as stored in the record type byte.
enum SaveRecordType : int32_t
{
    SAVE_NUMBER = 1,
    SAVE_STRING = 2,
    SAVE_BOOLEAN = 3,
    SAVE_INVENTORY = 4,
    SAVE_TABLE = 5,
};

// The inventory a saved game carries (the in-game page's list of items).
class ISaveInventory
{
public:
    virtual ~ISaveInventory() = default;
    virtual std::vector<std::string> GetItems() = 0;
    virtual void Clear() = 0;
    virtual bool Add(const std::string& item) = 0;
};

class CSaveManager
{
public:
    CSaveManager();
    virtual ~CSaveManager();

    // Saves into a slot: n >= 0 a numbered save of the profile, n below -1 the profile's temporary
    // save "Save%03d.tmp" of -n, no name the quick save "Save.tmp" of the profile (without
    // thumbnail). False when the save
    // could not be written whole; the slot's previous file then stays.
    virtual bool Save(int32_t slot, const char* name, int32_t user);
    // Loads a listed slot, a temporary save (n below -1) or the quick save (-1).
    virtual bool Load(int32_t slot, int32_t user);
    // Reads the header and the thumbnail of a listed save into the shown thumbnail.
    virtual bool LoadThumbnail(int32_t slot);
    // True when the slot holds no readable save header.
    virtual bool IsEmpty(int32_t slot);
    // The user value of a listed save; none in the engine's own files.
    virtual bool GetUserValue(int32_t index, int32_t& value);
    // Lists the saves of a profile: entry 0 is "Save.000", then every "Save.NNN" present, by number.
    // The profile listed is the one that plays from then on.
    virtual void ListSaves(const char* profile);
    // The game carried across a re-creation of the display, kept in memory: the player's own
    // files (the quick save above all) are not the core's to overwrite. False when the game
    // could not be kept, or put back.
    virtual bool KeepGame(std::vector<unsigned char>& bytes);
    virtual bool PutGameBack(const std::vector<unsigned char>& bytes);
    // Writes one record per registered variable (an inventory one per item), in name order;
    // answers the number of records, or -1.
    virtual int32_t WriteGameData(save::COutput& out);
    // Reads one record; answers its type (1 to 5), -1 on failure. Any other type byte is answered
    // as it is, without reading further (a derived manager may know it).
    virtual int32_t ReadGameData(CReader& in);

    // Variables.
    bool AddVariable(const std::string& name, int32_t type);
    void ClearVariables();
    size_t GetVariableCount() const { return m_Variables.size(); }
    void SetInventory(ISaveInventory* inventory) { m_pInventory = inventory; }

    // Folders: the users folder holds one folder per profile, which holds the profile's saves.
    void SetUsersFolder(const std::string& folder) { m_UsersFolder = folder; }
    const std::string& GetUsersFolder();
    // Whether a profile name stays inside the users folder (no separators, no "..", not empty).
    static bool IsSafeProfileName(const std::string& profile);
    // The profile that plays, set by the game as it selects one (before any page lists saves):
    // its saves are listed, and a quick save that an earlier version left in the users folder
    // itself is looked at (see GetQuickLoadPath): one the profile will never take is logged.
    void SetProfile(const char* profile);
    // The folder of the profile that plays (the one set or last listed); empty without a valid one.
    std::string GetProfileFolder();
    // "Save.tmp" in the folder of the profile that plays; empty without one, so that a quick save
    // never lands where the quick load of a profile would not look.
    std::string GetQuickSavePath();
    // The file a quick load reads: the profile's quick save; when nothing at all stands at its
    // place, the stray quick save of the users folder if it is a regular file (a link, a folder
    // or anything else there is never read nor taken). A stray that loads whole becomes the
    // profile's quick save (EndQuickLoad).
    std::string GetQuickLoadPath();
    const std::string& GetProfile() const { return m_Profile; }

    // Listing.
    const char* GetListText(int32_t n) const;
    size_t GetListSize() const { return m_ListPaths.size(); }
    const std::string& GetListPath(size_t n) const { return m_ListPaths[n]; }

    // Dates: the current local time, the day first for the French keyboard languages.
    static const char* FormatSaveTime();
    static std::string SaveDateText();

    // Thumbnails.
    bool CreateThumbnail(int32_t tag, int32_t width, int32_t height);
    bool SetThumbnailScale(int32_t tag, float scale);
    void ReleaseThumbnail();
    void RecreateThumbnail();
    void DestroyThumbnails();
    // Copies the present screen (the back buffer) into the capture surface, scaled, and keeps a
    // copy that survives display changes.
    bool CaptureThumbnail();
    // Width, height and the rows of the capture surface in a8r8g8b8.
    bool WriteThumbnail(save::COutput& out);
    // Reads a thumbnail. One of the current size goes into the shown thumbnail; one of another size
    // is passed over (the records after it stay readable) and nothing is shown.
    bool ReadThumbnail(CReader& in);
    // With x = 0 the shown thumbnail covers the whole target; otherwise it is copied at its own
    // size at (x, y). Nothing without a loaded thumbnail.
    void DrawThumbnail(int32_t x, int32_t y, CDirectDrawSurface& target);
    bool IsThumbnailLoaded() const { return m_bThumbnailLoaded; }

    int32_t GetThumbnailWidth() const { return m_nThumbnailWidth; }
    int32_t GetThumbnailHeight() const { return m_nThumbnailHeight; }
    CDirectDrawSurface* GetShownThumbnail() const { return m_pShown; }
    CDirectDrawSurface* GetCaptureSurface() const { return m_pCapture; }
    CMemorySurface* GetKeptCopy() const { return m_pKept; }

protected:
    // The header the engine's container and the game's file share: "SAV", version 1, the count
    // placeholder (its position is answered), the name and the date.
    size_t WriteHeaderStart(save::COutput& out, const char* name);
    // Reads "SAV", the version, the count, the name and the date; false on a short read or
    // another signature.
    static bool ReadHeaderStart(CReader& in, int32_t& count, std::string* name);
    // Reads a whole save file into memory (at most MAX_FILE_SIZE bytes).
    static bool ReadSaveFile(const std::string& path, std::vector<unsigned char>& bytes);
    // Writes the file whole, replacing the old one only once the new one is complete.
    static bool WriteSaveFile(const std::string& path, const save::COutput& out);
    // Whether a save name can be read back (none, or at most MAX_NAME_LENGTH bytes): a save is
    // not written under a name its reader refuses.
    static bool IsReadableName(const char* name);
    // The file of a numbered save that is not listed yet: "Save.%03d" of n, or of the first
    // number past the files present when that is higher; empty past the numbers the listing
    // reads (nine digits).
    std::string NewSlotPath(int32_t slot);
    // The profile folder, created when missing.
    bool MakeProfileFolder();
    // After a quick load from the file GetQuickLoadPath gave: a stray that loaded whole (the
    // game's own reader and story check took it) comes into the profile as its quick save; one
    // that did not stays where it is, logged.
    void EndQuickLoad(const std::string& path, bool loaded);
    // Reads a whole file of the engine's container from memory: the header, the thumbnail when
    // it has one, the records.
    bool ReadSaveBytes(const std::vector<unsigned char>& bytes, bool thumbnail);
    // After the last record of a load that read whole: an inventory registered among the
    // variables and saved empty has no record, and is emptied all the same (the first inventory
    // record of a load empties it otherwise).
    void EndLoadRecords();
    // Listing helpers for the game's own listing.
    void ClearListing();
    void AddListEntry(const std::string& text, const std::string& path);
    static std::vector<int32_t> ListSaveNumbers(const std::string& folder);

    int32_t m_nThumbnailWidth = 0;
    int32_t m_nThumbnailHeight = 0;
    bool m_bThumbnailLoaded = false;
    bool m_bSavesExist = false;
    bool m_bFirstInventoryRecord = false;
    std::string m_Profile;

private:
    // The file of a slot in the engine's container: below -1 a temporary save in the profile
    // folder ("Save002.tmp" for -2), -1 the quick save, a listed slot its file; a slot past the
    // list gets a new numbered file when saving and none when loading. Empty when there is none
    // (or the profile's name is not safe).
    std::string SlotPath(int32_t slot, bool saving);
    // Until the quick save had a profile's folder whatever page was opened, a quick save made
    // before any save page was written into the users folder itself ("Users/Save.tmp"). Nothing
    // tells whose it was: a profile without a quick save of its own may take it, at its first
    // quick load and only once it loaded whole, and a profile's own quick save is never replaced
    // by it. The stray's path when it is a regular file and the profile that plays has no quick
    // save; empty otherwise, and with log, why it stays where it is.
    std::string StrayQuickSave(bool log);
    bool CreateDisplaySurfaces();
    bool WriteRecord(save::COutput& out, const std::string& name, int32_t type, int32_t& count);

    std::map<std::string, int32_t> m_Variables;
    int32_t m_nTag = 0;
    CDirectDrawSurface* m_pShown = nullptr;
    CDirectDrawSurface* m_pCapture = nullptr;
    CMemorySurface* m_pFileBuffer = nullptr;
    CMemorySurface* m_pKept = nullptr;
    int32_t m_nReduction = 1;
    ISaveInventory* m_pInventory = nullptr;
    std::string m_UsersFolder;
    std::vector<std::string> m_ListTexts;
    std::vector<std::string> m_ListPaths;
};
