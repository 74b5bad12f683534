// Modules, database, dialogues, inventory and printing. Commands whose engine parts are not there
// yet answer as for a missing target.
#include "script/ScriptFunction.h"

#include "core/Core.h"


extern "C" {
#include <lua.h>
}

int CScriptFunction::StartPuzzle(const char* name)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return -1;
    // The factory's answer is not the script's business.
    core->CreateScreen(name);
    return 0;
}

int CScriptFunction::StopPuzzle()
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return -1;
    core->PostClosePage();
    return 0;
}

int CScriptFunction::StopPuzzleIm()
{
    return -1;
}

void CScriptFunction::PausePuzzle()
{
}

void CScriptFunction::ResumePuzzle()
{
}

const char* CScriptFunction::GetPuzzle()
{
    return nullptr;
}

int CScriptFunction::CreateDatabase(const char*) { return -1; }

int CScriptFunction::DestroyDatabase()
{
    return -1;
}

int CScriptFunction::AddChapter(int, int) { return -1; }

int CScriptFunction::AddSubChapter(int, int, int) { return -1; }

int CScriptFunction::AddCard(int, int, int, int, int, const char*, int, int) { return -1; }

int CScriptFunction::SetCard(int) { return -1; }

int CScriptFunction::GetNextCard()
{
    return -1;
}

int CScriptFunction::GetPrevCard()
{
    return -1;
}

int CScriptFunction::ShowBaseDoc(const char*, int) { return -1; }

int CScriptFunction::CloseBaseDoc()
{
    return -1;
}

int CScriptFunction::PlayDialog(const char*, int, int, BYTE, BYTE, BYTE) { return -1; }

int CScriptFunction::PlayMultipleChoiceDialog(const char*, int, int, int, int, int, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE)
{
    return -1;
}

int CScriptFunction::StopDialog()
{
    return -1;
}

int CScriptFunction::AddInventoryItem(const char*) { return -1; }

int CScriptFunction::SupInventoryItem(const char*) { return -1; }

int CScriptFunction::IsItemInInventory(const char*) { return -1; }

int CScriptFunction::SetDraggedItem(const char*) { return -1; }

int CScriptFunction::RemDraggedItem(const char*) { return -1; }

int CScriptFunction::IsDraggedItem(const char*) { return -1; }

int CScriptFunction::HasDraggedItem()
{
    return -1;
}

const char* CScriptFunction::GetDraggedItemName()
{
    return nullptr;
}

void CScriptFunction::UndoDrag()
{
}

int CScriptFunction::CreatePrintManager()
{
    return -1;
}

int CScriptFunction::DestroyPrintManager()
{
    return -1;
}

int CScriptFunction::PrintScreenshot()
{
    return -1;
}

int CScriptFunction::PrintDatabase(int) { return -1; }

int CScriptFunction::PrintChapter(int, int) { return -1; }

int CScriptFunction::PrintCard(int, int) { return -1; }

int CScriptFunction::SetGreyscale(int) { return -1; }

int CScriptFunction::GetGreyscale()
{
    return -1;
}

int CScriptFunction::SetQuality(int) { return -1; }

int CScriptFunction::GetQuality()
{
    return -1;
}

// The database functions read their arguments without checks and answer -1 alone on failure.
int CScriptFunction::LuaSetCurChapter(lua_State* L)
{
    lua_settop(L, 0);
    lua_pushnumber(L, -1);
    return 1;
}

int CScriptFunction::LuaSetCurSubChapter(lua_State* L)
{
    lua_settop(L, 0);
    lua_pushnumber(L, -1);
    return 1;
}

int CScriptFunction::LuaGetCard(lua_State* L)
{
    lua_settop(L, 0);
    lua_pushnumber(L, -1);
    return 1;
}
