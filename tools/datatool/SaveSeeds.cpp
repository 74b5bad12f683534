// Fuzz seeds of the save reader, made by the game's save writer and the save format's writer.
#include "game/SaveFile.h"
#include "game/inventory/AtelierSave.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/IdeogramBook.h"
#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"
#include "tools/datatool/Datatool.h"

#include <string>
#include <vector>

namespace datatool
{
namespace
{
// The vending machine's part as an empty registry writes it: no entry.
class EmptyVendingOwner : public ISaveChunkOwner
{
public:
    bool SaveChunk(save::COutput& out) override
    {
        out.I32(0);
        return true;
    }
    bool LoadChunk(CReader& in) override { return in.I32() == 0 && in.Ok(); }
};

CCombiElement SeedElement(const char* name, int32_t value, bool tool)
{
    CCombiElement element;
    element.m_Object = CInventoryObject(name, value, 0);
    element.m_nState = COMBI_PLACED;
    element.m_bTool = tool;
    return element;
}

Seeds SaveSeeds()
{
    Seeds seeds;
    auto add = [&](const char* name, const save::COutput& out) { seeds.emplace_back(name, out.Data()); };
    {
        // The game's writer: header, user value and the journal, workshop and state chunks.
        CGameSaveManager saves;
        saves.GetJournal().entries = {{0, 3, "Lettre", "Texte"}, {4, 0, "Sprite", ""}, {7, 0, "", ""}};
        saves.GetJournal().pageCount = 2;
        save::COutput out;
        saves.BuildBytes("Partie", 5, false, out);
        add("game.tmp", out);
    }
    {
        // The game's writer with chunk 8 holding learned ideograms and two history records (one
        // with three inputs and two results).
        ResetIdeogramBook();
        ClearCombiHistory();
        AddKnownIdeogram(8);
        AddKnownIdeogram(3);
        CCombiRecord first;
        first.m_Inputs = {SeedElement("Key", -1, true), SeedElement("Note", -1, false)};
        first.m_Results = {SeedElement("Champignon", 4, false)};
        first.m_QIKey = "QI_Champignon";
        CCombiRecord second;
        second.m_Inputs = {SeedElement("Key", -1, false), SeedElement("Note", -1, false),
                           SeedElement("Champignon", 4, false)};
        second.m_Results = {SeedElement("Note", 5, false), SeedElement("Key", 6, false)};
        AddCombiHistory(first);
        AddCombiHistory(second);
        EmptyVendingOwner vending;
        CGameSaveManager saves;
        saves.SetChunkOwner(SavePart::Vending, &vending);
        save::COutput out;
        saves.BuildBytes("Documents", 0, false, out);
        ResetIdeogramBook();
        ClearCombiHistory();
        add("documents.tmp", out);
    }
    {
        // Every record, a thumbnail of 4 x 3 and a stream of each kind of value.
        save::COutput out;
        out.Bytes("SAV\x01", 4);
        out.I32(7);
        out.String("Nom");
        out.String("05/03/2003 14:07:09");
        out.Bytes("USR", 3);
        out.I32(-1);
        out.I32(4);
        out.I32(3);
        for (int i = 0; i < 12; ++i)
            out.I32(int32_t(0xFF000000u + uint32_t(i) * 0x10101u));
        out.U8(1);
        out.String("Room");
        out.Float(2.0f);
        out.U8(2);
        out.String("Name");
        out.String("Ada");
        out.U8(3);
        out.String("Flag");
        out.U8(1);
        out.U8(4);
        out.String("Key");
        out.U8(5);
        out.U8('t');
        out.U8('s');
        out.String("k");
        out.U8('n');
        out.Float(1.5f);
        out.U8(6);
        out.I32(0);
        out.I32(0);
        out.I32(1);
        out.U8(7);
        SaveAtelier(out); // the workshop of the game's writer: empty
        out.U8(8);
        out.I32(0);
        add("records.001", out);
    }
    return seeds;
}
RegisterSeeds saveSeeds("saves", SaveSeeds);
} // namespace
} // namespace datatool
