/*
 * Keeps the combination history in one function-local static vector. Adding copies a record only
 * when it has a result other than a lone "NULL". Saving writes a count and then each record.
 * Loading builds a complete new vector before moving it over the old one, so a failed read leaves
 * the history untouched.
 */
#include "game/inventory/CombiHistory.h"

#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"

#include <utility>

namespace
{
// The smallest saved record: its input count, its result count and the QI key's length.
constexpr uint64_t MIN_RECORD_SIZE = 3 * 4;

// A function-local static, so the vector exists on first use from any of these functions, whatever
// the order of static initialisation.
std::vector<CCombiRecord>& History()
{
    static std::vector<CCombiRecord> history;
    return history;
}
} // namespace

bool AddCombiHistory(const CCombiRecord& record)
{
    if (record.m_Results.empty() || (record.m_Results.size() == 1 && record.m_Results[0].m_Object.m_Name == "NULL"))
        return false;
    History().push_back(record);
    return true;
}

void ClearCombiHistory() { History().clear(); }

const std::vector<CCombiRecord>& GetCombiHistory() { return History(); }

bool SaveCombiHistory(save::COutput& out, uint32_t now)
{
    out.I32(int32_t(History().size()));
    for (const CCombiRecord& record : History())
        if (!WriteCombiRecord(out, record, now))
            return false;
    return true;
}

bool LoadCombiHistory(CReader& in, uint32_t now)
{
    int32_t count = 0;
    if (!save::ReadCount(in, MIN_RECORD_SIZE, count))
        return false;
    std::vector<CCombiRecord> records;
    records.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        CCombiRecord record;
        if (!CCombiManager::ReadCombiRecord(in, record, now) || !in.Ok())
            return false;
        records.push_back(std::move(record));
    }
    History() = std::move(records);
    return true;
}
