#include "game/inventory/DataBase.h"

void CDataBase::Destroy()
{
    m_Chapters.clear();
    m_nCurrent = -1;
}
