// The combination manager's block reader on any bytes: it never reads outside the input; a refused
// block leaves the manager as it was; an accepted one is written back whole, and that writing
// reads back to the same bytes.
#include "game/inventory/CombiManager.h"
#include "platform/files/Reader.h"
#include "platform/system/Clock.h"
#include "scene/SaveFormat.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
std::vector<unsigned char> Block(const CCombiManager& combis)
{
    save::COutput out;
    if (!combis.Save(out))
        std::abort();
    return out.Data();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A clock that stands still, so that ages write back as they were read.
    static const bool clock = [] {
        SetClockSource([] { return uint64_t(250000) * 1000000ull; });
        return true;
    }();
    (void)clock;
    CCombiManager combis;
    SetCombiIdCounter(17);
    const std::vector<unsigned char> before = Block(combis);
    CReader in(data, size);
    if (!combis.Load(in))
    {
        if (Block(combis) != before)
            std::abort();
        return 0;
    }
    const std::vector<unsigned char> written = Block(combis);
    CCombiManager again{CCombiManager::SEmpty{}};
    CReader back(written.data(), written.size());
    if (!again.Load(back) || !back.AtEnd() || Block(again) != written)
        std::abort();
    return 0;
}
