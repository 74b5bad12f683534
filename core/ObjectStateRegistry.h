// The object-state registry: one process-wide table that files every item under its address with a small
// lifecycle record (kind, name, state, the generation it was registered in, a changed flag). Items register
// themselves from their constructor and leave it from their destructor; callers move records through the six
// states and ask which items are in a state, changed, unchanged or newer than a generation. The engine
// itself only registers items, so records stay in their first state unless a caller changes them.
//
// The registry belongs to the core's base and knows items only by address: each item hands it, with its
// address, a reader of its kind code and name (items live above the core's base).
//
// Lifetime: the table is a function-local static, built at static initialisation (or by the first item
// constructed before that) and destroyed at exit after every static constructed after it, hence after
// every static item. An item destroyed later still (by a static built before the table) finds it gone and
// leaves nothing to remove.
//
// Main thread only; no lock of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CItem;

enum ObjectState : int32_t
{
    OBJECT_STATE_NONE = 0, // at registration
    OBJECT_STATE_CREATED = 1,
    OBJECT_STATE_DESTROYED = 2,
    OBJECT_STATE_PREREFRESHED = 3,
    OBJECT_STATE_REFRESHED = 4,
    OBJECT_STATE_DELETED = 5,
    OBJECT_STATE_INSTABLE = 6,
    OBJECT_STATE_ANY = 7, // in queries: any state
};

// In queries: any item kind (item kinds are 0 to 20).
constexpr int32_t OBJECT_KIND_ANY = 21;

class CObjectStateRegistry
{
public:
    struct CRecord
    {
        const CItem* item = nullptr;
        std::string name;
        int32_t kind = 0;
        int32_t state = OBJECT_STATE_NONE;
        int32_t previousState = OBJECT_STATE_NONE;
        uint32_t generation = 0; // the generation counter when the item was registered
        uint8_t changed = 0;     // set by a state change
    };

    // How the registry reads an item's kind code and current name.
    struct CItemReader
    {
        int32_t (*GetKind)(const CItem* item);
        const char* (*GetName)(const CItem* item);
    };

    // Files the item with its kind and current name, state 0, the current generation and changed 0; a null
    // item is ignored and an address already filed keeps its record. The reader must outlive the record.
    static void Register(const CItem* item, const CItemReader& reader);
    // Forgets the item's record (its destructor calls this); the record's pointers given out by the queries
    // are then no longer valid.
    static void Unregister(const CItem* item);
    // Moves a filed item to a state (previous state kept, changed flag set); entering "Created" refreshes
    // the name from the item. False, changing nothing, when the item is not filed.
    static bool SetState(const CItem* item, int32_t state);

    // The queries append pointers to the matching records in ascending order of item address, after what
    // out already holds, and answer out's total size.
    static size_t Find(std::vector<const CRecord*>& out, int32_t state, int32_t kind);
    static size_t FindChanged(std::vector<const CRecord*>& out, int32_t kind);
    static size_t FindUnchanged(std::vector<const CRecord*>& out, int32_t kind);
    // Records registered in the given generation or a later one.
    static size_t FindNewer(std::vector<const CRecord*>& out, uint32_t generation, int32_t kind);

    // Counts a new generation and clears every record's changed flag.
    static void NewGeneration();
    static uint32_t GetGeneration();
    // Clears the changed flag of the records that match the state and the kind.
    static void ClearChanged(int32_t state, int32_t kind);

    // "Created", "Destroyed", "PreRefreshed", "Refreshed", "Deleted", "Instable" for 1 to 6, "Unknown state"
    // otherwise.
    static const char* GetStateName(int32_t state);
};
