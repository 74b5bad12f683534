/*
 * Tests the static object-state registry. It keeps one record per item address, holding a kind and
 * name read through a CItemReader, a state, the previous state, a changed flag and a generation.
 * Fake items are passed by address cast to const CItem*, and the fake reader casts them back to
 * read their fields. The registry outlives each test and may hold other records, so Filed
 * registers items for one test and unregisters them in its destructor, and Among picks a test's
 * own items out of query results. Queries append matches to the caller's vector and answer its new
 * size.
 */
#include "core/ObjectStateRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Stand-ins for items: the registry knows items only by address and through a reader.
struct FakeItem
{
    int32_t kind;
    std::string name;
};

const FakeItem* AsFake(const CItem* item) { return reinterpret_cast<const FakeItem*>(item); }
int32_t FakeKind(const CItem* item) { return AsFake(item)->kind; }
const char* FakeName(const CItem* item) { return AsFake(item)->name.c_str(); }
const CObjectStateRegistry::CItemReader FAKE_READER{&FakeKind, &FakeName};

// The registry key is the FakeItem's address, so an item must not move while it is registered.
const CItem* Key(const FakeItem& item) { return reinterpret_cast<const CItem*>(&item); }

// Items filed for one test and forgotten after it, so that tests do not see each other's.
struct Filed
{
    std::vector<FakeItem> items;
    explicit Filed(std::vector<FakeItem> list) : items(std::move(list))
    {
        // Items are registered once here. The vector must not be resized afterwards, because
        // reallocation would move the items away from their registered addresses and ~Filed would
        // then unregister stale keys.
        for (const FakeItem& item : items)
            CObjectStateRegistry::Register(Key(item), FAKE_READER);
    }
    ~Filed()
    {
        for (const FakeItem& item : items)
            CObjectStateRegistry::Unregister(Key(item));
    }
    const CItem* operator[](size_t i) const { return Key(items[i]); }
};

const CObjectStateRegistry::CRecord* RecordOf(const CItem* item)
{
    std::vector<const CObjectStateRegistry::CRecord*> all;
    // OBJECT_STATE_ANY and OBJECT_KIND_ANY match every record; the scan answers null when the item
    // has no record.
    CObjectStateRegistry::Find(all, OBJECT_STATE_ANY, OBJECT_KIND_ANY);
    for (const auto* record : all)
        if (record->item == item)
            return record;
    return nullptr;
}

// Which of the given items a query found, in the order found.
std::vector<size_t> Among(const Filed& filed, const std::vector<const CObjectStateRegistry::CRecord*>& found)
{
    // Pushes, for every found record that belongs to filed, its index within filed.items, keeping
    // the query's order and skipping other items' records.
    std::vector<size_t> which;
    for (const auto* record : found)
        for (size_t i = 0; i < filed.items.size(); ++i)
            if (record->item == filed[i])
                which.push_back(i);
    return which;
}
} // namespace

TEST(ObjectStateRegistry, StateNames)
{
    const struct
    {
        int32_t state;
        const char* name;
    } cases[] = {{0, "Unknown state"}, {1, "Created"},   {2, "Destroyed"}, {3, "PreRefreshed"}, {4, "Refreshed"},
                 {5, "Deleted"},       {6, "Instable"}, {7, "Unknown state"}, {-1, "Unknown state"}};
    // Only states 1 through 6 have names; 0, 7 and -1 all give "Unknown state".
    for (const auto& c : cases)
        EXPECT_STREQ(CObjectStateRegistry::GetStateName(c.state), c.name) << c.state;
}

TEST(ObjectStateRegistry, FreshRecordsAreUnchangedInNoNamedState)
{
    Filed filed({{10, "sprite"}, {13, ""}});
    const auto* record = RecordOf(filed[0]);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, 10);
    EXPECT_EQ(record->name, "sprite");
    // A fresh record has state and previous state 0, no change mark, and the generation that was
    // current when it was registered.
    EXPECT_EQ(record->state, 0);
    EXPECT_EQ(record->previousState, 0);
    EXPECT_EQ(record->changed, 0);
    EXPECT_EQ(record->generation, CObjectStateRegistry::GetGeneration());

    std::vector<const CObjectStateRegistry::CRecord*> found;
    CObjectStateRegistry::FindUnchanged(found, OBJECT_KIND_ANY);
    EXPECT_EQ(Among(filed, found).size(), 2u);
    found.clear();
    CObjectStateRegistry::Find(found, OBJECT_STATE_ANY, 10);
    EXPECT_EQ(Among(filed, found), (std::vector<size_t>{0}));
    // State 0 is none of the named states, so no query for states 1 to 6 returns the fresh
    // records.
    for (int32_t state = 1; state <= 6; ++state)
    {
        found.clear();
        CObjectStateRegistry::Find(found, state, OBJECT_KIND_ANY);
        EXPECT_TRUE(Among(filed, found).empty()) << state;
    }
}

TEST(ObjectStateRegistry, RegisteringTwiceOrNothingChangesNothing)
{
    Filed filed({{3, "first"}});
    CObjectStateRegistry::SetState(filed[0], OBJECT_STATE_REFRESHED);
    filed.items[0].name = "renamed";
    filed.items[0].kind = 4;
    // Registering an address that already has a record keeps that record: the name, kind and state
    // read earlier stay, although the fake item has changed.
    CObjectStateRegistry::Register(filed[0], FAKE_READER);
    const auto* record = RecordOf(filed[0]);
    EXPECT_EQ(record->name, "first");
    EXPECT_EQ(record->kind, 3);
    EXPECT_EQ(record->state, OBJECT_STATE_REFRESHED);

    std::vector<const CObjectStateRegistry::CRecord*> before, after;
    CObjectStateRegistry::Find(before, OBJECT_STATE_ANY, OBJECT_KIND_ANY);
    CObjectStateRegistry::Register(nullptr, FAKE_READER);
    CObjectStateRegistry::Find(after, OBJECT_STATE_ANY, OBJECT_KIND_ANY);
    // The pointer lists are equal, so a null item adds no record and existing records stay at the
    // same addresses.
    EXPECT_EQ(before, after);
}

TEST(ObjectStateRegistry, StateChangesKeepThePreviousStateAndMarkTheRecord)
{
    Filed filed({{12, "text"}, {12, "other"}});
    FakeItem stranger{12, "never filed"};
    // An unregistered address is refused, and SetState creates no record for it.
    EXPECT_FALSE(CObjectStateRegistry::SetState(Key(stranger), OBJECT_STATE_CREATED));
    EXPECT_EQ(RecordOf(Key(stranger)), nullptr);
    EXPECT_EQ(RecordOf(filed[0])->changed, 0);

    // Entering "Created" takes the item's name as it is now; other states leave the name alone.
    filed.items[0].name = "Title";
    // For a registered item SetState answers true, moves the old state into previousState and sets
    // changed to 1.
    ASSERT_TRUE(CObjectStateRegistry::SetState(filed[0], OBJECT_STATE_CREATED));
    const auto* record = RecordOf(filed[0]);
    EXPECT_EQ(record->name, "Title");
    EXPECT_EQ(record->state, OBJECT_STATE_CREATED);
    EXPECT_EQ(record->previousState, 0);
    EXPECT_EQ(record->changed, 1);
    filed.items[0].name = "Later";
    ASSERT_TRUE(CObjectStateRegistry::SetState(filed[0], OBJECT_STATE_PREREFRESHED));
    EXPECT_EQ(record->name, "Title");
    // previousState now holds CREATED, the state just left.
    EXPECT_EQ(record->previousState, OBJECT_STATE_CREATED);
    EXPECT_EQ(record->state, OBJECT_STATE_PREREFRESHED);

    std::vector<const CObjectStateRegistry::CRecord*> found;
    // Both items have kind 12, but only filed[0] went through SetState, so it alone is changed and
    // filed[1] alone is unchanged.
    CObjectStateRegistry::FindChanged(found, 12);
    EXPECT_EQ(Among(filed, found), (std::vector<size_t>{0}));
    found.clear();
    CObjectStateRegistry::FindUnchanged(found, 12);
    EXPECT_EQ(Among(filed, found), (std::vector<size_t>{1}));

    // Clearing by state and kind: only matching records.
    CObjectStateRegistry::SetState(filed[1], OBJECT_STATE_DELETED);
    // Kind 11 matches neither item, so filed[1] keeps its mark. With kind 12 only the DELETED
    // record is cleared, while filed[0], being PREREFRESHED, keeps its own.
    CObjectStateRegistry::ClearChanged(OBJECT_STATE_DELETED, 11);
    EXPECT_EQ(RecordOf(filed[1])->changed, 1);
    CObjectStateRegistry::ClearChanged(OBJECT_STATE_DELETED, 12);
    EXPECT_EQ(RecordOf(filed[1])->changed, 0);
    EXPECT_EQ(RecordOf(filed[0])->changed, 1);
    CObjectStateRegistry::ClearChanged(OBJECT_STATE_ANY, OBJECT_KIND_ANY);
    EXPECT_EQ(RecordOf(filed[0])->changed, 0);
}

TEST(ObjectStateRegistry, GenerationsSeparateOldAndNewRecords)
{
    Filed old({{0, "old"}});
    CObjectStateRegistry::SetState(old[0], OBJECT_STATE_CREATED);
    const uint32_t before = CObjectStateRegistry::GetGeneration();
    CObjectStateRegistry::NewGeneration();
    const uint32_t now = CObjectStateRegistry::GetGeneration();
    // Each NewGeneration adds one to the generation.
    EXPECT_EQ(now, before + 1);
    EXPECT_EQ(RecordOf(old[0])->changed, 0); // a new generation clears every changed flag
    Filed fresh({{0, "new"}, {1, "new too"}});

    std::vector<const CObjectStateRegistry::CRecord*> found;
    // FindNewer returns records whose generation is at least the one given. With threshold now it
    // finds both fresh records but not old. With threshold before and kind 0 it finds old and
    // fresh[0], since fresh[1] is kind 1.
    CObjectStateRegistry::FindNewer(found, now, OBJECT_KIND_ANY);
    std::vector<size_t> which = Among(fresh, found);
    EXPECT_EQ(which.size(), 2u);
    EXPECT_TRUE(Among(old, found).empty());
    found.clear();
    CObjectStateRegistry::FindNewer(found, before, 0);
    EXPECT_EQ(Among(old, found).size(), 1u);
    EXPECT_EQ(Among(fresh, found), (std::vector<size_t>{0}));
}

TEST(ObjectStateRegistry, QueriesAppendInAddressOrderAndAnswerTheTotal)
{
    Filed filed({{5, "a"}, {5, "b"}, {5, "c"}, {5, "d"}});
    // The three null entries stay at the front. Matches are appended after them and the answer
    // counts the whole vector, so total is at least 3 + 4.
    std::vector<const CObjectStateRegistry::CRecord*> found(3, nullptr); // three entries already there
    const size_t total = CObjectStateRegistry::Find(found, OBJECT_STATE_ANY, 5);
    EXPECT_EQ(total, found.size());
    EXPECT_GE(total, 3u + 4u);
    EXPECT_EQ(found[0], nullptr);
    // The appended records come in ascending order of item address.
    EXPECT_TRUE(std::is_sorted(found.begin() + 3, found.end(), [](const auto* a, const auto* b) {
        return std::less<const CItem*>()(a->item, b->item);
    }));
    // FindUnchanged and FindNewer follow the same rule: starting from two entries, each answer
    // equals the vector's size, at least 2 + 4.
    for (auto query : {+[](std::vector<const CObjectStateRegistry::CRecord*>& v) {
                           return CObjectStateRegistry::FindUnchanged(v, 5);
                       },
                       +[](std::vector<const CObjectStateRegistry::CRecord*>& v) {
                           return CObjectStateRegistry::FindNewer(v, 0, 5);
                       }})
    {
        std::vector<const CObjectStateRegistry::CRecord*> v(2, nullptr);
        const size_t answer = query(v);
        EXPECT_EQ(answer, v.size());
        EXPECT_GE(v.size(), 6u);
    }
}

TEST(ObjectStateRegistry, AForgottenAddressFilesAgainAsNew)
{
    FakeItem item{17, "warp"};
    CObjectStateRegistry::Register(Key(item), FAKE_READER);
    CObjectStateRegistry::SetState(Key(item), OBJECT_STATE_DESTROYED);
    // Unregister drops the record, so the address is unknown again and SetState refuses it.
    CObjectStateRegistry::Unregister(Key(item));
    EXPECT_EQ(RecordOf(Key(item)), nullptr);
    EXPECT_FALSE(CObjectStateRegistry::SetState(Key(item), OBJECT_STATE_CREATED));
    CObjectStateRegistry::Unregister(Key(item)); // twice is harmless

    item.kind = 18;
    CObjectStateRegistry::NewGeneration();
    // Registered again, the address gets a new record: the kind is read anew as 18, the state is
    // 0, and the generation is the current one.
    CObjectStateRegistry::Register(Key(item), FAKE_READER);
    const auto* record = RecordOf(Key(item));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, 18);
    EXPECT_EQ(record->state, 0);
    EXPECT_EQ(record->generation, CObjectStateRegistry::GetGeneration());
    CObjectStateRegistry::Unregister(Key(item));
}
