// The save readers on any bytes: the listing of sav-dump and the game's loader (with and without a
// thumbnail; with no chunk owners, a stand-in owner, the vending machine's and the game's own)
// never read outside the input, and the listing gives either a text or a reason. The learned
// ideograms and the combination history of chunk 8 are read in every run: the game's save
// manager owns them from its construction.
#include "game/DialogSystem.h"
#include "game/SaveFile.h"
#include "game/inventory/AtelierSave.h"
#include "game/SaveListing.h"
#include "game/puzzles/DistribRegistry.h"
#include "platform/files/Reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
// A part that reads a length and that many bytes, as the owners' bodies do.
class LengthOwner : public ISaveChunkOwner
{
public:
    bool SaveChunk(save::COutput& out) override
    {
        out.I32(0);
        return true;
    }
    bool LoadChunk(CReader& in) override
    {
        uint32_t length = in.U32();
        return in.Ok() && length <= in.Remaining() && in.Skip(length);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CGameSaveManager* saves = [] {
        auto* manager = new CGameSaveManager();
        manager->CreateThumbnail(20, 4, 3);
        // The vending machine knows a few objects, so that loads set their stocks.
        for (const char* name : {"Key", "Lamp", "Rope"})
            DistribSetObjectPrice(name, 10, 5, 2);
        return manager;
    }();
    static LengthOwner owner;
    for (bool thumbnail : {false, true})
    {
        std::string listing, error;
        bool listed = save::ListSaveFile(data, size, thumbnail, listing, error);
        if (listed == listing.empty() || listed != error.empty())
            std::abort();
        saves->SetChunkOwner(SavePart::Workshop, nullptr);
        saves->SetChunkOwner(SavePart::Dialogues, nullptr);
        saves->SetChunkOwner(SavePart::Vending, nullptr);
        saves->LoadBytes(data, size, thumbnail);
        saves->SetChunkOwner(SavePart::Workshop, &owner);
        saves->SetChunkOwner(SavePart::Dialogues, &owner);
        saves->SetChunkOwner(SavePart::Vending, &DistribSaveOwner());
        saves->LoadBytes(data, size, thumbnail);
        // The game's own parts: the inventory store and the played subjects.
        saves->SetChunkOwner(SavePart::Workshop, &AtelierSaveOwner());
        saves->SetChunkOwner(SavePart::Dialogues, &GetGameDialogSystem());
        saves->LoadBytes(data, size, thumbnail);
    }
    return 0;
}
