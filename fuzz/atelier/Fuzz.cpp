// The workshop chunk's reader on any bytes: it never reads outside the input, and what it accepts
// the writer writes back, in a form that reads again to the same bytes.
#include "game/inventory/AtelierSave.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Objectives.h"
#include "platform/files/Reader.h"
#include "platform/system/Clock.h"
#include "scene/SaveFormat.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// Reads a body into an empty store and a new manager at clock 0 and writes it back; false when
// the reader refuses it.
bool Resave(const uint8_t* data, size_t size, save::COutput& out)
{
    ResetInventory();
    RestoreObjectives(-1, -1);
    CCombiManager combis;
    SAtelierChunk chunk;
    CReader in(data, size);
    if (!ReadAtelier(in, chunk, combis, 0))
        return false;
    RestoreAtelier(chunk);
    if (chunk.dragged)
        GetInventory().m_Carried = chunk.dragObject;
    // Everything the reader took fits the writer's limits.
    if (!WriteAtelier(out, GetInventory(), chunk.dragFile, combis, 0))
        std::abort();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool clock = (SetClockSource([] { return uint64_t(0); }), true);
    (void)clock;
    save::COutput first;
    if (!Resave(data, size, first))
        return 0;
    save::COutput second;
    if (!Resave(first.Data().data(), first.Size(), second) || second.Data() != first.Data())
        std::abort();
    return 0;
}
