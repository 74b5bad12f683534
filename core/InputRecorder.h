// Records the keyboard and the mouse frame by frame as time-stamped records, writes them to a
// file, and plays a recording back into the engine's input state.
#pragma once
#include <cstdint>
#include <vector>

// One record of a recording, 16 bytes little-endian in the file.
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

class CInputRecorder
{
public:
    CInputRecorder();
    virtual ~CInputRecorder();

    void StartRecording(uint8_t recordMotion);
    void StartEcho(uint8_t recordMotion, uint32_t delay, uint8_t echoMode);
    void Update(int32_t time);
    void Load(const char* name);
    void Save(const char* path);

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
};
