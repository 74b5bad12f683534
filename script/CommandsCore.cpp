// Core commands: the text-command relay, log, numbers, message boxes, option variables, time,
// paths, cursors, menu queries, display settings, input recording, version, ignored items, focus.
#include "script/ScriptFunction.h"

#include "core/Core.h"
#include "core/InputRecorder.h"
#include "core/Log.h"
#include "display/Input.h"
#include "platform/files/Files.h"
#include "platform/system/Clock.h"
#include "platform/system/Random.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "scene/Interface.h"
#include "scene/ItemInput.h"
#include "scene/SaveManager.h"
#include "scene/Screen.h"
#include "script/lua40/Lua40.h"
#include "script/ScriptManager.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// The layer's shared result buffers, each valid until the next command that writes it: the
// common one (tostring, BuildCmnPath, GetGameVersion), as long as the text it holds (a data path
// is often longer than the 31 characters a fixed buffer would hold), and the memo one
// (GetMemoVar, GetSectionMemoVar), 63 characters at most: longer values are cut.
std::string g_commonBuffer;
char g_memoBuffer[64];

// The returned pointer is the shared string's c_str. Callers must copy it before the next
// tostring, BuildCmnPath or GetGameVersion call replaces the text.
const char* SetCommonBuffer(std::string text)
{
    g_commonBuffer = std::move(text);
    return g_commonBuffer.c_str();
}

// Logs the key, then a fixed message. -1 is the result for every setter failure, including a null
// argument or no core.
int WriteMemoFailed(const char* key)
{
    LogPrintf("%s", key ? key : "");
    LogPrintf("\nErreur ( CScriptFunction \\ SetMemoVar ) : Erreur ecriture variable mémo !\n");
    return -1;
}

// A value that is found but empty is treated like a missing one: it is logged and null is
// returned. Otherwise the value is copied into g_memoBuffer, cut to 63 characters.
const char* ReadMemoResult(const char* key, bool found, const std::string& value)
{
    if (!found || value.empty())
    {
        LogPrintf("%s", key ? key : "");
        LogPrintf("\nErreur ( CScriptFunction \\ GetMemoVar ) : Erreur lecture variable mémo !\n");
        return nullptr;
    }
    std::snprintf(g_memoBuffer, sizeof(g_memoBuffer), "%s", value.c_str());
    return g_memoBuffer;
}

// One get or set request that AccessGlobal receives as its first argument. kind matters only for
// writes. number is filled on every read. text is the destination of a string read and stays null
// for number reads.
struct GlobalAccess
{
    const char* name;
    bool write;
    int kind; // 0 number, 1 string, 2 nil
    double number;
    std::string* text;
    const char* newText;
};

int AccessGlobal(lua_State* L)
{
    // Clearing the stack puts the global fetched below at index 1.
    GlobalAccess* access = static_cast<GlobalAccess*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    if (access->write)
    {
        // kind 1 with a null newText writes nil, the same as kind 2.
        if (access->kind == 0)
            lua_pushnumber(L, access->number);
        else if (access->kind == 1 && access->newText)
            lua_pushstring(L, access->newText);
        else
            lua_pushnil(L);
        lua_setglobal(L, access->name);
        return 0;
    }
    lua_getglobal(L, access->name);
    access->number = lua40::ToNumber(L, 1);
    if (access->text)
    {
        // A truth value reads as Lua 4.0 had it: true is the number 1, false is nil.
        const char* value = lua_isboolean(L, 1) ? (lua_toboolean(L, 1) ? "1" : "")
                            : lua_isnil(L, 1)   ? ""
                                                : lua_tostring(L, 1);
        // lua_tostring gives null for values such as tables and functions, which then read as
        // empty text.
        access->text->assign(value ? value : "");
    }
    return 0;
}

// With no core, no Lua state or no name, nothing is read or written and the out values keep their
// defaults. It returns true in every case.
bool RunGlobalAccess(GlobalAccess& access)
{
    CCore* core = CCore::GetCore();
    lua_State* L = core ? core->GetScriptManager()->GetLuaState() : nullptr;
    if (!L || !access.name)
        return true;
    int top = lua_gettop(L);
    lua40::CProtectedCall(L, AccessGlobal, &access);
    // Restores the caller's stack top so that whatever the protected call leaves behind is
    // dropped.
    lua_settop(L, top);
    return true;
}
} // namespace

const char* CScriptFunction::SendCommand(const char* name, const char* arguments)
{
    CCore* core = CCore::GetCore();
    return core ? core->SendCommand(name, arguments) : nullptr;
}

void CScriptFunction::ExitGame()
{
    if (CCore* core = CCore::GetCore())
        core->ExitGame();
}

// Clamps to [0, width-1]. The max with 0 keeps the range valid when a dimension is 0. For example,
// at width 800, x=900 becomes 799 and x=-5 becomes 0. With no core, the mouse goes to 0,0.
int CScriptFunction::SetMousePos(int x, int y)
{
    // The mouse stays on the display.
    CCore* core = CCore::GetCore();
    int width = core ? core->GetScreenWidth() : 1;
    int height = core ? core->GetScreenHeight() : 1;
    SetMousePosition(std::clamp(x, 0, std::max(width - 1, 0)), std::clamp(y, 0, std::max(height - 1, 0)));
    return 0;
}

void CScriptFunction::Log(const char* text)
{
    // The script's text is written as it stands, never read as a format.
    if (text)
        LogPrintf("%s", text);
}

unsigned CScriptFunction::Random(int n)
{
    return static_cast<unsigned>(GetRandom(n));
}

int CScriptFunction::SeedRandom(int seed)
{
    // With -1, the seed comes from the clock and is returned, so a script can pass it back later
    // to repeat the same sequence.
    if (seed == -1)
        seed = static_cast<int>(timeGetTime());
    CrtSrand(static_cast<unsigned>(seed));
    return seed;
}

int CScriptFunction::ShowMessageHBox(int handle, const char* text, int textId, int flagA, int flagB)
{
    CCore* core = CCore::GetCore();
    // Handle -1 is refused. Any nonzero flag becomes true.
    if (handle == -1 || !core)
        return -1;
    core->ShowMessageHBox(text, textId, flagA != 0, flagB != 0, handle);
    return 0;
}

int CScriptFunction::ShowMessageTBox(int handle, const char* text, const char* text2, int flagA, int flagB)
{
    CCore* core = CCore::GetCore();
    if (handle == -1 || !core)
        return -1;
    core->ShowMessageTBox(text, text2, flagA != 0, flagB != 0, handle);
    return 0;
}

int CScriptFunction::CloseMessageBox()
{
    CCore* core = CCore::GetCore();
    if (!core || !core->GetCurrentInterface())
        return -1;
    core->CloseMessageBox();
    return 0;
}

void CScriptFunction::CreateMask(const char* file)
{
    if (CCore* core = CCore::GetCore())
        core->CreateMask(file);
}

void CScriptFunction::DestroyMask()
{
    if (CCore* core = CCore::GetCore())
        core->DestroyMask();
}

int CScriptFunction::SetSectionMemoVar(const char* section, const char* key, const char* value)
{
    CCore* core = CCore::GetCore();
    // The short-circuit means WriteIniString never sees a null argument. Every failing case
    // reaches WriteMemoFailed.
    if (!core || !section || !key || !value || !core->WriteIniString(section, key, value))
        return WriteMemoFailed(key);
    return 0;
}

const char* CScriptFunction::GetSectionMemoVar(const char* section, const char* key)
{
    CCore* core = CCore::GetCore();
    std::string value;
    bool found = core && section && key && core->ReadIniString(section, key, value);
    return ReadMemoResult(key, found, value);
}

int CScriptFunction::SetMemoVar(const char* key, const char* value)
{
    CCore* core = CCore::GetCore();
    // Writes the same option store that GetMemoVar reads and GfxEngineUpdate writes.
    if (!core || !key || !value || !core->SetOption(key, value))
        return WriteMemoFailed(key);
    return 0;
}

const char* CScriptFunction::GetMemoVar(const char* key)
{
    CCore* core = CCore::GetCore();
    std::string value;
    bool found = core && key && core->GetOption(key, value);
    return ReadMemoResult(key, found, value);
}

unsigned CScriptFunction::GetTime()
{
    CCore* core = CCore::GetCore();
    return core ? static_cast<unsigned>(core->GetTime()) : 0u;
}

const char* CScriptFunction::BuildCmnPath(const char* path)
{
    CCore* core = CCore::GetCore();
    if (!core)
        return SetCommonBuffer(std::string());
    return SetCommonBuffer(core->GetFileManager()->GetRootPath() + "CMN\\CMN\\" + (path ? path : ""));
}

// The steps run in order: reload the main page, clear saved variables, reinit the scripts, reset
// the game. A failing step returns -1 and leaves the earlier steps done.
int CScriptFunction::ReInitGame()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return -1;
    CInterface* page = core->GetMainInterface();
    if (!page || !page->Reload())
        return -1;
    if (CSaveManager* saves = core->GetSaveManager())
        saves->ClearVariables();
    if (!core->GetScriptManager()->ReInit())
        return -1;
    core->ResetGame();
    return 0;
}

int CScriptFunction::SetCursor(int slot, const char* file)
{
    CCore* core = CCore::GetCore();
    return core && core->Cursor(slot, file) ? 0 : -1;
}

void CScriptFunction::ReleaseCursor()
{
    if (CCore* core = CCore::GetCore())
        core->LockCursor();
}

// The cursor is not set here. A "SetCursor" action carrying slot is posted to the main page's
// script, or to -1 when there is no main page.
int CScriptFunction::ChangeCursor(int slot)
{
    CCore* core = CCore::GetCore();
    if (!core || !core->GetCurrentInterface())
        return -1;
    CInterface* page = core->GetMainInterface();
    core->GetScriptManager()->PostActionNotify(page ? page->GetScript() : -1, "dummy", "SetCursor", nullptr, slot);
    return 0;
}

int CScriptFunction::ShowCursor(int flag)
{
    if (CCore* core = CCore::GetCore())
        core->EnableCursor(flag != 0);
    return 0;
}

int CScriptFunction::CenterMouse()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return 0;
    // Halves each dimension and truncates: 1024x768 gives 512,384, and a width of 801 gives 400.
    SetMousePosition(static_cast<int32_t>(float(core->GetScreenWidth()) * 0.5f),
                     static_cast<int32_t>(float(core->GetScreenHeight()) * 0.5f));
    return 0;
}

void CScriptFunction::CenterView(int mode)
{
    if (CCore* core = CCore::GetCore())
        core->SetCenterMouse(mode == 1);
}

CMenu* CScriptFunction::GetMenuPtr()
{
    CCore* core = CCore::GetCore();
    CScreen* menu = core ? core->GetDialog() : nullptr;
    return menu ? menu->GetMenu() : nullptr;
}

int CScriptFunction::GetCurScript()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return -1;
    // A module (puzzle or screen) runs: its page's script.
    if (core->GetOpenPage() && core->GetCurrentInterface())
        return core->GetCurrentInterface()->GetScript();
    CScreen* menu = core->GetDialog();
    return menu ? menu->GetScript() : -1;
}

int CScriptFunction::DisplayMenu(int mode)
{
    CCore* core = CCore::GetCore();
    if (!core)
    {
        LogPrintf("Erreur ( DisplayMenu ) : Erreur pointeur de jeu invalide !");
        return -1;
    }
    // Mode 1 turns on both dialog mode and the forced cursor. Any other mode turns both off.
    core->SetDialogMode(mode == 1);
    core->EnableForcedCursor(mode == 1);
    return 0;
}

int CScriptFunction::IsFileExist(const char* name)
{
    CCore* core = CCore::GetCore();
    if (!core || !name)
        return 0;
    return FileExists(core->GetFileManager()->GetRootPath() + name) ? 1 : 0;
}

const char* CScriptFunction::GetString(int id)
{
    CCore* core = CCore::GetCore();
    return core ? core->GetStringManager()->GetString(static_cast<uint32_t>(id)) : nullptr;
}

int CScriptFunction::tonumber(const char* text)
{
    if (!text)
        return 0;
    // Non-numeric text parses as 0. The range test also fails for NaN, giving INT32_MIN. Otherwise
    // the value is truncated toward zero: "3.9" gives 3, "-3.9" gives -3 and "1e10" gives
    // INT32_MIN.
    double value = std::atof(text);
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int>(value);
}

const char* CScriptFunction::tostring(float value)
{
    // Truncates like tonumber, so 2.7f becomes "2".
    int number = (value > -2147483649.0f && value < 2147483648.0f) ? static_cast<int>(value) : INT32_MIN;
    return SetCommonBuffer(std::to_string(number));
}

void CScriptFunction::ClearInputEvent()
{
    // The left button's click of this frame is taken.
    if (CCore* core = CCore::GetCore())
        iteminput::TakeLeft(core);
}

int CScriptFunction::GfxEngineUpdate(int hardware, int sprites32, int screen32, int resolution, int)
{
    CCore* core = CCore::GetCore();
    if (!core)
        return 1;
    // The four settings are stored as decimal text before the display is rebuilt. The fifth
    // argument is ignored, and 1 is returned even without a core.
    core->SetOption("bUseHardware", std::to_string(hardware).c_str());
    core->SetOption("bUse32BitsSprites", std::to_string(sprites32).c_str());
    core->SetOption("bUse32BitsScreen", std::to_string(screen32).c_str());
    core->SetOption("bScreenResolution", std::to_string(resolution).c_str());
    core->PostRecreateDisplay();
    return 1;
}

int CScriptFunction::ExecuteScript(const char* file)
{
    CCore* core = CCore::GetCore();
    if (!core)
        return -1;
    CScriptManager* manager = core->GetScriptManager();
    // Each call takes a fresh handle and passes no owner. The script is initialized only when
    // creation succeeds, and the handle is not returned.
    int32_t handle = GetNewScriptHandle();
    if (!manager->CreateScript(nullptr, handle, file))
        return -1;
    manager->InitializeScript(handle);
    return 0;
}

int CScriptFunction::IsRenderHardware()
{
    CCore* core = CCore::GetCore();
    return core && core->IsHardware() ? 1 : 0;
}

void CScriptFunction::PlaySequence(const char* file)
{
    CCore* core = CCore::GetCore();
    if (core && core->GetInputRecorder())
        core->GetInputRecorder()->Load(file);
}

int CScriptFunction::IsSequenceRunning()
{
    CCore* core = CCore::GetCore();
    return core && core->GetInputRecorder() && core->GetInputRecorder()->IsReplaying() ? 1 : 0;
}

void CScriptFunction::SetGameVersion(int major, int minor, int build)
{
    if (CCore* core = CCore::GetCore())
        core->SetGameVersion(major, minor, build);
}

const char* CScriptFunction::GetGameVersion()
{
    CCore* core = CCore::GetCore();
    if (!core)
        return nullptr;
    const int* version = core->GetGameVersion();
    char text[40];
    // %1d sets only a minimum width, so numbers are not cut: 1, 10, 3 gives "1.10.3".
    std::snprintf(text, sizeof(text), "%1d.%1d.%1d", version[0], version[1], version[2]);
    return SetCommonBuffer(text);
}

void CScriptFunction::SkipFlips(int count)
{
    if (CCore* core = CCore::GetCore())
        core->SetSkipFlips(count);
}

int CScriptFunction::IsDevMode()
{
    CCore* core = CCore::GetCore();
    return core && core->IsDevMode() ? 1 : 0;
}

void CScriptFunction::ResetIgnoredItemsList()
{
    if (CCore* core = CCore::GetCore())
        core->ResetIgnoredItems();
}

void CScriptFunction::AddIgnoredItem(const char* name)
{
    if (CCore* core = CCore::GetCore())
        core->AddIgnoredItem(name);
}

void CScriptFunction::RemoveIgnoredItem(const char* name)
{
    if (CCore* core = CCore::GetCore())
        core->RemoveIgnoredItem(name);
}

int CScriptFunction::IsIgnoredItem(const char* name)
{
    CCore* core = CCore::GetCore();
    return core && core->IsIgnoredItem(name) ? 1 : 0;
}

void CScriptFunction::ResetFocus()
{
    if (CCore* core = CCore::GetCore())
        core->SetResetFocus(true);
}

int CScriptFunction::And(int a, int b) { return a & b; }

int CScriptFunction::Or(int a, int b) { return a | b; }

bool CScriptFunction::GetGlobalBool(const char* name, bool& out)
{
    GlobalAccess access{name, false, 0, 0.0, nullptr, nullptr};
    RunGlobalAccess(access);
    // Only a value that reads as exactly 1 is true; 2, for example, reads false. SetGlobalBool
    // writes 1 or 0 to match.
    out = access.number == 1.0;
    return true;
}

bool CScriptFunction::GetGlobalNumber(const char* name, float& out)
{
    GlobalAccess access{name, false, 0, 0.0, nullptr, nullptr};
    RunGlobalAccess(access);
    out = static_cast<float>(access.number);
    return true;
}

bool CScriptFunction::GetGlobalString(const char* name, std::string& out)
{
    GlobalAccess access{name, false, 1, 0.0, &out, nullptr};
    // Cleared first, so a skipped read leaves the text empty.
    out.clear();
    RunGlobalAccess(access);
    return true;
}

bool CScriptFunction::SetGlobalBool(const char* name, bool flag)
{
    // Stored as the number 1 or 0, not as a Lua boolean.
    GlobalAccess access{name, true, 0, flag ? 1.0 : 0.0, nullptr, nullptr};
    return RunGlobalAccess(access);
}

bool CScriptFunction::SetGlobalNumber(const char* name, float value)
{
    // The float is widened to double for the write.
    GlobalAccess access{name, true, 0, value, nullptr, nullptr};
    return RunGlobalAccess(access);
}

bool CScriptFunction::SetGlobalString(const char* name, const char* text)
{
    GlobalAccess access{name, true, 1, 0.0, nullptr, text};
    return RunGlobalAccess(access);
}
