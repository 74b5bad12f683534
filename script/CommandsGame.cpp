// Modules, database, dialogues, inventory and printing: the commands that reach the game's side
// of the system through the core (modules, the database, the print manager), the current page
// (dialogue lines, drag and drop, database documents) and the game's interface page made at
// start-up (the inventory). A missing page or manager answers -1. The database and the print manager are the game's: the
// commands reach them through the game's parts (core/GameParts.h).
#include "script/ScriptFunction.h"

#include "core/Core.h"
#include "core/GameParts.h"
#include "scene/Decor.h"
#include "scene/Interface.h"
#include "scene/Item.h"
#include "scene/Scene.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"

extern "C" {
#include <lua.h>
}

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
int Answer(bool done) { return done ? 0 : -1; }

CInterface* CurrentPage()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetCurrentInterface() : nullptr;
}

CInterface* GamePage()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetMainInterface() : nullptr;
}

// The core's database, null when there is none (or no game's parts to reach it).
CDataBase* DataBase()
{
    CCore* core = CCore::GetCore();
    return core && GetGameParts() ? core->GetDataBase() : nullptr;
}

// The core's print manager, null when there is none (or no game's parts to reach it).
CPrintManager* PrintManager()
{
    CCore* core = CCore::GetCore();
    return core && GetGameParts() ? core->GetPrintManager() : nullptr;
}

CItem* CoreItem(const char* name)
{
    CCore* core = CCore::GetCore();
    return core && name ? core->FindItem(name) : nullptr;
}

uint32_t OpaqueColour(BYTE red, BYTE green, BYTE blue)
{
    return 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

// Kinds of database documents, by the names the scripts give them.
const char* const DOCUMENT_KINDS[] = {"INDEX", "CHAPTER", "SUBCHAPTER", "CARD"};

// The sound manager a dialogue line plays in: the current scene's while the scene is active and
// no module runs (or the running one is closing), else the current page's.
CSoundManagerEx* DialogSoundManager(CCore* core)
{
    CScene* scene = core->PeekCurScene();
    CScriptObject* module = core->GetOpenPage();
    if (scene && scene->IsActive() && (!module || module->IsCloseRequested()))
    {
        CDecor* decor = scene->GetDecor();
        CSoundManagerEx* sounds = scene->GetSoundManager() ? scene->GetSoundManager()
                                                           : (decor ? decor->GetSoundManager() : nullptr);
        if (sounds)
            return sounds;
    }
    CInterface* page = core->GetCurrentInterface();
    return page ? page->GetSoundManager() : nullptr;
}
} // namespace

// ---- Modules

int CScriptFunction::StartPuzzle(const char* name)
{
    CCore* core = CCore::GetCore();
    if (core && name)
        core->CreateScreen(name);
    return 0;
}

int CScriptFunction::StopPuzzle()
{
    if (CCore* core = CCore::GetCore())
        core->PostClosePage();
    return 0;
}

int CScriptFunction::StopPuzzleIm()
{
    if (CCore* core = CCore::GetCore())
        core->ClosePage();
    return 0;
}

void CScriptFunction::PausePuzzle()
{
    if (CCore* core = CCore::GetCore())
        core->SuspendPage();
}

void CScriptFunction::ResumePuzzle()
{
    if (CCore* core = CCore::GetCore())
        core->ResumePage();
}

const char* CScriptFunction::GetPuzzle()
{
    CCore* core = CCore::GetCore();
    CScriptObject* module = core ? core->GetOpenPage() : nullptr;
    return module ? module->GetName().c_str() : "";
}

// ---- Database

int CScriptFunction::CreateDatabase(const char* script)
{
    CDataBase* base = DataBase();
    return base ? Answer(GetGameParts()->CreateDataBase(base, script)) : -1;
}

int CScriptFunction::DestroyDatabase()
{
    if (CDataBase* base = DataBase())
        GetGameParts()->DestroyDataBase(base);
    return 0;
}

int CScriptFunction::AddChapter(int handle, int nameId)
{
    CDataBase* base = DataBase();
    return base ? Answer(GetGameParts()->AddChapter(base, handle, nameId)) : -1;
}

int CScriptFunction::AddSubChapter(int chapter, int handle, int third)
{
    CDataBase* base = DataBase();
    return base ? Answer(GetGameParts()->AddSubChapter(base, chapter, handle, third)) : -1;
}

int CScriptFunction::AddCard(int chapter, int subChapter, int card, int text1, int text2, const char* picture,
                             int text3, int text4)
{
    CDataBase* base = DataBase();
    return base ? Answer(GetGameParts()->AddCard(base, chapter, subChapter, card, text1, text2, picture, text3, text4))
                : -1;
}

int CScriptFunction::SetCard(int card)
{
    CDataBase* base = DataBase();
    return base ? Answer(GetGameParts()->SetCurCard(base, card)) : -1;
}

int CScriptFunction::GetNextCard()
{
    CDataBase* base = DataBase();
    return base ? GetGameParts()->GetNextCard(base) : -1;
}

int CScriptFunction::GetPrevCard()
{
    CDataBase* base = DataBase();
    return base ? GetGameParts()->GetPrevCard(base) : -1;
}

int CScriptFunction::ShowBaseDoc(const char* kind, int handle)
{
    CInterface* page = CurrentPage();
    if (!page || !kind)
        return -1;
    for (int32_t code = 0; code < int32_t(sizeof DOCUMENT_KINDS / sizeof DOCUMENT_KINDS[0]); ++code)
        if (std::strcmp(kind, DOCUMENT_KINDS[code]) == 0)
        {
            page->SetDragPos(code, handle);
            return 0;
        }
    return -1;
}

int CScriptFunction::CloseBaseDoc()
{
    CInterface* page = CurrentPage();
    if (!page)
        return -1;
    page->ClearDragPos();
    return 0;
}

// ---- Dialogues

int CScriptFunction::PlayDialog(const char* speaker, int display, int line, BYTE red, BYTE green, BYTE blue)
{
    CCore* core = CCore::GetCore();
    CSoundManagerEx* sounds = core ? DialogSoundManager(core) : nullptr;
    if (!sounds)
        return -1;
    CInterface* page = core->GetCurrentInterface();
    if (line < 0)
    {
        // Nothing to say: the scripts hear at once that the line has ended.
        char name[16];
        std::snprintf(name, sizeof name, "%d", line);
        CScriptManager* scripts = core->GetScriptManager();
        const int32_t script = sounds->GetNotifyScript();
        scripts->SoundNotifyScript(script, name, false, true, 1);
        if (page && page->GetScript() != script)
            scripts->SoundNotifyScript(page->GetScript(), name, false, true, 1);
        return 0;
    }
    if (!page)
        return -1;
    return Answer(page->PlayDialog(speaker, display, line, OpaqueColour(red, green, blue), sounds));
}

int CScriptFunction::PlayMultipleChoiceDialog(const char* name, int a2, int a3, int a4, int a5, int a6, BYTE r1,
                                              BYTE g1, BYTE b1, BYTE r2, BYTE g2, BYTE b2)
{
    CInterface* page = CurrentPage();
    if (!page)
        return -1;
    return Answer(page->PlayDialogText(name, a2, a3, a4, a5, a6, OpaqueColour(r1, g1, b1), OpaqueColour(r2, g2, b2)));
}

int CScriptFunction::StopDialog()
{
    CInterface* page = CurrentPage();
    if (!page)
        return -1;
    page->StopDialog();
    return 0;
}

// ---- Inventory (the game's interface page) and drag and drop (the current page)

int CScriptFunction::AddInventoryItem(const char* name)
{
    CInterface* page = GamePage();
    if (!page)
        return -1;
    return Answer(page->AddItem(CoreItem(name)));
}

int CScriptFunction::SupInventoryItem(const char* name)
{
    CInterface* page = GamePage();
    if (!page || !name)
        return -1;
    return Answer(page->SupItem(name));
}

int CScriptFunction::IsItemInInventory(const char* name)
{
    CInterface* page = GamePage();
    if (!page)
        return -1;
    return name && page->FindItemPtr(name) ? 1 : 0;
}

int CScriptFunction::SetDraggedItem(const char* name)
{
    CInterface* page = CurrentPage();
    if (!page)
        return -1;
    page->Drag(CoreItem(name));
    return 0;
}

int CScriptFunction::RemDraggedItem(const char*)
{
    CInterface* page = CurrentPage();
    if (!page)
        return -1;
    page->Drag(nullptr);
    return 0;
}

int CScriptFunction::IsDraggedItem(const char* name)
{
    CInterface* page = CurrentPage();
    if (!page)
        return -1;
    CItem* item = page->GetDraggedItem();
    return item && name && strcasecmp(item->GetName().c_str(), name) == 0 ? 1 : 0;
}

int CScriptFunction::HasDraggedItem()
{
    CInterface* page = CurrentPage();
    if (!page)
        return -1;
    return page->GetDraggedItem() ? 1 : 0;
}

const char* CScriptFunction::GetDraggedItemName()
{
    CInterface* page = CurrentPage();
    CItem* item = page ? page->GetDraggedItem() : nullptr;
    return item ? item->GetName().c_str() : nullptr;
}

void CScriptFunction::UndoDrag()
{
    if (CInterface* page = CurrentPage())
        page->UndoDrag();
}

// ---- Printing

int CScriptFunction::CreatePrintManager()
{
    CCore* core = CCore::GetCore();
    return core ? Answer(core->BuildPrintManager()) : -1;
}

int CScriptFunction::DestroyPrintManager()
{
    if (CCore* core = CCore::GetCore())
        core->DestroyPrintManager();
    return 0;
}

int CScriptFunction::PrintScreenshot()
{
    CPrintManager* printer = PrintManager();
    return printer && GetGameParts()->PrintScreenshot(printer) ? 0 : -1;
}

int CScriptFunction::PrintDatabase(int flag)
{
    CPrintManager* printer = PrintManager();
    return printer && GetGameParts()->PrintDatabase(printer, flag != 0) ? 0 : -1;
}

int CScriptFunction::PrintChapter(int chapter, int flag)
{
    CPrintManager* printer = PrintManager();
    return printer && GetGameParts()->PrintChapter(printer, chapter, flag != 0) ? 0 : -1;
}

// The card's texts by mode: 0 its text part, 1 its picture part, any other both.
int CScriptFunction::PrintCard(int card, int mode)
{
    CPrintManager* printer = PrintManager();
    CDataBase* base = DataBase();
    CCore* core = CCore::GetCore();
    if (!printer || !base || !core || !core->GetStringManager())
        return -1;
    return GetGameParts()->PrintCard(printer, base, card, mode) ? 0 : -1;
}

int CScriptFunction::SetGreyscale(int flag)
{
    CPrintManager* printer = PrintManager();
    if (!printer)
        return -1;
    GetGameParts()->SetGreyscale(printer, flag != 0);
    return 0;
}

int CScriptFunction::GetGreyscale()
{
    CPrintManager* printer = PrintManager();
    if (!printer)
        return -1;
    return GetGameParts()->GetGreyscale(printer) ? 1 : 0;
}

int CScriptFunction::SetQuality(int quality)
{
    CPrintManager* printer = PrintManager();
    if (!printer)
        return -1;
    GetGameParts()->SetQuality(printer, quality);
    return 0;
}

int CScriptFunction::GetQuality()
{
    CPrintManager* printer = PrintManager();
    if (!printer)
        return -1;
    return GetGameParts()->GetQuality(printer);
}

// The database functions read their arguments without checks and answer -1 alone on failure;
// with no chapters or cards held, every call fails.
// The three database functions read their arguments from the top of the stack and answer either
// their values or a single -1.
namespace
{
int LuaFailure(lua_State* L)
{
    lua_settop(L, 0);
    lua_pushnumber(L, -1);
    return 1;
}

int LuaArgument(lua_State* L, int fromTop) { return static_cast<int>(lua_tonumber(L, lua_gettop(L) + 1 - fromTop)); }
} // namespace

int CScriptFunction::LuaSetCurChapter(lua_State* L)
{
    CDataBase* base = DataBase();
    if (!base || lua_gettop(L) < 1)
        return LuaFailure(L);
    int chapter = -1, subChapter = 0;
    std::string links;
    if (!GetGameParts()->SetCurChapter(base, LuaArgument(L, 1), chapter, links, subChapter))
        return LuaFailure(L);
    lua_settop(L, 0);
    lua_pushnumber(L, chapter);
    lua_pushlstring(L, links.data(), links.size());
    lua_pushnumber(L, subChapter);
    return 3;
}

int CScriptFunction::LuaSetCurSubChapter(lua_State* L)
{
    CDataBase* base = DataBase();
    if (!base || lua_gettop(L) < 2)
        return LuaFailure(L);
    std::string links;
    if (!GetGameParts()->SetCurSubChapter(base, LuaArgument(L, 2), LuaArgument(L, 1), links))
        return LuaFailure(L);
    lua_settop(L, 0);
    lua_pushnumber(L, 0);
    lua_pushlstring(L, links.data(), links.size());
    return 2;
}

int CScriptFunction::LuaGetCard(lua_State* L)
{
    CDataBase* base = DataBase();
    CGameParts::CCardTexts texts;
    if (!base || lua_gettop(L) < 1 || !GetGameParts()->GetCardTexts(base, LuaArgument(L, 1), texts))
        return LuaFailure(L);
    lua_settop(L, 0);
    lua_pushnumber(L, 0);
    for (const std::string* text : {&texts.body, &texts.title, &texts.picture, &texts.pictureText, &texts.pictureLine})
        lua_pushlstring(L, text->data(), text->size());
    return 6;
}
