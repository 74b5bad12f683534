/*
 * Serializes a level description into one byte string. CLevelWriter appends little-endian 32-bit
 * integers, floats as their bit patterns, single bytes and strings prefixed by an int32 length to
 * one growing buffer. WriteLevel walks the decors, then their scenes, then the scenes' items in
 * order, and calls WriteSoundSet for each ambience list.
 */
#include "scene/LevelWriter.h"
#include "platform/system/ByteOrder.h"

#include <cstring>

void CLevelWriter::Int32(int32_t value)
{
    AppendLE32(m_Bytes, uint32_t(value));
}

void CLevelWriter::Float(float value)
{
    int32_t bits;
    // memcpy copies the float's bit pattern without aliasing the pointer, so a float goes out as
    // the same four little-endian bytes an int32 holding those bits would.
    std::memcpy(&bits, &value, sizeof bits);
    Int32(bits);
}

void CLevelWriter::Byte(uint8_t value) { m_Bytes.push_back(char(value)); }

void CLevelWriter::String(const std::string& text)
{
    Int32(int32_t(text.size()));
    m_Bytes += text;
}

void WriteSoundSet(CLevelWriter& out, const std::vector<LevelSound>& sounds)
{
    out.Int32(int32_t(sounds.size()));
    for (const LevelSound& s : sounds)
    {
        out.String(s.name);
        out.Int32(s.volume);
        out.Int32(s.pan);
        out.Int32(s.pitch);
        out.Int32(s.chance);
        out.Int32(s.delay);
    }
}

std::string WriteLevel(const LevelDescription& level)
{
    CLevelWriter out;
    out.String(level.name);
    out.Int32(int32_t(level.decors.size()));
    for (const LevelDecor& decor : level.decors)
    {
        out.String(decor.name);
        out.Int32(int32_t(decor.scenes.size()));
        for (const LevelScene& scene : decor.scenes)
        {
            out.Int32(scene.type);
            out.String(scene.name);
            out.String(scene.script);
            out.Float(scene.volume);
            out.Int32(int32_t(scene.items.size()));
            for (const LevelItem& item : scene.items)
            {
                out.String(item.name);
                out.String(item.typeName);
                // With sizeGiven the stored size is written as the prefix, but the data below is
                // appended in full either way.
                out.Int32(item.sizeGiven ? item.size : int32_t(item.data.size()));
                out.Raw(item.data);
            }
            // Type 1 scenes get no sound set, so their record ends right after the items.
            if (scene.type != 1)
                WriteSoundSet(out, scene.sounds);
        }
        WriteSoundSet(out, decor.sounds);
        out.String(decor.dbName);
    }
    return out.Bytes();
}
