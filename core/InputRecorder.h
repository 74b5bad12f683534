// Records the keyboard and the mouse frame by frame as time-stamped records, writes them to a
// file, and plays a recording back into the engine's input state, so that a stretch of play can
// be repeated exactly. The core owns one recorder (development keys and the script command
// PlaySequence); the panorama keeps another for the mouse delay and echo effects, which record
// and replay at once.
//
// A recording file is a run of 16-byte little-endian records ending with an end record:
//   byte 0      kind: 0 end, 1 key, 2 mouse
//   byte 1      key: engine key index; mouse: button mask
//   bytes 2-3   reserved
//   bytes 4-7   key: new state (1 down, 0 up); mouse: dx
//   bytes 8-11  key: 0; mouse: dy
//   bytes 12-15 milliseconds since the recording began
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum InputRecordKind : uint8_t
{
    INPUT_RECORD_END = 0,
    INPUT_RECORD_KEY = 1,
    INPUT_RECORD_MOUSE = 2,
};

// One record of a recording, in memory.
struct InputRecord
{
    uint8_t kind;      // 0 end, 1 key, 2 mouse
    uint8_t key;       // key: engine key index; mouse: button mask
    uint16_t reserved;
    int32_t a;         // key: new state; mouse: dx
    int32_t b;         // key: 0; mouse: dy
    uint32_t time;     // ms since the recording began
};
static_assert(sizeof(InputRecord) == 16, "16-byte records");

constexpr size_t INPUT_RECORD_SIZE = 16;

// The file form of a record and back (little-endian whatever the host).
void EncodeInputRecord(const InputRecord& record, uint8_t bytes[INPUT_RECORD_SIZE]);
InputRecord DecodeInputRecord(const uint8_t bytes[INPUT_RECORD_SIZE]);
// A whole recording in its file form; the records are written up to and including the first end
// record (an end record is added when there is none).
std::vector<uint8_t> EncodeInputRecording(const std::vector<InputRecord>& records);

class CInputRecorder
{
public:
    CInputRecorder();
    virtual ~CInputRecorder();

    // Starts a recording (nothing when one runs). recordMotion: mouse movement alone makes a
    // record; otherwise only a change of the buttons does.
    void StartRecording(uint8_t recordMotion);
    // Records and replays at once: the mouse is played back delay ms late. Mode 0 (delay) holds
    // the real mouse still; another mode (echo) adds the late movement to the real one.
    void StartEcho(uint8_t recordMotion, uint32_t delay, uint8_t echoMode);
    // One frame: record, replay, echo. The time is not used: the recorder reads timeGetTime.
    void Update(int32_t time);
    // Reads a recording through the core's file manager and replays it (nothing while a
    // replay runs). A missing file or a null name leaves the recorder idle; so does a file
    // holding a record of an unknown kind. A file that ends without an end record is replayed
    // to its last record.
    void Load(const char* name);
    // Ends the recording with an end record and writes it to the file (a host path; null writes
    // nothing); ends a replay. A file that cannot be created leaves both flags as they are.
    void Save(const char* path);

    bool IsRecording() const { return m_bRecording != 0; }
    bool IsReplaying() const { return m_bReplaying != 0; }

    uint8_t m_bReplaying = 0;
    uint8_t m_bRecording = 0;
    uint8_t m_bRecordMotion = 0;
    uint8_t m_bReserved = 0;
    uint8_t m_nEchoMode = 0;
    uint8_t m_KeySnapshot[256] = {};
    uint32_t m_nLastTime = 0;
    uint32_t m_nTimeBase = 0;
    int32_t m_nPositionX = 0, m_nPositionY = 0;
    int32_t m_nStartX = 0, m_nStartY = 0;
    uint32_t m_nButtons = 0;
    uint32_t m_nReplayIndex = 0;
    uint32_t m_nEchoDelay = 0;
    std::vector<InputRecord> m_Records;

private:
    void TakeSnapshot();
    void BeginRecording(uint8_t recordMotion);
    void Record();
    void Replay();
    void Echo();
    // Writes a mouse record into the input state: buttons, position (kept inside the display)
    // and the movement of the frame.
    void PlayMouse(const InputRecord& record);
    uint32_t Now() const;
};

// While the core's recorder records, adds the movement of the frame to its position.
void AccumulateRecorderMouse();
