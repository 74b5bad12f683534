// Sound sets: the ambience of scenes and decors, and the sounds of sprite-warp animations, as the
// level file gives them.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CLevelWriter;

// Ambience of a scene or decor. In the level file: int32 count, then per sound: name (stored
// lower-cased, at most 255 characters), volume, pan, pitch, chance (percent), delay (seconds).
class CSceneSoundSet
{
public:
    struct Entry
    {
        std::string name;
        int32_t volume = 0;
        int32_t pan = 0;
        int32_t pitch = 0;
        int32_t chance = 0;
        int32_t delay = 0;
        int32_t last = -1;     // ms, -1 none
        bool created = false;  // the set created the sound in the manager
    };

    virtual ~CSceneSoundSet() = default;
    // Replaces the entries with those of the file; false when the file ends before the set does
    // (the entries read until then are kept).
    bool Load(int file);

    const std::map<int32_t, Entry>& GetEntries() const { return m_Entries; }

private:
    std::map<int32_t, Entry> m_Entries; // by position in the file
};

// The sounds of one sprite-warp animation. In the level file: volume, pitch, chance (int32 each),
// minimum and maximum distance (float each), delay (int32 seconds; -1 once per animation start,
// -2 no delay and never looped), int32 name count, the names.
class CItemSoundSet
{
public:
    // The values as the file holds them.
    struct Data
    {
        int32_t volume = 100;
        int32_t pitch = 0;
        int32_t chance = 100;
        float minDistance = 100.0f;
        float maxDistance = 1000.0f;
        int32_t delay = -1;
        std::vector<std::string> names;
    };

    virtual ~CItemSoundSet() = default;
    // Reads the set; false when the record ends before the set does.
    bool Load(int file);
    static void Write(CLevelWriter& out, const Data& data);

    std::map<std::string, int32_t> m_Names; // name -> created mark
    int32_t m_Volume = 100;
    int32_t m_Pitch = 0;
    int32_t m_Chance = 100;
    float m_MinDistance = 100.0f;
    float m_MaxDistance = 1000.0f;
    int32_t m_Delay = -1;
    int32_t m_Last = -2;
    bool m_bOncePerStart = true;
    bool m_bMayLoop = false;
};
