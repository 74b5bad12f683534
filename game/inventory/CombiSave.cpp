// The combination manager's block of a saved game: the bracketed result names, the rule table with
// its slot states, the pending and the performed combinations, the combination id counter. The
// classes are not saved: they always come from the constructor.
//
// Little-endian int32 values; a text is an int32 length and its bytes (0 to 255 bytes: a reader
// takes no more, and a text is cut at its first zero byte). An object stores its age at the time
// of writing, so it has the same age when read back, however long the game lay on disk.
#include "game/inventory/CombiManager.h"
#include "game/inventory/Inventory.h"

#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"

namespace
{
// The smallest records, for checking a count against the bytes left: a text is its length, an
// element its object (name, age, value), state and tool flag, a record its two counts and key.
constexpr uint64_t MIN_TEXT_SIZE = 4;
constexpr uint64_t MIN_ELEMENT_SIZE = MIN_TEXT_SIZE + 4 * 4;
constexpr uint64_t MIN_RECORD_SIZE = 4 + 4 + MIN_TEXT_SIZE;
constexpr uint64_t MIN_RULE_SIZE = MIN_TEXT_SIZE + MIN_RECORD_SIZE;
constexpr uint64_t MIN_COMBI_SIZE = 4 + MIN_RECORD_SIZE + MIN_TEXT_SIZE + 4;

bool Fits(const std::string& text) { return text.size() <= save::MAX_NAME_LENGTH; }

// A text as a saver writes it; false, with nothing written, when a reader could not take it.
bool WriteText(save::COutput& out, const std::string& text)
{
    if (!Fits(text))
        return false;
    out.String(text);
    return true;
}

bool WriteElements(save::COutput& out, const std::vector<CCombiElement>& elements, uint32_t now)
{
    out.I32(int32_t(elements.size()));
    for (const CCombiElement& element : elements)
    {
        if (!element.m_Object.Write(out, now))
            return false;
        out.I32(element.m_nState);
        out.I32(element.m_bTool ? 1 : 0);
    }
    return true;
}

bool ReadElements(CReader& in, std::vector<CCombiElement>& elements, uint32_t now)
{
    elements.clear();
    int32_t count = 0;
    if (!save::ReadCount(in, MIN_ELEMENT_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        CCombiElement element;
        if (!element.m_Object.Read(in, now))
            return false;
        element.m_nState = in.I32();
        element.m_bTool = in.I32() != 0;
        if (!in.Ok())
            return false;
        elements.push_back(std::move(element));
    }
    return true;
}

// The pending record: the combination record, the id of its rule (empty for none), the phase.
bool WritePendingCombi(save::COutput& out, const CPendingCombi& combi, uint32_t now)
{
    if (!WriteCombiRecord(out, combi.m_Record, now) || !WriteText(out, combi.m_bHasRule ? combi.m_RuleId : ""))
        return false;
    out.I32(combi.m_nPhase);
    return true;
}

// Binds the rule by id in the table just read; the cursor waits for FirstElement.
bool ReadPendingCombi(CReader& in, CPendingCombi& combi, const std::map<std::string, CCombiRecord>& rules,
                      uint32_t now)
{
    std::string ruleId;
    if (!CCombiManager::ReadCombiRecord(in, combi.m_Record, now) || !ReadSavedText(in, ruleId))
        return false;
    combi.m_nPhase = in.I32();
    combi.m_nCursor = 0;
    combi.m_bHasRule = rules.count(ruleId) != 0;
    combi.m_RuleId = combi.m_bHasRule ? ruleId : std::string();
    return in.Ok();
}

bool SaveCombis(save::COutput& out, const std::map<int32_t, CPendingCombi>& combis, uint32_t now)
{
    out.I32(int32_t(combis.size()));
    for (const auto& combi : combis)
    {
        out.I32(combi.first);
        if (!WritePendingCombi(out, combi.second, now))
            return false;
    }
    return true;
}

bool LoadCombis(CReader& in, std::map<int32_t, CPendingCombi>& combis,
                const std::map<std::string, CCombiRecord>& rules, uint32_t now)
{
    int32_t count = 0;
    if (!save::ReadCount(in, MIN_COMBI_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t id = in.I32();
        CPendingCombi combi;
        if (!in.Ok() || !ReadPendingCombi(in, combi, rules, now))
            return false;
        combis[id] = std::move(combi);
    }
    return true;
}

void SaveCombiIdCounter(save::COutput& out) { out.I32(GetCombiIdCounter()); }

bool LoadCombiIdCounter(CReader& in, int32_t& counter)
{
    counter = in.I32();
    return in.Ok();
}

// What a block holds, read whole before the manager changes.
struct SManagerBlock
{
    std::map<std::string, bool> bracketedResults;
    std::map<std::string, CCombiRecord> rules;
    std::map<int32_t, CPendingCombi> pending;
    std::map<int32_t, CPendingCombi> performed;
    int32_t counter = 0;
};

bool LoadBracketedResults(CReader& in, std::map<std::string, bool>& names)
{
    int32_t count = 0;
    if (!save::ReadCount(in, MIN_TEXT_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string name;
        if (!ReadSavedText(in, name))
            return false;
        names[name] = true;
    }
    return true;
}

bool LoadRules(CReader& in, std::map<std::string, CCombiRecord>& rules, uint32_t now)
{
    int32_t count = 0;
    if (!save::ReadCount(in, MIN_RULE_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        std::string id;
        CCombiRecord rule;
        if (!ReadSavedText(in, id) || !CCombiManager::ReadCombiRecord(in, rule, now))
            return false;
        rules[id] = std::move(rule);
    }
    return true;
}
} // namespace

bool WriteCombiRecord(save::COutput& out, const CCombiRecord& record, uint32_t now)
{
    return WriteElements(out, record.m_Inputs, now) && WriteElements(out, record.m_Results, now) &&
           WriteText(out, record.m_QIKey);
}

bool CCombiManager::ReadCombiRecord(CReader& in, CCombiRecord& record, uint32_t now)
{
    return ReadElements(in, record.m_Inputs, now) && ReadElements(in, record.m_Results, now) &&
           ReadSavedText(in, record.m_QIKey);
}

bool CCombiManager::Save(save::COutput& out) const
{
    const uint32_t now = InventoryNow();
    out.I32(int32_t(m_BracketedResults.size()));
    for (const auto& name : m_BracketedResults)
        if (!WriteText(out, name.first))
            return false;
    out.I32(int32_t(m_Rules.size()));
    for (const auto& rule : m_Rules)
        if (!WriteText(out, rule.first) || !WriteCombiRecord(out, rule.second, now))
            return false;
    if (!SaveCombis(out, m_Pending, now) || !SaveCombis(out, m_Performed, now))
        return false;
    SaveCombiIdCounter(out);
    return true;
}

bool CCombiManager::Load(CReader& in)
{
    const uint32_t now = InventoryNow();
    SManagerBlock block;
    // The rules come before the combinations that refer to them.
    if (!LoadBracketedResults(in, block.bracketedResults) || !LoadRules(in, block.rules, now) ||
        !LoadCombis(in, block.pending, block.rules, now) || !LoadCombis(in, block.performed, block.rules, now) ||
        !LoadCombiIdCounter(in, block.counter))
        return false;
    m_BracketedResults = std::move(block.bracketedResults);
    m_Rules = std::move(block.rules);
    m_Pending = std::move(block.pending);
    m_Performed = std::move(block.performed);
    SetCombiIdCounter(block.counter);
    return true;
}
