/*
 * Checks that every CItem files a record in CObjectStateRegistry from its constructor until its
 * destructor. The record carries the item's kind and a state starting at 0, and it takes the
 * item's name when its state is set to Created. RecordOf scans all records for the one pointing at
 * a given item. The second test builds two items in the same storage with placement new. It shows
 * that the later item gets a record of its own in the current generation, and that FindNewer
 * reports that record.
 */
#include "core/ObjectStateRegistry.h"
#include "scene/Item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace
{
// Scans every record of any state and kind and returns the one whose item pointer matches. It
// returns nullptr when none does, which is how the tests see that a destroyed item's record has
// gone.
const CObjectStateRegistry::CRecord* RecordOf(const CItem* item)
{
    std::vector<const CObjectStateRegistry::CRecord*> all;
    CObjectStateRegistry::Find(all, OBJECT_STATE_ANY, OBJECT_KIND_ANY);
    for (const auto* record : all)
        if (record->item == item)
            return record;
    return nullptr;
}
} // namespace

TEST(ItemRegistration, ItemsFileThemselvesWhileTheyLive)
{
    auto item = std::make_unique<CItem>(KIND_ZONE);
    const auto address = reinterpret_cast<uintptr_t>(item.get()); // looked up again once the item is gone
    const CObjectStateRegistry::CRecord* record = RecordOf(item.get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, KIND_ZONE);
    EXPECT_EQ(record->name, ""); // no name yet while the constructor runs
    EXPECT_EQ(record->state, 0);

    // Entering "Created" takes the name the item has by then.
    item->Init("Porte", 0, 0, 1, 1);
    EXPECT_TRUE(CObjectStateRegistry::SetState(item.get(), OBJECT_STATE_CREATED));
    EXPECT_EQ(RecordOf(item.get())->name, "Porte");
    item.reset();
    EXPECT_EQ(RecordOf(reinterpret_cast<const CItem*>(address)), nullptr);
    // Once the record has gone, SetState on that address finds nothing and returns false.
    EXPECT_FALSE(CObjectStateRegistry::SetState(reinterpret_cast<const CItem*>(address), OBJECT_STATE_DELETED));
}

TEST(ItemRegistration, AnItemAtTheAddressOfADestroyedOneGetsARecordOfItsOwn)
{
    alignas(CItem) unsigned char storage[sizeof(CItem)];
    CItem* first = new (storage) CItem(KIND_SPRITE);
    CObjectStateRegistry::SetState(first, OBJECT_STATE_INSTABLE);
    first->~CItem();
    CObjectStateRegistry::NewGeneration();

    CItem* second = new (storage) CItem(KIND_TEXT);
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    const auto* record = RecordOf(second);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, KIND_TEXT);
    EXPECT_EQ(record->state, 0);
    EXPECT_EQ(record->generation, CObjectStateRegistry::GetGeneration());
    std::vector<const CObjectStateRegistry::CRecord*> newer;
    CObjectStateRegistry::FindNewer(newer, CObjectStateRegistry::GetGeneration(), KIND_TEXT);
    EXPECT_NE(std::find(newer.begin(), newer.end(), record), newer.end());
    second->~CItem();
}
