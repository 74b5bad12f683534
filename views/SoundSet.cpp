#include "views/SoundSet.h"

#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"

#include <cctype>

bool CSceneSoundSet::Load(int file)
{
    m_Entries.clear();
    int32_t count = 0;
    if (!LevelReadInt32(file, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        Entry e;
        bool ok = LevelReadString(file, e.name);
        // The name passes through a 256-byte buffer and is lower-cased.
        if (e.name.size() > 255)
            e.name.resize(255);
        for (char& c : e.name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        ok = LevelReadInt32(file, e.volume) && ok;
        ok = LevelReadInt32(file, e.pan) && ok;
        ok = LevelReadInt32(file, e.pitch) && ok;
        ok = LevelReadInt32(file, e.chance) && ok;
        ok = LevelReadInt32(file, e.delay) && ok;
        if (!ok)
            return false;
        m_Entries[i] = e;
    }
    return true;
}

bool CItemSoundSet::Load(int file)
{
    bool ok = LevelReadInt32(file, m_Volume);
    ok = LevelReadInt32(file, m_Pitch) && ok;
    ok = LevelReadInt32(file, m_Chance) && ok;
    ok = LevelReadFloat(file, m_MinDistance) && ok;
    ok = LevelReadFloat(file, m_MaxDistance) && ok;
    ok = LevelReadInt32(file, m_Delay) && ok;
    m_bOncePerStart = false;
    m_bMayLoop = true;
    if (m_Delay == -2)
    {
        m_Delay = 0;
        m_bMayLoop = false;
    }
    else if (m_Delay == -1)
    {
        m_Delay = 0;
        m_bOncePerStart = true;
    }
    int32_t count = 0;
    ok = LevelReadInt32(file, count) && ok;
    for (int32_t i = 0; ok && i < count; ++i)
    {
        std::string name;
        ok = LevelReadString(file, name);
        if (ok)
            m_Names[name] = 0;
    }
    return ok;
}

void CItemSoundSet::Write(CLevelWriter& out, const Data& data)
{
    out.Int32(data.volume);
    out.Int32(data.pitch);
    out.Int32(data.chance);
    out.Float(data.minDistance);
    out.Float(data.maxDistance);
    out.Int32(data.delay);
    out.Int32(int32_t(data.names.size()));
    for (const std::string& name : data.names)
        out.String(name);
}
