// Saved-game commands and the save stream. Commands whose engine parts are not there yet answer as
// for a missing target.
#include "script/ScriptFunction.h"
#include "platform/system/ByteOrder.h"

#include "script/ScriptObjects.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
// The save stream is the open saved-game file, live only while the script's SaveGlobalArray
// or LoadGlobalArray runs. Numbers are little-endian, without alignment.
FILE* LiveStream(void* stream) { return IsScriptObjectLive(stream, "SaveStream") ? static_cast<FILE*>(stream) : nullptr; }

void WriteLittle32(FILE* file, uint32_t value)
{
    unsigned char bytes[4];
    StoreLE32(bytes, value);
    std::fwrite(bytes, 1, 4, file);
}

bool ReadLittle32(FILE* file, uint32_t& value)
{
    unsigned char bytes[4];
    if (std::fread(bytes, 1, 4, file) != 4)
        return false;
    value = LoadLE32(bytes);
    return true;
}

constexpr size_t STREAM_TEXT_SIZE = 4096;
char g_typeBuffer[2];
char g_streamBuffer[STREAM_TEXT_SIZE];
} // namespace

int CScriptFunction::SaveGameSav(int, const char*) { return -1; }

int CScriptFunction::SaveGameSavUserdata(int, const char*, int) { return -1; }

int CScriptFunction::RestaureGameSav(int) { return -1; }

int CScriptFunction::RestaureGameSavUserdata(int, int) { return -1; }

int CScriptFunction::QuickSaveSav()
{
    return -1;
}

int CScriptFunction::QuickLoadSav()
{
    return -1;
}

int CScriptFunction::SelectGameSav(int) { return -1; }

int CScriptFunction::IsEmptySav(int) { return -1; }

const char* CScriptFunction::GetTextSav(int) { return nullptr; }

int CScriptFunction::GetUserdataSav(int slot)
{
    // Without a save manager: 0.
    (void)slot;
    return 0;
}

const char* CScriptFunction::GetSaveTime()
{
    return nullptr;
}

int CScriptFunction::UpdateGameSav()
{
    return -1;
}

int CScriptFunction::UpdateTextSav(const char*) { return -1; }

int CScriptFunction::AddVariableSav(const char*) { return -1; }

void CScriptFunction::WriteNumber(void* stream, float value)
{
    FILE* file = LiveStream(stream);
    if (!file)
        return;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    std::fputc('n', file);
    WriteLittle32(file, bits);
}

void CScriptFunction::WriteString(void* stream, const char* text)
{
    FILE* file = LiveStream(stream);
    if (!file)
        return;
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    std::fputc('s', file);
    WriteLittle32(file, static_cast<uint32_t>(length));
    std::fwrite(text, 1, length, file);
}

void CScriptFunction::WriteTableHeader(void* stream)
{
    if (FILE* file = LiveStream(stream))
        std::fputc('t', file);
}

const char* CScriptFunction::ReadType(void* stream)
{
    FILE* file = LiveStream(stream);
    if (!file)
        return nullptr;
    int c = std::fgetc(file);
    // At the end of the stream the type is the empty text.
    g_typeBuffer[0] = c == EOF ? '\0' : static_cast<char>(c);
    g_typeBuffer[1] = '\0';
    return g_typeBuffer;
}

float CScriptFunction::ReadNumber(void* stream)
{
    FILE* file = LiveStream(stream);
    if (!file)
        return -1.0f;
    uint32_t bits;
    if (!ReadLittle32(file, bits))
        return 0.0f;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

const char* CScriptFunction::ReadString(void* stream)
{
    FILE* file = LiveStream(stream);
    if (!file)
        return nullptr;
    g_streamBuffer[0] = '\0';
    uint32_t bits;
    if (!ReadLittle32(file, bits))
        return g_streamBuffer;
    int32_t length = static_cast<int32_t>(bits);
    // At most 4095 characters: the rest of a longer text stays in the stream.
    size_t wanted = length <= 0 ? 0 : static_cast<size_t>(length);
    if (wanted > STREAM_TEXT_SIZE - 1)
        wanted = STREAM_TEXT_SIZE - 1;
    size_t got = std::fread(g_streamBuffer, 1, wanted, file);
    g_streamBuffer[got] = '\0';
    return g_streamBuffer;
}
