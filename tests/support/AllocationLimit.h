// Holds parsers to their bounds: while an AllocationLimit is alive, a single request to operator
// new (or new[]) larger than the limit is refused without allocating (std::bad_alloc, or null
// for the nothrow forms). A parser that allocates a size read from a file before checking it
// against what the file holds then fails its test instead of quietly allocating gigabytes.
// Linking this file replaces the global operator new of the test program.
#pragma once
#include <cstddef>

namespace test
{
class AllocationLimit
{
public:
    explicit AllocationLimit(size_t bytes);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    // The largest request refused while this limit was alive (0 when none was).
    size_t LargestRefused() const;
};

// While an AllocationRefusal is alive, every request to operator new (or new[]) of exactly that
// size is refused as if memory had run out: the one allocation a test aims at fails, the others
// go through.
class AllocationRefusal
{
public:
    explicit AllocationRefusal(size_t exactSize);
    ~AllocationRefusal();
    AllocationRefusal(const AllocationRefusal&) = delete;
    AllocationRefusal& operator=(const AllocationRefusal&) = delete;

    // How many requests were refused while this refusal was alive.
    size_t Refused() const;
};
} // namespace test
