// Modules, database, dialogues, inventory and printing. Commands whose engine parts are not there
// yet answer as for a missing target.
#include "script/ScriptFunction.h"


extern "C" {
#include <lua.h>
}

int CScriptFunction::StartPuzzle(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::StopPuzzle()
{
    return -1;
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

int CScriptFunction::CreateDatabase(const char* script)
{
    (void)script;
    return -1;
}

int CScriptFunction::DestroyDatabase()
{
    return -1;
}

int CScriptFunction::AddChapter(int handle, int nameId)
{
    (void)handle;
    (void)nameId;
    return -1;
}

int CScriptFunction::AddSubChapter(int chapter, int handle, int third)
{
    (void)chapter;
    (void)handle;
    (void)third;
    return -1;
}

int CScriptFunction::AddCard(int chapter, int subChapter, int card, int text1, int text2, const char* picture, int text3, int text4)
{
    (void)chapter;
    (void)subChapter;
    (void)card;
    (void)text1;
    (void)text2;
    (void)picture;
    (void)text3;
    (void)text4;
    return -1;
}

int CScriptFunction::SetCard(int card)
{
    (void)card;
    return -1;
}

int CScriptFunction::GetNextCard()
{
    return -1;
}

int CScriptFunction::GetPrevCard()
{
    return -1;
}

int CScriptFunction::ShowBaseDoc(const char* kind, int handle)
{
    (void)kind;
    (void)handle;
    return -1;
}

int CScriptFunction::CloseBaseDoc()
{
    return -1;
}

int CScriptFunction::PlayDialog(const char* speaker, int display, int line, BYTE red, BYTE green, BYTE blue)
{
    (void)speaker;
    (void)display;
    (void)line;
    (void)red;
    (void)green;
    (void)blue;
    return -1;
}

int CScriptFunction::PlayMultipleChoiceDialog(const char* name, int a2, int a3, int a4, int a5, int a6, BYTE r1, BYTE g1, BYTE b1, BYTE r2, BYTE g2, BYTE b2)
{
    (void)name;
    (void)a2;
    (void)a3;
    (void)a4;
    (void)a5;
    (void)a6;
    (void)r1;
    (void)g1;
    (void)b1;
    (void)r2;
    (void)g2;
    (void)b2;
    return -1;
}

int CScriptFunction::StopDialog()
{
    return -1;
}

int CScriptFunction::AddInventoryItem(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::SupInventoryItem(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::IsItemInInventory(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::SetDraggedItem(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::RemDraggedItem(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::IsDraggedItem(const char* name)
{
    (void)name;
    return -1;
}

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

int CScriptFunction::PrintDatabase(int flag)
{
    (void)flag;
    return -1;
}

int CScriptFunction::PrintChapter(int chapter, int flag)
{
    (void)chapter;
    (void)flag;
    return -1;
}

int CScriptFunction::PrintCard(int card, int mode)
{
    (void)card;
    (void)mode;
    return -1;
}

int CScriptFunction::SetGreyscale(int flag)
{
    (void)flag;
    return -1;
}

int CScriptFunction::GetGreyscale()
{
    return -1;
}

int CScriptFunction::SetQuality(int quality)
{
    (void)quality;
    return -1;
}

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
