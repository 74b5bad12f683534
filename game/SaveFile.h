// The game's saved games: its save file, names, chunks and listing.
//
// A save file is the engine's header ("SAV", version 1, the chunk count, the name, the date),
// then "USR" and the caller's 32-bit value, the thumbnail (numbered saves only) and the chunks:
// each a tag byte and a body. Tags 1 to 5 are the engine's records (script variables, the
// inventory, script tables), 6 the journal, 7 the workshop, 8 the dialogue state, the learned
// ideograms, the vending registry and the combination history, one after the other. The bodies of
// 7 and 8 belong to the subsystems that keep that state: each registers as the owner of its part
// and writes and reads its own bytes; a part without an owner has nothing to save.
//
// Files: numbered saves "Save.%03d", temporary saves "Save%03d_%02d.tmp" and the quick save
// "Save.tmp" in the profile's folder under the users folder.
//
// A save that cannot be read is never taken for a good one: the listing shows every numbered file
// present, those whose header or thumbnail do not read as damaged (an empty text, IsEmpty true,
// no thumbnail), and a load that fails part-way puts the game back as it was before the load and
// marks that file damaged for the listings that follow.
#pragma once
#include "game/inventory/IdeogramBook.h"
#include "scene/SaveManager.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CReader;

// An owner of part of chunk 7 or 8. The bodies have no length: Load reads exactly what Save wrote.
class ISaveChunkOwner
{
public:
    virtual ~ISaveChunkOwner() = default;
    virtual bool SaveChunk(save::COutput& out) = 0;
    virtual bool LoadChunk(CReader& in) = 0;
};

// The owner of the workshop part (chunk 7): SaveAtelier and LoadAtelier.
ISaveChunkOwner& AtelierSaveOwner();
// The owners of the learned ideograms and of the combination history (chunk 8).
ISaveChunkOwner& IdeogramSaveOwner();
ISaveChunkOwner& HistorySaveOwner();

// The parts of chunks 7 and 8, in the order they are written.
enum class SavePart
{
    Workshop,  // chunk 7
    Dialogues, // chunk 8, then the three below
    Ideograms,
    Vending,
    History,
    Count,
};

// The journal as the save file carries it.
struct SJournalEntry
{
    int32_t kind = 0; // 0 text, 1 video, 2 comics, 3 picture, 4 sprite
    int32_t id = 0;
    std::string text1;
    std::string text2;
};

struct SJournalState
{
    std::vector<SJournalEntry> entries;
    int32_t currentPage = 0;
    int32_t pageCount = 0;
};

enum SaveChunkTag : int32_t
{
    SAVE_CHUNK_JOURNAL = 6,
    SAVE_CHUNK_WORKSHOP = 7,
    SAVE_CHUNK_STATE = 8,
};

class CGameSaveManager : public CSaveManager
{
public:
    CGameSaveManager();
    ~CGameSaveManager() override;

    // n >= 0 a numbered save (the listed file of entry n, else a new number), n below -1 the
    // temporary save (-n, user), no name the quick save. The slot's previous file is replaced only
    // once the new one is written whole; after a failed numbered save the shown thumbnail is the
    // one the slot holds on disk (none for a new slot).
    bool Save(int32_t slot, const char* name, int32_t user) override;
    // n >= 0 listed entry n, n below -1 the temporary save (-n, index), -1 the quick save. A file
    // that does not load whole leaves the game as it was and answers false.
    bool Load(int32_t slot, int32_t index) override;
    // No thumbnail is shown when the entry's cannot be read or its load failed.
    bool LoadThumbnail(int32_t slot) override;
    // True also for a damaged save: its header or thumbnail do not read, or a load of it failed.
    bool IsEmpty(int32_t slot) override;
    bool GetUserValue(int32_t index, int32_t& value) override;
    // Entry 0 is "Save.000"; then every numbered save present, by number, a damaged one with an
    // empty text and the user value -1.
    void ListSaves(const char* profile) override;
    // The game in memory as a save without a thumbnail holds it, and the ideogram book as the
    // player has it (its order and page, which a save does not hold): PutGameBack puts back the
    // game of the last KeepGame, its book with it.
    bool KeepGame(std::vector<unsigned char>& bytes) override;
    bool PutGameBack(const std::vector<unsigned char>& bytes) override;
    int32_t WriteGameData(save::COutput& out) override;
    int32_t ReadGameData(CReader& in) override;

    // Loads the bytes of a save file (what Load does once the file is read).
    bool LoadBytes(const unsigned char* data, size_t size, bool thumbnail);
    // The whole file of a save, as Save writes it.
    bool BuildBytes(const char* name, int32_t user, bool thumbnail, save::COutput& out);

    // The body of chunk 8 (after its tag): the dialogue state, the learned ideograms, the vending
    // registry and the combination history, in that order; false at the first part that fails.
    bool WriteChunk8(save::COutput& out);
    bool ReadChunk8(CReader& in);

    // The owner of a part of chunks 7 and 8; null: the part has nothing to save.
    void SetChunkOwner(SavePart part, ISaveChunkOwner* owner);
    // The journal saved in chunk 6 (the manager's own list until the journal registers).
    void SetJournal(SJournalState* journal) { m_pJournal = journal ? journal : &m_OwnJournal; }
    SJournalState& GetJournal() { return *m_pJournal; }

    std::string GetTemporaryPath(int32_t slot, int32_t index);

    // The chunk 6 body (after its tag) and its reader. The writer fails on a text longer than the
    // reader takes (save::MAX_NAME_LENGTH), which would make the whole game refused at its load.
    static bool WriteJournal(save::COutput& out, const SJournalState& journal);
    static bool ReadJournal(CReader& in, SJournalState& journal);

private:
    // Reads the header through the user marker; the user value is -1 without one.
    static bool ReadHeader(CReader& in, int32_t& count, std::string* name, int32_t* user);
    // Whether a file's header (and, with a thumbnail, the thumbnail's size and pixels) read,
    // without showing anything.
    static bool HeaderReads(const std::vector<unsigned char>& bytes, bool thumbnail, std::string* name, int32_t* user);
    bool IsDamaged(const std::string& path) const { return m_Damaged.count(path) != 0; }
    // Loads a save file (with its thumbnail for a listed save): what Load does once the file is
    // chosen.
    bool LoadFile(const std::string& path, bool thumbnail);
    // Whether the scripts go on with the game a load gave them (true without scripts).
    static bool ScriptsAcceptLoadedGame();
    bool WritePart(SavePart part, save::COutput& out);
    bool ReadPart(SavePart part, CReader& in);

    std::vector<int32_t> m_UserValues; // entry k belongs to listing entry k + 1
    std::set<std::string> m_Damaged;   // files whose load failed since they were last written
    ISaveChunkOwner* m_Owners[size_t(SavePart::Count)] = {};
    SJournalState m_OwnJournal;
    SJournalState* m_pJournal = &m_OwnJournal;
    std::optional<CIdeogramBookCopy> m_KeptBook; // the book of the game KeepGame kept
};
