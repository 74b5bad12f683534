// The combination history and the game's eighth chunk: which records the history takes, its saved
// part coming back with the objects' ages, damaged parts refused with the history as it was, and
// chunk 8 carrying the dialogue state, the ideograms, the vending registry and the history in
// that order.
#include "game/SaveFile.h"
#include "game/inventory/CombiHistory.h"
#include "game/inventory/IdeogramBook.h"
#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The element defaults to placed and not a tool, which are the fields the history round trip
// compares.
CCombiElement Element(const char* name, int32_t value, uint32_t time, int32_t state = COMBI_PLACED, bool tool = false)
{
    CCombiElement element;
    element.m_Object = CInventoryObject(name, value, time);
    element.m_nState = state;
    element.m_bTool = tool;
    return element;
}

// The key defaults to empty; the vectors are moved into the record.
CCombiRecord Record(std::vector<CCombiElement> inputs, std::vector<CCombiElement> results, const char* key = "")
{
    CCombiRecord record;
    record.m_Inputs = std::move(inputs);
    record.m_Results = std::move(results);
    record.m_QIKey = key;
    return record;
}

// Names of the inputs and results, "a+b=c".
std::string Describe(const CCombiRecord& record)
{
    std::string text;
    for (const CCombiElement& e : record.m_Inputs)
        text += (text.empty() ? "" : "+") + e.m_Object.m_Name;
    text += "=";
    for (size_t i = 0; i < record.m_Results.size(); ++i)
        text += (i ? "+" : "") + record.m_Results[i].m_Object.m_Name;
    return text;
}

// Turns the live history into "a+b=c" strings in stored order, so a whole history can be compared
// at once.
std::vector<std::string> History()
{
    std::vector<std::string> out;
    for (const CCombiRecord& record : GetCombiHistory())
        out.push_back(Describe(record));
    return out;
}

// The history is cleared before and after each test; the ideogram book is reset as well because
// the chunk test learns an ideogram.
class CombiHistory : public ::testing::Test
{
protected:
    void SetUp() override { ClearCombiHistory(); }
    void TearDown() override
    {
        ClearCombiHistory();
        ResetIdeogramBook();
    }
};

// A part that writes and reads one marker word, to see where each part stands in the chunk.
class MarkerOwner : public ISaveChunkOwner
{
public:
    explicit MarkerOwner(int32_t marker) : m_nMarker(marker) {}
    bool SaveChunk(save::COutput& out) override
    {
        out.I32(m_nMarker);
        return true;
    }
    // A read succeeds only if the word equals this part's marker and the reader has not failed, so
    // a part read at the wrong offset is rejected.
    bool LoadChunk(CReader& in) override { return in.I32() == m_nMarker && in.Ok(); }

private:
    int32_t m_nMarker;
};
} // namespace

TEST_F(CombiHistory, TakesRecordsWithARealResult)
{
    struct Case
    {
        CCombiRecord record;
        bool added;
    };
    const Case cases[] = {
        {Record({Element("Cle", -1, 0), Element("Lampe", -1, 0)}, {}), false},
        {Record({Element("Cle", -1, 0), Element("Lampe", -1, 0)}, {Element("NULL", -1, 0)}), false},
        {Record({Element("Cle", -1, 0), Element("Lampe", -1, 0)}, {Element("NULL", -1, 0), Element("Corde", 3, 0)}),
         true},
        {Record({Element("Cle", -1, 0), Element("Lampe", -1, 0)}, {Element("Corde", 3, 0)}), true},
    };
    // A record whose results are empty or only "NULL" is refused; a "NULL" beside a real result is
    // kept. Kept records stay in the order they were added.
    for (const Case& c : cases)
        EXPECT_EQ(AddCombiHistory(c.record), c.added) << Describe(c.record);
    EXPECT_EQ(History(), (std::vector<std::string>{"Cle+Lampe=NULL+Corde", "Cle+Lampe=Corde"}));
    ClearCombiHistory();
    EXPECT_TRUE(GetCombiHistory().empty());
}

TEST_F(CombiHistory, SavedPartComesBackWithTheAges)
{
    AddCombiHistory(Record({Element("Cle", -1, 1000, COMBI_PLACED, true), Element("Lampe", 7, 3000, COMBI_NAMED)},
                           {Element("Corde", 12, 4500)}, "QI_Corde"));
    AddCombiHistory(Record({Element("A", -1, 0), Element("B", -1, 0), Element("C", -1, 0)},
                           {Element("D", 1, 0), Element("E", 2, 0)}));
    save::COutput out;
    ASSERT_TRUE(SaveCombiHistory(out, 5000));
    const std::vector<CCombiRecord> saved = GetCombiHistory();

    ClearCombiHistory();
    AddCombiHistory(Record({Element("X", -1, 0)}, {Element("Y", -1, 0)})); // replaced by the load
    CReader in(out.Data().data(), out.Size());
    // Saved at 5000 and loaded at 9000, each acquired time rises by 4000, so every age stays the
    // same, e.g. Cle acquired at 1000 loads as 5000 and is still 4000 old.
    ASSERT_TRUE(LoadCombiHistory(in, 9000)); // four seconds later: every time moves with the clock
    EXPECT_EQ(in.Remaining(), 0u);
    ASSERT_EQ(GetCombiHistory().size(), saved.size());
    for (size_t r = 0; r < saved.size(); ++r)
    {
        const CCombiRecord& a = saved[r];
        const CCombiRecord& b = GetCombiHistory()[r];
        EXPECT_EQ(Describe(a), Describe(b));
        EXPECT_EQ(a.m_QIKey, b.m_QIKey);
        for (size_t i = 0; i < a.m_Inputs.size(); ++i)
        {
            // Only the inputs are compared field by field; results are checked by name through
            // Describe.
            EXPECT_EQ(b.m_Inputs[i].m_Object.m_nTimeAcquired, a.m_Inputs[i].m_Object.m_nTimeAcquired + 4000);
            EXPECT_EQ(b.m_Inputs[i].m_Object.m_nValue, a.m_Inputs[i].m_Object.m_nValue);
            EXPECT_EQ(b.m_Inputs[i].m_nState, a.m_Inputs[i].m_nState);
            EXPECT_EQ(b.m_Inputs[i].m_bTool, a.m_Inputs[i].m_bTool);
        }
    }
}

TEST_F(CombiHistory, DamagedPartFailsAndKeepsTheHistory)
{
    AddCombiHistory(Record({Element("Cle", -1, 0)}, {Element("Corde", 3, 0)}, "QI"));
    save::COutput good;
    ASSERT_TRUE(SaveCombiHistory(good, 0));
    const std::vector<unsigned char>& bytes = good.Data();

    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    // The saved part begins with a 4-byte record count; this overwrites it in the host's byte
    // order, leaving the record bytes after it intact.
    auto withCount = [&](int32_t count) {
        std::vector<unsigned char> b = bytes;
        std::memcpy(b.data(), &count, 4);
        return b;
    };
    const Case cases[] = {
        {"no count", {}},
        {"count beyond the bytes left", withCount(1000000)},
        {"negative count", withCount(-1)},
        {"two records announced, one there", withCount(2)},
        {"record cut short", std::vector<unsigned char>(bytes.begin(), bytes.end() - 1)},
    };
    for (const Case& c : cases)
    {
        CReader in(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(LoadCombiHistory(in, 0)) << c.what;
        // Every refused load leaves the history exactly as it was, the single record added before.
        EXPECT_EQ(History(), std::vector<std::string>{"Cle=Corde"}) << c.what;
    }
}

TEST_F(CombiHistory, Chunk8CarriesItsPartsInOrder)
{
    // Distinct marker words for the dialogue and vending parts show where each sits in the chunk.
    MarkerOwner dialogues(0x11111111), vending(0x22222222);
    CGameSaveManager saves;
    saves.SetChunkOwner(SavePart::Dialogues, &dialogues);
    saves.SetChunkOwner(SavePart::Vending, &vending);
    ResetIdeogramBook();
    AddKnownIdeogram(8);
    AddCombiHistory(Record({Element("Cle", -1, 0), Element("Lampe", -1, 0)}, {Element("Corde", 3, 0)}));

    save::COutput out;
    ASSERT_TRUE(saves.WriteChunk8(out));
    const std::vector<unsigned char>& bytes = out.Data();
    // The check makes sure every word read below lies inside the written bytes.
    ASSERT_GT(bytes.size(), 4u + IDEOGRAM_SAVE_SIZE + 4u + 4u);
    auto wordAt = [&](size_t at) {
        int32_t word;
        std::memcpy(&word, bytes.data() + at, 4);
        return word;
    };
    // Layout: the dialogue marker at 0, then the ideogram block of IDEOGRAM_SAVE_SIZE bytes with
    // one 4-byte word per ideogram, then the vending marker, then the history count.
    EXPECT_EQ(wordAt(0), 0x11111111);
    EXPECT_EQ(wordAt(4 + 4 * 8), 2);                     // ideogram 8, learned second
    // After the reset, the ideogram that is always known holds order 1.
    EXPECT_EQ(wordAt(4 + 4 * IDEOGRAM_ALWAYS_KNOWN), 1);
    EXPECT_EQ(wordAt(4 + IDEOGRAM_SAVE_SIZE), 0x22222222);
    EXPECT_EQ(wordAt(8 + IDEOGRAM_SAVE_SIZE), 1);        // one history record

    ResetIdeogramBook();
    ClearCombiHistory();
    {
        CReader in(bytes.data(), bytes.size());
        ASSERT_TRUE(saves.ReadChunk8(in));
        EXPECT_EQ(in.Remaining(), 0u);
    }
    EXPECT_EQ(GetIdeogramOrder(8), 2);
    EXPECT_EQ(History(), std::vector<std::string>{"Cle+Lampe=Corde"});

    // Cut anywhere inside the ideograms or the history, the chunk fails.
    for (size_t size : {size_t(4 + 10), size_t(4 + IDEOGRAM_SAVE_SIZE + 4 + 2), bytes.size() - 1})
    {
        // The book is reset before each attempt, so every refused read starts from the same state.
        ResetIdeogramBook();
        CReader in(bytes.data(), size);
        EXPECT_FALSE(saves.ReadChunk8(in)) << size;
    }
}
