#include "game/inventory/PrintManager.h"

bool CPrintManager::Create()
{
    Release();
    return true;
}

void CPrintManager::Release() { m_pPrinter = nullptr; }
