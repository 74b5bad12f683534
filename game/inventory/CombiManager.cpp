/*
 * Builds the workshop's combination table and runs the combinations in progress over it. Classes
 * (name sets) and rules (input and result slot lists keyed by id) are filled by the Add and Create
 * calls. Matching goes through Accepts and FindInput, which scan slots in order, and the maps'
 * ascending key order breaks ties between rules. StartCombination, AddToCombination and
 * StartDismantling copy a rule into m_Pending under an id from the program-wide counter, also
 * marking the rule table's own slots known. CommitPending copies a combination into m_Performed
 * under the same id, and that id, stored as each result's value, is how a made object finds its
 * record again. The element cursor lives inside each combination, so FirstElement must come before
 * NextElement, GetCursor or FindElement for that id.
 */
#include "game/inventory/CombiManager.h"

#include "core/Core.h"
#include "core/Log.h"

#include <iterator>

// ---------------------------------------------------------------------------------------------
// The program-wide id counter

namespace
{
// The next id to hand out; shared by every manager and changed only by NewCombiId and
// SetCombiIdCounter.
int32_t g_nCombiIdCounter = 0;
}

int32_t NewCombiId()
{
    const int32_t id = g_nCombiIdCounter;
    // Incremented through uint32_t so that 2147483647 wraps to -2147483648 instead of overflowing
    // a signed int.
    g_nCombiIdCounter = int32_t(uint32_t(id) + 1u);
    return id;
}

int32_t GetCombiIdCounter() { return g_nCombiIdCounter; }

void SetCombiIdCounter(int32_t value) { g_nCombiIdCounter = value; }

// ---------------------------------------------------------------------------------------------
// The table

CCombiManager::CCombiManager() { BuildContent(); }

CCombiManager::~CCombiManager() = default;

bool CCombiManager::AddClass(const std::string& className)
{
    // operator[] creates a missing class and clear() empties an existing one, so the answer is
    // always true.
    m_Classes[className].clear();
    return true;
}

bool CCombiManager::AddToClass(const std::string& className, const std::string& objectName)
{
    auto found = m_Classes.find(className);
    // insert().second is false for a name already present; a missing class is not created here.
    return found != m_Classes.end() && found->second.insert(objectName).second;
}

bool CCombiManager::AddClassToClass(const std::string& target, const std::string& source)
{
    auto to = m_Classes.find(target);
    auto from = m_Classes.find(source);
    if (to == m_Classes.end() || from == m_Classes.end())
        return false;
    // A snapshot: members given to the source later do not reach the target.
    to->second.insert(from->second.begin(), from->second.end());
    return true;
}

bool CCombiManager::RemoveFromClass(const std::string& className, const std::string& objectName)
{
    auto found = m_Classes.find(className);
    if (found == m_Classes.end())
        return false;
    found->second.erase(objectName);
    return true;
}

bool CCombiManager::CreateRule(const std::string& ruleId, const char* qiKey)
{
    // operator[] inserts the id if needed, and the reset below wipes any slots from an earlier
    // rule of the same id, so only the last definition survives.
    CCombiRecord& rule = m_Rules[ruleId];
    rule = CCombiRecord();
    rule.m_QIKey = qiKey ? qiKey : "";
    return true;
}

namespace
{
// A text between two marks: without its first and last characters (the last is not examined).
std::string Inside(const std::string& text)
{
    // "(saw)" gives "saw"; an empty or one-character text gives the empty name instead of reaching
    // substr with a bad position.
    return text.size() < 2 ? std::string() : text.substr(1, text.size() - 2);
}

CCombiElement RuleSlot(std::string name, bool tool)
{
    CCombiElement slot;
    // A rule slot carries only its name: value -1, every bit of the time set, and hidden until the
    // player meets it.
    slot.m_Object = CInventoryObject(std::move(name), -1, 0xFFFFFFFFu);
    slot.m_nState = COMBI_HIDDEN;
    slot.m_bTool = tool;
    return slot;
}
} // namespace

bool CCombiManager::AddRuleInput(const std::string& ruleId, const std::string& text)
{
    const bool tool = !text.empty() && text[0] == '(';
    auto rule = m_Rules.find(ruleId);
    if (rule == m_Rules.end())
        return false;
    rule->second.m_Inputs.push_back(RuleSlot(tool ? Inside(text) : text, tool));
    return true;
}

bool CCombiManager::AddRuleResult(const std::string& ruleId, const std::string& text)
{
    std::string name = text;
    if (!text.empty() && text[0] == '[')
    {
        // Entered before the rule is looked up, so even for a rule that does not exist.
        name = Inside(text);
        // The key is the name without brackets, so "[gem]" marks "gem", and the slot below is
        // named "gem" too.
        m_BracketedResults[name] = true;
    }
    auto rule = m_Rules.find(ruleId);
    if (rule == m_Rules.end())
        return false;
    rule->second.m_Results.push_back(RuleSlot(std::move(name), false));
    return true;
}

// The grammar of a rule: the inputs, the separator "=", the results. Two inputs stand before
// t3, which is taken as the separator unexamined, and t4 to t6 are results; "=" in t4 makes t3 a
// third input and t5, t6 results; "=" in t5 makes t3, t4 inputs and t6 the one result. A null
// text is absent: it adds no slot.
bool CCombiManager::AddCombi(const char* ruleId, const char* qiKey, const char* t1, const char* t2, const char* t3,
                             const char* t4, const char* t5, const char* t6)
{
    const std::string id = ruleId ? ruleId : "";
    auto isSeparator = [](const char* text) { return text && std::string(text) == "="; };
    auto input = [&](const char* text) {
        if (text)
            AddRuleInput(id, text);
    };
    auto result = [&](const char* text) {
        if (text)
            AddRuleResult(id, text);
    };
    if (!CreateRule(id, qiKey))
        return false;
    input(t1);
    input(t2);
    // t5 is tested before t4, so with "=" in both, t5 wins and "=" itself becomes the fourth
    // input.
    if (isSeparator(t5))
    {
        input(t3);
        input(t4);
        result(t6);
    }
    else if (isSeparator(t4))
    {
        input(t3);
        result(t5);
        result(t6);
    }
    else
    {
        // Here t3 is skipped unread: AddCombi("Combi001", k, "a", "b", "=", "c", null, null) gives
        // inputs a and b and the single result c.
        result(t4);
        result(t5);
        result(t6);
    }
    return true;
}

bool CCombiManager::IsObjectOfClass(const std::string& className, const std::string& objectName) const
{
    auto found = m_Classes.find(className);
    return found != m_Classes.end() && found->second.count(objectName) != 0;
}

bool CCombiManager::IsBracketedResult(const std::string& name) const { return m_BracketedResults.count(name) != 0; }

const CCombiRecord* CCombiManager::GetRule(const std::string& ruleId) const
{
    auto found = m_Rules.find(ruleId);
    return found == m_Rules.end() ? nullptr : &found->second;
}

void CCombiManager::CheckUnknownObjects() const
{
    CCore* core = CCore::GetCore();
    // With no core, every name counts as unknown and is logged.
    auto known = [core](const std::string& name) { return core && core->FindItem(name.c_str()); };
    auto unknownObject = [&](const std::string& name) {
        if (!known(name))
            LogPrintf("CCombiManager \\ CheckUnknownObjects: Unknown object '%s'.", name.c_str());
    };
    for (const auto& group : m_Classes)
        for (const std::string& member : group.second)
            unknownObject(member);
    for (const auto& rule : m_Rules)
    {
        for (const CCombiElement& input : rule.second.m_Inputs)
        {
            const std::string& name = input.m_Object.m_Name;
            if (name.empty() || name[0] != '@')
                unknownObject(name);
            else if (!m_Classes.count(name))
                LogPrintf("CCombiManager \\ CheckUnknownObjects: Unknown class '%s'.", name.c_str());
        }
        for (const CCombiElement& result : rule.second.m_Results)
        {
            const std::string& name = result.m_Object.m_Name;
            if (name.empty() || name[0] != '@')
                unknownObject(name);
            else
                LogPrintf("CCombiManager \\ CheckUnknownObjects: a combi result is a class ('%s').", name.c_str());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Matching

bool CCombiManager::Accepts(const std::string& slotName, const std::string& objectName) const
{
    // Class membership is tried first, then plain equality, so a slot naming "@tools" accepts any
    // member and also an object named "@tools".
    return IsObjectOfClass(slotName, objectName) || slotName == objectName;
}

int32_t CCombiManager::FindInput(const std::vector<CCombiElement>& slots, const std::string& objectName,
                                 const std::set<size_t>& used) const
{
    // Answers the lowest slot index not in used; callers add each index they take to used, so one
    // object holds each slot.
    for (size_t k = 0; k < slots.size(); ++k)
        if (!used.count(k) && Accepts(slots[k].m_Object.m_Name, objectName))
            return int32_t(k);
    return -1;
}

CCombiRecord* CCombiManager::RuleOf(const CPendingCombi& combi)
{
    if (!combi.m_bHasRule)
        return nullptr;
    // Looked up by id on every call so a table replaced by Load is seen; an id no longer in the
    // table gives null.
    auto found = m_Rules.find(combi.m_RuleId);
    return found == m_Rules.end() ? nullptr : &found->second;
}

namespace
{
// Places an object into a slot: the slot takes its name, value and time and is filled; the tool
// flag stays the rule's.
void Place(CCombiElement& slot, const CInventoryObject& object)
{
    slot.m_Object = object;
    slot.m_nState = COMBI_PLACED;
}

// Marks a slot of the rule table known, when the rule has it.
void MarkKnown(std::vector<CCombiElement>& slots, size_t k)
{
    if (k < slots.size())
        slots[k].m_nState = COMBI_NAMED;
}

CPendingCombi CopyOfRule(const std::string& ruleId, const CCombiRecord& rule)
{
    CPendingCombi combi;
    combi.m_Record = rule;
    combi.m_bHasRule = true;
    combi.m_RuleId = ruleId;
    return combi;
}
} // namespace

bool CCombiManager::StartCombination(const CInventoryObject& a, const CInventoryObject& b, int32_t& id,
                                     int32_t& indexA, int32_t& indexB)
{
    indexA = indexB = -1;
    id = -1;
    // The first rule, in id order, with two different input slots for A and B.
    auto match = m_Rules.begin();
    for (; match != m_Rules.end(); ++match)
    {
        std::set<size_t> used;
        // Example: inputs "@fruit", "knife" with apple in @fruit. A = apple takes slot 0, then B =
        // knife is tried only on the remaining slots and finds slot 1.
        const int32_t slotA = FindInput(match->second.m_Inputs, a.m_Name, used);
        if (slotA < 0)
            continue;
        used.insert(size_t(slotA));
        if (FindInput(match->second.m_Inputs, b.m_Name, used) >= 0)
            break;
    }
    if (match == m_Rules.end())
        return false;

    // Seat A in the first slot that takes it and B in the first other one that takes B.
    CPendingCombi combi = CopyOfRule(match->first, match->second);
    std::vector<CCombiElement>& inputs = combi.m_Record.m_Inputs;
    for (size_t k = 0; k < inputs.size(); ++k)
    {
        const std::string& slotName = inputs[k].m_Object.m_Name;
        // A slot that accepts both objects goes to A. B gets the first slot A did not take, which
        // the search above showed to exist.
        if (indexA == -1 && Accepts(slotName, a.m_Name))
        {
            Place(inputs[k], a);
            // Writes into the rule table, not the copy, so the slot shows as known in every later
            // copy of this rule.
            MarkKnown(match->second.m_Inputs, k);
            indexA = int32_t(k);
        }
        else if (indexB == -1 && Accepts(slotName, b.m_Name))
        {
            Place(inputs[k], b);
            MarkKnown(match->second.m_Inputs, k);
            indexB = int32_t(k);
        }
    }
    // The id is drawn only after a match, so a failed start consumes none.
    id = NewCombiId();
    m_Pending[id] = std::move(combi);
    return true;
}

int32_t CCombiManager::AddToCombination(int32_t id, const CInventoryObject& object)
{
    auto found = m_Pending.find(id);
    if (found == m_Pending.end())
        return -1;
    CPendingCombi& combi = found->second;

    // The first rule, in id order, that holds every placed object and this one.
    auto covers = [&](const CCombiRecord& rule) {
        // Placed objects are matched in their current slot order, each to the lowest free slot of
        // the candidate, before the new object. The current rule is a candidate like any other.
        std::set<size_t> used;
        for (const CCombiElement& slot : combi.m_Record.m_Inputs)
        {
            if (slot.m_nState != COMBI_PLACED)
                continue;
            const int32_t k = FindInput(rule.m_Inputs, slot.m_Object.m_Name, used);
            if (k < 0)
                return false;
            used.insert(size_t(k));
        }
        return FindInput(rule.m_Inputs, object.m_Name, used) >= 0;
    };
    auto match = m_Rules.begin();
    while (match != m_Rules.end() && !covers(match->second))
        ++match;
    if (match == m_Rules.end())
        return -1;

    // Re-seat on the rule's slots: the new object first takes the first open slot that accepts
    // it, the placed ones follow in slot order.
    std::vector<CCombiElement> placed = std::move(combi.m_Record.m_Inputs);
    combi.m_Record.m_Inputs = match->second.m_Inputs;
    std::vector<CCombiElement>& inputs = combi.m_Record.m_Inputs;
    int32_t index = -1;
    for (size_t k = 0; k < inputs.size(); ++k)
    {
        const std::string slotName = inputs[k].m_Object.m_Name;
        // The new object takes only the first open accepting slot; every later slot is left to the
        // placed objects.
        if (index == -1 && inputs[k].m_nState != COMBI_PLACED && Accepts(slotName, object.m_Name))
        {
            Place(inputs[k], object);
            MarkKnown(match->second.m_Inputs, k);
            index = int32_t(k);
            continue;
        }
        for (auto p = placed.begin(); p != placed.end(); ++p)
            if (p->m_nState == COMBI_PLACED && Accepts(slotName, p->m_Object.m_Name))
            {
                Place(inputs[k], p->m_Object);
                // Erasing the used object keeps it from filling a second slot, and the break is
                // needed because the erase invalidates p.
                placed.erase(p);
                break;
            }
    }
    // Results and key follow the new rule; the cursor and phase keep their old values.
    combi.m_Record.m_Results = match->second.m_Results;
    combi.m_Record.m_QIKey = match->second.m_QIKey;
    combi.m_bHasRule = true;
    combi.m_RuleId = match->first;
    return index;
}

int32_t CCombiManager::ClonePending(int32_t id)
{
    const int32_t newId = NewCombiId();
    // The copy carries the cursor position, phase and rule id along with the slots.
    CPendingCombi copy = m_Pending[id];
    m_Pending[newId] = std::move(copy);
    return newId;
}

int32_t CCombiManager::RemoveFromCombination(int32_t id, const CInventoryObject& object)
{
    CPendingCombi* combi = GetPending(id);
    if (!combi)
        return 0;
    for (CCombiElement& slot : combi->m_Record.m_Inputs)
        if (slot.m_nState == COMBI_PLACED && slot.m_Object.m_Name == object.m_Name)
        {
            // Only the state changes: the slot keeps the removed object's name, value and time, so
            // it no longer shows the rule's class name.
            slot.m_nState = COMBI_NAMED;
            return 0;
        }
    return -1;
}

bool CCombiManager::AreAllInputsFilled(int32_t id) const
{
    const CPendingCombi* combi = GetPending(id);
    if (!combi)
        return false;
    // An empty input list counts as filled.
    for (const CCombiElement& slot : combi->m_Record.m_Inputs)
        if (slot.m_nState != COMBI_PLACED)
            return false;
    return true;
}

bool CCombiManager::HasFilledInput(int32_t id) const
{
    const CPendingCombi* combi = GetPending(id);
    if (!combi)
        return false;
    for (const CCombiElement& slot : combi->m_Record.m_Inputs)
        if (slot.m_nState == COMBI_PLACED)
            return true;
    return false;
}

int32_t CCombiManager::RemovePending(int32_t id)
{
    if (!m_Pending.count(id))
        return 0;
    // The neighbour is found before the erase because NextPendingId and PrevPendingId need the id
    // still in the map.
    int32_t neighbour = NextPendingId(id);
    if (neighbour == -1)
        neighbour = PrevPendingId(id);
    m_Pending.erase(id);
    return neighbour;
}

CPendingCombi* CCombiManager::GetPending(int32_t id)
{
    auto found = m_Pending.find(id);
    return found == m_Pending.end() ? nullptr : &found->second;
}

const CPendingCombi* CCombiManager::GetPending(int32_t id) const
{
    auto found = m_Pending.find(id);
    return found == m_Pending.end() ? nullptr : &found->second;
}

std::string CCombiManager::GetPendingRuleId(int32_t id) const
{
    const CPendingCombi* combi = GetPending(id);
    return combi && combi->m_bHasRule ? combi->m_RuleId : std::string();
}

void CCombiManager::CommitPending(int32_t id)
{
    CPendingCombi* combi = GetPending(id);
    if (!combi)
        return;
    // Null when the combination has no rule or its rule left the table; the results are made all
    // the same.
    CCombiRecord* rule = RuleOf(*combi);
    std::vector<CCombiElement>& results = combi->m_Record.m_Results;
    for (size_t k = 0; k < results.size(); ++k)
    {
        results[k].m_nState = COMBI_PLACED;
        // The combination id becomes each made object's value, which FirstPerformedElement and
        // StartDismantling use as the key into m_Performed.
        results[k].m_Object.m_nValue = id;
        if (rule)
            MarkKnown(rule->m_Results, k);
    }
    // A second commit of the same id replaces the earlier copy.
    m_Performed[id] = *combi;
}

void CCombiManager::MarkResultsFilled(int32_t id)
{
    if (CPendingCombi* combi = GetPending(id))
        for (CCombiElement& result : combi->m_Record.m_Results)
            result.m_nState = COMBI_PLACED;
}

// ---------------------------------------------------------------------------------------------
// The element cursor

int32_t CCombiManager::FirstElementOf(std::map<int32_t, CPendingCombi>& combis, int32_t id, CCombiElement& element)
{
    // Cleared first so every failing path hands back the empty element.
    element = CCombiElement();
    auto found = combis.find(id);
    if (found == combis.end())
        return COMBI_NO_MORE;
    CPendingCombi& combi = found->second;
    // The cursor is stored in the combination, so all callers of the same id share one position.
    combi.m_nCursor = 0;
    if (!combi.m_Record.m_Inputs.empty())
    {
        combi.m_nPhase = COMBI_INPUT;
        element = combi.m_Record.m_Inputs[0];
    }
    else if (!combi.m_Record.m_Results.empty())
    {
        combi.m_nPhase = COMBI_RESULT;
        element = combi.m_Record.m_Results[0];
    }
    else
        combi.m_nPhase = COMBI_NO_MORE;
    return combi.m_nPhase;
}

int32_t CCombiManager::NextElementOf(std::map<int32_t, CPendingCombi>& combis, int32_t id, CCombiElement& element)
{
    element = CCombiElement();
    auto found = combis.find(id);
    if (found == combis.end())
        return COMBI_NO_MORE;
    CPendingCombi& combi = found->second;
    // Trace, two inputs and one result: First gives input 0. Next gives input 1. The next call
    // runs out at cursor 2, resets to 0 and gives result 0. The one after runs out at 1 and
    // answers COMBI_NO_MORE.
    ++combi.m_nCursor;
    if (combi.m_nPhase == COMBI_INPUT)
    {
        if (combi.m_nCursor < combi.m_Record.m_Inputs.size())
        {
            element = combi.m_Record.m_Inputs[combi.m_nCursor];
            return COMBI_INPUT;
        }
        // Reset without a further increment so the results start at index 0.
        combi.m_nCursor = 0;
        combi.m_nPhase = COMBI_RESULT;
    }
    if (combi.m_nPhase == COMBI_RESULT)
    {
        if (combi.m_nCursor < combi.m_Record.m_Results.size())
        {
            element = combi.m_Record.m_Results[combi.m_nCursor];
            return COMBI_RESULT;
        }
        combi.m_nPhase = COMBI_NO_MORE;
    }
    // After COMBI_NO_MORE, further calls only raise the cursor and keep answering COMBI_NO_MORE.
    return COMBI_NO_MORE;
}

int32_t CCombiManager::FirstElement(int32_t id, CCombiElement& element)
{
    return FirstElementOf(m_Pending, id, element);
}

int32_t CCombiManager::NextElement(int32_t id, CCombiElement& element)
{
    return NextElementOf(m_Pending, id, element);
}

int32_t CCombiManager::FirstPerformedElement(const CInventoryObject& object, CCombiElement& element)
{
    // Keyed by the object's value: the combination id that CommitPending gave its results.
    return FirstElementOf(m_Performed, object.m_nValue, element);
}

int32_t CCombiManager::NextPerformedElement(const CInventoryObject& object, CCombiElement& element)
{
    return NextElementOf(m_Performed, object.m_nValue, element);
}

bool CCombiManager::GetCursor(int32_t id, CCombiElement& element) const
{
    element = CCombiElement();
    const CPendingCombi* combi = GetPending(id);
    if (!combi)
        return false;
    // COMBI_NO_MORE selects no list, so a finished cursor answers false.
    const std::vector<CCombiElement>* slots = combi->m_nPhase == COMBI_INPUT    ? &combi->m_Record.m_Inputs
                                              : combi->m_nPhase == COMBI_RESULT ? &combi->m_Record.m_Results
                                                                                : nullptr;
    if (!slots || combi->m_nCursor >= slots->size())
        return false;
    element = (*slots)[combi->m_nCursor];
    return true;
}

int32_t CCombiManager::FindElement(int32_t id, const std::string& name, CCombiElement& element)
{
    // The name is the slot side of Accepts: an element matches when its name equals name or
    // belongs to the class name. The cursor stays on the match for GetCursor; without one it ends
    // at COMBI_NO_MORE.
    for (int32_t phase = FirstElement(id, element); phase != COMBI_NO_MORE; phase = NextElement(id, element))
        if (Accepts(name, element.m_Object.m_Name))
            return phase;
    return COMBI_NO_MORE;
}

bool CCombiManager::FindInputSlot(int32_t id, const CInventoryObject& object, CCombiElement& element) const
{
    return FindInputObject(id, object.m_Name, element);
}

bool CCombiManager::FindInputObject(int32_t id, const std::string& name, CCombiElement& element) const
{
    element = CCombiElement();
    const CPendingCombi* combi = GetPending(id);
    if (!combi)
        return false;
    // An empty used set lets every slot count, filled or not, and the first accepting one wins.
    const int32_t k = FindInput(combi->m_Record.m_Inputs, name, {});
    if (k < 0)
        return false;
    element = combi->m_Record.m_Inputs[size_t(k)];
    return true;
}

bool CCombiManager::FindResultSlot(int32_t id, const CInventoryObject& object, CCombiElement& element) const
{
    element = CCombiElement();
    const CPendingCombi* combi = GetPending(id);
    if (!combi)
        return false;
    // Results use the same matching as inputs, so a result slot named by a class accepts its
    // members.
    const int32_t k = FindInput(combi->m_Record.m_Results, object.m_Name, {});
    if (k < 0)
        return false;
    element = combi->m_Record.m_Results[size_t(k)];
    return true;
}

bool CCombiManager::StartDismantling(const CInventoryObject& object, int32_t& id)
{
    id = -1;
    auto made = m_Performed.find(object.m_nValue);
    if (made != m_Performed.end())
    {
        // The record is moved out and erased, so a made object reopens its own combination once;
        // cursor and phase come along as they were.
        CPendingCombi combi = std::move(made->second);
        m_Performed.erase(made);
        id = NewCombiId();
        m_Pending[id] = std::move(combi);
        return true;
    }
    // Fallback: the first rule, in id order, with a result of exactly that name; classes are not
    // expanded here.
    for (const auto& rule : m_Rules)
        for (const CCombiElement& result : rule.second.m_Results)
            if (result.m_Object.m_Name == object.m_Name)
            {
                id = NewCombiId();
                m_Pending[id] = CopyOfRule(rule.first, rule.second);
                return true;
            }
    return false;
}

bool CCombiManager::AreAllResultsTaken(int32_t id) const
{
    const CPendingCombi* combi = GetPending(id);
    if (!combi)
        return true;
    // A combination without results counts as all taken.
    for (const CCombiElement& result : combi->m_Record.m_Results)
        if (result.m_nState != COMBI_TAKEN)
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Neighbours in id order

int32_t CCombiManager::FirstPendingId() const { return m_Pending.empty() ? -1 : m_Pending.begin()->first; }

int32_t CCombiManager::NextPendingId(int32_t id) const
{
    auto at = m_Pending.find(id);
    // std::next is taken only after end is ruled out; the last id has no next.
    if (at == m_Pending.end() || std::next(at) == m_Pending.end())
        return -1;
    return std::next(at)->first;
}

int32_t CCombiManager::PrevPendingId(int32_t id) const
{
    auto at = m_Pending.find(id);
    // begin has no predecessor, so the first id answers -1.
    if (at == m_Pending.end() || at == m_Pending.begin())
        return -1;
    return std::prev(at)->first;
}

bool CCombiManager::IsFirstPending(int32_t id) const { return !m_Pending.empty() && m_Pending.begin()->first == id; }

bool CCombiManager::IsLastPending(int32_t id) const { return !m_Pending.empty() && m_Pending.rbegin()->first == id; }
