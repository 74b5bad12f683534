#include "E2eGameState.h"

#include "E2eDriver.h"
#include "E2eGame.h"
#include "core/Core.h"
#include "game/DialogSystem.h"
#include "game/SaveFile.h"
#include "game/app/GameApp.h"
#include "game/app/Journal.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/IdeogramBook.h"
#include "game/inventory/InGamePage.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Objectives.h"
#include "game/puzzles/DistribRegistry.h"
#include "scene/SaveFormat.h"
#include "scene/Item.h"
#include "scene/Scene.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"

extern "C" {
#include <lua.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace e2e
{
namespace
{
// Writes every variable of the scripts into E2E_STATE as "path=value" lines, each table walked
// once, in the order of its keys, so that two states of the same shape give the same lines.
constexpr const char* DUMP_SCRIPT = R"(
function E2E_DUMP(prefix, t, seen, out)
    local keys = {}
    for k, v in t do
        if prefix ~= "" or strsub("" .. k, 1, 4) ~= "E2E_" then
            tinsert(keys, k)
        end
    end
    sort(keys, function(a, b) if ("" .. a) < ("" .. b) then return 1 end end)
    local i = 1
    while i <= getn(keys) do
        local k = keys[i]
        local v = t[k]
        local kind = type(v)
        local name = prefix .. k
        if kind == "number" or kind == "string" then
            tinsert(out, name .. "=" .. v)
        elseif kind == "boolean" then
            if v then tinsert(out, name .. "=true") else tinsert(out, name .. "=false") end
        elseif kind == "table" and not seen[v] then
            seen[v] = 1
            E2E_DUMP(name .. ".", v, seen, out)
        end
        i = i + 1
    end
end
E2E_STATE = {}
local seen = {}
seen[globals()] = 1
E2E_DUMP("", globals(), seen, E2E_STATE)
)";

void ReadScriptVariables(GameState& state)
{
    RunOrFail(DUMP_SCRIPT);
    lua_State* L = CCore::PeekCore()->GetScriptManager()->GetLuaState();
    lua_getglobal(L, "E2E_STATE");
    const int count = int(lua_objlen(L, -1));
    for (int i = 1; i <= count; ++i)
    {
        lua_rawgeti(L, -1, i);
        const std::string line = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            state[line.substr(0, equals)] = line.substr(equals + 1);
    }
    lua_pop(L, 1);
    RunOrFail("E2E_STATE = nil E2E_DUMP = nil");
}

std::string Hex(const save::COutput& out)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : out.Data())
    {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// A part of the saved game as its owner writes it, in hexadecimal.
std::string SavedPart(ISaveChunkOwner& owner)
{
    save::COutput out;
    if (!owner.SaveChunk(out))
        return "<not saved>";
    return Hex(out);
}

// What the workshop keeps, as a saved game carries it: the objects of the tabs, the arrivals and
// the carried object (each with its value: their ages depend on the time), the workshop's
// bookkeeping, and the combinations pending and performed. The combinations' numbers count on
// through the program and are left out.
void ReadWorkshop(GameState& state)
{
    const CInventoryStore& store = GetInventory();
    auto object = [](const CInventoryObject& o) { return o.m_Name + "(" + std::to_string(o.m_nValue) + ")"; };
    for (int32_t tab = 0; tab < INVENTORY_TABS; ++tab)
        for (const auto& cell : store.m_Tabs[tab])
            if (!cell.second.IsEmpty())
                state["game.workshop.tab" + std::to_string(tab) + "." + std::to_string(cell.first.first) + "," +
                      std::to_string(cell.first.second)] = object(cell.second);
    std::string arrivals;
    for (const CInventoryObject& arrival : store.m_Arrivals)
        arrivals += object(arrival) + " ";
    state["game.workshop.arrivals"] = arrivals;
    state["game.workshop.carried"] = store.m_Carried.IsEmpty() ? "nothing" : object(store.m_Carried);
    state["game.workshop.tab"] = std::to_string(store.m_nCurrentTab);
    state["game.workshop.pending"] =
        std::to_string(store.m_nPendingFormula) + " " + std::to_string(store.m_nPendingDismantling);
    for (const auto& flag : store.m_Flags)
        state["game.workshop.flag." + flag.first] = std::to_string(flag.second);
    std::string performed;
    for (const std::string& rule : store.m_PerformedRules)
        performed += rule + " ";
    state["game.workshop.performed"] = performed;

    IInGamePage* page = GetInGamePage();
    const CCombiManager* combis = page ? page->GetCombiManager() : nullptr;
    if (!combis)
    {
        state["game.combinations"] = "no manager";
        return;
    }
    std::string bracketed, rules, pending, done;
    for (const auto& result : combis->m_BracketedResults)
        bracketed += result.first + " ";
    for (const auto& rule : combis->m_Rules)
        rules += rule.first + " ";
    for (const auto& combi : combis->m_Pending)
        pending += combi.second.m_RuleId + " ";
    for (const auto& combi : combis->m_Performed)
        done += combi.second.m_RuleId + " ";
    state["game.combinations.bracketed"] = bracketed;
    state["game.combinations.rules"] = rules;
    state["game.combinations.pending"] = pending;
    state["game.combinations.performed"] = done;
}

// The combinations performed, oldest first, as their records read: each object with its value,
// state and tool flag, and the QI key. The objects' ages are left out: they count from the time
// each was taken, which a load sets anew from the age it saved.
std::string CombinationsMade()
{
    auto elements = [](const std::vector<CCombiElement>& list) {
        std::string text;
        for (const CCombiElement& element : list)
            text += element.m_Object.m_Name + "(" + std::to_string(element.m_Object.m_nValue) + "," +
                    std::to_string(element.m_nState) + (element.m_bTool ? ",tool" : "") + ") ";
        return text;
    };
    std::string made;
    for (const CCombiRecord& record : GetCombiHistory())
        made += elements(record.m_Inputs) + "-> " + elements(record.m_Results) + "[" + record.m_QIKey + "]; ";
    return made;
}

// The sprite warps of the level that the player takes away: each is ignored once taken.
constexpr const char* TAKEN_FROM_SCENES[] = {
    "DeskKey",          "DeskNote",           "DeskMushroom",          "BenchSangleCourte",
    "BenchSangleMoyenne", "BenchCasserole",   "BenchFruitDeGladiata",  "BenchFruitDeVoracia",
    "BenchBidonDAcide", "BenchCotonLunaire",  "BenchTonneletDePoudre", "BenchBarreDeFer",
    "BenchPlume",       "BenchCaillou",
};

// The seals of the cabinet's drawers, each shown once its puzzle is solved: the cabinet sets them
// as it is built, so they are read while it is the scene.
constexpr const char* SEALS[] = {"SealTaps", "SealGrid", "SealLevers", "SealScale", "SealShapes", "SealEducator"};

// The hall's cans: shown while they stand.
constexpr const char* CANS[] = {"CanA", "CanB", "CanC"};

// The ideogram book's entries in order: a text's id, a picture's file.
std::string BookEntries()
{
    std::string entries;
    for (const CBookEntry& entry : GetBookEntries())
        entries += (entry.m_nKind == BOOK_TEXT ? std::to_string(entry.m_nTextId) : entry.m_SpriteFile) + " ";
    return entries;
}

void ReadGameParts(GameState& state)
{
    CCore* core = CCore::PeekCore();
    auto* page = dynamic_cast<CGameInterface*>(core->GetMainInterface());
    if (!page)
        Fail("no game page to read the game's state from");

    const SJournalState& journal = GetJournal();
    state["game.journal.pages"] = std::to_string(journal.currentPage) + "/" + std::to_string(journal.pageCount);
    for (size_t i = 0; i < journal.entries.size(); ++i)
    {
        const SJournalEntry& entry = journal.entries[i];
        state["game.journal." + std::to_string(i)] =
            std::to_string(entry.kind) + " " + std::to_string(entry.id) + " " + entry.text1 + " | " + entry.text2;
    }
    ReadWorkshop(state);
    state["game.saved.conversations"] = SavedPart(GetGameDialogSystem());
    state["game.saved.ideograms"] = SavedPart(IdeogramSaveOwner());
    state["game.saved.vending"] = SavedPart(DistribSaveOwner());
    state["game.combinations.history"] = CombinationsMade();

    // The subjects of a conversation under way: the list of one that has ended is made anew by the
    // next, whatever it held.
    CGameDialogSystem& dialogue = GetGameDialogSystem();
    std::string subjects = "none under way";
    if (dialogue.m_bProposing || dialogue.GetCurrentSubject())
    {
        subjects.clear();
        for (const CDialogSubject& subject : dialogue.GetSubjects())
            subjects += subject.m_Name + " ";
    }
    state["game.conversation.subjects"] = subjects;
    state["game.conversation.proposing"] = dialogue.m_bProposing ? "yes" : "no";

    state["game.qi"] = std::to_string(page->GetQI());
    state["game.money"] = std::to_string(page->m_Argent.m_nValue);
    state["game.objectives"] = std::to_string(GetObjective()) + " " + std::to_string(GetPriorityObjective());
    CItem* held = page->GetDraggedItem();
    state["game.hand"] = held ? held->GetName() : "nothing";
    for (const char* item : TAKEN_FROM_SCENES)
        state[std::string("game.ignored.") + item] = core->IsIgnoredItem(item) ? "yes" : "no";
    std::string targets;
    for (const auto& target : static_cast<CGameApp*>(core)->GetShooter().m_targets)
        targets += target.first + " ";
    state["game.shooter.targets"] = targets;
    const char* sceneName = core->GetCurSceneName();
    if (sceneName && std::string(sceneName) == "Cabinet")
        for (const char* seal : SEALS)
            state[std::string("game.cabinet.") + seal] = core->IsIgnoredItem(seal) ? "hidden" : "shown";
    for (const char* can : CANS)
        state[std::string("game.shown.") + can] = std::to_string(CScriptFunction::IsVisibleItem(can));
    state["game.ideograms.book"] = BookEntries();
    // The view of a panorama; a fixed view has none of its own (the way out of it names the view
    // the panorama then shows).
    CScene* scene = core->PeekCurScene();
    if (scene && scene->GetType() == 0)
    {
        const Heading view = CameraHeading();
        char heading[64];
        std::snprintf(heading, sizeof heading, "%.0f %.0f", std::fabs(view.yaw) < 0.5f ? 0.0f : view.yaw,
                      std::fabs(view.pitch) < 0.5f ? 0.0f : view.pitch);
        state["game.view"] = heading;
    }
    else
        state["game.view"] = scene ? "fixed view" : "no scene";
}

constexpr size_t SHOWN_LENGTH = 96;

// A value as a difference shows it: a long one from a little before where the two first differ,
// cut short.
std::string Shown(const GameState& state, const std::string& name, size_t from)
{
    const auto it = state.find(name);
    if (it == state.end())
        return "nil";
    const std::string& value = it->second;
    if (value.size() <= SHOWN_LENGTH)
        return value;
    from = std::min(from, value.size());
    const std::string part = value.substr(from, SHOWN_LENGTH);
    return (from ? "(from character " + std::to_string(from) + ") ..." : std::string()) + part +
           (from + part.size() < value.size() ? "..." : "");
}

// A little before the first character where the two differ.
size_t FirstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return at > SHOWN_LENGTH / 4 ? at - SHOWN_LENGTH / 4 : 0;
}
} // namespace

GameState ReadGameState()
{
    GameState state;
    ReadScriptVariables(state);
    ReadGameParts(state);
    return state;
}

bool StartsMayDiffer(const std::string& name)
{
    return name == "WARP_1.elapsed" || name == "INTERFACE.controlsUntil" || name == "INTERFACE.lastEvent" ||
           name == "INTERFACE.cursor" || name == "GLOBAL.objectInHand";
}

bool LoadsMayDiffer(const std::string& name)
{
    return StartsMayDiffer(name) || name.rfind("SLOTS.", 0) == 0 || name.rfind("LOAD.", 0) == 0 ||
           name.rfind("SAVE.", 0) == 0 || name.rfind("GAME.", 0) == 0;
}

namespace
{
// Whether the state holds the script table that the name's path begins with: a page's table is
// made when the page first opens.
bool HasTableOf(const GameState& state, const std::string& name)
{
    const size_t dot = name.find('.');
    if (dot == std::string::npos || name.rfind("game.", 0) == 0)
        return true;
    const auto it = state.lower_bound(name.substr(0, dot + 1));
    return it != state.end() && it->first.compare(0, dot + 1, name, 0, dot + 1) == 0;
}
} // namespace

std::string GameStateDifferences(const GameState& first, const GameState& second,
                                 bool (*ignore)(const std::string& name))
{
    std::map<std::string, bool> names;
    for (const auto& entry : first)
        names[entry.first] = true;
    for (const auto& entry : second)
        names[entry.first] = true;
    std::string differences;
    for (const auto& entry : names)
    {
        const std::string& name = entry.first;
        const auto a = first.find(name), b = second.find(name);
        const bool same = a != first.end() && b != second.end() && a->second == b->second;
        if (same || (ignore && ignore(name)) || !HasTableOf(first, name) || !HasTableOf(second, name))
            continue;
        const size_t from = a != first.end() && b != second.end() ? FirstDifference(a->second, b->second) : 0;
        differences += name + ": " + Shown(first, name, from) + " -> " + Shown(second, name, from) + "\n";
    }
    return differences;
}
} // namespace e2e
