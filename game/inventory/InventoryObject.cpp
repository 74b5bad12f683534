/*
 * Serializes one held object for a saved game. Write stores the object's age at the given now
 * rather than its stamp, and Read rebuilds a stamp from that age against the loading time, so the
 * time already held carries over a reload.
 */
#include "game/inventory/InventoryObject.h"

#include "platform/files/Reader.h"
#include "scene/SaveFormat.h"

bool ReadSavedText(CReader& in, std::string& text)
{
    if (!save::ReadText(in, text, save::MAX_NAME_LENGTH))
        return false;
    const size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return true;
}

bool CInventoryObject::Write(save::COutput& out, uint32_t now) const
{
    if (m_Name.size() > save::MAX_NAME_LENGTH)
        return false;
    out.String(m_Name);
    out.I32(int32_t(GetAge(now)));
    out.I32(m_nValue);
    return true;
}

bool CInventoryObject::Read(CReader& in, uint32_t now)
{
    std::string name;
    if (!ReadSavedText(in, name))
        return false;
    const uint32_t age = in.U32();
    const int32_t value = in.I32();
    if (!in.Ok())
        return false;
    m_Name = std::move(name);
    // The subtraction is unsigned, so an age larger than now wraps, and GetAge(now) still gives
    // back exactly the saved age.
    m_nTimeAcquired = now - age;
    m_nValue = value;
    return true;
}
