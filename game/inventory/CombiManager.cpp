#include "game/inventory/CombiManager.h"

#include "platform/files/Reader.h"
#include "platform/system/Clock.h"
#include "scene/SaveFormat.h"

#include <iterator>

namespace
{
int32_t g_nLastCombiId = 0;
}

int32_t NewCombiId() { return ++g_nLastCombiId; }

bool CCombiManager::IsObjectOfClass(const char*, const char*) const { return false; }

int32_t CCombiManager::FirstPendingId() const { return m_Pending.empty() ? -1 : m_Pending.begin()->first; }

int32_t CCombiManager::NextPendingId(int32_t id) const
{
    auto next = m_Pending.upper_bound(id);
    return next == m_Pending.end() ? -1 : next->first;
}

int32_t CCombiManager::PrevPendingId(int32_t id) const
{
    auto at = m_Pending.lower_bound(id);
    return at == m_Pending.begin() ? -1 : std::prev(at)->first;
}

int32_t CCombiManager::FirstElement(int32_t id, CCombiElement& element)
{
    auto found = m_Pending.find(id);
    if (found == m_Pending.end())
        return COMBI_NO_MORE;
    found->second.m_nCursor = 0;
    return NextElement(id, element);
}

int32_t CCombiManager::NextElement(int32_t id, CCombiElement& element)
{
    auto found = m_Pending.find(id);
    if (found == m_Pending.end())
        return COMBI_NO_MORE;
    SPending& pending = found->second;
    const size_t inputs = pending.m_Record.m_Inputs.size();
    const size_t results = pending.m_Record.m_Results.size();
    if (pending.m_nCursor >= inputs + results)
        return COMBI_NO_MORE;
    const size_t at = pending.m_nCursor++;
    if (at < inputs)
    {
        element = pending.m_Record.m_Inputs[at];
        return COMBI_INPUT;
    }
    element = pending.m_Record.m_Results[at - inputs];
    return COMBI_RESULT;
}

// ---------------------------------------------------------------------------------------------
// Records in saved games

namespace
{
// The smallest element: an empty name's length, age, value, state and tool flag.
constexpr uint64_t MIN_ELEMENT_SIZE = 5 * 4;

void WriteElements(save::COutput& out, const std::vector<CCombiElement>& elements, uint32_t now)
{
    out.I32(int32_t(elements.size()));
    for (const CCombiElement& element : elements)
    {
        element.m_Object.Write(out, now);
        out.I32(element.m_nState);
        out.I32(element.m_bTool ? 1 : 0);
    }
}

bool ReadElements(CReader& in, std::vector<CCombiElement>& elements, uint32_t now)
{
    const int32_t count = in.I32();
    if (!in.Ok() || count < 0 || !in.Fits(uint64_t(count), MIN_ELEMENT_SIZE))
    {
        in.Fail();
        return false;
    }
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
} // namespace

void WriteCombiRecord(save::COutput& out, const CCombiRecord& record, uint32_t now)
{
    WriteElements(out, record.m_Inputs, now);
    WriteElements(out, record.m_Results, now);
    out.String(record.m_QIKey);
}

bool CCombiManager::ReadCombiRecord(CReader& in, CCombiRecord& record, uint32_t now)
{
    return ReadElements(in, record.m_Inputs, now) && ReadElements(in, record.m_Results, now) &&
           save::ReadText(in, record.m_QIKey, save::MAX_NAME_LENGTH);
}

// ---------------------------------------------------------------------------------------------
// The manager block of a saved game. This manager has no rule table, no bracketed result and no
// performed combination: it writes empty counts for them, and its pending combinations refer to
// no rule (an empty rule id, phase 0).

namespace
{
bool FitsName(const std::string& name) { return name.size() <= save::MAX_NAME_LENGTH; }

bool FitsRecord(const CCombiRecord& record)
{
    for (const auto* elements : {&record.m_Inputs, &record.m_Results})
        for (const CCombiElement& element : *elements)
            if (!FitsName(element.m_Object.m_Name))
                return false;
    return FitsName(record.m_QIKey);
}

bool ReadCount(CReader& in, uint64_t entrySize, int32_t& count)
{
    count = in.I32();
    if (in.Ok() && count >= 0 && in.Fits(uint64_t(count), entrySize))
        return true;
    in.Fail();
    return false;
}

// A combination record: two element counts and the key's length.
constexpr uint64_t MIN_RECORD_SIZE = 3 * 4;
} // namespace

bool CCombiManager::Save(save::COutput& out) const
{
    for (const auto& pending : m_Pending)
        if (!FitsRecord(pending.second.m_Record))
            return false;
    const uint32_t now = timeGetTime();
    out.I32(0); // bracketed results
    out.I32(0); // rules
    out.I32(int32_t(m_Pending.size()));
    for (const auto& pending : m_Pending)
    {
        out.I32(pending.first);
        WriteCombiRecord(out, pending.second.m_Record, now);
        out.String(std::string()); // the rule it refers to
        out.I32(0);                // phase
    }
    out.I32(0); // performed combinations
    out.I32(int32_t(uint32_t(g_nLastCombiId) + 1u));
    return true;
}

bool CCombiManager::Load(CReader& in)
{
    const uint32_t now = timeGetTime();
    int32_t count = 0;
    std::string text;
    if (!ReadCount(in, 4, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
        if (!save::ReadCutText(in, text, save::MAX_NAME_LENGTH))
            return false;
    if (!ReadCount(in, 4 + MIN_RECORD_SIZE, count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        CCombiRecord rule;
        if (!save::ReadCutText(in, text, save::MAX_NAME_LENGTH) || !ReadCombiRecord(in, rule, now))
            return false;
    }
    std::map<int32_t, SPending> loaded;
    for (bool pendingPart : {true, false})
    {
        if (!ReadCount(in, 4 + MIN_RECORD_SIZE + 4 + 4, count))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            const int32_t id = in.I32();
            SPending pending;
            if (!in.Ok() || !ReadCombiRecord(in, pending.m_Record, now) ||
                !save::ReadCutText(in, text, save::MAX_NAME_LENGTH))
                return false;
            in.I32(); // phase
            if (!in.Ok())
                return false;
            if (pendingPart)
                loaded[id] = std::move(pending);
        }
    }
    const int32_t counter = in.I32();
    if (!in.Ok())
        return false;
    m_Pending = std::move(loaded);
    g_nLastCombiId = int32_t(uint32_t(counter) - 1u);
    return true;
}
