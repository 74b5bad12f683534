// Page, item and widget commands. Commands whose engine parts are not there yet answer as for a
// missing target.
#include "script/ScriptFunction.h"

#include "core/Core.h"
#include "scene/Interface.h"


int CScriptFunction::ActivatePage(void*, const char*) { return -1; }

CPage* CScriptFunction::CreatePageMenu(void*, const char*, const char*, const char*, const char*) { return nullptr; }

int CScriptFunction::RefreshPage(void*, const char*) { return -1; }

int CScriptFunction::ChangeScriptPage(void*, const char*, const char*) { return -1; }

int CScriptFunction::GetScriptPage(void*, const char*) { return -1; }

int CScriptFunction::AddItemMenu(CMenu*, const char*, const char*) { return -1; }

int CScriptFunction::PauseSoundMenu(const char*) { return -1; }

int CScriptFunction::ResumeSoundMenu(const char*) { return -1; }

const char* CScriptFunction::SendCommandInterface(const char* name, const char* arguments)
{
    CCore* core = CCore::PeekCore();
    CInterface* page = core ? core->GetCurrentInterface() : nullptr;
    return page ? page->SendCommand(name, arguments) : nullptr;
}

int CScriptFunction::SetTxtTxtItem(const char*, const char*, const char*, const char*) { return -1; }

int CScriptFunction::SetLinkTxtItem(const char*, const char*, const char*, const char*) { return -1; }

int CScriptFunction::EnableItemMenu(const char*, const char*, const char*, int) { return -1; }

int CScriptFunction::ShowItemMenu(const char*, const char*, const char*, int) { return -1; }

int CScriptFunction::ChangeImageItem(const char*, const char*, const char*, const char*, int) { return -1; }

int CScriptFunction::SetLinkTextLevel(void*, const char*, const char*, int) { return -1; }

float CScriptFunction::GetSliderLevel(void*, const char*, const char*) { return -1.0f; }

int CScriptFunction::SetSliderLevel(void*, const char*, const char*, float) { return -1; }

CItem* CScriptFunction::CreateButtonItem(const char*, const char*, int, int, float, float, float, float, int, int)
{
    return nullptr;
}

CItem* CScriptFunction::CreateTextItem(const char*, int, int, float, float, float, float, BYTE, BYTE, BYTE, const char*, const char*)
{
    return nullptr;
}

CItem* CScriptFunction::CreateSaveItem(const char*, float, float) { return nullptr; }

CItem* CScriptFunction::CreateLinkTextItem(const char*, const char*, int, float, float, float, float)
{
    return nullptr;
}

CItem* CScriptFunction::CreateJpegItem(const char*, const char*, float, float, float, float) { return nullptr; }

CItem* CScriptFunction::CreateTgaItem(const char*, const char*, float, float, BYTE, BYTE, BYTE) { return nullptr; }

CItem* CScriptFunction::CreateSprItem(const char*, const char*, int, float, float, int) { return nullptr; }

int CScriptFunction::SetColorTxtButtonItem(const char*, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE)
{
    return -1;
}

int CScriptFunction::SetColorLinkTextItem(const char*, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE, BYTE)
{
    return -1;
}

int CScriptFunction::SetScriptItem(const char*, int) { return -1; }

int CScriptFunction::SetNotifyItem(const char*, CMenu*, int) { return -1; }

int CScriptFunction::SetVisibleItem(const char*, int) { return -1; }

int CScriptFunction::SetVisibleItemCond(const char*, int) { return -1; }

int CScriptFunction::IsVisibleItem(const char*) { return -1; }

int CScriptFunction::EnableItem(const char*, int) { return -1; }

int CScriptFunction::SetMemoSelectionLinkTextItem(const char*, int) { return -1; }

int CScriptFunction::SetItemLocDescr(const char*, int, int) { return -1; }

int CScriptFunction::SetItemLocDescr2(const char*, int, int, int) { return -1; }

int CScriptFunction::GetItemLocDescr(const char*) { return -1; }

int CScriptFunction::GetItemLocLongDescr(const char*) { return -1; }

const char* CScriptFunction::GetItemName(CItem*) { return nullptr; }

int CScriptFunction::DestroyItem(CItem*) { return -1; }

int CScriptFunction::DestroyItemByName(const char*) { return -1; }

const char* CScriptFunction::GetWidgetItem(const char*) { return nullptr; }

int CScriptFunction::SetNotifyWidget(const char*, int) { return -1; }
