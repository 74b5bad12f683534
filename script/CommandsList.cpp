// List box and value-slider commands: list boxes made with their background and scroll bar, their
// lines and selection by name, and the vertical slider. A command on a name that is not a list box
// in the core's item list answers -1.
#include "script/ScriptFunction.h"

#include "core/Core.h"
#include "scene/ItemInput.h"
#include "scene/LstBoxItem.h"
#include "scene/SliderItem.h"
#include "scene/SprItem.h"

#include <new>

namespace
{
// How a list box made by script looks: its lines, colours, the text area's insets from its
// background, and its scroll bar.
constexpr float kLineHeight = 0.0333f;
constexpr uint32_t kSelectedColour = 0xFFFFFFFFu;
constexpr uint32_t kNormalColour = 0xFF000000u;
constexpr uint32_t kDisabledColour = 0xFF323232u;
constexpr uint32_t kHoverColour = 0xFFFFFFFFu;
constexpr float kMarginLeft = 0.03754693f, kMarginTop = 0.03338898f, kMarginRight = 0.06883604f,
                kMarginBottom = 0.03338898f;
constexpr float kBarX = 0.1f, kBarY = 0.1582638f, kBarWidth = 0.02753442f, kBarHeight = 0.5843072f;
const char* const kBarUp = "Spr\\Test_ButtonUp.spr";
const char* const kBarDown = "Spr\\Test_ButtonDown.spr";
const char* const kBarThumb = "Spr\\Test_Slider.spr";
// The screen the background sheet is measured against.
constexpr int32_t kBackgroundReferenceWidth = 800, kBackgroundReferenceHeight = 600;

// The core item of that name when it is a list box.
CLstBoxItem* FindList(const char* name)
{
    CCore* core = CCore::PeekCore();
    return core ? dynamic_cast<CLstBoxItem*>(core->FindItem(name)) : nullptr;
}

// The list's background sprite and scroll bar; false when either cannot be made.
bool DressList(CLstBoxItem& list, const char* background)
{
    CSprItem* sprite = new (std::nothrow) CSprItem();
    if (!sprite)
        return false;
    const bool made = sprite->Create("lstspr", background, 1, 0.1f, 0.1f, kBackgroundReferenceWidth,
                                     kBackgroundReferenceHeight, true);
    list.SetBackground(sprite); // owned by the list from here, made or not
    if (!made)
        return false;
    // The sheet is drawn at its own size in pixels whatever the screen: the list takes the part of
    // this screen that it covers, so that its lines stay inside it (measured against 800 x 600,
    // on a larger screen the list would reach below its background).
    CCore* core = CCore::PeekCore();
    list.SetSize(sprite->GetWidth() * float(kBackgroundReferenceWidth) / iteminput::ScreenWidth(core),
                 sprite->GetHeight() * float(kBackgroundReferenceHeight) / iteminput::ScreenHeight(core));
    list.SetMargins(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom);
    CSliderItem* bar = new (std::nothrow) CSliderItem();
    if (!bar)
        return false;
    const bool barMade = bar->Create("ScrollBar", kBarX, kBarY, kBarWidth, kBarHeight, kBarUp, kBarDown, kBarThumb);
    list.SetScrollBar(bar);
    return barMade;
}
} // namespace

CItem* CScriptFunction::CreateLstBoxItem(const char* name, const char* background, int font, float x, float y,
                                         float w, float h)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return nullptr;
    CLstBoxItem* list = new (std::nothrow) CLstBoxItem();
    if (!list)
        return nullptr;
    if (!list->Create(name, x, y, w, h, uint8_t(font), kLineHeight, kSelectedColour, kNormalColour, kDisabledColour,
                      -1, kHoverColour) ||
        !DressList(*list, background))
    {
        delete list;
        return nullptr;
    }
    core->AddItem(list);
    return list;
}

int CScriptFunction::ClearLstLines(const char* name)
{
    CLstBoxItem* list = FindList(name);
    if (!list)
        return -1;
    list->RefillLines();
    return 0;
}

int CScriptFunction::AddLstLine(const char* name, const char* text)
{
    CLstBoxItem* list = FindList(name);
    return list ? list->AddLine(text) : -1;
}

int CScriptFunction::GetLstPos(const char* name)
{
    CLstBoxItem* list = FindList(name);
    return list ? list->GetLstPos() : -1;
}

int CScriptFunction::SetLstPos(const char* name, int line)
{
    CLstBoxItem* list = FindList(name);
    if (!list)
        return -1;
    // A line below 0 picks none, as a click between the lines does: a page whose picked line went
    // away (its file deleted) does not pass the pick to the next line.
    if (line < 0)
        list->m_nSelected = -1;
    else
        list->SetLstPos(line);
    return 0;
}

CItem* CScriptFunction::CreateVerticalSliderItem(const char* name, const char* sprite, float x, float y, float w,
                                                 float h)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return nullptr;
    CVerticalSliderItem* slider = new (std::nothrow) CVerticalSliderItem();
    if (!slider)
        return nullptr;
    if (!slider->Create(name, sprite, x, y, w, h))
    {
        delete slider;
        return nullptr;
    }
    core->AddItem(slider);
    return slider;
}
