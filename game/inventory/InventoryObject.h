// One object the player holds: its name (also the name of the core item that draws it), a value
// (-1 for an object taken in a scene, the id of the combination that made it, or a fresh
// combination id for an object that replaced an aged one) and the time it entered the store, in
// the unsigned, wrapping milliseconds of the game's time (InventoryNow). The empty object (empty
// name, -1, -1) stands for an empty place.
#pragma once
#include <cstdint>
#include <string>

class CReader;
namespace save
{
class COutput;
}

class CInventoryObject
{
public:
    CInventoryObject() = default;
    CInventoryObject(std::string name, int32_t value, uint32_t timeAcquired)
        : m_Name(std::move(name)), m_nValue(value), m_nTimeAcquired(timeAcquired)
    {
    }
    virtual ~CInventoryObject() = default;

    bool IsEmpty() const { return m_Name.empty(); }
    // Milliseconds held at now; modular, so a clock that wrapped since still gives the true age.
    uint32_t GetAge(uint32_t now) const { return now - m_nTimeAcquired; }

    // As a saved game carries it: 32-bit name length, the name's bytes, the 32-bit age at now,
    // the 32-bit value. False, with nothing written, for a name longer than a reader takes.
    bool Write(save::COutput& out, uint32_t now) const;
    // Reads what Write wrote (time acquired := now - age; the name cut at a zero byte). False on
    // a short read or a name longer than a name may be; the object is then left as it was.
    bool Read(CReader& in, uint32_t now);

    std::string m_Name;
    int32_t m_nValue = -1;
    uint32_t m_nTimeAcquired = 0xFFFFFFFFu;
};

// A text of a saved game's workshop records: a 32-bit length of 0 to 255 and the bytes, the
// text ending at its first zero byte. False (the reader failed) for a length outside 0 to 255 or
// a short read.
bool ReadSavedText(CReader& in, std::string& text);

inline bool operator==(const CInventoryObject& a, const CInventoryObject& b)
{
    return a.m_Name == b.m_Name && a.m_nValue == b.m_nValue && a.m_nTimeAcquired == b.m_nTimeAcquired;
}
