// Saved games end to end below the game application: the engine's container, the game's save file
// and listing, the save commands and the save stream, over a real script state and real files.
#include "ScriptFixture.h"

#include "display/DirectDrawSurface.h"
#include "display/Surface.h"
#include "game/SaveFile.h"
#include "game/SaveListing.h"
#include "game/inventory/IdeogramBook.h"
#include "platform/files/Files.h"
#include "platform/files/HostFile.h"
#include "platform/files/Reader.h"
#include "platform/files/ReplaceFile.h"
#include "platform/system/KeyboardLanguage.h"
#include "scene/SaveManager.h"
#include "script/ScriptFunction.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using scripttest::ScriptFixture;

class FakeInventory : public ISaveInventory
{
public:
    std::vector<std::string> GetItems() override { return items; }
    void Clear() override { items.clear(); }
    bool Add(const std::string& item) override
    {
        items.push_back(item);
        return true;
    }
    std::vector<std::string> items;
};

// A part of chunk 7 or 8 that writes a fixed body and checks it on reading.
class FakeOwner : public ISaveChunkOwner
{
public:
    explicit FakeOwner(std::string body) : body(std::move(body)) {}
    bool SaveChunk(save::COutput& out) override
    {
        out.Bytes(body.data(), body.size());
        return true;
    }
    bool LoadChunk(CReader& in) override
    {
        std::string read;
        ++loads;
        return in.String(read, body.size()) && read == body;
    }
    std::string body;
    int loads = 0;
};

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(d))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

template <typename Manager>
class SaveTestBase : public ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        saves = new Manager();
        saves->SetUsersFolder(dir / "Users");
        saves->SetInventory(&inventory);
        core->SetSaveManager(saves);
        Run(R"lua(
function SaveGlobalArray(stream, name)
    WriteTableHeader(stream)
    for k, v in getglobal(name) do WriteString(stream, k) WriteNumber(stream, v) end
    WriteString(stream, "")
end
function LoadGlobalArray(stream)
    local t = {}
    ReadType(stream)
    while 1 do
        ReadType(stream)
        local key = ReadString(stream)
        if key == "" then break end
        ReadType(stream)
        t[key] = ReadNumber(stream)
    end
    Scores = t
end
)lua");
    }
    void TearDown() override
    {
        SetReplaceFileFailureAfter(-1);
        core->SetSaveManager(nullptr);
        delete saves;
        ScriptFixture::TearDown();
    }
    // Registers the sample's kinds of variables and gives them their first values.
    void RegisterVariables()
    {
        Run(R"lua(
Room = 2
Name = "Ada"
Empty = ""
Scores = { a = 1, b = 2.5 }
)lua");
        for (const char* name : {"Room", "Name", "Empty", "Scores", "Inventory"})
            ASSERT_EQ(CScriptFunction::AddVariableSav(name), 0) << name;
        inventory.items = {"Key", "Lamp", "Map"};
    }
    void Scramble()
    {
        Run(R"lua(Room = 1 Name = "x" Empty = "y" Scores = {} )lua");
        inventory.items = {"Stone"};
    }
    void ExpectRestored()
    {
        EXPECT_EQ(Global("Room"), "2");
        EXPECT_EQ(Global("Name"), "Ada");
        EXPECT_EQ(Global("Empty"), "");
        Run("S = Scores.a + Scores.b");
        EXPECT_EQ(Global("S"), "3.5");
        EXPECT_EQ(inventory.items, (std::vector<std::string>{"Key", "Lamp", "Map"}));
    }
    std::string Profile() const { return dir / "Users/Ada"; }

    Manager* saves = nullptr;
    FakeInventory inventory;
};

using EngineSaveTest = SaveTestBase<CSaveManager>;
using GameSaveTest = SaveTestBase<CGameSaveManager>;

TEST_F(EngineSaveTest, SavesAndLoadsEveryKindOfVariable)
{
    RegisterVariables();
    Run("Flag = 2");
    ASSERT_TRUE(saves->AddVariable("Flag", SAVE_BOOLEAN));
    saves->ListSaves("Ada");
    ASSERT_EQ(CScriptFunction::SaveGameSav(1, "Chapitre"), 0);
    // The record count: three variables, one table, three items and the boolean.
    std::string file = test::ReadFile(Profile() + "/Save.001");
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 4), std::string("SAV\x01", 4));
    EXPECT_EQ(file[4], 8);
    Scramble();
    Run("Flag = 1");
    saves->ListSaves("Ada");
    ASSERT_EQ(saves->GetListSize(), 2u);
    EXPECT_STREQ(saves->GetListText(1), "Chapitre");
    ASSERT_EQ(CScriptFunction::RestaureGameSav(1), 0) << LogText();
    ExpectRestored();
    EXPECT_EQ(Global("Flag"), "0"); // a boolean holding 2 is saved as false
}

TEST_F(EngineSaveTest, RefusesRecordTypesItDoesNotKnow)
{
    // A valid number record, then a record type byte of 6, 9 and 255: the load fails instead of
    // going on misaligned.
    for (uint8_t type : {uint8_t(0), uint8_t(6), uint8_t(9), uint8_t(255)})
    {
        save::COutput out;
        out.Bytes("SAV\x01", 4);
        out.I32(2);
        out.String("n");
        out.String("d");
        out.U8(1);
        out.String("Room");
        out.Float(7.0f);
        out.U8(type);
        out.String("Room");
        out.Float(9.0f);
        test::MakeDirs(dir / "Users");
        test::WriteFile(dir / "Users/Save.tmp", std::string(out.Data().begin(), out.Data().end()));
        EXPECT_FALSE(saves->Load(-1, 0)) << int(type);
    }
}

// Each slot of the engine's container has its file: below -1 a temporary save of the profile, -1
// (or a save without a name) the profile's quick save, a listed slot its listed file, and a slot
// past the list a new numbered file when saving but none when loading.
TEST_F(EngineSaveTest, EachSlotSavesToAndLoadsFromItsOwnFile)
{
    RegisterVariables();
    saves->ListSaves("Ada"); // lists only the empty slot 0 ("Save.000")
    const std::string quick = Profile() + "/Save.tmp";
    struct Case
    {
        int32_t slot;
        const char* name;
        std::string file;
    } cases[] = {
        {-3, "Temporaire", Profile() + "/Save003.tmp"},
        {-1, "Rapide", quick},
        {2, nullptr, quick},
        {0, "Zero", Profile() + "/Save.000"},
        {5, "Cinq", Profile() + "/Save.005"},
    };
    for (const Case& c : cases)
    {
        std::remove(c.file.c_str());
        ASSERT_TRUE(saves->Save(c.slot, c.name, 0)) << c.slot;
        const std::string text = test::ReadFile(c.file);
        EXPECT_NE(text.find(c.name ? c.name : "temporaire"), std::string::npos) << c.slot;
    }

    EXPECT_TRUE(saves->Load(-3, 0));
    EXPECT_TRUE(saves->Load(-1, 0));
    EXPECT_TRUE(saves->Load(0, 0));
    EXPECT_FALSE(saves->Load(5, 0)) << "not listed yet";
    EXPECT_FALSE(saves->IsEmpty(-3));
    EXPECT_TRUE(saves->IsEmpty(-4));
    EXPECT_TRUE(saves->IsEmpty(-1)) << "the quick save is no slot of the list";
    saves->ListSaves("Ada");
    ASSERT_EQ(saves->GetListSize(), 2u);
    EXPECT_STREQ(saves->GetListText(1), "Cinq");
    EXPECT_TRUE(saves->Load(1, 0));
    EXPECT_FALSE(saves->Load(2, 0));
    EXPECT_FALSE(saves->IsEmpty(0));
    EXPECT_FALSE(saves->IsEmpty(1));
    EXPECT_TRUE(saves->IsEmpty(2));
}

// The engine's own container, beside the game's: a save without a name is the quick save and
// carries no thumbnail; the listing keeps every readable numbered save in number order; the
// thumbnail and the emptiness of a slot are read from the listed files.
TEST_F(EngineSaveTest, UnnamedSavesListingThumbnailsAndEmptySlots)
{
    RegisterVariables();
    saves->CreateThumbnail(20, 8, 6);
    saves->ListSaves("Ada");
    const std::string quick = Profile() + "/Save.tmp";
    ASSERT_TRUE(saves->Save(-3, "temporaire", 0));
    const size_t named = test::ReadFile(Profile() + "/Save003.tmp").size();
    ASSERT_TRUE(saves->Save(3, nullptr, 0));
    // Same records, same name: only a thumbnail (8 bytes at least) would make the sizes differ.
    EXPECT_EQ(test::ReadFile(quick).size(), named);
    EXPECT_FALSE(test::Exists(Profile() + "/Save.003"));

    for (int slot : {1, 2, 3})
        ASSERT_TRUE(saves->Save(slot, ("Partie " + std::to_string(slot)).c_str(), 0)) << slot;
    ASSERT_EQ(std::rename((Profile() + "/Save.003").c_str(), (Profile() + "/Save.004").c_str()), 0);
    test::WriteFile(Profile() + "/Save.005", "SAV");
    saves->ListSaves("Ada");
    ASSERT_EQ(saves->GetListSize(), 4u);
    EXPECT_STREQ(saves->GetListText(0), "");
    EXPECT_STREQ(saves->GetListText(1), "Partie 1");
    EXPECT_STREQ(saves->GetListText(3), "Partie 3");
    EXPECT_EQ(saves->GetListText(4), nullptr);

    struct Case
    {
        int32_t slot;
        bool empty, thumbnail;
    } cases[] = {
        {0, true, false},  // no Save.000
        {1, false, true},  // Save.001
        {3, false, true},  // Save.004, listed third
        {4, true, false},  // past the listing
        {-7, true, false}, // no Save007.tmp
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(saves->IsEmpty(c.slot), c.empty) << c.slot;
        EXPECT_EQ(saves->LoadThumbnail(c.slot), c.thumbnail) << c.slot;
    }
    ASSERT_TRUE(saves->LoadThumbnail(1));
    EXPECT_TRUE(saves->IsThumbnailLoaded());
    EXPECT_FALSE(saves->LoadThumbnail(9));
    EXPECT_FALSE(saves->IsThumbnailLoaded()) << "a slot past the listing shows no thumbnail";
}

// Slot 0 is the listing's first line, "Save.000": a named save there carries its thumbnail as
// every listed slot does, and its load and its listed picture read it back, in the engine's
// container and in the game's.
template <typename Manager>
class SlotZeroSaveTest : public SaveTestBase<Manager>
{
protected:
    // The kept copy is the picture a save writes without a display, and the one a load fills.
    void Paint(uint32_t first)
    {
        CMemorySurface& kept = *this->saves->GetKeptCopy();
        CSurfaceLock lock(kept, SURFACE_LOCK_WRITE);
        for (uint32_t y = 0; y < kept.height; ++y)
            for (uint32_t x = 0; x < kept.width; ++x)
            {
                const uint32_t pixel = first + y * kept.width + x;
                std::memcpy(kept.PixelAddress(int32_t(x), int32_t(y)), &pixel, 4);
            }
    }
    uint32_t Pixel(int32_t x, int32_t y)
    {
        CMemorySurface& kept = *this->saves->GetKeptCopy();
        CSurfaceLock lock(kept, SURFACE_LOCK_READ);
        uint32_t pixel = 0;
        std::memcpy(&pixel, kept.PixelAddress(x, y), 4);
        return pixel;
    }
};
using SaveManagers = ::testing::Types<CSaveManager, CGameSaveManager>;
TYPED_TEST_SUITE(SlotZeroSaveTest, SaveManagers);

TYPED_TEST(SlotZeroSaveTest, TheFirstSlotIsSavedAndLoadedWithItsThumbnail)
{
    this->RegisterVariables();
    ASSERT_TRUE(this->saves->CreateThumbnail(20, 4, 3));
    this->saves->ListSaves("Ada");
    this->Paint(0xFF102000u);
    ASSERT_TRUE(this->saves->Save(0, "Zero", 0));
    ASSERT_TRUE(test::Exists(this->Profile() + "/Save.000"));

    this->Paint(0xFF000000u);
    this->Scramble();
    this->saves->LoadThumbnail(9);
    ASSERT_FALSE(this->saves->IsThumbnailLoaded());
    ASSERT_TRUE(this->saves->Load(0, 0)) << this->LogText();
    this->ExpectRestored();
    EXPECT_TRUE(this->saves->IsThumbnailLoaded());
    EXPECT_EQ(this->Pixel(0, 0), 0xFF102000u);
    EXPECT_EQ(this->Pixel(3, 2), 0xFF10200Bu);

    // Listed again, the slot holds a save, and picking it shows its picture.
    this->saves->ListSaves("Ada");
    EXPECT_FALSE(this->saves->IsEmpty(0));
    this->Paint(0xFF000000u);
    this->saves->LoadThumbnail(9);
    EXPECT_TRUE(this->saves->LoadThumbnail(0));
    EXPECT_TRUE(this->saves->IsThumbnailLoaded());
    EXPECT_EQ(this->Pixel(3, 2), 0xFF10200Bu);
}

// A load gives the inventory back as it was saved, an empty one too (its save holds no item
// record): nothing of the game played before the load stays. Without the inventory among the
// variables a save says nothing of it, and a load leaves it.
template <typename Manager>
class InventoryLoadTest : public SaveTestBase<Manager>
{
};
TYPED_TEST_SUITE(InventoryLoadTest, SaveManagers);

TYPED_TEST(InventoryLoadTest, ALoadGivesTheInventoryBackAsSavedEvenEmpty)
{
    const struct
    {
        bool registered;
        std::vector<std::string> saved, loaded;
    } cases[] = {
        {true, {"Key", "Lamp"}, {"Key", "Lamp"}},
        {true, {}, {}},
        {false, {"Key"}, {"Stone"}},
    };
    this->Run("Room = 2");
    for (const auto& c : cases)
    {
        this->saves->ClearVariables();
        ASSERT_EQ(CScriptFunction::AddVariableSav(c.registered ? "Inventory" : "Room"), 0);
        this->saves->ListSaves("Ada");
        this->inventory.items = c.saved;
        ASSERT_EQ(CScriptFunction::SaveGameSav(int(this->saves->GetListSize()), "Inventaire"), 0);
        this->inventory.items = {"Stone"};
        this->saves->ListSaves("Ada");
        ASSERT_EQ(CScriptFunction::RestaureGameSav(int(this->saves->GetListSize()) - 1), 0) << this->LogText();
        EXPECT_EQ(this->inventory.items, c.loaded) << c.registered << " " << c.saved.size();
    }
}

TEST_F(GameSaveTest, SaveChangeSceneVariablesAndLoadBringsThemBack)
{
    RegisterVariables();
    saves->ListSaves("Ada");
    ASSERT_EQ(CScriptFunction::SaveGameSavUserdata(1, "Deuxieme scene", 42), 0);
    Scramble();
    ASSERT_EQ(CScriptFunction::UpdateTextSav("Ada"), 0);
    EXPECT_STREQ(CScriptFunction::GetTextSav(1), "Deuxieme scene");
    EXPECT_EQ(CScriptFunction::GetUserdataSav(1), 42);
    EXPECT_EQ(CScriptFunction::IsEmptySav(1), 0);
    ASSERT_EQ(CScriptFunction::RestaureGameSav(1), 0) << LogText();
    ExpectRestored();

    // The file as the listing tool reads it.
    std::vector<unsigned char> bytes = Bytes(test::ReadFile(Profile() + "/Save.001"));
    std::string listing, error;
    ASSERT_TRUE(save::ListSaveFile(bytes.data(), bytes.size(), true, listing, error)) << error;
    EXPECT_NE(listing.find("usr 42\nthumbnail 0 0 crc32=00000000\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("chunk 2 string \"Empty\" \"\"\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("chunk 4 item \"Map\"\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("chunk 5 table\n  t\n"), std::string::npos) << listing;
    // Chunk 7 runs to the end: the workshop part, then chunk 8 with the dialogue part.
    EXPECT_NE(listing.find("chunk 6 journal\n  page 0 0\nchunk 7 bytes="), std::string::npos) << listing;
}

// The quick save is the profile's that plays, whether or not a page has listed its saves: the game
// sets the profile as it selects it, and the quick load looks where the quick save wrote. Without
// a profile there is none (nothing lands in the users folder itself).
TEST_F(GameSaveTest, TheQuickSaveIsTheProfilesThatPlaysWhateverPageWasOpened)
{
    RegisterVariables();
    EXPECT_EQ(CScriptFunction::QuickSaveSav(), -1);
    EXPECT_FALSE(test::Exists(dir / "Users/Save.tmp"));
    saves->SetProfile("Ada");
    ASSERT_EQ(CScriptFunction::QuickSaveSav(), 0);
    EXPECT_TRUE(test::Exists(Profile() + "/Save.tmp"));
    EXPECT_FALSE(test::Exists(dir / "Users/Save.tmp"));
    // A page lists the saves: the quick load reads the same file.
    Scramble();
    saves->ListSaves("Ada");
    ASSERT_EQ(CScriptFunction::QuickLoadSav(), 0);
    ExpectRestored();
    // Each profile has its own, named "temporaire", without a thumbnail: a quick save of one
    // player is not another's.
    Run("Room = 9");
    saves->SetProfile("Bob");
    ASSERT_EQ(CScriptFunction::QuickSaveSav(), 0);
    saves->SetProfile("Ada");
    std::vector<unsigned char> bytes = Bytes(test::ReadFile(Profile() + "/Save.tmp"));
    std::string listing, error;
    ASSERT_TRUE(save::ListSaveFile(bytes.data(), bytes.size(), false, listing, error)) << error;
    EXPECT_NE(listing.find("name \"temporaire\"\n"), std::string::npos);
    Scramble();
    ASSERT_EQ(CScriptFunction::QuickLoadSav(), 0);
    ExpectRestored();
}

// Until the quick save had its profile's folder from the start, one made before any save page was
// opened went into the users folder itself. Nothing tells whose it was: a profile without a quick
// save of its own takes it at its first quick load, once it loaded whole (header, records and the
// scripts' story check); anything else stays where it was, logged. Through that quick load and the
// quick save after it, the profile's own quick save and the save outside the users folder that a
// link leads to stay as they were, and the quick save written is one its owner can read back.
TEST_F(GameSaveTest, AStrayQuickSaveIsTakenOnlyWholeAndNeverOverTheProfilesOwn)
{
    namespace fs = std::filesystem;
    RegisterVariables();
    Run("function AcceptLoadedGame() if Room ~= 13 then return 1 end end");
    // The games, quick saved by the game's own writer: the profile's own (room 2), the one a stray
    // holds (room 7), one whose story the scripts refuse (room 13), and one outside the users
    // folder (room 9).
    saves->SetProfile("Ada");
    auto quickSave = [&](int room) {
        Run("Room = " + std::to_string(room));
        EXPECT_EQ(CScriptFunction::QuickSaveSav(), 0);
        return test::ReadFile(Profile() + "/Save.tmp");
    };
    const std::string refusedBytes = quickSave(13), outsideBytes = quickSave(9), strayBytes = quickSave(7),
                      ownBytes = quickSave(2);
    std::string randomBytes;
    for (uint32_t x = 1; randomBytes.size() < strayBytes.size(); x = x * 1103515245u + 12345u)
        randomBytes += char(x >> 24);

    enum class Stray
    {
        Link,       // to the save outside the users folder
        Unreadable, // the stray's game, mode 0
        Random,
        CutShort, // the first half of the stray's game
        Refused,  // a story the scripts refuse
        Folder,
        Save, // the stray's game
    };
    struct Case
    {
        const char* what;
        Stray stray;
        int strayAge; // seconds before now; the profile's own is an hour old
        bool own;
        const char* room; // after the quick load: 2 the profile's own, 7 the stray's, 1 as before
    } cases[] = {
        {"a link, newer than the profile's", Stray::Link, 10, true, "2"},
        {"a link, none in the profile", Stray::Link, 10, false, "1"},
        {"unreadable, newer", Stray::Unreadable, 10, true, "2"},
        {"unreadable, none in the profile", Stray::Unreadable, 10, false, "1"},
        {"random bytes, newer", Stray::Random, 10, true, "2"},
        {"random bytes, none in the profile", Stray::Random, 10, false, "1"},
        {"cut short, none in the profile", Stray::CutShort, 10, false, "1"},
        {"a refused story, none in the profile", Stray::Refused, 10, false, "1"},
        {"a folder", Stray::Folder, 10, true, "2"},
        {"a folder, none in the profile", Stray::Folder, 10, false, "1"},
        {"a save older than the profile's", Stray::Save, 7200, true, "2"},
        {"a save newer than the profile's", Stray::Save, 10, true, "2"},
        {"a save, none in the profile", Stray::Save, 10, false, "7"},
    };
    const std::string stray = dir / "Users/Save.tmp";
    const std::string own = Profile() + "/Save.tmp";
    const std::string outside = dir / "Elsewhere/Save.tmp";
    auto entry = [](const std::string& path) { return GetHostEntryKind(path); };
    auto mode = [](const std::string& path) {
        struct stat st;
        return lstat(path.c_str(), &st) == 0 ? st.st_mode : mode_t(0);
    };
    // Which of the games a file holds.
    auto game = [&](const std::string& path) -> std::string {
        if (GetHostPathKind(path) != HostPathKind::File)
            return "none";
        const std::string bytes = test::ReadFile(path);
        return bytes == ownBytes       ? "own"
               : bytes == strayBytes   ? "stray"
               : bytes == outsideBytes ? "outside"
                                       : "another";
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "Users");
        test::MakeDirs(dir / "Users");
        test::MakeDirs(dir / "Elsewhere");
        test::WriteFile(outside, outsideBytes);
        const auto now = fs::file_time_type::clock::now();
        fs::last_write_time(outside, now - std::chrono::seconds(c.strayAge));
        switch (c.stray)
        {
        case Stray::Link:
            ASSERT_EQ(symlink(outside.c_str(), stray.c_str()), 0);
            break;
        case Stray::Folder:
            test::MakeDirs(stray);
            break;
        default:
            test::WriteFile(stray, c.stray == Stray::Random     ? randomBytes
                                   : c.stray == Stray::CutShort ? strayBytes.substr(0, strayBytes.size() / 2)
                                   : c.stray == Stray::Refused  ? refusedBytes
                                                                : strayBytes);
            fs::last_write_time(stray, now - std::chrono::seconds(c.strayAge));
            if (c.stray == Stray::Unreadable)
            {
                ASSERT_EQ(chmod(stray.c_str(), 0), 0);
            }
        }
        if (c.own)
        {
            test::MakeDirs(Profile());
            test::WriteFile(own, ownBytes);
            fs::last_write_time(own, now - std::chrono::hours(1));
        }
        const HostPathKind strayKind = entry(stray);
        const mode_t strayMode = mode(stray);
        FlushPathCache();
        capture.Clear();
        const bool taken = std::string(c.room) == "7";
        {
            test::PermissionsHeld held;
            if (c.stray == Stray::Unreadable)
            {
                ASSERT_EQ(fopen(stray.c_str(), "rb"), nullptr) << "the unreadable stray reads all the same";
            }
            saves->SetProfile("Ada");
            Scramble();
            EXPECT_EQ(CScriptFunction::QuickLoadSav(), std::string(c.room) == "1" ? -1 : 0);
            EXPECT_EQ(Global("Room"), c.room);
            // The profile's quick save: its own as it was, the stray's game once taken, or none.
            EXPECT_EQ(entry(own), c.own || taken ? HostPathKind::File : HostPathKind::Missing);
            EXPECT_EQ(game(own), c.own ? "own" : taken ? "stray" : "none");
            EXPECT_EQ(entry(stray), taken ? HostPathKind::Missing : strayKind);
            EXPECT_EQ(mode(stray), taken ? mode_t(0) : strayMode);
            EXPECT_NE(LogText().find(taken ? "reprise dans" : "Save.tmp laissée en place"), std::string::npos)
                << LogText();

            // A quick save then: the profile's own file, which its owner reads back.
            Run("Room = 11");
            ASSERT_EQ(CScriptFunction::QuickSaveSav(), 0);
            EXPECT_EQ(entry(own), HostPathKind::File);
            EXPECT_EQ(mode(own) & 0600, 0600u);
            Scramble();
            EXPECT_EQ(CScriptFunction::QuickLoadSav(), 0);
            EXPECT_EQ(Global("Room"), "11");
        }
        EXPECT_EQ(game(outside), "outside");
        EXPECT_EQ(entry(stray), taken ? HostPathKind::Missing : strayKind);
    }
}

// Whatever stands at the quick save's place is replaced by the player's own file: a link is not
// written through (the file it leads to stays as it was), and the bits that kept an old quick save
// from being read are not given to the new one.
TEST_F(GameSaveTest, AQuickSaveReplacesWhatStandsAtItsPlaceWithAFileItsOwnerReads)
{
    RegisterVariables();
    saves->SetProfile("Ada");
    const std::string own = Profile() + "/Save.tmp";
    const std::string outside = dir / "Elsewhere/notes.txt";
    test::MakeDirs(dir / "Elsewhere");
    for (bool link : {true, false})
    {
        SCOPED_TRACE(link ? "a link to a file outside the users folder" : "a quick save of mode 0");
        test::WriteFile(outside, "the player's notes");
        std::remove(own.c_str());
        test::MakeDirs(Profile());
        if (link)
            ASSERT_EQ(symlink(outside.c_str(), own.c_str()), 0);
        else
        {
            test::WriteFile(own, "old");
            ASSERT_EQ(chmod(own.c_str(), 0), 0);
        }
        test::PermissionsHeld held;
        if (!link)
        {
            // Refused, and named: the player's file is there, it only cannot be read.
            capture.Clear();
            EXPECT_EQ(CScriptFunction::QuickLoadSav(), -1);
            EXPECT_NE(LogText().find("Save.tmp illisible"), std::string::npos) << LogText();
        }
        ASSERT_EQ(CScriptFunction::QuickSaveSav(), 0);
        EXPECT_EQ(GetHostEntryKind(own), HostPathKind::File);
        struct stat st;
        ASSERT_EQ(stat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0600, 0600u);
        EXPECT_EQ(test::ReadFile(outside), "the player's notes");
        EXPECT_EQ(FolderNames(Profile()), std::vector<std::string>{"Save.tmp"});
        Scramble();
        EXPECT_EQ(CScriptFunction::QuickLoadSav(), 0);
        ExpectRestored();
    }
}

TEST_F(GameSaveTest, AnInterruptedSaveLeavesThePreviousOneLoadable)
{
    RegisterVariables();
    saves->ListSaves("Ada");
    ASSERT_TRUE(saves->Save(1, "Premier", 0));
    std::string before = test::ReadFile(Profile() + "/Save.001");
    saves->ListSaves("Ada");
    Run("Room = 5");
    for (int64_t cut : {0, 1, 20, 60})
    {
        SetReplaceFileFailureAfter(cut);
        EXPECT_EQ(CScriptFunction::SaveGameSav(1, "Second"), -1) << cut;
        EXPECT_EQ(CScriptFunction::QuickSaveSav(), -1) << cut;
    }
    SetReplaceFileFailureAfter(-1);
    EXPECT_EQ(test::ReadFile(Profile() + "/Save.001"), before);
    EXPECT_EQ(FolderNames(Profile()), std::vector<std::string>{"Save.001"}); // no temporary file left
    Scramble();
    ASSERT_TRUE(saves->Load(1, 0));
    ExpectRestored();
}

TEST_F(GameSaveTest, ListsEverySavePresentAndShowsDamagedOnes)
{
    saves->ListSaves("Ada");
    for (int slot : {1, 2, 3})
        ASSERT_TRUE(saves->Save(slot, ("Partie " + std::to_string(slot)).c_str(), slot * 10));
    // Number 3 becomes number 4 (a gap at 3), and a damaged number 5 appears.
    ASSERT_EQ(std::rename((Profile() + "/Save.003").c_str(), (Profile() + "/Save.004").c_str()), 0);
    test::WriteFile(Profile() + "/Save.005", "SAV");
    saves->ListSaves("Ada");
    ASSERT_EQ(saves->GetListSize(), 5u);
    EXPECT_STREQ(saves->GetListText(0), "");
    EXPECT_STREQ(saves->GetListText(3), "Partie 3");
    EXPECT_STREQ(saves->GetListText(4), "") << "the damaged save is listed without a name";
    EXPECT_EQ(saves->GetListText(5), nullptr);
    EXPECT_EQ(saves->GetListText(-1), nullptr);
    int32_t value = 0;
    EXPECT_TRUE(saves->GetUserValue(3, value));
    EXPECT_EQ(value, 30);
    EXPECT_FALSE(saves->GetUserValue(0, value));
    EXPECT_EQ(CScriptFunction::GetUserdataSav(0), -1);
    EXPECT_NE(LogText().find("GetUserdataSav ) : erreur de récupération data !"), std::string::npos);
    EXPECT_TRUE(saves->GetUserValue(4, value));
    EXPECT_EQ(value, -1);
    EXPECT_TRUE(saves->IsEmpty(0)); // no Save.000
    EXPECT_FALSE(saves->IsEmpty(3));
    EXPECT_TRUE(saves->IsEmpty(4));
    // A new save goes past every file present, whatever its slot: it is the listing's last line.
    ASSERT_TRUE(saves->Save(5, "Nouvelle", 0));
    EXPECT_TRUE(test::Exists(Profile() + "/Save.006"));
    saves->ListSaves("Ada");
    ASSERT_EQ(saves->GetListSize(), 6u);
    EXPECT_STREQ(saves->GetListText(3), "Partie 3");
    EXPECT_STREQ(saves->GetListText(5), "Nouvelle");
    // Also with a gap where the slot's own number would go (numbers 1 and 6 left).
    for (const char* name : {"/Save.002", "/Save.004", "/Save.005"})
        ASSERT_EQ(std::remove((Profile() + name).c_str()), 0);
    saves->ListSaves("Ada");
    ASSERT_EQ(saves->GetListSize(), 3u);
    ASSERT_TRUE(saves->Save(3, "Apres", 0));
    EXPECT_TRUE(test::Exists(Profile() + "/Save.007"));
    saves->ListSaves("Ada");
    EXPECT_STREQ(saves->GetListText(3), "Apres");
}

// A save that cannot be read whole is never taken for a good one: whatever broke (its header, its
// thumbnail, its records), the listing shows it without a name and as empty, its thumbnail is
// none (not the picture of the save picked before), and a load of it answers the failure with
// the game as it was before the load.
TEST_F(GameSaveTest, DamagedSavesAreListedAsDamagedAndLeaveTheGameAsItWas)
{
    RegisterVariables();
    ASSERT_TRUE(saves->CreateThumbnail(20, 8, 6));
    saves->ListSaves("Ada");
    ASSERT_TRUE(saves->Save(1, "Bonne", 0));
    const std::string good = test::ReadFile(Profile() + "/Save.001");
    const size_t records = 4 + 4 + 4 + 5 + 4 + 19 + 3 + 4 + 8 + 8 * 6 * 4; // where the chunks start
    ASSERT_GT(good.size(), records + 40);
    std::string longName = good;
    longName.replace(8, 4, std::string("\xff\xff\xff\x7f", 4));
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"junk", "this is no saved game at all"},
        {"a name length of 0x7fffffff", longName},
        {"cut in its thumbnail", good.substr(0, records - 20)},
        {"cut in its last chunk", good.substr(0, good.size() - 5)},
    };
    int number = 2;
    for (const Case& c : cases)
        test::WriteFile(Profile() + "/Save.00" + std::to_string(number++), c.bytes);
    saves->ListSaves("Ada");
    ASSERT_EQ(saves->GetListSize(), 7u);

    for (int slot = 2; slot < 7; ++slot)
    {
        const Case& c = cases[slot - 2];
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(saves->LoadThumbnail(1));
        saves->LoadThumbnail(slot);
        // Cut in its records, a save still shows its picture: its damage is found by its load.
        EXPECT_EQ(saves->IsThumbnailLoaded(), slot == 6);
        Scramble();
        EXPECT_EQ(CScriptFunction::RestaureGameSav(slot), -1);
        EXPECT_EQ(Global("Room"), "1");
        EXPECT_EQ(Global("Name"), "x");
        EXPECT_EQ(inventory.items, std::vector<std::string>{"Stone"});
        // Once its load has failed, its line shows no picture.
        ASSERT_TRUE(saves->LoadThumbnail(1));
        EXPECT_FALSE(saves->LoadThumbnail(slot));
        EXPECT_FALSE(saves->IsThumbnailLoaded());
    }
    // From then on every one of them lists as damaged; a good save over one mends it.
    saves->ListSaves("Ada");
    for (int slot = 2; slot < 7; ++slot)
    {
        EXPECT_STREQ(saves->GetListText(slot), "") << slot;
        EXPECT_EQ(CScriptFunction::IsEmptySav(slot), 1) << slot;
    }
    EXPECT_EQ(CScriptFunction::IsEmptySav(1), 0);
    ASSERT_EQ(CScriptFunction::SaveGameSav(6, "Refaite"), 0);
    saves->ListSaves("Ada");
    EXPECT_STREQ(saves->GetListText(6), "Refaite");
    EXPECT_EQ(CScriptFunction::IsEmptySav(6), 0);
    ASSERT_EQ(CScriptFunction::RestaureGameSav(1), 0);
    ExpectRestored();
}

// Once its records are read, a save whose game the scripts cannot go on with (their
// AcceptLoadedGame answers nil, or fails) is refused as a damaged one: the game is as it was
// before the load. Scripts without the function take every game.
TEST_F(GameSaveTest, AGameTheScriptsRefuseLeavesTheGameAsItWas)
{
    RegisterVariables();
    saves->ListSaves("Ada");
    Run("Room = 13");
    ASSERT_TRUE(saves->Save(1, "Treize", 0));
    saves->ListSaves("Ada");
    struct Case
    {
        const char* what;
        const char* accept;
        int answer;
    } cases[] = {
        {"no function", "AcceptLoadedGame = nil", 0},
        {"a game it takes", "function AcceptLoadedGame() return Name == 'Ada' end", 0},
        {"a game it refuses", "function AcceptLoadedGame() if Room ~= 13 then return 1 end end", -1},
        {"a function that fails", "function AcceptLoadedGame() return nil + 1 end", -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Run(c.accept);
        Scramble();
        EXPECT_EQ(CScriptFunction::RestaureGameSav(1), c.answer);
        EXPECT_EQ(Global("Room"), c.answer == 0 ? "13" : "1");
        EXPECT_EQ(Global("Name"), c.answer == 0 ? "Ada" : "x");
        const std::vector<std::string> items =
            c.answer == 0 ? std::vector<std::string>{"Key", "Lamp", "Map"} : std::vector<std::string>{"Stone"};
        EXPECT_EQ(inventory.items, items);
    }
    // Refused, the save lists as damaged.
    saves->ListSaves("Ada");
    EXPECT_EQ(CScriptFunction::IsEmptySav(1), 1);
}

// The ideogram book as the player has it, its signs in the order learned and open at a page, is
// more than a save holds (the learned table, from which a load makes the book by index at its
// first page): a refused load, and the game kept and put back across a re-created display, give
// the book back as it was.
TEST_F(GameSaveTest, TheGamePutBackHasTheIdeogramBookAsThePlayerHadIt)
{
    // "T2080" for a text, "S<file>" for a picture; then the learned table and the page.
    auto book = [] {
        const CIdeogramBookCopy copy = CopyIdeogramBook();
        std::string text;
        for (const CBookEntry& e : copy.m_Entries)
            text += (e.m_nKind == BOOK_TEXT ? "T" + std::to_string(e.m_nTextId) : "S" + e.m_SpriteFile) + " ";
        for (int32_t order : copy.m_Orders)
            text += std::to_string(order) + ",";
        return text + " page " + std::to_string(copy.m_nCurrentPage) + " of " + std::to_string(copy.m_nPageCount);
    };
    RegisterVariables();
    saves->ListSaves("Ada");
    // A good save with a book of its own, and the same save cut after its ideograms were read.
    ResetIdeogramBook();
    AddKnownIdeogram(1);
    AddKnownIdeogram(2);
    ASSERT_TRUE(saves->Save(1, "Bonne", 0));
    const std::string good = test::ReadFile(Profile() + "/Save.001");
    test::WriteFile(Profile() + "/Save.002", good.substr(0, good.size() - 2));
    saves->ListSaves("Ada");
    ASSERT_EQ(saves->GetListSize(), 3u);

    struct Case
    {
        const char* what;
        std::function<bool()> putBack;
    } cases[] = {
        {"a save cut in its last chunk", [&] { return CScriptFunction::RestaureGameSav(2) == -1; }},
        {"a game the scripts refuse",
         [&] {
             Run("function AcceptLoadedGame() return nil end");
             const bool refused = CScriptFunction::RestaureGameSav(1) == -1;
             Run("AcceptLoadedGame = nil");
             return refused;
         }},
        {"a re-created display",
         [&] {
             std::vector<unsigned char> kept;
             return saves->KeepGame(kept) && saves->PutGameBack(kept);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Signs learned out of their order, the book turned back to its second page of three.
        ResetIdeogramBook();
        for (int32_t sign : {8, 3, 15, 0})
            AddKnownIdeogram(sign);
        BookCurrentPage() = 2;
        BookPageCount() = 3;
        const std::string before = book();
        ASSERT_TRUE(c.putBack()) << LogText();
        EXPECT_EQ(book(), before);
    }
    ResetIdeogramBook();
}

// A save that could not be written (a full disc) leaves the picture of what is on disc: the
// slot's own save when it was listed, none for a new one; never the game that was not saved.
// Headless, the kept copy holds the pictures (it is what the display's thumbnail is made from).
TEST_F(GameSaveTest, AFailedSaveShowsThePictureOnDisc)
{
    RegisterVariables();
    ASSERT_TRUE(saves->CreateThumbnail(20, 8, 6));
    CMemorySurface& kept = *saves->GetKeptCopy();
    auto paint = [&kept](uint32_t colour) {
        CSurfaceLock lock(kept, SURFACE_LOCK_WRITE);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                std::memcpy(kept.PixelAddress(x, y), &colour, 4);
    };
    auto pixel = [&kept] {
        CSurfaceLock lock(kept, SURFACE_LOCK_READ);
        uint32_t value = 0;
        std::memcpy(&value, kept.PixelAddress(3, 2), 4);
        return value;
    };
    saves->ListSaves("Ada");
    paint(0xFF2040A0u);
    ASSERT_TRUE(saves->Save(1, "Sur le disque", 0));
    saves->ListSaves("Ada");
    const struct
    {
        const char* what;
        int32_t slot;
        bool picture;
    } cases[] = {{"over the listed save", 1, true}, {"into a new slot", 2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(saves->LoadThumbnail(1));
        // The game now looks otherwise; its save fails.
        paint(0xFFE0C020u);
        SetReplaceFileFailureAfter(0);
        EXPECT_EQ(CScriptFunction::SaveGameSav(c.slot, "Perdue"), -1);
        SetReplaceFileFailureAfter(-1);
        EXPECT_EQ(saves->IsThumbnailLoaded(), c.picture);
        if (c.picture)
        {
            EXPECT_EQ(pixel(), 0xFF2040A0u);
        }
    }
}

// What the listing and the loader would refuse is not written: a name of more than 255 bytes, a
// number of more than nine digits. The command answers the failure and no file appears.
TEST_F(GameSaveTest, SavesTheReaderWouldRefuseAreNotWritten)
{
    RegisterVariables();
    saves->ListSaves("Ada");
    const std::string longest(255, 'n');
    struct Case
    {
        int32_t slot;
        std::string name;
        bool saved;
    } cases[] = {
        {1, longest, true},
        {2, longest + "n", false},
        {-1, longest + "n", false},
        {999999999, "Dernier", true},
        {1000000000, "Trop loin", false},
        {2147483647, "Trop loin", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(CScriptFunction::SaveGameSav(c.slot, c.name.c_str()), c.saved ? 0 : -1);
        saves->ListSaves("Ada");
    }
    EXPECT_EQ(FolderNames(Profile()), (std::vector<std::string>{"Save.001", "Save.999999999"}));
    EXPECT_FALSE(test::Exists(dir / "Users/Save.tmp"));
    ASSERT_EQ(saves->GetListSize(), 3u);
    EXPECT_EQ(saves->GetListText(1), longest);
    EXPECT_STREQ(saves->GetListText(2), "Dernier");
    // Past the last number: the next free one would have ten digits.
    EXPECT_EQ(CScriptFunction::SaveGameSav(999999999 + 1, "Encore"), -1);
    ASSERT_TRUE(saves->Load(1, 0));

    // The engine's own container refuses the long name as well.
    CSaveManager base;
    base.SetUsersFolder(dir / "Users");
    base.ListSaves("Ada");
    EXPECT_FALSE(base.Save(-1, (longest + "n").c_str(), 0));
    EXPECT_FALSE(base.Save(1000000000, "x", 0));
    EXPECT_TRUE(base.Save(-1, longest.c_str(), 0));
}

TEST_F(GameSaveTest, ProfileNamesStayInsideTheUsersFolder)
{
    for (const char* profile : {"../Evil", "a/b", "a\\b", "..", "", "C:x"})
    {
        saves->ListSaves(profile);
        EXPECT_EQ(saves->GetListSize(), 0u) << profile;
        EXPECT_FALSE(saves->Save(1, "x", 0)) << profile;
        EXPECT_FALSE(saves->Save(-3, "x", 0)) << profile;
    }
    EXPECT_FALSE(test::Exists(dir / "Evil"));
    EXPECT_FALSE(test::Exists(dir / "Users"));
}

TEST_F(GameSaveTest, TemporarySavesAreNamedBySlotAndIndex)
{
    RegisterVariables();
    saves->ListSaves("Ada");
    ASSERT_EQ(CScriptFunction::SaveGameSavUserdata(-3, "Temp", 7), 0);
    EXPECT_TRUE(test::Exists(Profile() + "/Save003_07.tmp"));
    Scramble();
    ASSERT_EQ(CScriptFunction::RestaureGameSavUserdata(-3, 7), 0);
    ExpectRestored();
    EXPECT_EQ(CScriptFunction::RestaureGameSavUserdata(-3, 8), -1);
}

// Every strict prefix of a save is refused, and so is a damaged field; nothing reads past the end.
TEST_F(GameSaveTest, DamagedFilesAreRefused)
{
    RegisterVariables();
    save::COutput whole;
    ASSERT_TRUE(saves->BuildBytes("Nom", 3, true, whole));
    const std::vector<unsigned char>& bytes = whole.Data();
    ASSERT_TRUE(saves->LoadBytes(bytes.data(), bytes.size(), true));
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + ptrdiff_t(size));
        EXPECT_FALSE(saves->LoadBytes(prefix.data(), prefix.size(), true)) << size;
    }

    auto header = [](save::COutput& out, int32_t count) {
        out.Bytes("SAV\x01", 4);
        out.I32(count);
        out.String("n");
        out.String("d");
    };
    struct Case
    {
        const char* what;
        void (*body)(save::COutput&);
    };
    const Case cases[] = {
        {"a name of 256 bytes", [](save::COutput& out) { out.U8(1); out.String(std::string(256, 'a')); out.Float(1); }},
        {"a negative name length", [](save::COutput& out) { out.U8(1); out.I32(-1); out.Float(1); }},
        {"tag 0", [](save::COutput& out) { out.U8(0); }},
        {"tag 9", [](save::COutput& out) { out.U8(9); }},
        {"a negative journal count", [](save::COutput& out) { out.U8(6); out.I32(-1); out.I32(0); out.I32(0); }},
        {"a journal count past the data", [](save::COutput& out) { out.U8(6); out.I32(1000000); }},
        {"a journal text of 256 bytes",
         [](save::COutput& out) { out.U8(6); out.I32(1); out.I32(0); out.I32(1); out.String(std::string(256, 'j')); out.String(""); out.I32(0); out.I32(0); }},
    };
    for (const Case& c : cases)
    {
        save::COutput out;
        header(out, 1);
        c.body(out);
        EXPECT_FALSE(saves->LoadBytes(out.Data().data(), out.Size(), false)) << c.what;
    }
    // A count far beyond the chunks present fails without reading past the end.
    save::COutput many;
    header(many, INT32_MAX);
    many.U8(1);
    many.String("Room");
    many.Float(4.0f);
    EXPECT_FALSE(saves->LoadBytes(many.Data().data(), many.Size(), false));
}

// A string record's length of zero or below stands for the empty text, with no bytes after it.
TEST_F(GameSaveTest, AStringOfNegativeLengthIsEmpty)
{
    Run("Name = 'x'");
    save::COutput out;
    out.Bytes("SAV\x01", 4);
    out.I32(2);
    out.String("n");
    out.String("d");
    out.U8(2);
    out.String("Name");
    out.I32(-5);
    out.U8(1);
    out.String("Room");
    out.Float(3.0f);
    ASSERT_TRUE(saves->LoadBytes(out.Data().data(), out.Size(), false));
    EXPECT_EQ(Global("Name"), "");
    EXPECT_EQ(Global("Room"), "3");
}

TEST_F(GameSaveTest, AThumbnailOfAnotherSizeIsPassedOver)
{
    ASSERT_TRUE(saves->CreateThumbnail(20, 4, 3));
    auto file = [](int32_t width, int32_t height) {
        save::COutput out;
        out.Bytes("SAV\x01", 4);
        out.I32(1);
        out.String("n");
        out.String("d");
        out.I32(width);
        out.I32(height);
        for (int32_t i = 0; i < width * height; ++i)
            out.I32(int32_t(0xFF000000u | uint32_t(i)));
        out.U8(1);
        out.String("Room");
        out.Float(6.0f);
        return out;
    };
    save::COutput large = file(40, 30);
    ASSERT_TRUE(saves->LoadBytes(large.Data().data(), large.Size(), true));
    EXPECT_FALSE(saves->IsThumbnailLoaded());
    EXPECT_EQ(Global("Room"), "6"); // the record after the pixels was read in step

    save::COutput fitting = file(4, 3);
    ASSERT_TRUE(saves->LoadBytes(fitting.Data().data(), fitting.Size(), true));
    EXPECT_TRUE(saves->IsThumbnailLoaded());
    CMemorySurface* kept = saves->GetKeptCopy();
    ASSERT_NE(kept, nullptr);
    CSurfaceLock lock(*kept, SURFACE_LOCK_READ);
    uint32_t last;
    std::memcpy(&last, kept->PixelAddress(3, 2), 4);
    EXPECT_EQ(last, 0xFF00000Bu);

    save::COutput negative;
    negative.Bytes("SAV\x01", 4);
    negative.I32(0);
    negative.String("n");
    negative.String("d");
    negative.I32(-4);
    negative.I32(-3);
    EXPECT_FALSE(saves->LoadBytes(negative.Data().data(), negative.Size(), true));
}

// Without a display the shown thumbnail has no surface to take the loaded picture: the copy is
// refused with a line in the log, and the picture is loaded all the same (the kept copy holds it).
TEST_F(GameSaveTest, AThumbnailThatCannotBeShownIsLoggedAndStillLoaded)
{
    ASSERT_TRUE(saves->CreateThumbnail(20, 4, 3));
    save::COutput out;
    out.Bytes("SAV\x01", 4);
    out.I32(0);
    out.String("n");
    out.String("d");
    out.I32(4);
    out.I32(3);
    for (int32_t i = 0; i < 12; ++i)
        out.I32(int32_t(0xFF000000u | uint32_t(i)));
    capture.Clear();
    ASSERT_TRUE(saves->LoadBytes(out.Data().data(), out.Size(), true));
    EXPECT_TRUE(saves->IsThumbnailLoaded());
    EXPECT_NE(LogText().find("Erreur( CSaveManager \\ ReadThumbnail ) : "
                             "Erreur copie de la vignette affichee impossible : Direct Draw ("),
              std::string::npos)
        << LogText();
}

TEST_F(GameSaveTest, ChunkOwnersWriteAndReadTheirOwnParts)
{
    FakeOwner workshop("WORK"), dialogues("DIAL"), ideograms("IDEO"), history("HIST");
    saves->SetChunkOwner(SavePart::Workshop, &workshop);
    saves->SetChunkOwner(SavePart::Dialogues, &dialogues);
    saves->SetChunkOwner(SavePart::Ideograms, &ideograms);
    saves->SetChunkOwner(SavePart::History, &history);
    SJournalState& journal = saves->GetJournal();
    journal.entries = {{0, 5, "Lettre", "texte"}, {4, 1, "Sprite", ""}, {3, 5, "again", ""}, {4, 2, "SPRITE", ""}, {9, 0, "", ""}};
    journal.currentPage = 2;
    journal.pageCount = 3;
    save::COutput out;
    ASSERT_TRUE(saves->BuildBytes("n", 0, false, out));
    std::string file(out.Data().begin(), out.Data().end());
    EXPECT_NE(file.find(std::string("\x07WORK\x08" "DIALIDEOHIST", 17)), std::string::npos);

    journal = SJournalState();
    ASSERT_TRUE(saves->LoadBytes(out.Data().data(), out.Size(), false));
    EXPECT_EQ(workshop.loads + dialogues.loads + ideograms.loads + history.loads, 4);
    // Entries of the same id, and sprites of the same text in any case, are kept once.
    ASSERT_EQ(journal.entries.size(), 3u);
    EXPECT_EQ(journal.entries[1].text1, "Sprite");
    EXPECT_EQ(journal.entries[2].kind, 9);
    EXPECT_EQ(journal.currentPage, 2);
    EXPECT_EQ(journal.pageCount, 3);

    // An owner that does not find its part fails the load.
    history.body = "OTHR";
    EXPECT_FALSE(saves->LoadBytes(out.Data().data(), out.Size(), false));
}

// The journal's texts are read back up to 255 bytes: a longer one fails the save instead of
// writing a game that no load would take.
TEST_F(GameSaveTest, AJournalTextTheLoadWouldRefuseFailsTheSave)
{
    SJournalState& journal = saves->GetJournal();
    for (int text = 1; text <= 2; ++text)
    {
        for (size_t length : {size_t(255), size_t(256), size_t(1000)})
        {
            SCOPED_TRACE("text " + std::to_string(text) + " of " + std::to_string(length) + " bytes");
            const std::string long_(length, 'a');
            journal = SJournalState();
            journal.entries = {{0, 1, "Lettre", ""}, {3, 2, text == 1 ? long_ : "Video", text == 2 ? long_ : ""}};
            save::COutput out;
            const bool built = saves->BuildBytes("n", 0, false, out);
            EXPECT_EQ(built, length <= 255);
            if (built)
            {
                journal = SJournalState();
                EXPECT_TRUE(saves->LoadBytes(out.Data().data(), out.Size(), false));
                EXPECT_EQ(journal.entries.size(), 2u);
            }
        }
    }
    journal = SJournalState();
}

TEST_F(GameSaveTest, AddVariableSavChecksTheGlobal)
{
    Run("Number = 1 Table = {}");
    EXPECT_EQ(CScriptFunction::AddVariableSav("Missing"), -1);
    EXPECT_NE(LogText().find("Missing\n"), std::string::npos);
    EXPECT_NE(LogText().find("Erreur ( CScriptFunction \\ AddVariableSav ) : type invalide !"), std::string::npos);
    EXPECT_EQ(CScriptFunction::AddVariableSav("Inventory"), 0); // no such global needed
    EXPECT_EQ(CScriptFunction::AddVariableSav("Number"), 0);
    EXPECT_EQ(CScriptFunction::AddVariableSav("Table"), 0);
    EXPECT_EQ(CScriptFunction::AddVariableSav("Number"), -1);
    EXPECT_NE(LogText().find("Erreur add variable !"), std::string::npos);
    EXPECT_EQ(saves->GetVariableCount(), 3u);
}

TEST_F(GameSaveTest, TheSaveStreamCommandsTakeOnlyTheOpenStream)
{
    // A pointer of the script's own making is no stream: nothing is written through it.
    unsigned char foreign[16] = {};
    CScriptFunction::WriteNumber(foreign, 1.0f);
    CScriptFunction::WriteString(foreign, "abc");
    CScriptFunction::WriteTableHeader(foreign);
    EXPECT_EQ(CScriptFunction::ReadType(foreign), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(foreign), 16), std::string(16, '\0'));
}

TEST(SaveDateTest, DayFirstForTheFrenchLayouts)
{
    std::tm time{};
    time.tm_year = 2004 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    const struct
    {
        uint16_t language;
        const char* date;
    } cases[] = {{1036, "04/03/2004 14:05:09"}, {2060, "04/03/2004 14:05:09"}, {6156, "04/03/2004 14:05:09"},
                 {1033, "03/04/2004 14:05:09"}, {1031, "03/04/2004 14:05:09"}};
    for (const auto& c : cases)
        EXPECT_EQ(save::DateText(time, c.language, true), c.date) << c.language;
    EXPECT_EQ(save::DateText(time, 1036, false), "04/03/2004 14:05");
}

TEST(SaveCommandsTest, WithoutASaveManager)
{
    EXPECT_EQ(CScriptFunction::QuickSaveSav(), -1);
    EXPECT_EQ(CScriptFunction::IsEmptySav(1), -1);
    EXPECT_EQ(CScriptFunction::GetTextSav(0), nullptr);
    EXPECT_EQ(CScriptFunction::GetSaveTime(), nullptr);
    EXPECT_EQ(CScriptFunction::GetUserdataSav(1), 0);
}
} // namespace
