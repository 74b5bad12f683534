#include "game/inventory/CombiManager.h"

namespace
{
int32_t g_nLastCombiId = 0;
}

int32_t NewCombiId() { return ++g_nLastCombiId; }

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
