/*
 * Tests loading of level files from end to end. WriteLevel turns a LevelDescription into bytes,
 * Put stores them as a loose file under a temporary data folder served by a development-mode
 * CFileManager, and CLevel::Load reads them back into decors, scenes and item records of each
 * type. The fixture registers the item loaders, turns logging on and captures its text, so many
 * tests compare exact error lines. The namespace helpers build item, scene and level descriptions.
 * The tests cover every record kind, the dump, malformed and truncated input, the loader registry,
 * and the frames and cameras decors take from .db files.
 */
#include "scene/Decor.h"
#include "scene/Item.h"
#include "scene/Level.h"
#include "scene/LevelDump.h"
#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"
#include "scene/Scene.h"
#include "views/ItemLoaders.h"
#include "views/SpwItem.h"
#include "views/ViewItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include "core/Core.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

namespace
{
class LevelTest : public ::testing::Test
{
protected:
    // Level and .db files are read through a file manager in development mode: loose files under
    // the data folder's "CMN\CMN\".
    void SetUp() override
    {
        // This assertion holds in every test of the fixture, so RegisterItemLoaders returns true
        // even when its loaders are already registered in the process.
        ASSERT_TRUE(RegisterItemLoaders());
        CCore::GetCore()->SetLog(true);
        files.SetDevMode(true);
        files.SetRootPath(root.c_str());
        ASSERT_TRUE(files.ReadFileList(nullptr));
        // The data file manager is global state; TearDown sets it back to null so no later test
        // reads through this fixture's folder.
        SetDataFileManager(&files);
        // Every decor of these tests has a .db file of its own name.
        PutDb("D", CDbScene());
        PutDb("Hall", CDbScene());
    }
    void TearDown() override
    {
        SetDataFileManager(nullptr);
        CCore::GetCore()->SetLog(false);
    }

    void Put(const std::string& relative, const std::string& bytes)
    {
        std::string path = root + "/CMN/CMN/" + relative;
        // Everything before the last '/' is created first, so nested folders such as lvl or db
        // exist before the write.
        test::MakeDirs(path.substr(0, path.find_last_of('/')));
        test::WriteFile(path, bytes);
    }
    void PutDb(const std::string& name, const CDbScene& scene)
    {
        std::ostringstream out(std::ios::binary);
        WriteDbScene(out, scene);
        Put("db/" + name + ".db", out.str());
    }

    // Writes the bytes to a level file and loads it.
    bool Load(const std::string& bytes, std::unique_ptr<CLevel>& level, std::string* name = nullptr)
    {
        Put("lvl/level.lvl", bytes);
        std::string levelName;
        CLevel* raw = nullptr;
        // Load hands back a level through raw even when it fails, as the missing-file and
        // duplicate tests show, so the pointer is always adopted by level.
        bool ok = CLevel::Load("lvl\\level.lvl", levelName, raw);
        level.reset(raw);
        if (name)
            *name = levelName;
        return ok;
    }

    std::string Dump(const CLevel& level)
    {
        std::ostringstream out;
        DumpLevel(out, level);
        return out.str();
    }

    test::TempDir dir;
    std::string root = dir / "Datas";
    CFileManager files;
    test::DebugCapture capture;
};

LevelItem Item(const std::string& name, const std::string& type, const std::string& data)
{
    LevelItem item;
    item.name = name;
    item.typeName = type;
    item.data = data;
    return item;
}

LevelItem WarpItem(const std::string& name, const std::string& file)
{
    WarpItemRecord r;
    r.m_Name = name;
    r.m_PanoramaFile = file;
    // The item's bytes come from the type's own WriteData, so they are laid out the way that
    // type's loader reads them.
    return Item(name, "CWarpItem", CWarpItem::WriteData(r));
}

LevelItem ViewItem(const std::string& name, float fov)
{
    ViewItemRecord r;
    r.m_Name = name;
    r.m_Orientation.x = 0.5f;
    r.m_Orientation.w = 0.5f;
    r.m_Position = {1, 2, 3};
    r.m_Fov = fov;
    return Item(name, "CViewItem", CViewItem::WriteData(r));
}

LevelScene Scene(const std::string& name, int32_t type = 0)
{
    LevelScene s;
    s.name = name;
    s.type = type;
    return s;
}

// A level L with one decor D, which uses the D.db written in SetUp and holds the given scene as
// its only scene.
LevelDescription OneScene(const LevelScene& scene)
{
    LevelDescription level;
    level.name = "L";
    level.decors.resize(1);
    level.decors[0].name = "D";
    level.decors[0].dbName = "D";
    level.decors[0].scenes = {scene};
    return level;
}

// Takes the first decor and its first scene, which is only meaningful for the one-decor, one-scene
// levels built here.
const CScene& OnlyScene(const CLevel& level)
{
    return *level.GetDecors().begin()->second->GetScenes().begin()->second;
}

// A level with every item type, sounds on a decor and a scene, and a scene of each type.
LevelDescription FullLevel()
{
    LevelDescription level;
    level.name = "Level1";
    LevelDecor decor;
    decor.name = "Hall";
    decor.dbName = "Hall";
    // Fields in the order the dump prints them: volume 80, pan -10, pitch 2, chance 100, delay 0.
    decor.sounds = {LevelSound{"Wind.WAV", 80, -10, 2, 100, 0}};

    LevelScene warp = Scene("Warp_1");
    warp.script = "scp\\Warp_1.scp";
    warp.volume = 75.5f;
    warp.items.push_back(WarpItem("Pano", "pano\\Warp_1.jp6"));
    ZoneItemRecord zone;
    zone.m_Name = "Door";
    for (int i = 0; i < 12; ++i)
        zone.m_Corners[i] = float(i);
    zone.m_Decor = "Hall";
    zone.m_Scene = "Warp_2";
    zone.m_Camera = "warp002";
    zone.m_Staged = 1;
    zone.m_Movie = "vid\\door.avi";
    zone.m_View = "Front";
    warp.items.push_back(Item("Door", "CZoneItem", CZoneItem::WriteData(zone)));
    warp.items.push_back(ViewItem("Front", 1.25f));
    SpwItemData spw;
    spw.name = "Cat";
    spw.spriteFile = "spw\\CAT_1.SPW";
    spw.interactive = 1;
    spw.behaviour = 2;
    SpwItemData::Animation idle;
    idle.name = "Idle";
    idle.isDefault = 1;
    idle.hasLoop = 1;
    idle.loopFirst = 0;
    idle.loopLast = 9;
    idle.loopCount = -1;
    idle.notifyEnd = 2; // not exactly 1: not set
    // A delay of -2 reads back as delay 0 with neither may-loop nor once-per-start set.
    idle.sounds.delay = -2;
    idle.sounds.names = {"purr.wav", "meow.wav"};
    // Read back, this event has m_Animation Idle, the animation that holds it, with delay 5000 and
    // last start -1.
    idle.events = {{"Yawn", 10, 5000}};
    SpwItemData::Animation yawn;
    yawn.name = "Yawn";
    yawn.hasStart = 1;
    yawn.startLast = 4;
    spw.animations = {idle, yawn};
    spw.defaultAnimation = "Idle";
    warp.items.push_back(Item("Cat", "CSpwItem", CSpwItem::WriteData(spw)));
    warp.sounds = {LevelSound{"Birds.wav", 50, 0, 0, 30, 5}, LevelSound{"rain.wav", 20, 5, -1, 100, 0}};

    LevelScene empty = Scene("Warp_2", 1);
    empty.items.push_back(WarpItem("Pano", "pano\\Warp_2.jp6"));
    empty.sounds = {LevelSound{"never.wav"}}; // not written for type 1

    LevelScene fixed = Scene("Still", 2);
    FixedViewItemRecord still;
    still.m_Name = "Background";
    still.m_PictureFile = "pic\\still.jpg";
    still.m_Third = "unused";
    fixed.items.push_back(Item("Background", "CFixedViewItem", CFixedViewItem::WriteData(still)));

    decor.scenes = {warp, empty, fixed};
    level.decors.push_back(decor);
    return level;
}
} // namespace

TEST_F(LevelTest, ReadsEveryRecordOfALevel)
{
    std::unique_ptr<CLevel> level;
    std::string name;
    ASSERT_TRUE(Load(WriteLevel(FullLevel()), level, &name));
    EXPECT_EQ(name, "Level1");
    EXPECT_EQ(level->GetName(), "Level1");
    EXPECT_EQ(level->GetFileName(), "lvl\\level.lvl");
    ASSERT_EQ(level->GetDecors().size(), 1u);
    const CDecor& decor = *level->GetDecors().at("Hall");
    EXPECT_EQ(decor.GetName(), "Hall");
    EXPECT_EQ(decor.GetLevel(), level.get());
    EXPECT_EQ(decor.GetSceneFile(), "Hall");
    ASSERT_EQ(decor.GetAmbience().GetEntries().size(), 1u);
    const CSceneSoundSet::Entry& wind = decor.GetAmbience().GetEntries().at(0);
    // Sound names are lower-cased on reading, so Wind.WAV becomes wind.wav, and last starts at -1.
    EXPECT_EQ(wind.name, "wind.wav");
    EXPECT_EQ(wind.pan, -10);
    EXPECT_EQ(wind.last, -1);

    const CScene& warp = *decor.GetScenes().at("Warp_1");
    EXPECT_EQ(warp.GetType(), 0);
    EXPECT_EQ(warp.GetName(), "Warp_1");
    EXPECT_EQ(warp.GetScriptFile(), "scp\\Warp_1.scp");
    EXPECT_FLOAT_EQ(warp.GetValue(), 75.5f);
    EXPECT_EQ(warp.GetDecor(), &decor);
    EXPECT_NE(dynamic_cast<const CViewScene*>(&warp), nullptr);
    ASSERT_EQ(warp.GetItemRecords().size(), 4u);
    auto it = warp.GetItemRecords().begin();

    const ITEM* pano = *it++;
    EXPECT_EQ(pano->m_Name, "Pano");
    EXPECT_EQ(pano->m_TypeName, "CWarpItem");
    EXPECT_EQ(pano->m_Creater, &CWarpItem::Creater);
    auto* warpRecord = static_cast<WarpItemRecord*>(pano->m_pData);
    EXPECT_EQ(warpRecord->m_PanoramaFile, "pano\\Warp_1.jp6");
    // 4 + 4 + 4 + 15, where 15 is the length of the panorama path; the dump shows the same 27.
    EXPECT_EQ(pano->m_DataSize, int32_t(4 + 4 + 4 + 15));

    auto* zone = static_cast<ZoneItemRecord*>((*it++)->m_pData);
    EXPECT_EQ(zone->m_Name, "Door");
    EXPECT_FLOAT_EQ(zone->m_Corners[11], 11.0f);
    EXPECT_EQ(zone->m_Camera, "warp002");
    EXPECT_EQ(zone->m_Staged, 1);
    EXPECT_EQ(zone->m_Movie, "vid\\door.avi");
    EXPECT_EQ(zone->m_View, "Front");

    auto* view = static_cast<ViewItemRecord*>((*it++)->m_pData);
    EXPECT_FLOAT_EQ(view->m_Orientation.x, 0.5f);
    EXPECT_FLOAT_EQ(view->m_Position.z, 3.0f);
    EXPECT_FLOAT_EQ(view->m_Fov, 1.25f);

    auto* cat = static_cast<SpwItemRecord*>((*it++)->m_pData);
    EXPECT_EQ(cat->m_SpriteFile, "spw\\CAT_1.SPW");
    EXPECT_TRUE(cat->m_bInteractive);
    EXPECT_EQ(cat->m_Behaviour, 2);
    EXPECT_EQ(cat->m_DefaultAnimation, "Idle");
    ASSERT_EQ(cat->m_Animations.size(), 2u);
    const SpwAnimation& idle = cat->m_Animations.at("Idle");
    EXPECT_TRUE(idle.m_bDefault);
    EXPECT_TRUE(idle.m_bHasLoop);
    EXPECT_FALSE(idle.m_bHasStart);
    EXPECT_FALSE(idle.m_bNotifyEnd);
    EXPECT_EQ(idle.m_LoopLast, 9);
    EXPECT_EQ(idle.m_LoopCount, -1);
    ASSERT_TRUE(idle.m_pSoundSet);
    EXPECT_EQ(idle.m_pSoundSet->m_Names.size(), 2u);
    EXPECT_EQ(idle.m_pSoundSet->m_Delay, 0);
    EXPECT_FALSE(idle.m_pSoundSet->m_bMayLoop);
    EXPECT_FALSE(idle.m_pSoundSet->m_bOncePerStart);
    const SpwAnimation& yawn = cat->m_Animations.at("Yawn");
    EXPECT_EQ(yawn.m_StartLast, 4);
    EXPECT_TRUE(yawn.m_pSoundSet->m_bOncePerStart); // delay -1 in the file
    ASSERT_EQ(cat->m_Events.size(), 1u);
    EXPECT_EQ(cat->m_Events.front().m_Animation, "Idle");
    EXPECT_EQ(cat->m_Events.front().m_Delay, 5000);
    EXPECT_EQ(cat->m_Events.front().m_LastStart, -1);

    ASSERT_EQ(warp.GetAmbience().GetEntries().size(), 2u);
    EXPECT_EQ(warp.GetAmbience().GetEntries().at(1).name, "rain.wav");

    const CScene& empty = *decor.GetScenes().at("Warp_2");
    EXPECT_EQ(empty.GetType(), 1);
    EXPECT_TRUE(empty.GetAmbience().GetEntries().empty());
    EXPECT_EQ(empty.GetItemRecords().size(), 1u);

    const CScene& still = *decor.GetScenes().at("Still");
    EXPECT_NE(dynamic_cast<const CFixedViewScene*>(&still), nullptr);
    auto* fixed = static_cast<FixedViewItemRecord*>(still.GetItemRecords().front()->m_pData);
    EXPECT_EQ(fixed->m_PictureFile, "pic\\still.jpg");
    EXPECT_EQ(fixed->m_Third, "unused");

    // A complete, valid level logs nothing.
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(LevelTest, DumpListsTheLevelAsRead)
{
    std::unique_ptr<CLevel> level;
    ASSERT_TRUE(Load(WriteLevel(FullLevel()), level));
    // Scenes come out sorted by name (Still, Warp_1, Warp_2) while items keep file order. A scene
    // with no volume set shows 100, Warp_2 of type 1 has no sounds, and the decor's sounds come
    // after its scenes.
    EXPECT_EQ(Dump(*level), "level Level1\n"
                            "  decor Hall db=Hall\n"
                            "    scene Still type=2 script= volume=100\n"
                            "      item Background type=CFixedViewItem size=41\n"
                            "    scene Warp_1 type=0 script=scp\\Warp_1.scp volume=75.5\n"
                            "      item Pano type=CWarpItem size=27\n"
                            "      item Door type=CZoneItem size=111\n"
                            "      item Front type=CViewItem size=41\n"
                            "      item Cat type=CSpwItem size=231\n"
                            "      sound birds.wav volume=50 pan=0 pitch=0 chance=30 delay=5\n"
                            "      sound rain.wav volume=20 pan=5 pitch=-1 chance=100 delay=0\n"
                            "    scene Warp_2 type=1 script= volume=100\n"
                            "      item Pano type=CWarpItem size=27\n"
                            "    sound wind.wav volume=80 pan=-10 pitch=2 chance=100 delay=0\n");
}

// An unknown type name, and a known one written in other case, each log two lines and are passed
// over by their size field, so the warp item after them still loads.
TEST_F(LevelTest, ItemOfAnUnknownTypeIsSkippedByItsSize)
{
    LevelScene scene = Scene("S");
    scene.items.push_back(Item("Odd", "CMysteryItem", std::string(12, '\x7F')));
    scene.items.push_back(Item("Zone", "czoneitem", std::string(5, 'x'))); // the case counts
    scene.items.push_back(WarpItem("Pano", "p.jp6"));
    std::unique_ptr<CLevel> level;
    ASSERT_TRUE(Load(WriteLevel(OneScene(scene)), level));
    const CScene& s = OnlyScene(*level);
    ASSERT_EQ(s.GetItemRecords().size(), 1u);
    EXPECT_EQ(s.GetItemRecords().front()->m_Name, "Pano");
    EXPECT_EQ(capture.Text(), "Erreur( CItem \\ Create ) : Erreur loader item CMysteryItem introuvable !\n"
                              "Erreur( CSceneLoader \\ Create ):Erreur lecture item !\n"
                              "Erreur( CItem \\ Create ) : Erreur loader item czoneitem introuvable !\n"
                              "Erreur( CSceneLoader \\ Create ):Erreur lecture item !\n");
}

// Each item's data size bounds its loader. A record with extra bytes is kept and reading resumes
// at the next item. One that runs out is dropped. Either way the items after it still load.
TEST_F(LevelTest, ReadingGoesOnAtTheEndOfEachItemWhateverItsLoaderRead)
{
    LevelScene scene = Scene("S");
    // Type data longer than the record: the rest is passed over.
    LevelItem longer = WarpItem("A", "a.jp6");
    longer.data += "trailing bytes";
    // Type data shorter than the record: the Loader stops at the item's end, the item is dropped.
    LevelItem shorter = WarpItem("B", "b.jp6");
    shorter.data.resize(shorter.data.size() - 2);
    // A zone whose staged byte asks for two more strings than its data holds.
    ZoneItemRecord zone;
    zone.m_Name = "Z";
    zone.m_Staged = 1;
    std::string zoneData = CZoneItem::WriteData(zone);
    zoneData.resize(zoneData.size() - 8);
    scene.items = {longer, shorter, Item("Z", "CZoneItem", zoneData), WarpItem("C", "c.jp6")};
    std::unique_ptr<CLevel> level;
    ASSERT_TRUE(Load(WriteLevel(OneScene(scene)), level));
    const CScene& s = OnlyScene(*level);
    std::vector<std::string> names;
    for (const ITEM* item : s.GetItemRecords())
        names.push_back(item->m_Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(static_cast<WarpItemRecord*>(s.GetItemRecords().back()->m_pData)->m_PanoramaFile, "c.jp6");
    // The decor's scene file is the db name it was written with, D.
    EXPECT_EQ(level->GetDecors().at("D")->GetSceneFile(), "D");
}

TEST_F(LevelTest, SceneValues)
{
    struct Case
    {
        float volume;
        float stored;
    };
    // A negative volume is stored as 0, while 0 and 1.5 are kept as given.
    for (Case c : {Case{-0.5f, 0.0f}, Case{1.5f, 1.5f}, Case{0.0f, 0.0f}})
    {
        LevelScene scene = Scene("S");
        scene.volume = c.volume;
        std::unique_ptr<CLevel> level;
        ASSERT_TRUE(Load(WriteLevel(OneScene(scene)), level));
        EXPECT_EQ(OnlyScene(*level).GetValue(), c.stored);
    }
}

TEST_F(LevelTest, EmptyAndNegativeStringCountsReadAsEmpty)
{
    // Written by hand so that string counts of 0, -5 and -1 can appear. Each reads as an empty
    // string and the load still succeeds.
    CLevelWriter out;
    out.Int32(0); // level name, empty
    out.Int32(1);
    out.Int32(-5); // decor name, empty
    out.Int32(1);
    out.Int32(1);   // scene type 1
    out.String("S");
    out.Int32(-1);  // script, empty
    out.Float(2.0f);
    // A type 1 scene has no sound list, so the next count read is the decor's ambience.
    out.Int32(0);   // items
    out.Int32(0);   // decor ambience
    out.Int32(0);   // db name
    std::unique_ptr<CLevel> level;
    std::string name = "x";
    ASSERT_TRUE(Load(out.Bytes(), level, &name));
    EXPECT_EQ(name, "");
    const CDecor& decor = *level->GetDecors().at("");
    EXPECT_EQ(decor.GetScenes().at("S")->GetScriptFile(), "");
}

TEST_F(LevelTest, StringsStopAtTheirFirstZeroByte)
{
    // The count covers all 5 bytes, but the stored name keeps only what comes before the zero.
    LevelDescription desc = OneScene(Scene(std::string("Na\0me", 5)));
    std::unique_ptr<CLevel> level;
    ASSERT_TRUE(Load(WriteLevel(desc), level));
    EXPECT_EQ(OnlyScene(*level).GetName(), "Na");
}

// A repeated scene name fails the load, logs two lines and leaves that decor out of the level. A
// repeated decor fails silently and keeps the first decor.
TEST_F(LevelTest, DuplicateScenesAndDecors)
{
    LevelDescription scenes = OneScene(Scene("S"));
    scenes.decors[0].scenes.push_back(Scene("S", 1));
    std::unique_ptr<CLevel> level;
    EXPECT_FALSE(Load(WriteLevel(scenes), level));
    EXPECT_EQ(capture.Text(), "Erreur( CDecor \\ AddScene ) : Erreur scene S existant !\n"
                              "Erreur( CDecor \\ Create ) : Erreur ajout scene -> decor !\n");
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->GetDecors().empty());

    capture.Clear();
    LevelDescription decors = OneScene(Scene("S"));
    decors.decors.push_back(decors.decors[0]);
    EXPECT_FALSE(Load(WriteLevel(decors), level));
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(level->GetDecors().size(), 1u);
}

TEST_F(LevelTest, MissingFileFailsWithAnEmptyLevel)
{
    std::string name;
    CLevel* raw = nullptr;
    EXPECT_FALSE(CLevel::Load("lvl\\none.lvl", name, raw));
    std::unique_ptr<CLevel> level(raw);
    ASSERT_TRUE(level);
    EXPECT_TRUE(level->GetDecors().empty());
}

// Every prefix shorter than the whole file, down to 0 bytes, must make Load return false.
TEST_F(LevelTest, TruncatedFilesAreRefusedAtEveryLength)
{
    std::string bytes = WriteLevel(FullLevel());
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        std::unique_ptr<CLevel> level;
        EXPECT_FALSE(Load(bytes.substr(0, n), level)) << n;
    }
}

// Each case states a count or size far beyond the bytes present, and Load must return false for
// every one.
TEST_F(LevelTest, BadCountsAndSizesEndTheLoadQuickly)
{
    // A level L with one decor D holding one type 0 scene S, empty script and volume 1; it stops
    // just before the scene's item count.
    auto header = [](CLevelWriter& out) {
        out.String("L");
        out.Int32(1);
        out.String("D");
        out.Int32(1);
        out.Int32(0);
        out.String("S");
        out.String("");
        out.Float(1.0f);
    };
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    std::vector<Case> cases;
    {
        CLevelWriter out;
        header(out);
        out.Int32(-1); // 4294967295 items, none there
        cases.push_back({"item count", out.Bytes()});
    }
    {
        CLevelWriter out;
        header(out);
        out.Int32(2);
        out.String("I");
        out.String("CWarpItem");
        out.Int32(-28); // would run backwards over its own header
        out.Raw(std::string(64, '\0'));
        cases.push_back({"negative size", out.Bytes()});
    }
    {
        CLevelWriter out;
        header(out);
        out.Int32(1);
        out.String("I");
        out.String("CMysteryItem");
        out.Int32(0x7FFFFFFF);
        cases.push_back({"size beyond the file", out.Bytes()});
    }
    {
        CLevelWriter out;
        out.String("L");
        out.Int32(0x7FFFFFFF); // decors
        out.String("D");
        out.Int32(0);
        out.Int32(0);
        out.String("");
        cases.push_back({"decor count", out.Bytes()});
    }
    {
        CLevelWriter out;
        out.Int32(65536); // a level name longer than the scratch buffer
        out.Raw(std::string(65536, 'a'));
        out.Int32(0);
        cases.push_back({"long string", out.Bytes()});
    }
    {
        CLevelWriter out;
        header(out);
        out.Int32(0);
        out.Int32(0x7FFFFFFF); // ambience sounds
        cases.push_back({"sound count", out.Bytes()});
    }
    for (const Case& c : cases)
    {
        std::unique_ptr<CLevel> level;
        EXPECT_FALSE(Load(c.bytes, level)) << c.what;
    }
}

// Huge counts inside a CSpwItem record are held to the record's size, so the two damaged items are
// dropped and only T loads.
TEST_F(LevelTest, SpriteWarpRecordWithHugeCountsStopsAtItsEnd)
{
    SpwItemData spw;
    spw.name = "S";
    spw.animations.resize(1);
    spw.animations[0].name = "A";
    spw.animations[0].events = {{"E", 1, 2}};
    std::string data = CSpwItem::WriteData(spw);
    // Animation count after the two strings: 4 + 1 + 4 + 0 bytes.
    std::string manyAnimations = data;
    manyAnimations.replace(4 + 1 + 4 + 0, 4, "\xFF\xFF\xFF\x7F");
    // Event count after the header (5 + 4 + 4 + 1 + 4), the block's name, flags, ranges and
    // notify bytes (5 + 4 + 28 + 3) and its empty sound set (28).
    std::string manyEvents = data;
    // 5 + 4 + 4 + 1 + 4 = 18 and 5 + 4 + 28 + 3 = 40, so with the 28-byte sound set the event
    // count starts at byte 86.
    manyEvents.replace(18 + 40 + 28, 4, "\xFF\xFF\xFF\x7F");
    LevelScene scene = Scene("S");
    scene.items = {Item("S", "CSpwItem", manyAnimations), Item("U", "CSpwItem", manyEvents),
                   Item("T", "CSpwItem", data)};
    std::unique_ptr<CLevel> level;
    ASSERT_TRUE(Load(WriteLevel(OneScene(scene)), level));
    ASSERT_EQ(OnlyScene(*level).GetItemRecords().size(), 1u);
    EXPECT_EQ(OnlyScene(*level).GetItemRecords().front()->m_Name, "T");
}

TEST_F(LevelTest, ReleasingALevelFreesItsRecords)
{
    // Run under the sanitizers, this shows the records are freed by their destroyers.
    std::unique_ptr<CLevel> level;
    ASSERT_TRUE(Load(WriteLevel(FullLevel()), level));
    level.reset();
}

TEST_F(LevelTest, ViewItemCreaterBuildsAViewOfTheRecord)
{
    ViewItemRecord record;
    record.m_Name = "Front";
    // Creater is handed the record itself. The item keeps a pointer to that same record, as the
    // last check shows, and has no script.
    std::unique_ptr<CItem> item(CViewItem::Creater(&record, nullptr));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetKind(), KIND_VIEW);
    EXPECT_EQ(item->GetName(), "Front");
    EXPECT_EQ(item->GetScript(), -1);
    EXPECT_EQ(static_cast<CViewItem*>(item.get())->GetRecord(), &record);
}

TEST_F(LevelTest, RegistryRefusesASecondLoaderOfAType)
{
    bool (*otherLoader)(int, void**) = [](int, void**) { return false; };
    // AddLoader refuses a type already registered and logs it, and the zone loader registered in
    // SetUp keeps reading zones.
    EXPECT_FALSE(CItem::AddLoader("CZoneItem", otherLoader, nullptr, nullptr, 1));
    EXPECT_EQ(capture.Text(), "Erreur( CItem \\ AddLoader ) : Erreur loader item CZoneItem existant !\n");
    // The first Loader stays in use.
    ZoneItemRecord zone;
    zone.m_Name = "Z";
    LevelScene scene = Scene("S");
    scene.items = {Item("Z", "CZoneItem", CZoneItem::WriteData(zone))};
    std::unique_ptr<CLevel> level;
    ASSERT_TRUE(Load(WriteLevel(OneScene(scene)), level));
    EXPECT_EQ(OnlyScene(*level).GetItemRecords().size(), 1u);
}

TEST_F(LevelTest, DestroyerOfAnUnknownTypeOrWithoutFunctionIsLogged)
{
    CItem::Destroyer("CNothing", nullptr, nullptr);
    ASSERT_TRUE(CItem::HasLoader("CZoneItem"));
    // Registrations outlive each test, so the type with no functions is added only in the first
    // run that reaches here.
    if (!CItem::HasLoader("CNoDestroyer"))
        CItem::AddLoader("CNoDestroyer", nullptr, nullptr, nullptr, 0);
    CItem::Destroyer("CNoDestroyer", nullptr, nullptr);
    EXPECT_EQ(capture.Text(),
              "Erreur( CItem \\ Destroyer ) : Erreur loader item CNothing introuvable !\n"
              "Erreur( CItem \\ Destroyer ) : Erreur pointeur destroyer item CNoDestroyer invalide !\n");
}

TEST_F(LevelTest, LongTypeNamesAreCutToTheMessageLine)
{
    std::string longName(1000, 'X');
    // A 1000-character type name is cut so the logged line holds 259 characters before the log's
    // line feed.
    CItem::Destroyer(longName.c_str(), nullptr, nullptr);
    std::string text = capture.Text();
    EXPECT_EQ(text.size(), 259u + 1u); // 259 characters and the line feed added by the log
}

namespace
{
// The node names differ in case (warp001, Warp002) and the cameras are keyed by name; the test
// below uses both to show which lookups ignore case.
CDbScene DecorDb()
{
    CDbScene db;
    CDbNode& a = db.m_Nodes["warp001"];
    a.m_Position = {1, 2, 3};
    a.m_Rotation.Set(0, 1, 0, 0);
    a.m_Scale = 2;
    db.m_Nodes["Warp002"].m_Position = {0, 0, 400};
    CDbCamera& c = db.m_Cameras["Warp_1"];
    c.m_Name = "Warp_1";
    c.m_FieldOfView = 1.0f;
    c.m_Near = 1;
    c.m_Far = 100;
    c.m_Position = {5, 6, 7};
    db.m_Cameras["Warp_2"].m_Name = "Warp_2";
    return db;
}
} // namespace

TEST_F(LevelTest, DecorTakesItsCameraFramesAndCamerasFromItsDbFile)
{
    PutDb("D", DecorDb());
    std::unique_ptr<CLevel> level;
    ASSERT_TRUE(Load(WriteLevel(OneScene(Scene("Warp_1"))), level));
    EXPECT_EQ(capture.Text(), "");
    CDecor& decor = *level->GetDecors().at("D");

    CFrame frame;
    // Frame lookup ignores case: WARP001 finds warp001 and warp002 finds Warp002.
    ASSERT_TRUE(decor.FindFrame("WARP001", frame));
    C3DVector position;
    frame.GetPosition(position, RootFrame);
    EXPECT_FLOAT_EQ(position.y, 2.0f);
    float scale = 0;
    EXPECT_FLOAT_EQ(frame.GetScale(scale, RootFrame), 2.0f);
    ASSERT_TRUE(decor.FindFrame("warp002", frame));
    EXPECT_FALSE(decor.FindFrame("warp003", frame));

    ASSERT_EQ(decor.m_Cameras.size(), 2u);
    CCamera* camera = decor.FindCamera("Warp_1");
    ASSERT_NE(camera, nullptr);
    // Camera lookup, unlike frame lookup, matches case exactly.
    EXPECT_EQ(decor.FindCamera("warp_1"), nullptr);
    EXPECT_FLOAT_EQ(camera->m_FieldOfView, 1.0f);
    // The file's near 1 and far 100 do not show up here: the camera has 50 and 50000 and a 640 by
    // 480 viewport centred at x 320. Its field of view and position come from the file.
    EXPECT_FLOAT_EQ(camera->m_Near, 50.0f);
    EXPECT_FLOAT_EQ(camera->m_FarDistance, 50000.0f);
    EXPECT_FLOAT_EQ(camera->m_CenterX, 320.0f);
    EXPECT_EQ(camera->m_Viewport.right, 639);
    EXPECT_EQ(camera->m_Viewport.bottom, 479);
    camera->m_Frame.GetPosition(position, RootFrame);
    EXPECT_FLOAT_EQ(position.z, 7.0f);
    EXPECT_EQ(decor.m_Cameras.back().m_Name, "Warp_2");
}

TEST_F(LevelTest, DecorWithoutAUsableDbFileHasNoFramesButLoads)
{
    struct Case
    {
        const char* what;
        std::string bytes; // empty: no file
    };
    std::ostringstream good(std::ios::binary);
    WriteDbScene(good, DecorDb());
    std::string twelve = good.str();
    // Byte 4 is set to 12, the version the case name refers to.
    twelve[4] = 12;
    // A missing, truncated or version 12 .db file logs one line and leaves the decor with no
    // frames and no cameras, yet the level still loads.
    for (const Case& c : {Case{"missing", ""}, Case{"cut short", good.str().substr(0, 50)}, Case{"version 12", twelve}})
    {
        SCOPED_TRACE(c.what);
        LevelDescription desc = OneScene(Scene("Warp_1"));
        // Pointing the decor at Other.db keeps the D.db written in SetUp out of these cases.
        desc.decors[0].dbName = "Other";
        if (!c.bytes.empty())
            Put("db/Other.db", c.bytes);
        capture.Clear();
        std::unique_ptr<CLevel> level;
        ASSERT_TRUE(Load(WriteLevel(desc), level));
        EXPECT_EQ(capture.Text(), "Erreur( CDecor \\ LoadFrames ) : probleme de chargement de db !\n");
        CDecor& decor = *level->GetDecors().at("D");
        CFrame frame;
        EXPECT_FALSE(decor.FindFrame("warp001", frame));
        EXPECT_TRUE(decor.m_Cameras.empty());
    }
}

TEST_F(LevelTest, RecordsOnlyReadsNoDbFile)
{
    // In records-only mode the decor's .db file is not opened, so a missing one logs nothing. The
    // mode is static state, and it is turned off before the assertion so a failure cannot leave it
    // on for later tests.
    CLevel::SetRecordsOnly(true);
    LevelDescription desc = OneScene(Scene("Warp_1"));
    desc.decors[0].dbName = "Missing";
    std::unique_ptr<CLevel> level;
    bool ok = Load(WriteLevel(desc), level);
    CLevel::SetRecordsOnly(false);
    ASSERT_TRUE(ok);
    EXPECT_EQ(capture.Text(), "");
}
