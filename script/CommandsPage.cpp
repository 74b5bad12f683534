// Page, item and widget commands: the menu object's pages, the items scripts create in the
// core's item list, the state of named items and the widgets of the current page.
//
// A menu passed as a user datum must be a live menu object; an item is used only when it is of
// the kind the command works on.
#include "script/ScriptFunction.h"

#include "core/Core.h"
#include "core/ScriptObjects.h"
#include "resources/StringManager.h"
#include "scene/ButtonItem.h"
#include "scene/Interface.h"
#include "scene/Item.h"
#include "scene/ItemInput.h"
#include "scene/JpegItem.h"
#include "scene/Page.h"
#include "scene/SaveSlotItem.h"
#include "scene/SliderItem.h"
#include "scene/Screen.h"
#include "scene/SprItem.h"
#include "scene/TgaItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace
{
// Turns a success flag into the commands' answer: 0 on success, -1 on failure.
int Answer(bool done) { return done ? 0 : -1; }

// The menu object behind a user datum; null for anything else or a menu that is gone.
CMenu* LiveMenu(void* menu) { return IsScriptObjectLive(menu, "CMenu") ? static_cast<CMenu*>(menu) : nullptr; }

// A null menu and an unknown page both give null, so callers need one test.
CPage* FindPage(CMenu* menu, const char* page) { return menu ? menu->FindPagePtr(page) : nullptr; }

CItem* FindPageItem(CMenu* menu, const char* page, const char* item)
{
    CPage* found = FindPage(menu, page);
    return found ? found->FindItemPtr(item) : nullptr;
}

// The item of a page of the core's menu object, when the menu name is the object's.
CItem* FindCoreMenuItem(const char* menu, const char* page, const char* item)
{
    CCore* core = CCore::GetCore();
    CScreen* screen = core ? core->GetDialog() : nullptr;
    // Null unless the menu argument names the core's current dialog; a dialog with another name is
    // not searched.
    if (!screen || !menu || screen->GetName() != menu)
        return nullptr;
    return FindPageItem(screen->GetMenu(), page, item);
}

CItem* FindCoreItem(const char* name)
{
    CCore* core = CCore::GetCore();
    return core ? core->FindItem(name) : nullptr;
}

// A wider search than FindCoreItem; the visibility and enable commands below use it, the other
// item commands do not.
CItem* FindAnywhere(const char* name)
{
    CCore* core = CCore::GetCore();
    return core ? core->FindItemAnywhere(name) : nullptr;
}

// The item as the class of its kind, or null when it is of another kind.
template <typename T>
T* OfKind(CItem* item, ItemKind kind)
{
    // The kind tag alone decides; with a matching tag the item is static_cast to T without a
    // runtime type check.
    return item && item->GetKind() == kind ? static_cast<T*>(item) : nullptr;
}

CButtonBase* AsButton(CItem* item)
{
    // Both button kinds are accepted and treated as the shared base class.
    if (!item || (item->GetKind() != KIND_BUTTON && item->GetKind() != KIND_BUTTON2))
        return nullptr;
    return static_cast<CButtonBase*>(item);
}

uint32_t Colour(BYTE red, BYTE green, BYTE blue)
{
    // Opaque ARGB: red 255, green 128, blue 0 gives 0xFFFF8000.
    return 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

// A new item made by make(item), which answers whether its Create succeeded; on success the
// item goes into the core's item list, otherwise it is deleted.
template <typename T, typename Make>
CItem* MakeItem(Make make)
{
    CCore* core = CCore::GetCore();
    if (!core)
        return nullptr;
    // The unique_ptr deletes the item when it was allocated but Create failed; it is released only
    // after AddItem, once the core's list has it.
    std::unique_ptr<T> item(new (std::nothrow) T());
    if (!item || !make(*item))
        return nullptr;
    core->AddItem(item.get());
    return item.release();
}

CDirectDrawWindow* Window()
{
    CCore* core = CCore::GetCore();
    return core ? core->GetWindow() : nullptr;
}

// The localised text of an id; null for -1 or without a core.
const char* LocalText(int id)
{
    CCore* core = CCore::GetCore();
    // -1 is checked before the cast to uint32_t, where it would become 0xFFFFFFFF.
    if (id == -1 || !core)
        return nullptr;
    return core->GetStringManager()->GetString(static_cast<uint32_t>(id));
}

struct AlignName
{
    const char* name;
    int32_t code;
};
// Codes 0 to 4 in table order, with HA_DEFAULT having a code of its own.
constexpr AlignName H_ALIGNS[] = {
    {"HA_LEFT", 0}, {"HA_RIGHT", 1}, {"HA_CENTER", 2}, {"HA_JUSTIFY", 3}, {"HA_DEFAULT", 4},
};
// VA_DEFAULT shares code 0 with VA_TOP, so both give the same vertical alignment.
constexpr AlignName V_ALIGNS[] = {
    {"VA_TOP", 0}, {"VA_DEFAULT", 0}, {"VA_BOTTOM", 1}, {"VA_CENTER", 2}, {"VA_JUSTIFY", 3},
};

// Exact, case-sensitive match; a null or unknown name returns false and leaves code as it was.
template <size_t N>
bool FindAlign(const AlignName (&table)[N], const char* name, int32_t& code)
{
    if (!name)
        return false;
    for (const AlignName& entry : table)
        if (std::strcmp(entry.name, name) == 0)
        {
            code = entry.code;
            return true;
        }
    return false;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Menu pages

int CScriptFunction::ActivatePage(void* menu, const char* page)
{
    CMenu* live = LiveMenu(menu);
    // -1 for a menu that is not live; otherwise whether the menu could activate the page.
    return live ? Answer(live->ActivePage(page)) : -1;
}

CPage* CScriptFunction::CreatePageMenu(void* menu, const char* name, const char* text2, const char* text3,
                                       const char* script)
{
    CMenu* live = LiveMenu(menu);
    if (!live)
        return nullptr;
    // Held by a unique_ptr until AddPage files it, so a page that fails Create or is refused by
    // the menu is deleted here.
    std::unique_ptr<CPage> page(new (std::nothrow) CPage());
    // The menu object is the owner of the page's script.
    auto* owner = static_cast<CScreen*>(live);
    if (!page || !page->Create(name, text2, Window(), text3, script, owner))
        return nullptr;
    CPage* made = page.get();
    if (!live->AddPage(name, made))
        // Not filed: the page goes, and the script gets nothing it could hold on to.
        return nullptr;
    // Released only once the menu has accepted the page.
    page.release();
    return made;
}

int CScriptFunction::RefreshPage(void* menu, const char* page)
{
    CPage* found = FindPage(LiveMenu(menu), page);
    if (!found)
        return -1;
    found->Reload();
    return 0;
}

int CScriptFunction::ChangeScriptPage(void* menu, const char* page, const char* script)
{
    CMenu* live = LiveMenu(menu);
    if (!live)
        return -1;
    live->ChangeScriptPage(page, script);
    return 0;
}

int CScriptFunction::GetScriptPage(void* menu, const char* page)
{
    CPage* found = FindPage(LiveMenu(menu), page);
    // The page's script handle, or -1 when the menu is not live or the page is missing.
    return found ? found->GetScript() : -1;
}

int CScriptFunction::AddItemMenu(CMenu* menu, const char* page, const char* item)
{
    // The core item is looked up first and handed to the page even when no item has that name;
    // only a missing page answers -1 here.
    CItem* found = FindCoreItem(item);
    CPage* target = FindPage(menu, page);
    if (!target)
        return -1;
    return Answer(target->AddItem(item, found));
}

int CScriptFunction::PauseSoundMenu(const char* sound)
{
    CCore* core = CCore::GetCore();
    // Both sound commands work on the core's current dialog and answer -1 only when there is none.
    CScreen* screen = core ? core->GetDialog() : nullptr;
    if (!screen)
        return -1;
    screen->PauseSound(sound);
    return 0;
}

int CScriptFunction::ResumeSoundMenu(const char* sound)
{
    CCore* core = CCore::GetCore();
    CScreen* screen = core ? core->GetDialog() : nullptr;
    if (!screen)
        return -1;
    screen->ResumeSound(sound);
    return 0;
}

const char* CScriptFunction::SendCommandInterface(const char* name, const char* arguments)
{
    CCore* core = CCore::GetCore();
    CInterface* page = core ? core->GetCurrentInterface() : nullptr;
    // Null when there is no core or no current interface; otherwise whatever the interface
    // answers.
    return page ? page->SendCommand(name, arguments) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Items of the core's menu pages

int CScriptFunction::SetTxtTxtItem(const char* menu, const char* page, const char* item, const char* text)
{
    // Only a plain text item is changed; a link text of the same name answers -1.
    auto* found = OfKind<CTxtItem>(FindCoreMenuItem(menu, page, item), KIND_TEXT);
    if (!found)
        return -1;
    found->SetText(text);
    return 0;
}

int CScriptFunction::SetLinkTxtItem(const char* menu, const char* page, const char* item, const char* text)
{
    auto* found = OfKind<CLinkTextItem>(FindCoreMenuItem(menu, page, item), KIND_LINK_TEXT);
    // The alignment is fixed at justified and top; the answer is SetText's success.
    return found ? Answer(found->SetText(text, ALIGN_JUSTIFIED, VALIGN_TOP)) : -1;
}

int CScriptFunction::EnableItemMenu(const char* menu, const char* page, const char* item, int on)
{
    CItem* found = FindCoreMenuItem(menu, page, item);
    if (!found)
        return -1;
    // Only 1 enables; 0, 2 or any other value disables.
    found->Enable(on == 1);
    return 0;
}

int CScriptFunction::ShowItemMenu(const char* menu, const char* page, const char* item, int on)
{
    CItem* found = FindCoreMenuItem(menu, page, item);
    if (!found)
        return -1;
    // Same rule as EnableItemMenu: only 1 shows the item.
    found->SetVisible(on == 1);
    return 0;
}

int CScriptFunction::ChangeImageItem(const char* menu, const char* page, const char* item, const char* file,
                                     int small)
{
    auto* found = OfKind<CJpegItem>(FindCoreMenuItem(menu, page, item), KIND_JPEG);
    if (!found || !file)
        return -1;
    // Name and rectangle are copied before Release so the picture is recreated under the same name
    // in the same place.
    const std::string name = found->GetName();
    const float x = found->GetX(), y = found->GetY(), width = found->GetWidth(), height = found->GetHeight();
    found->Release();
    std::string picture = file;
    // Example: Pics\Room.jpg becomes Pics\Room_S.jpg; the last four characters go whatever they
    // are, so Room.jpeg would become Room._S.jpg.
    if (small == 1)
        // A name shorter than its extension gets the suffix appended.
        picture = (picture.size() >= 4 ? picture.substr(0, picture.size() - 4) : picture) + "_S.jpg";
    return Answer(found->Create(name.c_str(), picture.c_str(), Window(), x, y, width, height));
}

// ---------------------------------------------------------------------------------------------
// Page items through the menu user datum

int CScriptFunction::SetLinkTextLevel(void* menu, const char* page, const char* item, int level)
{
    auto* found = OfKind<CLinkTextItem>(FindPageItem(LiveMenu(menu), page, item), KIND_LINK_TEXT);
    if (!found)
        return -1;
    CCore* core = CCore::GetCore();
    // Without a core, 480 is used as the screen height.
    const float screenHeight = core ? float(core->GetScreenHeight()) : 480.0f;
    // The text scrolls by the part of it that does not fit in the item, both in pixels.
    const int32_t hidden = found->m_nTextHeight - iteminput::Pixel(found->GetHeight(), screenHeight);
    // The raw level is kept as well as the offset derived from it.
    found->m_fScrollLevel = float(level);
    // The level is a percentage of the hidden part: with text 600 pixels tall in an item of 240
    // pixels, 360 are hidden and level 50 gives an offset of 180, truncated toward zero.
    found->m_nScrollOffset = static_cast<int32_t>(float(level) * float(hidden) * 0.01f);
    return 0;
}

float CScriptFunction::GetSliderLevel(void* menu, const char* page, const char* item)
{
    auto* slider = OfKind<CVerticalSliderItem>(FindPageItem(LiveMenu(menu), page, item), KIND_VERTICAL_SLIDER);
    // -1.0 when the menu is not live or the item is not a vertical slider.
    return slider ? slider->GetValue() : -1.0f;
}

int CScriptFunction::SetSliderLevel(void* menu, const char* page, const char* item, float value)
{
    auto* slider = OfKind<CVerticalSliderItem>(FindPageItem(LiveMenu(menu), page, item), KIND_VERTICAL_SLIDER);
    if (!slider)
        return -1;
    slider->SetValue(value);
    // After the value is set, the script is told with a Scroll notice carrying the slider's user
    // data.
    slider->NotifyScript("Scroll", slider->m_UserData, 0);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Creating items

CItem* CScriptFunction::CreateButtonItem(const char* name, const char* sprite, int textId, int font, float gap,
                                         float x, float y, float textOffsetY, int refWidth, int refHeight)
{
    // The text is looked up before the item is made; id -1 leaves the button with a null text.
    const char* text = LocalText(textId);
    return MakeItem<CButtonItem>([&](CButtonItem& item) {
        return item.Create(name, sprite, text, uint8_t(font), gap, x, y, refWidth, refHeight, textOffsetY, 3);
    });
}

CItem* CScriptFunction::CreateTextItem(const char* name, int textId, int font, float x, float y, float w, float h,
                                       BYTE red, BYTE green, BYTE blue, const char* hAlign, const char* vAlign)
{
    int32_t horizontal = 0, vertical = 0;
    // Both alignments must be known names; otherwise null is returned before anything is
    // allocated.
    if (!FindAlign(H_ALIGNS, hAlign, horizontal) || !FindAlign(V_ALIGNS, vAlign, vertical))
        return nullptr;
    // Unlike buttons, id -1 gives a single space instead of a null text.
    const char* text = textId == -1 ? " " : LocalText(textId);
    const uint32_t colour = Colour(red, green, blue);
    return MakeItem<CTxtItem>([&](CTxtItem& item) {
        return item.Create(name, text, uint8_t(font), colour, x, y, horizontal, vertical, w, h);
    });
}

CItem* CScriptFunction::CreateSaveItem(const char* name, float x, float y)
{
    return MakeItem<CSaveItem>([&](CSaveItem& item) { return item.Create(name, x, y); });
}

CItem* CScriptFunction::CreateLinkTextItem(const char* name, const char* text, int font, float x, float y, float w,
                                           float h)
{
    return MakeItem<CLinkTextItem>(
        [&](CLinkTextItem& item) { return item.Create(name, text, uint8_t(font), x, y, w, h); });
}

CItem* CScriptFunction::CreateJpegItem(const char* name, const char* file, float x, float y, float w, float h)
{
    return MakeItem<CJpegItem>([&](CJpegItem& item) {
        // Both sizes nonzero pick the sized Create; if either is 0 the overload without a size is
        // called and the given size is dropped.
        if (w != 0.0f && h != 0.0f)
            return item.Create(name, file, Window(), x, y, w, h);
        return item.Create(name, file, Window(), x, y);
    });
}

CItem* CScriptFunction::CreateTgaItem(const char* name, const char* file, float x, float y, BYTE red, BYTE green,
                                      BYTE blue)
{
    // The colour built from the three bytes goes to Create as its last argument.
    const uint32_t key = Colour(red, green, blue);
    return MakeItem<CTgaItem>([&](CTgaItem& item) { return item.Create(name, file, Window(), x, y, key); });
}

CItem* CScriptFunction::CreateSprItem(const char* name, const char* file, int mode, float x, float y, int flag)
{
    // An existing core item of that name is returned as it is, whatever its kind, and none of the
    // arguments are applied.
    if (CItem* existing = FindCoreItem(name))
        return existing;
    CCore* core = CCore::GetCore();
    CInterface* page = core ? core->GetCurrentInterface() : nullptr;
    // The current interface's screen size, or 640 by 480 without one.
    const int32_t width = page ? page->GetScreenWidth() : 640, height = page ? page->GetScreenHeight() : 480;
    return MakeItem<CSprItem>(
        [&](CSprItem& item) { return item.Create(name, file, mode, x, y, width, height, flag != 0, false); });
}

// ---------------------------------------------------------------------------------------------
// Item state

int CScriptFunction::SetColorTxtButtonItem(const char* name, BYTE r1, BYTE g1, BYTE b1, BYTE r2, BYTE g2, BYTE b2,
                                           BYTE r3, BYTE g3, BYTE b3)
{
    // Either button kind accepts the three colours, passed in argument order.
    CButtonBase* button = AsButton(FindCoreItem(name));
    if (!button)
        return -1;
    button->SetColors(Colour(r1, g1, b1), Colour(r2, g2, b2), Colour(r3, g3, b3));
    return 0;
}

int CScriptFunction::SetColorLinkTextItem(const char* name, BYTE r1, BYTE g1, BYTE b1, BYTE r2, BYTE g2, BYTE b2,
                                          BYTE r3, BYTE g3, BYTE b3)
{
    auto* text = OfKind<CLinkTextItem>(FindCoreItem(name), KIND_LINK_TEXT);
    if (!text)
        return -1;
    text->SetColors(Colour(r1, g1, b1), Colour(r2, g2, b2), Colour(r3, g3, b3), 0);
    return 0;
}

int CScriptFunction::SetScriptItem(const char* name, int handle)
{
    CItem* item = FindCoreItem(name);
    if (!item)
        return -1;
    item->SetScript(handle);
    return 0;
}

int CScriptFunction::SetNotifyItem(const char* name, CMenu* menu, int on)
{
    CItem* item = FindCoreItem(name);
    if (!item || !menu)
        return -1;
    // The menu pointer is stored as an integer; only a null menu is refused here.
    item->SetNotify(on == 1, reinterpret_cast<uintptr_t>(menu));
    return 0;
}

int CScriptFunction::SetVisibleItem(const char* name, int on)
{
    // Uses the wider FindAnywhere lookup; any nonzero on shows the item.
    CItem* item = FindAnywhere(name);
    if (!item)
        return -1;
    item->SetVisible(on != 0);
    return 0;
}

int CScriptFunction::SetVisibleItemCond(const char* name, int on)
{
    CItem* item = FindAnywhere(name);
    if (!item)
        return -1;
    // SetVisible is called only when the state would change, unlike SetVisibleItem, which always
    // calls it.
    if (item->IsVisible() != (on != 0))
        item->SetVisible(on != 0);
    return 0;
}

int CScriptFunction::IsVisibleItem(const char* name)
{
    CItem* item = FindAnywhere(name);
    // Three answers: 1 visible, 0 hidden, -1 no such item.
    return item ? (item->IsVisible() ? 1 : 0) : -1;
}

int CScriptFunction::EnableItem(const char* name, int on)
{
    CItem* item = FindAnywhere(name);
    if (!item)
        return -1;
    // Here only 1 enables, unlike SetVisibleItem, where any nonzero value shows.
    item->Enable(on == 1);
    return 0;
}

int CScriptFunction::SetMemoSelectionLinkTextItem(const char* name, int on)
{
    auto* text = OfKind<CLinkTextItem>(FindCoreItem(name), KIND_LINK_TEXT);
    if (!text)
        return -1;
    text->SetMemoSelection(on != 0);
    return 0;
}

int CScriptFunction::SetItemLocDescr(const char* name, int description, int longDescription)
{
    // The third description id is set to -1.
    return SetItemLocDescr2(name, description, longDescription, -1);
}

int CScriptFunction::SetItemLocDescr2(const char* name, int description, int longDescription, int third)
{
    CItem* item = FindCoreItem(name);
    if (!item)
        return -1;
    item->m_DescrId = description;
    item->m_LongDescrId = longDescription;
    // All three ids are overwritten together; they are plain fields read back by the getters
    // below.
    item->m_ThirdDescrId = third;
    return 0;
}

int CScriptFunction::GetItemLocDescr(const char* name)
{
    CItem* item = FindCoreItem(name);
    return item ? item->m_DescrId : -1;
}

int CScriptFunction::GetItemLocLongDescr(const char* name)
{
    CItem* item = FindCoreItem(name);
    return item ? item->m_LongDescrId : -1;
}

const char* CScriptFunction::GetItemName(CItem* item) { return item ? item->GetName().c_str() : nullptr; }

int CScriptFunction::DestroyItem(CItem* item)
{
    CCore* core = CCore::GetCore();
    if (!item || !core)
        return -1;
    // Answers whether the core's list removed the item.
    return Answer(core->RemoveItem(item));
}

int CScriptFunction::DestroyItemByName(const char* name)
{
    CCore* core = CCore::GetCore();
    return core ? Answer(core->DestroyItemByName(name)) : -1;
}

// ---------------------------------------------------------------------------------------------
// Widgets of the current page

const char* CScriptFunction::GetWidgetItem(const char* widget)
{
    CCore* core = CCore::GetCore();
    CInterface* page = core ? core->GetCurrentInterface() : nullptr;
    CWidgetGroup* root = page ? page->GetRoot() : nullptr;
    if (!root || !widget)
        return "";
    // Only the root's direct children are searched, unlike SetNotifyWidget, which uses FindByName.
    for (CWidget* child : root->m_Children)
        if (child && child->m_Name == widget)
            return child->m_pItem ? child->m_pItem->GetName().c_str() : "";
    return "";
}

int CScriptFunction::SetNotifyWidget(const char* widget, int on)
{
    CCore* core = CCore::GetCore();
    CInterface* page = core ? core->GetCurrentInterface() : nullptr;
    CWidgetGroup* root = page ? page->GetRoot() : nullptr;
    CWidget* found = root && widget ? root->FindByName(widget) : nullptr;
    if (!found)
        return -1;
    const bool enabled = on == 1;
    // Only 1 enables. The flag and the widget's item change only on a real change, so the item is
    // left untouched when the state already matches.
    if (found->m_bEnabled != enabled)
    {
        found->m_bEnabled = enabled;
        if (found->m_pItem)
            found->m_pItem->Enable(enabled);
    }
    return 0;
}
