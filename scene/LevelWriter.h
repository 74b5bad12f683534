// Writing level files: the byte encodings and a whole level from its description.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Little-endian numbers and length-prefixed strings (int32 count, the bytes, no terminator).
class CLevelWriter
{
public:
    void Int32(int32_t value);
    void Float(float value);
    void Byte(uint8_t value);
    void String(const std::string& text);
    void Raw(const std::string& bytes) { m_Bytes += bytes; }
    const std::string& Bytes() const { return m_Bytes; }

private:
    std::string m_Bytes;
};

// One entry of an ambience sound set.
struct LevelSound
{
    std::string name;
    int32_t volume = 100;
    int32_t pan = 0;
    int32_t pitch = 0;
    int32_t chance = 100;
    int32_t delay = 0; // seconds
};

struct LevelItem
{
    std::string name;
    std::string typeName;
    std::string data;       // the type data, as the type's Loader reads it
    bool sizeGiven = false; // write size instead of the length of data
    int32_t size = 0;
};

struct LevelScene
{
    int32_t type = 0; // 0 panorama, 1 without view (no ambience in the file), 2 fixed view
    std::string name;
    std::string script;
    float volume = 100.0f;
    std::vector<LevelItem> items;
    std::vector<LevelSound> sounds;
};

struct LevelDecor
{
    std::string name;
    std::vector<LevelScene> scenes;
    std::vector<LevelSound> sounds;
    std::string dbName; // the .db file without folder and extension
};

struct LevelDescription
{
    std::string name;
    std::vector<LevelDecor> decors;
};

void WriteSoundSet(CLevelWriter& out, const std::vector<LevelSound>& sounds);
std::string WriteLevel(const LevelDescription& level);
