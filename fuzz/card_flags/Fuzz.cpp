// The card-flag reader on any bytes: it never reads outside the input; a refused block changes no
// flag; an accepted one makes no card, and the flags it leaves write back and read back the same.
#include "game/inventory/DataBase.h"
#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{
std::map<int32_t, uint8_t> Flags(const CDataBase& base)
{
    std::map<int32_t, uint8_t> flags;
    for (const auto& card : base.GetCards())
        flags[card.first] = card.second.m_flag;
    return flags;
}

void Fill(CDataBase& base)
{
    base.AddChapter(1, 0);
    base.AddSubChapter(1, 2, 0);
    CDataBaseCard card;
    card.m_chapter = 1;
    card.m_subChapter = 2;
    for (int32_t handle : {0, 3, 7, 11, -5})
        base.AddCard(handle, &card);
    base.SetCardFlag(7, 0);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDataBase base;
    Fill(base);
    const std::map<int32_t, uint8_t> before = Flags(base);
    CReader in(data, size);
    if (!base.LoadCardFlags(in))
    {
        if (Flags(base) != before)
            std::abort();
        return 0;
    }
    const std::map<int32_t, uint8_t> after = Flags(base);
    if (after.size() != before.size())
        std::abort();
    save::COutput out;
    base.SaveCardFlags(out);
    CDataBase again;
    Fill(again);
    again.SetAllCardFlags(0);
    CReader back(out.Data().data(), out.Size());
    if (!again.LoadCardFlags(back) || !back.AtEnd())
        std::abort();
    // Only the flagged cards are written: the others stay 0 in the copy.
    for (const auto& flag : after)
        if (Flags(again).at(flag.first) != flag.second)
            std::abort();
    return 0;
}
