// Saved-game commands and the save stream. Without a save manager the commands answer -1 (nil for
// texts, 0 for GetUserdataSav).
#include "script/ScriptFunction.h"
#include "platform/system/ByteOrder.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptObjects.h"
#include "scene/SaveManager.h"
#include "script/lua40/Lua40.h"
#include "script/ScriptManager.h"

#include <lua.h>
#include <string>
#include <utility>

#include <algorithm>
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

// The pieces a text is read in: a length read from a damaged file asks for no more memory than
// the stream holds.
constexpr size_t STREAM_READ_PIECE = 4096;
char g_typeBuffer[2];
std::string g_streamText;
} // namespace

namespace
{
CSaveManager* Saves()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetSaveManager() : nullptr;
}

int Answer(CSaveManager* saves, bool ok) { return saves && ok ? 0 : -1; }

// A game saved or loaded changes what the player sees: the list of saves, or the game itself.
int SavedOrLoaded(CSaveManager* saves, bool ok)
{
    if (CCore* core = CCore::PeekCore())
        core->NoteSightChange();
    return Answer(saves, ok);
}

int AccessGlobalType(lua_State* L)
{
    auto* request = static_cast<std::pair<const char*, int>*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_getglobal(L, request->first);
    request->second = lua_type(L, -1);
    return 0;
}

// The Lua type of a global, LUA_TNIL without a script state.
int GlobalType(const char* name)
{
    CCore* core = CCore::GetCore();
    lua_State* L = core ? core->GetScriptManager()->GetLuaState() : nullptr;
    std::pair<const char*, int> request{name, LUA_TNIL};
    if (!L)
        return LUA_TNIL;
    int top = lua_gettop(L);
    lua40::CProtectedCall(L, AccessGlobalType, &request);
    lua_settop(L, top);
    return request.second;
}

int AddVariableFailed(const char* name, const char* message)
{
    LogPrintf("%s", name ? name : "");
    LogPrintf("\nErreur ( CScriptFunction \\ AddVariableSav ) : %s\n", message);
    return -1;
}
} // namespace

int CScriptFunction::SaveGameSav(int slot, const char* text) { return SaveGameSavUserdata(slot, text, 0); }

int CScriptFunction::SaveGameSavUserdata(int slot, const char* text, int userdata)
{
    CSaveManager* saves = Saves();
    return SavedOrLoaded(saves, saves && saves->Save(slot, text, userdata));
}

int CScriptFunction::RestaureGameSav(int slot) { return RestaureGameSavUserdata(slot, 0); }

int CScriptFunction::RestaureGameSavUserdata(int slot, int userdata)
{
    CSaveManager* saves = Saves();
    return SavedOrLoaded(saves, saves && saves->Load(slot, userdata));
}

int CScriptFunction::QuickSaveSav()
{
    CSaveManager* saves = Saves();
    return SavedOrLoaded(saves, saves && saves->Save(0, nullptr, 0));
}

// The quick save is the file without a name that QuickSaveSav writes (slot -1 on loading).
int CScriptFunction::QuickLoadSav()
{
    CSaveManager* saves = Saves();
    return SavedOrLoaded(saves, saves && saves->Load(-1, 0));
}

int CScriptFunction::SelectGameSav(int slot)
{
    CSaveManager* saves = Saves();
    if (!saves)
        return -1;
    saves->LoadThumbnail(slot);
    return 0;
}

int CScriptFunction::IsEmptySav(int slot)
{
    CSaveManager* saves = Saves();
    if (!saves)
        return -1;
    return saves->IsEmpty(slot) ? 1 : 0;
}

const char* CScriptFunction::GetTextSav(int entry)
{
    CSaveManager* saves = Saves();
    return saves ? saves->GetListText(entry) : nullptr;
}

int CScriptFunction::GetUserdataSav(int slot)
{
    CSaveManager* saves = Saves();
    if (!saves)
        return 0;
    int32_t value = 0;
    if (!saves->GetUserValue(slot, value))
    {
        LogPrintf("Erreur ( CScriptFunction \\ GetUserdataSav ) : erreur de récupération data !\n");
        return -1;
    }
    return value;
}

const char* CScriptFunction::GetSaveTime() { return Saves() ? CSaveManager::FormatSaveTime() : nullptr; }

int CScriptFunction::UpdateGameSav()
{
    CSaveManager* saves = Saves();
    return Answer(saves, saves && saves->CaptureThumbnail());
}

int CScriptFunction::UpdateTextSav(const char* profile)
{
    CSaveManager* saves = Saves();
    if (!saves)
        return -1;
    saves->ListSaves(profile);
    return 0;
}

int CScriptFunction::AddVariableSav(const char* name)
{
    CSaveManager* saves = Saves();
    if (!saves)
        return AddVariableFailed(name, "pointeur de sauvegarde invalide !");
    if (!name)
        return AddVariableFailed(name, "type invalide !");
    int32_t type = 0;
    if (std::strcmp(name, "Inventory") == 0)
        type = SAVE_INVENTORY;
    else
    {
        switch (GlobalType(name))
        {
        case LUA_TNUMBER:
            type = SAVE_NUMBER;
            break;
        case LUA_TSTRING:
            type = SAVE_STRING;
            break;
        case LUA_TTABLE:
            type = SAVE_TABLE;
            break;
        default:
            return AddVariableFailed(name, "type invalide !");
        }
    }
    if (!saves->AddVariable(name, type))
        return AddVariableFailed(name, "Erreur add variable !");
    return 0;
}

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
    g_streamText.clear();
    uint32_t bits;
    if (!ReadLittle32(file, bits))
        return g_streamText.c_str();
    int32_t length = static_cast<int32_t>(bits);
    // The whole text, however long WriteString wrote it: a text cut short would leave its rest in
    // the stream to be read as the records after it, and the saved game would not load. A length
    // past the end of the stream reads what is left.
    size_t wanted = length <= 0 ? 0 : static_cast<size_t>(length);
    char piece[STREAM_READ_PIECE];
    while (wanted > 0)
    {
        const size_t got = std::fread(piece, 1, std::min(wanted, sizeof piece), file);
        g_streamText.append(piece, got);
        if (got == 0)
            break;
        wanted -= got;
    }
    return g_streamText.c_str();
}
