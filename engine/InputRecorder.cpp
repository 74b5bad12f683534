/*
 * Records keyboard and mouse changes as fixed-size, timestamped records, then replays them later
 * or plays them back with a delay while still recording (the echo). Update runs once a frame and
 * picks the mode from the recording and replaying flags. Recording compares each key with a
 * snapshot and the mouse with the last buttons. Replay and echo write the key tables and mouse
 * globals once a record's time has come. Load and Save move whole sequences, ended by an end
 * record, between the recorder and a file. The mouse position fields are shared by PlayMouse, the
 * echo branch of Record and AccumulateRecorderMouse.
 */
#include "core/InputRecorder.h"

#include "core/Core.h"
#include "core/Log.h"
#include "engine/CoreParts.h"
#include "display/DirectInput.h"
#include "display/Input.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/Files.h"
#include "platform/files/Reader.h"
#include "platform/system/ByteOrder.h"
#include "platform/system/Clock.h"
#include "resources/DataFileSource.h"

#include <cstdio>
#include <cstring>

namespace
{
// The state (0 or 1) of the key of an engine index in the current key tables. Indices past the
// tables name no key.
uint8_t KeyStateOf(int index) { return IsKeyDown(index) ? 1 : 0; }

// Writes through the KeyCodes map from engine index to key code; out-of-range indices and a
// missing map are ignored.
void SetKeyStateOf(int index, uint8_t state)
{
    if (index < 0 || index >= KEY_INDEX_COUNT || !KeyCodes)
        return;
    KeyState[KeyCodes[index]] = state;
}

// The display the replayed mouse stays in.
void DisplaySize(int32_t& width, int32_t& height)
{
    CCore* core = CCore::PeekCore();
    // A missing core or a zero size falls back to 640 by 480.
    width = core && core->GetScreenWidth() ? core->GetScreenWidth() : 640;
    height = core && core->GetScreenHeight() ? core->GetScreenHeight() : 480;
}
} // namespace

// Fixed layout: kind at byte 0 and key at 1, reserved as 16-bit little-endian at 2, then a, b and
// time as 32-bit little-endian at 4, 8 and 12. Signed a and b keep their bit pattern through the
// unsigned cast.
void EncodeInputRecord(const InputRecord& record, uint8_t bytes[INPUT_RECORD_SIZE])
{
    bytes[0] = record.kind;
    bytes[1] = record.key;
    StoreLE16(bytes + 2, record.reserved);
    StoreLE32(bytes + 4, uint32_t(record.a));
    StoreLE32(bytes + 8, uint32_t(record.b));
    StoreLE32(bytes + 12, record.time);
}

namespace
{
// One record's fields, in their file order.
InputRecord ReadInputRecord(CReader& in)
{
    // Reads the fields in exactly the order EncodeInputRecord writes them; both must change
    // together.
    InputRecord record{};
    record.kind = in.U8();
    record.key = in.U8();
    record.reserved = in.U16();
    record.a = in.I32();
    record.b = in.I32();
    record.time = in.U32();
    return record;
}
} // namespace

InputRecord DecodeInputRecord(const uint8_t bytes[INPUT_RECORD_SIZE])
{
    CReader in(bytes, INPUT_RECORD_SIZE);
    return ReadInputRecord(in);
}

// Output stops after the first end record, so later records are dropped. A sequence with no end
// record gets one record of zero bytes appended: three such records give four records' worth of
// bytes.
std::vector<uint8_t> EncodeInputRecording(const std::vector<InputRecord>& records)
{
    std::vector<uint8_t> bytes;
    uint8_t buffer[INPUT_RECORD_SIZE];
    bool ended = false;
    for (const InputRecord& record : records)
    {
        EncodeInputRecord(record, buffer);
        bytes.insert(bytes.end(), buffer, buffer + INPUT_RECORD_SIZE);
        if (record.kind == INPUT_RECORD_END)
        {
            ended = true;
            break;
        }
    }
    if (!ended)
        bytes.insert(bytes.end(), INPUT_RECORD_SIZE, 0);
    return bytes;
}

CInputRecorder::CInputRecorder() = default;
// Only a plain replay (not an echo) hands the mouse back to the device.
CInputRecorder::~CInputRecorder()
{
    if (m_bReplaying && !m_bRecording)
        MouseReplaying = false;
}

// Milliseconds since the time base; unsigned subtraction keeps this right across a timer wrap.
uint32_t CInputRecorder::Now() const { return timeGetTime() - m_nTimeBase; }

// Baseline for Record: only keys whose state differs from this later produce records.
void CInputRecorder::TakeSnapshot()
{
    for (int i = 0; i < 256; ++i)
        m_KeySnapshot[i] = KeyStateOf(i);
}

void CInputRecorder::BeginRecording(uint8_t recordMotion)
{
    TakeSnapshot();
    m_nPositionX = m_nStartX = MouseX;
    m_nPositionY = m_nStartY = MouseY;
    m_nButtons = MouseButtons;
    m_bRecordMotion = recordMotion;
    m_Records.clear();
    m_nTimeBase = m_nLastTime = timeGetTime();
}

void CInputRecorder::StartRecording(uint8_t recordMotion)
{
    if (m_bRecording)
        return;
    BeginRecording(recordMotion);
    m_bRecording = 1;
    m_bReserved = 0;
    m_bReplaying = 0;
}

// Refused only while an echo already runs, so a plain recording can be turned into an echo, which
// restarts it. Each record is played once its time plus delay has passed.
void CInputRecorder::StartEcho(uint8_t recordMotion, uint32_t delay, uint8_t echoMode)
{
    if (m_bRecording && m_bReplaying)
        return;
    BeginRecording(recordMotion);
    m_bRecording = 1;
    m_bReserved = 0;
    m_bReplaying = 1;
    m_nEchoMode = echoMode;
    m_nReplayIndex = 0;
    m_nEchoDelay = delay;
}

// Record runs before Echo, so with a zero delay a change is echoed in the same frame it is
// recorded.
void CInputRecorder::Update(int32_t time)
{
    (void)time;
    if (m_bRecording)
        Record();
    if (m_bReplaying && !m_bRecording)
        Replay();
    if (m_bReplaying && m_bRecording)
        Echo();
}

// Each changed key gives one record holding its new state in a. A mouse record holds the buttons'
// low byte in key and the deltas in a and b.
void CInputRecorder::Record()
{
    for (int i = 0; i < 256; ++i)
    {
        uint8_t state = KeyStateOf(i);
        if (state == m_KeySnapshot[i])
            continue;
        m_KeySnapshot[i] = state;
        m_nLastTime = Now();
        m_Records.push_back({INPUT_RECORD_KEY, uint8_t(i), 0, state, 0, m_nLastTime});
    }
    bool due = (m_bRecordMotion && (MouseDeltaX != 0 || MouseDeltaY != 0)) || MouseButtons != m_nButtons;
    // Updated every frame, whether or not a record is pushed, so a button change is recorded once.
    m_nButtons = MouseButtons;
    if (due)
    {
        m_nLastTime = Now();
        m_Records.push_back({INPUT_RECORD_MOUSE, uint8_t(m_nButtons & 0xFF), 0, MouseDeltaX, MouseDeltaY, m_nLastTime});
    }
    // The echo builds on the real mouse: its position follows the real movement, to which the
    // late movement is added.
    if (m_bReplaying && m_nEchoMode != 0)
    {
        m_nPositionX += MouseDeltaX;
        m_nPositionY += MouseDeltaY;
    }
}

// Plays, in order, every record whose time has come, possibly several in one frame. It waits at
// the first record still in the future, so times must not decrease.
void CInputRecorder::Replay()
{
    while (m_nReplayIndex < m_Records.size())
    {
        const InputRecord& record = m_Records[m_nReplayIndex];
        if (Now() < record.time)
            return;
        if (record.kind == INPUT_RECORD_END)
        {
            m_bReplaying = 0;
            MouseReplaying = false;
            return;
        }
        if (record.kind == INPUT_RECORD_KEY)
            SetKeyStateOf(record.key, record.a != 0 ? 1 : 0);
        else if (record.kind == INPUT_RECORD_MOUSE)
            PlayMouse(record);
        ++m_nReplayIndex;
    }
    // Past the last record: nothing more to play.
    m_bReplaying = 0;
    MouseReplaying = false;
}

void CInputRecorder::Echo()
{
    // Mode 0 pins the real mouse to the start position and clears its deltas, so only the delayed
    // movement moves it.
    if (m_nEchoMode == 0)
    {
        MouseX = m_nStartX;
        MouseY = m_nStartY;
        MouseDeltaX = MouseDeltaY = 0;
    }
    // Records are consumed from the front as they become due; the echo keeps no copy.
    while (!m_Records.empty() && Now() >= m_nEchoDelay + m_Records.front().time)
    {
        if (m_Records.front().kind == INPUT_RECORD_MOUSE)
        {
            PlayMouse(m_Records.front());
            // The echoed position becomes the new pinned position for mode 0.
            m_nStartX = m_nPositionX;
            m_nStartY = m_nPositionY;
        }
        m_Records.erase(m_Records.begin());
    }
}

// Adds the recorded deltas and clamps the result to the display. With width 640, position 630 and
// a = 20: 650 clamps to 639, while MouseDeltaX still reports the full 20.
void CInputRecorder::PlayMouse(const InputRecord& record)
{
    int32_t width, height;
    DisplaySize(width, height);
    MouseButtons = record.key;
    // Wide sums: a recorded movement may be anything.
    int64_t x = int64_t(m_nPositionX) + record.a;
    int64_t y = int64_t(m_nPositionY) + record.b;
    x = x < 0 ? 0 : x > width - 1 ? width - 1 : x;
    y = y < 0 ? 0 : y > height - 1 ? height - 1 : y;
    m_nPositionX = int32_t(x);
    m_nPositionY = int32_t(y);
    MouseX = m_nPositionX;
    MouseY = m_nPositionY;
    MouseDeltaX = record.a;
    MouseDeltaY = record.b;
}

// Ignored while replaying, and stops any recording. The position starts at the current mouse.
void CInputRecorder::Load(const char* name)
{
    if (m_bReplaying)
        return;
    m_bRecording = 0;
    m_bReserved = 0;
    m_nReplayIndex = 0;
    m_nPositionX = MouseX;
    m_nPositionY = MouseY;
    CCore* core = CCore::PeekCore();
    if (!name || !core)
        return;
    CFileManager* files = core->GetFileManager();
    int handle = 0;
    if (!files->Open(&handle, name, "rb"))
    {
        if (handle)
            files->Close(handle);
        return;
    }
    m_Records.clear();
    CDataFileSource source(files, handle);
    CReader in(source);
    bool ended = false;
    bool valid = true;
    // Whole records until the end record or the end of the file; a partial record at the end
    // is not a record.
    while (in.Fits(1, INPUT_RECORD_SIZE))
    {
        InputRecord record = ReadInputRecord(in);
        if (!in.Ok())
            break;
        // A kind beyond the mouse kind makes the whole file rejected, not just that record.
        if (record.kind > INPUT_RECORD_MOUSE)
        {
            valid = false;
            break;
        }
        m_Records.push_back(record);
        if (record.kind == INPUT_RECORD_END)
        {
            ended = true;
            break;
        }
    }
    files->Close(handle);
    if (!valid)
    {
        m_Records.clear();
        LogPrintf("Erreur( CInputRecorder \\ Load ) : Erreur enregistrement inconnu dans %s !\n", name);
        return;
    }
    if (!ended)
        m_Records.push_back({INPUT_RECORD_END, 0, 0, 0, 0, m_Records.empty() ? 0u : m_Records.back().time});
    m_nTimeBase = timeGetTime();
    m_bReplaying = 1;
    // The replay, not the device, moves the mouse and holds its buttons until it ends.
    MouseReplaying = !m_bRecording;
}

void CInputRecorder::Save(const char* path)
{
    if (m_bRecording)
    {
        // While recording, the end record is appended before writing, so the saved file is always
        // ended.
        m_Records.push_back({INPUT_RECORD_END, 0, 0, 0, 0, 0});
        if (path)
        {
            // The sequence replaces the file whole; a file that cannot be written (created,
            // filled or closed) stays as it was and the recording goes on.
            std::vector<uint8_t> bytes = EncodeInputRecording(m_Records);
            std::string error;
            if (!ReplaceFile(ResolvePath(path), bytes.data(), bytes.size(), &error))
            {
                LogPrintf("Erreur( CInputRecorder \\ Save ) : Erreur ecriture %s (%s) !\n", path, error.c_str());
                return;
            }
        }
        m_bRecording = 0;
    }
    // Any replay or echo stops here, whether or not a file was written.
    if (m_bReplaying)
    {
        m_bReplaying = 0;
        MouseReplaying = false;
    }
}

// While recording, adds the real mouse deltas to the recorder's tracked position; it does nothing
// without a core or a recorder.
void AccumulateRecorderMouse()
{
    CCore* core = CCore::PeekCore();
    CInputRecorder* recorder = core ? core->GetInputRecorder() : nullptr;
    if (!recorder || !recorder->m_bRecording)
        return;
    recorder->m_nPositionX += MouseDeltaX;
    recorder->m_nPositionY += MouseDeltaY;
}
