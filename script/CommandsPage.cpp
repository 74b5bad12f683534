// Page, item and widget commands. Commands whose engine parts are not there yet answer as for a
// missing target.
#include "script/ScriptFunction.h"


int CScriptFunction::ActivatePage(void* menu, const char* page)
{
    (void)menu;
    (void)page;
    return -1;
}

CPage* CScriptFunction::CreatePageMenu(void* menu, const char* name, const char* text2, const char* text3, const char* script)
{
    (void)menu;
    (void)name;
    (void)text2;
    (void)text3;
    (void)script;
    return nullptr;
}

int CScriptFunction::RefreshPage(void* menu, const char* page)
{
    (void)menu;
    (void)page;
    return -1;
}

int CScriptFunction::ChangeScriptPage(void* menu, const char* page, const char* script)
{
    (void)menu;
    (void)page;
    (void)script;
    return -1;
}

int CScriptFunction::GetScriptPage(void* menu, const char* page)
{
    (void)menu;
    (void)page;
    return -1;
}

int CScriptFunction::AddItemMenu(CMenu* menu, const char* page, const char* item)
{
    (void)menu;
    (void)page;
    (void)item;
    return -1;
}

int CScriptFunction::PauseSoundMenu(const char* sound)
{
    (void)sound;
    return -1;
}

int CScriptFunction::ResumeSoundMenu(const char* sound)
{
    (void)sound;
    return -1;
}

const char* CScriptFunction::SendCommandInterface(const char* name, const char* arguments)
{
    (void)name;
    (void)arguments;
    return nullptr;
}

int CScriptFunction::SetTxtTxtItem(const char* menu, const char* page, const char* item, const char* text)
{
    (void)menu;
    (void)page;
    (void)item;
    (void)text;
    return -1;
}

int CScriptFunction::SetLinkTxtItem(const char* menu, const char* page, const char* item, const char* text)
{
    (void)menu;
    (void)page;
    (void)item;
    (void)text;
    return -1;
}

int CScriptFunction::EnableItemMenu(const char* menu, const char* page, const char* item, int on)
{
    (void)menu;
    (void)page;
    (void)item;
    (void)on;
    return -1;
}

int CScriptFunction::ShowItemMenu(const char* menu, const char* page, const char* item, int on)
{
    (void)menu;
    (void)page;
    (void)item;
    (void)on;
    return -1;
}

int CScriptFunction::ChangeImageItem(const char* menu, const char* page, const char* item, const char* file, int small)
{
    (void)menu;
    (void)page;
    (void)item;
    (void)file;
    (void)small;
    return -1;
}

int CScriptFunction::SetLinkTextLevel(void* menu, const char* page, const char* item, int level)
{
    (void)menu;
    (void)page;
    (void)item;
    (void)level;
    return -1;
}

float CScriptFunction::GetSliderLevel(void* menu, const char* page, const char* item)
{
    (void)menu;
    (void)page;
    (void)item;
    return -1.0f;
}

int CScriptFunction::SetSliderLevel(void* menu, const char* page, const char* item, float value)
{
    (void)menu;
    (void)page;
    (void)item;
    (void)value;
    return -1;
}

CItem* CScriptFunction::CreateButtonItem(const char* name, const char* sprite, int textId, int font, float gap, float x, float y, float textOffsetY, int refWidth, int refHeight)
{
    (void)name;
    (void)sprite;
    (void)textId;
    (void)font;
    (void)gap;
    (void)x;
    (void)y;
    (void)textOffsetY;
    (void)refWidth;
    (void)refHeight;
    return nullptr;
}

CItem* CScriptFunction::CreateTextItem(const char* name, int textId, int font, float x, float y, float w, float h, BYTE red, BYTE green, BYTE blue, const char* hAlign, const char* vAlign)
{
    (void)name;
    (void)textId;
    (void)font;
    (void)x;
    (void)y;
    (void)w;
    (void)h;
    (void)red;
    (void)green;
    (void)blue;
    (void)hAlign;
    (void)vAlign;
    return nullptr;
}

CItem* CScriptFunction::CreateVerticalSliderItem(const char* name, const char* sprite, float x, float y, float w, float h)
{
    (void)name;
    (void)sprite;
    (void)x;
    (void)y;
    (void)w;
    (void)h;
    return nullptr;
}

CItem* CScriptFunction::CreateSaveItem(const char* name, float x, float y)
{
    (void)name;
    (void)x;
    (void)y;
    return nullptr;
}

CItem* CScriptFunction::CreateLinkTextItem(const char* name, const char* text, int font, float x, float y, float w, float h)
{
    (void)name;
    (void)text;
    (void)font;
    (void)x;
    (void)y;
    (void)w;
    (void)h;
    return nullptr;
}

CItem* CScriptFunction::CreateJpegItem(const char* name, const char* file, float x, float y, float w, float h)
{
    (void)name;
    (void)file;
    (void)x;
    (void)y;
    (void)w;
    (void)h;
    return nullptr;
}

CItem* CScriptFunction::CreateTgaItem(const char* name, const char* file, float x, float y, BYTE red, BYTE green, BYTE blue)
{
    (void)name;
    (void)file;
    (void)x;
    (void)y;
    (void)red;
    (void)green;
    (void)blue;
    return nullptr;
}

CItem* CScriptFunction::CreateSprItem(const char* name, const char* file, int mode, float x, float y, int flag)
{
    (void)name;
    (void)file;
    (void)mode;
    (void)x;
    (void)y;
    (void)flag;
    return nullptr;
}

CItem* CScriptFunction::CreateLstBoxItem(const char* name, const char* background, int font, float x, float y, float w, float h)
{
    (void)name;
    (void)background;
    (void)font;
    (void)x;
    (void)y;
    (void)w;
    (void)h;
    return nullptr;
}

int CScriptFunction::ClearLstLines(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::AddLstLine(const char* name, const char* text)
{
    (void)name;
    (void)text;
    return -1;
}

int CScriptFunction::GetLstPos(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::SetLstPos(const char* name, int line)
{
    (void)name;
    (void)line;
    return -1;
}

int CScriptFunction::SetColorTxtButtonItem(const char* name, BYTE r1, BYTE g1, BYTE b1, BYTE r2, BYTE g2, BYTE b2, BYTE r3, BYTE g3, BYTE b3)
{
    (void)name;
    (void)r1;
    (void)g1;
    (void)b1;
    (void)r2;
    (void)g2;
    (void)b2;
    (void)r3;
    (void)g3;
    (void)b3;
    return -1;
}

int CScriptFunction::SetColorLinkTextItem(const char* name, BYTE r1, BYTE g1, BYTE b1, BYTE r2, BYTE g2, BYTE b2, BYTE r3, BYTE g3, BYTE b3)
{
    (void)name;
    (void)r1;
    (void)g1;
    (void)b1;
    (void)r2;
    (void)g2;
    (void)b2;
    (void)r3;
    (void)g3;
    (void)b3;
    return -1;
}

int CScriptFunction::SetScriptItem(const char* name, int handle)
{
    (void)name;
    (void)handle;
    return -1;
}

int CScriptFunction::SetNotifyItem(const char* name, CMenu* menu, int on)
{
    (void)name;
    (void)menu;
    (void)on;
    return -1;
}

int CScriptFunction::SetVisibleItem(const char* name, int on)
{
    (void)name;
    (void)on;
    return -1;
}

int CScriptFunction::SetVisibleItemCond(const char* name, int on)
{
    (void)name;
    (void)on;
    return -1;
}

int CScriptFunction::IsVisibleItem(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::EnableItem(const char* name, int on)
{
    (void)name;
    (void)on;
    return -1;
}

int CScriptFunction::SetMemoSelectionLinkTextItem(const char* name, int on)
{
    (void)name;
    (void)on;
    return -1;
}

int CScriptFunction::SetItemLocDescr(const char* name, int description, int longDescription)
{
    (void)name;
    (void)description;
    (void)longDescription;
    return -1;
}

int CScriptFunction::SetItemLocDescr2(const char* name, int description, int longDescription, int third)
{
    (void)name;
    (void)description;
    (void)longDescription;
    (void)third;
    return -1;
}

int CScriptFunction::GetItemLocDescr(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::GetItemLocLongDescr(const char* name)
{
    (void)name;
    return -1;
}

const char* CScriptFunction::GetItemName(CItem* item)
{
    (void)item;
    return nullptr;
}

int CScriptFunction::DestroyItem(CItem* item)
{
    (void)item;
    return -1;
}

int CScriptFunction::DestroyItemByName(const char* name)
{
    (void)name;
    return -1;
}

const char* CScriptFunction::GetWidgetItem(const char* widget)
{
    (void)widget;
    return nullptr;
}

int CScriptFunction::SetNotifyWidget(const char* widget, int on)
{
    (void)widget;
    (void)on;
    return -1;
}
