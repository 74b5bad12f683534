// The input recorder: recording keys and the mouse, the file of 16-byte records, replaying it
// into the input state, the mouse delay and echo, and the script commands that drive it.
#include "core/Core.h"
#include "core/InputRecorder.h"
#include "core/Log.h"
#include "display/DirectInput.h"
#include "display/Input.h"
#include "platform/files/HostFile.h"
#include "resources/FileManager.h"
#include "script/ScriptManager.h"
#include "support/TestSupport.h"
#include "views/WarpItem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
// Engine key indices.
constexpr int KEY_A = 30;
constexpr int KEY_S = 31;
constexpr int KEY_D = 32;

// Each test gets a fresh core installed as the current one, with logging on and a development-mode
// file manager rooted at the temporary folder, so recordings written there are read as loose data
// files; the input state and key tables are process-wide, hence reset on both sides.
class InputRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetInputStateForTest();
        SelectKeyTables(KEY_TABLE_SCANCODE);
        core = new CCore();
        CCore::SetCore(core);
        core->SetLog(true);
        OpenLog(nullptr, false, true);
        core->GetFileManager()->SetDevMode(true);
        core->GetFileManager()->SetRootPath((dir.Path() + "/").c_str());
        capture.Clear();
    }

    // CWarpItem's mouse delay is reached through static calls and would otherwise keep running
    // into the next test, so it is stopped before the core is cleared.
    void TearDown() override
    {
        CWarpItem::StopMouseDelay();
        CCore::SetCore(nullptr);
        ResetInputStateForTest();
        SelectKeyTables(KEY_TABLE_VIRTUAL);
    }

    // Writes the raw key state through KeyCodes, the table SetUp selected, so an engine index such
    // as KEY_A lands on its scancode slot.
    static void Press(int index, bool down) { KeyState[KeyCodes[index]] = down ? 1 : 0; }

    // Sets what one frame of the input pump would: the deltas, the absolute position moved by
    // them, and the button mask.
    static void Mouse(int32_t dx, int32_t dy, uint32_t buttons)
    {
        MouseDeltaX = dx;
        MouseDeltaY = dy;
        MouseX += dx;
        MouseY += dy;
        MouseButtons = buttons;
    }

    // A recording file among the loose data files (CMN/CMN/<name>).
    void WriteRecording(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        test::MakeDirs(dir / "CMN/CMN/Data");
        test::WriteFile(dir / ("CMN/CMN/Data/" + name), std::string(bytes.begin(), bytes.end()));
    }

    // Reads whole 16-byte records only; the loop bound skips a tail shorter than a record.
    static std::vector<InputRecord> Decode(const std::string& bytes)
    {
        std::vector<InputRecord> records;
        for (size_t at = 0; at + INPUT_RECORD_SIZE <= bytes.size(); at += INPUT_RECORD_SIZE)
            records.push_back(DecodeInputRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + at));
        return records;
    }

    test::TempDir dir;
    // The clock counts seconds, while records store milliseconds since recording began, so an
    // Advance totalling 0.015 shows up as time 15.
    test::ManualClock clock{1000.0};
    test::DebugCapture capture;
    CCore* core = nullptr;
};

struct Expected
{
    uint8_t kind, key;
    int32_t a, b;
    uint32_t time;
};

// A size mismatch stops the check before either list is indexed.
void ExpectRecords(const std::vector<InputRecord>& records, const std::vector<Expected>& expected)
{
    ASSERT_EQ(records.size(), expected.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].kind, expected[i].kind);
        EXPECT_EQ(records[i].key, expected[i].key);
        EXPECT_EQ(records[i].a, expected[i].a);
        EXPECT_EQ(records[i].b, expected[i].b);
        EXPECT_EQ(records[i].time, expected[i].time);
    }
}
} // namespace

TEST(InputRecordFile, RecordsAreSixteenLittleEndianBytes)
{
    const InputRecord record{INPUT_RECORD_MOUSE, 0x05, 0xBEEF, -2, 0x01020304, 0xA0B0C0D0};
    uint8_t bytes[INPUT_RECORD_SIZE];
    EncodeInputRecord(record, bytes);
    // Each multi-byte field goes out low byte first, so -2 fills its four bytes with 0xFE then
    // 0xFF, and decoding gives back the signed value and the full 32-bit time.
    const uint8_t expected[INPUT_RECORD_SIZE] = {2,    5,    0xEF, 0xBE, 0xFE, 0xFF, 0xFF, 0xFF,
                                                 0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    InputRecord back = DecodeInputRecord(bytes);
    EXPECT_EQ(back.a, -2);
    EXPECT_EQ(back.b, 0x01020304);
    EXPECT_EQ(back.time, 0xA0B0C0D0u);
    // A recording is written up to its first end record; one is added when it has none.
    std::vector<InputRecord> records = {record, {0, 0, 0, 0, 0, 7}, record};
    // The end record (kind 0) in the middle cuts the output there, itself included, so three
    // records write two; with the single record left, the writer appends a kind-0 end record.
    EXPECT_EQ(EncodeInputRecording(records).size(), 2 * INPUT_RECORD_SIZE);
    records.resize(1);
    std::vector<uint8_t> written = EncodeInputRecording(records);
    ASSERT_EQ(written.size(), 2 * INPUT_RECORD_SIZE);
    EXPECT_EQ(written[INPUT_RECORD_SIZE], 0);
}

TEST_F(InputRecorderTest, RecordsChangesOfKeysAndMouseAndSavesThem)
{
    CInputRecorder recorder;
    MouseX = 100;
    MouseY = 50;
    Press(KEY_A, true); // held over the start: no record until it changes
    // StartRecording notes the mouse position as the start point; the argument 1 lets motion alone
    // make a mouse record, which the next test turns off with 0.
    recorder.StartRecording(1);
    EXPECT_TRUE(recorder.IsRecording());
    EXPECT_EQ(recorder.m_nStartX, 100);

    clock.Advance(0.010);
    // A's state is taken as the baseline at start, so holding it unchanged records nothing.
    recorder.Update(0);
    EXPECT_TRUE(recorder.m_Records.empty());

    clock.Advance(0.005);
    Press(KEY_A, false);
    Press(KEY_D, true);
    Mouse(3, -4, 0);
    // At 15 ms, A going up and D going down give key records with a of 0 and 1, and the move gives
    // a mouse record whose key byte is the button mask 0 and whose a and b are 3 and -4.
    recorder.Update(0);

    // A key pressed and released between two frames leaves nothing; a still mouse neither.
    clock.Advance(0.005);
    Mouse(0, 0, 0);
    recorder.Update(0);

    clock.Advance(0.005);
    Mouse(1, 0, 1);
    // At 25 ms the move of 1 with button 1 down gives the fourth record.
    recorder.Update(0);
    // Released after the last Update, D never reaches the list.
    Press(KEY_D, false);

    const std::string path = dir / "out.rec";
    recorder.Save(path.c_str());
    EXPECT_FALSE(recorder.IsRecording());
    const std::string bytes = test::ReadFile(path);
    // Four change records plus the end record Save adds, whose time is 0: 80 bytes.
    EXPECT_EQ(bytes.size(), 16u * 5);
    ExpectRecords(Decode(bytes), {{1, KEY_A, 0, 0, 15},
                                  {1, KEY_D, 1, 0, 15},
                                  {2, 0, 3, -4, 15},
                                  {2, 1, 1, 0, 25},
                                  {0, 0, 0, 0, 0}});
}

TEST_F(InputRecorderTest, WithoutMotionOnlyAChangeOfButtonsMakesAMouseRecord)
{
    CInputRecorder recorder;
    recorder.StartRecording(0);
    clock.Advance(0.002);
    Mouse(5, 5, 0);
    // With motion recording off, the 5,5 move with unchanged buttons records nothing; the later
    // button change records that frame's own delta, -2 and 7, at 4 ms.
    recorder.Update(0);
    EXPECT_TRUE(recorder.m_Records.empty());
    clock.Advance(0.002);
    Mouse(-2, 7, 2);
    recorder.Update(0);
    ExpectRecords(recorder.m_Records, {{2, 2, -2, 7, 4}});
    // A second start while recording changes nothing.
    recorder.StartRecording(1);
    // The list and the motion flag keep what the first start set.
    EXPECT_EQ(recorder.m_Records.size(), 1u);
    EXPECT_EQ(recorder.m_bRecordMotion, 0);
}

TEST_F(InputRecorderTest, ReplaysOnTimeAndKeepsTheMouseInsideTheDisplay)
{
    // A display smaller than 800 x 600: the replayed mouse stays inside it.
    core->SetScreenWidth(320);
    core->SetScreenHeight(200);
    // Replay adds each mouse record's delta to the position and clamps it to the screen: at time
    // 0, X goes from 10 + 5000 to 319 and Y to 10 + 20 = 30; at 50 ms, X becomes 319 - 10 = 309
    // and Y is clamped from 30 - 10000 to 0.
    std::vector<InputRecord> records = {
        {1, KEY_S, 0, 1, 0, 0},          {2, 1, 0, 5000, 20, 0},   {2, 0, 0, -10, -10000, 50},
        {1, KEY_S, 0, 0, 0, 50},         {0, 0, 0, 0, 0, 60},      {2, 4, 0, 1, 1, 60},
    };
    WriteRecording("seq.rec", EncodeInputRecording(records));
    // The writer stops at the end record: the record after it is in no file.
    std::vector<uint8_t> bytes = EncodeInputRecording(records);
    ASSERT_EQ(bytes.size(), 16u * 5);
    InputRecord after = {2, 4, 0, 1, 1, 60};
    uint8_t extra[INPUT_RECORD_SIZE];
    EncodeInputRecord(after, extra);
    bytes.insert(bytes.end(), extra, extra + INPUT_RECORD_SIZE);
    // The hand-built file carries a sixth record after the end record, to show the loader stops
    // there as well.
    WriteRecording("seq.rec", bytes);

    MouseX = 10;
    MouseY = 10;
    CInputRecorder recorder;
    // Given as SEQ.rec, the name still finds seq.rec under CMN/CMN; the five records loaded are
    // the four before the end record and the end record itself.
    recorder.Load("Data\\SEQ.rec");
    ASSERT_TRUE(recorder.IsReplaying());
    EXPECT_EQ(recorder.m_Records.size(), 5u);

    // Both records of time 0 play in the same frame, in file order.
    recorder.Update(0);
    EXPECT_TRUE(IsKeyDown(KEY_S));
    EXPECT_EQ(MouseX, 319);
    EXPECT_EQ(MouseY, 30);
    EXPECT_EQ(MouseDeltaX, 5000);
    EXPECT_EQ(MouseButtons, 1u);

    // At 49 ms the records of time 50 have not played; they play once the clock reaches their time
    // exactly.
    clock.Advance(0.049);
    recorder.Update(0);
    EXPECT_TRUE(IsKeyDown(KEY_S));
    clock.Advance(0.001);
    recorder.Update(0);
    EXPECT_FALSE(IsKeyDown(KEY_S));
    EXPECT_EQ(MouseX, 309);
    EXPECT_EQ(MouseY, 0);
    EXPECT_EQ(MouseButtons, 0u);
    EXPECT_TRUE(recorder.IsReplaying());

    clock.Advance(0.010);
    // The end record at 60 ms ends the replay.
    recorder.Update(0);
    EXPECT_FALSE(recorder.IsReplaying());
    clock.Advance(1.0);
    recorder.Update(0);
    EXPECT_EQ(MouseButtons, 0u); // the record after the end is never played
}

// MouseReplaying is the flag shared with the input pump: a successful Load sets it, and it is
// cleared when the replay reaches its end, when Save ends it, and when a recorder is destroyed
// mid-replay.
TEST_F(InputRecorderTest, AReplayHoldsTheMouseFromThePumpUntilItEnds)
{
    const std::vector<InputRecord> records = {{2, 1, 0, 5, 5, 0}, {2, 0, 0, 0, 0, 20}, {0, 0, 0, 0, 0, 30}};
    WriteRecording("held.rec", EncodeInputRecording(records));
    {
        CInputRecorder recorder;
        recorder.Load("Data\\held.rec");
        ASSERT_TRUE(recorder.IsReplaying());
        EXPECT_TRUE(MouseReplaying);
        recorder.Update(0);
        EXPECT_EQ(MouseButtons, 1u);
        clock.Advance(0.030);
        recorder.Update(0);
        EXPECT_FALSE(recorder.IsReplaying());
        EXPECT_FALSE(MouseReplaying);
        // A replay cut short (a save, the recorder going) gives the mouse back too.
        recorder.Load("Data\\held.rec");
        EXPECT_TRUE(MouseReplaying);
        recorder.Save(nullptr);
        EXPECT_FALSE(MouseReplaying);
        recorder.Load("Data\\held.rec");
    }
    EXPECT_FALSE(MouseReplaying);
}

TEST_F(InputRecorderTest, LoadFailuresLeaveTheRecorderIdle)
{
    std::vector<uint8_t> unknown = EncodeInputRecording({{2, 0, 0, 1, 1, 0}, {3, 0, 0, 0, 0, 5}});
    WriteRecording("unknown.rec", unknown);
    struct Case
    {
        const char* name;
        const char* file;
        const char* line;
    } cases[] = {
        {"missing file", "Data\\none.rec", ""},
        {"no name", nullptr, ""},
        {"unknown kind", "Data\\unknown.rec", "Erreur( CInputRecorder \\ Load ) : Erreur enregistrement inconnu"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        capture.Clear();
        CInputRecorder recorder;
        recorder.StartRecording(1);
        // Load ends the recording started here whatever the outcome; a file holding a record of
        // unknown kind 3 is refused whole with a logged error, while the empty expected lines only
        // require the other failures to leave the recorder idle.
        recorder.Load(c.file);
        EXPECT_FALSE(recorder.IsRecording());
        EXPECT_FALSE(recorder.IsReplaying());
        EXPECT_EQ(recorder.m_nReplayIndex, 0u);
        EXPECT_NE(capture.Text().find(c.line), std::string::npos) << capture.Text();
    }
}

TEST_F(InputRecorderTest, AFileWithoutEndRecordIsReplayedToItsLastWholeRecord)
{
    std::vector<uint8_t> bytes = EncodeInputRecording({{2, 0, 0, 4, 0, 0}, {2, 0, 0, 4, 0, 10}});
    bytes.resize(bytes.size() - INPUT_RECORD_SIZE); // no end record
    bytes.insert(bytes.end(), {2, 0, 0, 0, 9, 9});  // and a partial record
    // Two mouse records, the end record cut off, then six stray bytes: Load keeps the two whole
    // records and adds an end record, three in all, and drops the partial tail.
    WriteRecording("cut.rec", bytes);
    MouseX = 0;
    CInputRecorder recorder;
    recorder.Load("Data\\cut.rec");
    ASSERT_TRUE(recorder.IsReplaying());
    EXPECT_EQ(recorder.m_Records.size(), 3u);
    recorder.Update(0);
    clock.Advance(0.010);
    recorder.Update(0);
    // Both deltas of 4 have played, at 0 and 10 ms, and the replay ends in the frame that played
    // the last whole record.
    EXPECT_EQ(MouseX, 8);
    EXPECT_FALSE(recorder.IsReplaying());

    // A load while replaying is ignored.
    recorder.Load("Data\\cut.rec");
    // Replay state is forced by hand so a load of a missing file is tried mid-replay; the index
    // still at 1 shows it was not acted on.
    recorder.m_bReplaying = 1;
    recorder.m_nReplayIndex = 1;
    recorder.Load("Data\\none.rec");
    EXPECT_EQ(recorder.m_nReplayIndex, 1u);
}

TEST_F(InputRecorderTest, SaveEndsRecordingsAndReplays)
{
    CInputRecorder recorder;
    recorder.StartRecording(1);
    // A file that cannot be created: the list gains its end record and recording goes on.
    const std::string bad = dir / "no/such/folder/x.rec";
    // The failed write still appends the end record to the list in memory, and recording carries
    // on.
    recorder.Save(bad.c_str());
    EXPECT_TRUE(recorder.IsRecording());
    ASSERT_EQ(recorder.m_Records.size(), 1u);
    EXPECT_EQ(recorder.m_Records[0].kind, 0);
    // Without a path the recording ends and nothing is written.
    recorder.Save(nullptr);
    EXPECT_FALSE(recorder.IsRecording());

    // Save ends a replay too, even one marked only by the flag.
    recorder.m_bReplaying = 1;
    recorder.Save(nullptr);
    EXPECT_FALSE(recorder.IsReplaying());
}

namespace
{
// Saves a recording longer than the process may write to a file, as on a full disk. Ends the
// process with 0 when the old file kept its bytes, nothing was left beside it and the recording
// went on.
[[noreturn]] void SaveBeyondTheFileSizeLimit(CInputRecorder& recorder, const std::string& folder)
{
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process; 64 bytes is below the recording's size.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string path = folder + "/seq.rec";
    recorder.Save(path.c_str());
    std::vector<std::string> names;
    ListHostFolder(folder, names);
    // The old file must read as before and the folder hold no other entry, so the failed write
    // leaves no partial file beside it.
    bool intact = test::ReadFile(path) == "old sequence" && names == std::vector<std::string>{"seq.rec"};
    std::fprintf(stderr, "%s %s\n", intact ? "intact" : "damaged", recorder.IsRecording() ? "recording" : "stopped");
    std::fflush(stderr);
    // _exit ends the child without running exit handlers or static destructors, so only this code
    // and the printed line decide the outcome.
    _exit(intact && recorder.IsRecording() ? 0 : 1);
}
} // namespace

TEST_F(InputRecorderTest, ASaveThatCannotBeWrittenLeavesTheOldFile)
{
    CInputRecorder recorder;
    recorder.StartRecording(1);
    // Ten 10 ms frames with a move each give ten mouse records, eleven with the end record: 176
    // bytes, well past the 64-byte limit.
    for (int i = 0; i < 10; ++i)
    {
        clock.Advance(0.010);
        Mouse(1, 1, 0);
        recorder.Update(0);
    }
    test::MakeDirs(dir / "seq");
    test::WriteFile(dir / "seq/seq.rec", "old sequence");
    EXPECT_EXIT(SaveBeyondTheFileSizeLimit(recorder, dir / "seq"), ::testing::ExitedWithCode(0), "intact recording");
}

TEST_F(InputRecorderTest, MouseDelayHoldsTheMouseAndPlaysItLate)
{
    MouseX = 100;
    MouseY = 100;
    // With echo off, the shared recorder records and replays at once: each real movement is taken
    // off the mouse and played back 100 ms after it was recorded.
    CWarpItem::StartMouseDelay(100, 0);
    ASSERT_TRUE(CWarpItem::IsMouseDelayRunning());
    CInputRecorder& recorder = CWarpItem::GetMouseRecorder();
    EXPECT_TRUE(recorder.IsRecording());
    EXPECT_TRUE(recorder.IsReplaying());

    clock.Advance(0.010);
    Mouse(7, 3, 0);
    CWarpItem::UpdateMouseDelay();
    // The real movement does not act.
    EXPECT_EQ(MouseX, 100);
    EXPECT_EQ(MouseY, 100);
    EXPECT_EQ(MouseDeltaX, 0);

    clock.Advance(0.099);
    Mouse(0, 0, 0);
    CWarpItem::UpdateMouseDelay();
    EXPECT_EQ(MouseX, 100);
    // The move recorded at 10 ms plays at 110 ms, not at 109: X and Y move by 7 and 3 and the
    // delta reads 7.
    clock.Advance(0.001);
    CWarpItem::UpdateMouseDelay();
    EXPECT_EQ(MouseX, 107);
    EXPECT_EQ(MouseY, 103);
    EXPECT_EQ(MouseDeltaX, 7);
    // Played records are dropped, so the list is empty once everything recorded has been replayed.
    EXPECT_TRUE(recorder.m_Records.empty());

    // A second start while it runs changes nothing; a stop clears both flags.
    CWarpItem::StartMouseDelay(500, 1);
    // The 100 ms delay set by the first start is kept.
    EXPECT_EQ(recorder.m_nEchoDelay, 100u);
    CWarpItem::StopMouseDelay();
    EXPECT_FALSE(CWarpItem::IsMouseDelayRunning());
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_FALSE(recorder.IsReplaying());
}

TEST_F(InputRecorderTest, MouseEchoAddsTheLateMovementToTheRealOne)
{
    MouseX = 100;
    MouseY = 100;
    // With echo on, the real movement acts at once and its copy plays 50 ms later: 100 + 10 = 110
    // at 10 ms, then at 60 ms the real 2 plus the echoed 10 gives 122.
    CWarpItem::StartMouseDelay(50, 1);
    clock.Advance(0.010);
    Mouse(10, 0, 0);
    CWarpItem::UpdateMouseDelay();
    EXPECT_EQ(MouseX, 110); // the real movement stays
    clock.Advance(0.050);
    Mouse(2, 0, 0);
    CWarpItem::UpdateMouseDelay();
    // The real move of this frame plus the echo of the first one.
    EXPECT_EQ(MouseX, 122);
}

TEST_F(InputRecorderTest, ScriptCommandsPlayASequence)
{
    CScriptManager* manager = core->GetScriptManager();
    ASSERT_TRUE(manager->Create(nullptr));
    // The script commands act on the recorder the core holds, so one is installed first;
    // IsSequenceRunning returns a number, 1 during a replay.
    core->SetInputRecorder(new CInputRecorder());
    WriteRecording("seq.rec", EncodeInputRecording({{2, 0, 0, 1, 1, 20}}));
    ASSERT_EQ(manager->ExecuteString("PlaySequence('Data\\\\seq.rec') R = IsSequenceRunning()"), 0);
    int kind = 0;
    CScriptValue value{};
    ASSERT_TRUE(manager->GetValueWithName("R", &kind, &value));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(value.m_fNumber, 1.0f);
    clock.Advance(0.020);
    // The first Update at 20 ms plays the mouse record; after the second the replay is over and
    // the script reads 0.
    core->GetInputRecorder()->Update(0);
    core->GetInputRecorder()->Update(0);
    ASSERT_EQ(manager->ExecuteString("R = IsSequenceRunning()"), 0);
    ASSERT_TRUE(manager->GetValueWithName("R", &kind, &value));
    EXPECT_EQ(value.m_fNumber, 0.0f);
    manager->Destroy();
}
