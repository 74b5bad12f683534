#include "core/DoubleClick.h"

#include <cstdlib>

void CDoubleClick::Read(uint32_t sinceMs, uint32_t readMs, int32_t x, int32_t y)
{
    m_Read = Press{sinceMs, readMs, x, y};
}

bool CDoubleClick::IsRepeat(uint32_t serial) const
{
    const bool changed = m_bReleased ? m_bChanged : serial != m_nHeardSerial;
    // The clock's milliseconds wrap: the difference is taken as a signed one; a second press that
    // may have come before the first was read counts as at once.
    const int32_t apart = int32_t(m_Read.sinceMs - m_Heard.readMs);
    return m_bHeard && changed && apart <= int32_t(DOUBLE_CLICK_MS) &&
           std::abs(m_Read.x - m_Heard.x) <= DOUBLE_CLICK_PIXELS &&
           std::abs(m_Read.y - m_Heard.y) <= DOUBLE_CLICK_PIXELS;
}

void CDoubleClick::Heard(uint32_t serial)
{
    m_Heard = m_Read;
    m_nHeardSerial = serial;
    m_bHeard = true;
    m_bReleased = false;
}

void CDoubleClick::Released(uint32_t serial)
{
    if (!m_bHeard || m_bReleased)
        return;
    m_bReleased = true;
    m_bChanged = serial != m_nHeardSerial;
}
