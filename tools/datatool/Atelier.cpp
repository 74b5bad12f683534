// The workshop's part of a saved game: "atelier-dump FILE [--resave OUT]" reads a chunk 7 body
// with the game's own reader into an empty store and a new combination manager, at clock 0, lists
// what it read and, asked to, writes the body back with the game's own writer.
#include "tools/datatool/Datatool.h"

#include "game/SaveListing.h"
#include "game/inventory/AtelierSave.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/Inventory.h"
#include "game/inventory/Objectives.h"
#include "platform/files/Reader.h"
#include "platform/system/Clock.h"
#include "scene/SaveFormat.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace datatool
{
namespace
{
// Everything is read and written at clock 0: a stored age is 0 - time acquired.
constexpr uint32_t NOW = 0;

// Fields are separated by spaces and the name is quoted, so a name with spaces still reads as a
// single field.
std::string Object(const CInventoryObject& object)
{
    return save::QuoteText(object.m_Name) + " " + std::to_string(object.m_nValue) + " " +
           std::to_string(object.GetAge(NOW));
}

std::string Element(const CCombiElement& element)
{
    // The tool flag is written as 1 or 0.
    return Object(element.m_Object) + " " + std::to_string(element.m_nState) + " " + (element.m_bTool ? "1" : "0");
}

// Every input line comes before every result line, and each is indented under the record's header.
void Record(std::string& out, const CCombiRecord& record)
{
    for (const CCombiElement& input : record.m_Inputs)
        out += "    in " + Element(input) + "\n";
    for (const CCombiElement& result : record.m_Results)
        out += "    out " + Element(result) + "\n";
}

// A header with the count, then each combination in the map's ascending id order; without a rule
// the rule field is written as a quoted empty text, so the line always has the same fields.
void Combis(std::string& out, const char* title, const std::map<int32_t, CPendingCombi>& combis)
{
    out += std::string(title) + " " + std::to_string(combis.size()) + "\n";
    for (const auto& combi : combis)
    {
        out += "  combi " + std::to_string(combi.first) + " rule=" +
               save::QuoteText(combi.second.m_bHasRule ? combi.second.m_RuleId : std::string()) +
               " phase=" + std::to_string(combi.second.m_nPhase) + " key=" + save::QuoteText(combi.second.m_Record.m_QIKey) +
               "\n";
        Record(out, combi.second.m_Record);
    }
}

// The manager's saved state as it was loaded.
void Manager(std::string& out, const CCombiManager& combis)
{
    // Only the names, which are the map's keys, are listed.
    out += "bracketed " + std::to_string(combis.m_BracketedResults.size()) + "\n";
    for (const auto& name : combis.m_BracketedResults)
        out += "  name " + save::QuoteText(name.first) + "\n";
    out += "rules " + std::to_string(combis.m_Rules.size()) + "\n";
    for (const auto& rule : combis.m_Rules)
    {
        out += "  rule " + save::QuoteText(rule.first) + " key=" + save::QuoteText(rule.second.m_QIKey) + "\n";
        Record(out, rule.second);
    }
    Combis(out, "pending", combis.m_Pending);
    Combis(out, "performed-combis", combis.m_Performed);
    // The counter comes from GetCombiIdCounter, not from this manager object.
    out += "counter " + std::to_string(GetCombiIdCounter()) + "\n";
}

// Sections come in a fixed order: tabs, arrivals, the dragged object, the state, flags, performed
// rules, then the manager, with a trailing-bytes line only when bytes follow the body.
std::string Listing(const SAtelierChunk& chunk, const CCombiManager& combis, uint64_t trailing)
{
    const CInventoryStore& store = GetInventory();
    std::string out = "tabs " + std::to_string(chunk.tabBlocks) + "\n";
    // Every tab gets a line, empty ones included; the cells are gathered first because their count
    // is printed ahead of them.
    for (int32_t tab = 0; tab < INVENTORY_TABS; ++tab)
    {
        std::string cells;
        int32_t count = 0;
        for (const auto& cell : store.m_Tabs[tab])
        {
            // Empty cells are neither counted nor listed.
            if (cell.second.IsEmpty())
                continue;
            ++count;
            // The cell's key pair is printed first, ahead of the object itself.
            cells += "  cell " + std::to_string(cell.first.first) + " " + std::to_string(cell.first.second) + " " +
                     Object(cell.second) + "\n";
        }
        out += "tab " + std::to_string(tab) + " " + std::to_string(count) + "\n" + cells;
    }
    out += "arrivals " + std::to_string(store.m_Arrivals.size()) + "\n";
    for (const CInventoryObject& arrival : store.m_Arrivals)
        out += "  arrival " + Object(arrival) + "\n";
    if (chunk.dragged)
        out += "drag " + Object(chunk.dragObject) + " " + save::QuoteText(chunk.dragFile) + "\n";
    else
        out += "drag none\n";
    // The fields are, in order: the pending formula, the pending dismantling, the current tab, the
    // objective and the priority objective.
    out += "state " + std::to_string(store.m_nPendingFormula) + " " + std::to_string(store.m_nPendingDismantling) +
           " " + std::to_string(store.m_nCurrentTab) + " " + std::to_string(GetObjective()) + " " +
           std::to_string(GetPriorityObjective()) + "\n";
    out += "flags " + std::to_string(store.m_Flags.size()) + "\n";
    for (const auto& flag : store.m_Flags)
        out += "  flag " + save::QuoteText(flag.first) + " " + std::to_string(flag.second) + "\n";
    out += "performed " + std::to_string(store.m_PerformedRules.size()) + "\n";
    for (const std::string& rule : store.m_PerformedRules)
        out += "  rule " + save::QuoteText(rule) + "\n";
    Manager(out, combis);
    if (trailing)
        out += "trailing bytes=" + std::to_string(trailing) + "\n";
    return out;
}

// Takes one file and at most one "--resave OUT"; e.g. "a --resave b" is accepted, while "--resave"
// with nothing after it, a second file, or an empty argument ends in the usage message.
int AtelierDump(const std::vector<std::string>& args)
{
    std::string file, resave;
    bool hasResave = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--resave" && i + 1 < args.size() && !hasResave)
        {
            hasResave = true;
            resave = args[++i];
        }
        else if (file.empty() && !args[i].empty() && args[i] != "--resave")
            file = args[i];
        else
            return Usage("atelier-dump");
    }
    if (file.empty())
        return Usage("atelier-dump");

    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(file, bytes))
        return Fail("atelier-dump", CannotRead(file));

    // The clock is fixed at 0 so that the ages the reader stores and the NOW used for the listing
    // and for writing agree.
    SetClockSource([] { return uint64_t(0); });
    // The inventory and the objectives are reset so that the read starts from an empty workshop.
    ResetInventory();
    RestoreObjectives(-1, -1);
    CCombiManager combis;
    SAtelierChunk chunk;
    CReader in(bytes.data(), bytes.size());
    // On failure, Tell() gives the offset where reading stopped.
    if (!ReadAtelier(in, chunk, combis, NOW))
        return Fail("atelier-dump", file + ": not a workshop chunk body (refused at byte " + std::to_string(in.Tell()) +
                                        ")");
    // Listing reads the tabs, arrivals, flags and state from the store returned by GetInventory
    // rather than from the chunk, so this step has to come first.
    RestoreAtelier(chunk);
    // No sprite is made: the dragged object is kept as read.
    if (chunk.dragged)
        GetInventory().m_Carried = chunk.dragObject;

    // Any bytes left after the body are reported. The listing is built before the resave, so
    // writing the file back cannot change what is printed.
    const std::string listing = Listing(chunk, combis, in.Remaining());
    if (hasResave)
    {
        save::COutput out;
        // Written from the restored store, the chunk's drag file and the same manager, all at NOW.
        if (!WriteAtelier(out, GetInventory(), chunk.dragFile, combis, NOW))
            return Fail("atelier-dump", "cannot write the body back: a text is too long");
        if (!WriteWholeFile(resave, out.Data().data(), out.Size()))
            return Fail("atelier-dump", CannotWrite(resave));
    }
    // The listing is printed only once the resave, if one was asked for, has succeeded.
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    // Flushing makes sure a failed write to stdout shows up in the exit code.
    return std::fflush(stdout) == 0 ? 0 : Fail("atelier-dump", "cannot write the listing");
}

Register dumpCommand("atelier-dump", "FILE [--resave OUT]", AtelierDump);

// Fuzz seeds: bodies written by the game's writer at clock 0, from an empty workshop to one with
// every part filled.
Seeds AtelierSeeds()
{
    // The same fixed clock as in the dump, so seeds written here read back with the same ages.
    SetClockSource([] { return uint64_t(0); });
    Seeds seeds;
    // Each seed writes whatever the global store holds at that moment, with a new empty manager;
    // if the write fails, the seed is skipped without a message.
    auto add = [&](const char* name, const std::string& dragFile) {
        CCombiManager combis;
        save::COutput out;
        if (WriteAtelier(out, GetInventory(), dragFile, combis, NOW))
            seeds.emplace_back(name, out.Data());
    };
    // The first seed is written from a freshly reset store.
    ResetInventory();
    RestoreObjectives(-1, -1);
    add("empty.bin", "");

    CInventoryStore& store = GetInventory();
    // The time wraps to 2^32 - 8000, so the stored age at clock 0 wraps back round to 8000.
    store.Cell(0, 0, 2) = CInventoryObject("Champignon", -1, uint32_t(-8000));
    store.Cell(0, 1, 0) = CInventoryObject("Clef", 4, 0);
    // A 255-character name, the longest name among the seeds.
    store.Cell(11, 5, 2) = CInventoryObject(std::string(255, 'n'), 7, 5);
    store.m_Arrivals = {CInventoryObject("Corde", -1, uint32_t(-100)), CInventoryObject("Vis", 12, 0)};
    store.m_Carried = CInventoryObject("Cle", 6, uint32_t(-700));
    store.m_nPendingFormula = 3;
    store.m_nCurrentTab = 11;
    store.m_Flags = {{"HelpMessage3784", 1}, {"ChlorureDeSodiumAlreadyOwned", 1}};
    store.m_PerformedRules = {"Combi001", "Combi130"};
    // Real objective numbers here, against the -1, -1 of the empty seed.
    RestoreObjectives(120, 121);
    add("full.bin", "Spr\\Cle.SPR");
    // Reset again afterwards so the filled store does not carry over to anything else that runs in
    // the process.
    ResetInventory();
    RestoreObjectives(-1, -1);
    return seeds;
}
// Registers this function as the seed maker named "apc"... rather, as the "atelier" set of seeds.
RegisterSeeds atelierSeeds("atelier", AtelierSeeds);
} // namespace
} // namespace datatool
