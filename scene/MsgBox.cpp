/*
 * Keeps the message box's settings and its built widget tree in one function-local static state,
 * so every CMsgBox member works on the same box. ShowH and ShowT resolve the text, record the box
 * id, end function, user value and script, pick the button slots for the layout and pass texts and
 * sprite files to Init. Init deletes any earlier box and builds a centred group: background,
 * message label, then a button widget and a label widget for each button. Update, Draw, PreRefresh
 * and Refresh forward to the group only while one exists. OnEvent matches a released item against
 * the stored button pointers to report the button's 1-based number.
 */
#include "scene/MsgBox.h"

#include "core/Core.h"
#include "resources/StringManager.h"
#include "scene/ButtonItem.h"
#include "scene/Interface.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"

#include <new>

namespace
{
// A button setting from SetButton; a text id of -1 marks the slot unset, which layout 0 checks for
// slot E.
struct ButtonSlot
{
    int32_t textId = -1;
    std::string sprite;
};

// Settings survive Destroy; only the box and the button pointers are cleared with it.
struct MsgBoxState
{
    CWidgetGroup* box = nullptr;
    int32_t boxId = -1;
    int32_t script = -1;
    MsgBoxEndFunction onEnd = nullptr;
    void* user = nullptr;
    std::string background;
    std::string spare;
    // Indexed directly by MsgBoxSlot, A to E.
    ButtonSlot slots[5];
    // Passed as given to every text label; the three button colours go to each button's SetColors
    // in the order normal, over, disabled.
    uint32_t textColour = 0xFF000000u;
    uint32_t buttonColours[3] = {0xFFFFFFFFu, 0xFFC4544Bu, 0xFFC0C0C0u};
    // The button items of the built box, by button number - 1.
    CItem* buttons[3] = {nullptr, nullptr, nullptr};
    std::string context;
};

// The static is built on first use, so the state exists before any member reads it, whatever the
// order of static initialisation.
MsgBoxState& State()
{
    static MsgBoxState state;
    return state;
}

// Never returns null: an empty text stands for a missing core or an id the table has no text for.
const char* StringOf(int32_t id)
{
    CCore* core = CCore::PeekCore();
    const char* text = core ? core->GetStringManager()->GetString(uint32_t(id)) : nullptr;
    return text ? text : "";
}

// The slots of a layout, in button order; none when the layout has no button.
int32_t PickSlots(int32_t layout, bool fromTable, MsgBoxSlot slots[3])
{
    switch (layout)
    {
    // From the string table, layout 0 gets slot E when its text id is set, else slot D; for
    // example, with E's id still -1 the one button comes from D. A literal text gets no button.
    case 0:
        slots[0] = State().slots[MSGBOX_SLOT_E].textId != -1 ? MSGBOX_SLOT_E : MSGBOX_SLOT_D;
        return fromTable ? 1 : 0;
    case 1:
        slots[0] = MSGBOX_SLOT_D, slots[1] = MSGBOX_SLOT_C;
        return 2;
    case 2:
        slots[0] = MSGBOX_SLOT_A, slots[1] = MSGBOX_SLOT_B;
        return 2;
    case 3:
        slots[0] = MSGBOX_SLOT_A, slots[1] = MSGBOX_SLOT_B, slots[2] = MSGBOX_SLOT_C;
        return 3;
    // A negative count tells Show to build nothing.
    default: return -1;
    }
}

// The id, end function, user value and script are stored before the layout is checked, so an
// unknown layout still replaces them while building nothing.
void Show(int32_t boxId, int32_t layout, bool fromTable, const char* text, float fadeIn, float fadeOut,
          MsgBoxEndFunction onEnd, void* user, int32_t script)
{
    MsgBoxState& s = State();
    s.boxId = boxId;
    s.onEnd = onEnd;
    s.user = user;
    s.script = script;
    MsgBoxSlot picked[3] = {MSGBOX_SLOT_A, MSGBOX_SLOT_A, MSGBOX_SLOT_A};
    const int32_t count = PickSlots(layout, fromTable, picked);
    if (count < 0)
        return;
    // Entries past count stay -1; Init stops counting buttons at the first -1, so with count 2 the
    // third id ends the list.
    int32_t ids[3] = {-1, -1, -1};
    const char* sprites[3] = {"", "", ""};
    for (int32_t i = 0; i < count; ++i)
    {
        ids[i] = s.slots[picked[i]].textId;
        sprites[i] = s.slots[picked[i]].sprite.c_str();
    }
    // The settings may be replaced while the box is built: copies.
    const std::string background = s.background, spare = s.spare;
    CMsgBox::Init(text, fadeIn, fadeOut, background.c_str(), spare.c_str(), ids[0], sprites[0], ids[1], sprites[1],
                  ids[2], sprites[2]);
}

// Where a button sits along the box's bottom edge: the first at the left, the last at the right
// and a middle one in the middle; a box's only button stands in the middle, under the text.
int32_t ButtonAnchor(int32_t index, int32_t count)
{
    // For example, count 3 gives left, centre and right for indices 0, 1 and 2, and count 2 gives
    // left and right.
    if (count == 1)
        return ANCHOR_BOTTOM_CENTRE;
    if (index == 0)
        return ANCHOR_BOTTOM_LEFT;
    return index == count - 1 ? ANCHOR_BOTTOM_RIGHT : ANCHOR_BOTTOM_CENTRE;
}

// Allocates without throwing and returns null when that fails; a created label always gets a grey
// shadow.
CTxtItem* MakeLabel(const char* name, const char* text, uint32_t colour, float w, float h, int32_t hAlign,
                    int32_t vAlign)
{
    CTxtItem* label = new (std::nothrow) CTxtItem();
    if (!label)
        return nullptr;
    label->Create(name, text, 0, colour, 0.0f, 0.0f, hAlign, vAlign, w, h);
    label->m_bShadow = true;
    label->m_nShadowColour = 0xFF808080u;
    return label;
}
} // namespace

// fromTable is true here, which is what lets a layout 0 box have a button.
void CMsgBox::ShowH(int32_t boxId, int32_t layout, int32_t textId, float fadeIn, float fadeOut,
                    MsgBoxEndFunction onEnd, void* user, int32_t script)
{
    Show(boxId, layout, true, StringOf(textId), fadeIn, fadeOut, onEnd, user, script);
}

void CMsgBox::ShowT(int32_t boxId, int32_t layout, const char* text, float fadeIn, float fadeOut,
                    MsgBoxEndFunction onEnd, void* user, int32_t script)
{
    // A null text becomes empty; fromTable false leaves a layout 0 box without buttons.
    Show(boxId, layout, false, text ? text : "", fadeIn, fadeOut, onEnd, user, script);
}

void CMsgBox::Init(const char* text, float, float, const char* background, const char*, int32_t textId1,
                   const char* sprite1, int32_t textId2, const char* sprite2, int32_t textId3, const char* sprite3)
{
    MsgBoxState& s = State();
    CCore* core = CCore::PeekCore();
    // A script of 0 is replaced by the current interface's script before building, so the buttons
    // are given that script.
    if (s.script == 0 && core && core->GetCurrentInterface())
        s.script = core->GetCurrentInterface()->GetScript();
    // Any earlier box is deleted first, so at most one box exists at a time.
    Destroy();

    // Pictures are drawn at their own size in pixels: their sizes are taken against the screen
    // they are drawn on, so that the group is as large as its background and the buttons, placed
    // in its corners, lie inside it.
    const int32_t referenceWidth = core && core->GetScreenWidth() ? core->GetScreenWidth() : 800;
    // Like the width above, falls back (here to 600) when there is no core or the screen reports
    // 0.
    const int32_t referenceHeight = core && core->GetScreenHeight() ? core->GetScreenHeight() : 600;
    CSprItem* background_ = new (std::nothrow) CSprItem();
    if (!background_)
        return;
    // The background's size gives the group's size w and h.
    background_->Create("MsgBox_Bg", background, -1, 0.0f, 0.0f, referenceWidth, referenceHeight, true, false);
    const float w = background_->GetWidth(), h = background_->GetHeight();
    CWidgetGroup* box = new (std::nothrow) CWidgetGroup("MessageBox", 0.0f, 0.0f, w, h, ANCHOR_CENTRE, HINT_NONE,
                                                        true, false);
    if (!box)
    {
        delete background_;
        return;
    }
    // Centres the group; for example, w 0.5 gives an x offset of (1 - 0.5) * 0.5 = 0.25.
    box->Move((1.0f - w) * 0.5f, (1.0f - h) * 0.5f);
    box->AttachItem(background_);
    // The box is stored only once the background is attached; an earlier return leaves the null
    // box that Destroy set.
    s.box = box;

    // The message area starts 5% in and spans 90% of the width and 70% of the height of the box.
    CWidget* message = new (std::nothrow) CWidget("MsgBox_Txt", 0.05f, 0.0f, w * 0.9f, h * 0.7f, ANCHOR_RELATIVE,
                                                  HINT_NONE, false, false);
    if (message)
    {
        message->AttachItem(MakeLabel("MsgBox_Txt", text, s.textColour, w * 0.9f, h * 0.7f, ALIGN_CENTRE,
                                      VALIGN_CENTRE));
        // Both the widget and its item are disabled, as for each button's label below, while
        // button widgets stay enabled.
        message->Enable(false);
        if (message->m_pItem)
            message->m_pItem->Enable(false);
        box->AddChild(message, false);
    }

    const int32_t ids[3] = {textId1, textId2, textId3};
    const char* sprites[3] = {sprite1, sprite2, sprite3};
    int32_t count = 0;
    // Counts ids up to the first -1, e.g. ids {7, 9, -1} give 2 buttons.
    while (count < 3 && ids[count] != -1)
        ++count;
    static const char* const NAMES[3] = {"MsgBox_Button1", "MsgBox_Button2", "MsgBox_Button3"};
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t anchor = ButtonAnchor(i, count);
        CWidget* widget = new (std::nothrow) CWidget(NAMES[i], 0.0f, 0.0f, -1.0f, -1.0f, anchor, HINT_NONE, true,
                                                     false);
        CButtonItem* button = new (std::nothrow) CButtonItem();
        // A failed allocation skips only this button; its entry in s.buttons stays null from
        // Destroy, so OnEvent never matches it.
        if (!widget || !button)
        {
            delete widget;
            delete button;
            continue;
        }
        button->Create(NAMES[i], sprites[i], nullptr, 1, 0.0f, 0.0f, 0.0f, referenceWidth, referenceHeight, 0.0f, 4);
        button->SetColors(s.buttonColours[0], s.buttonColours[1], s.buttonColours[2]);
        button->SetScript(s.script);
        button->SetNotify(true, 0);
        widget->AttachItem(button);
        box->AddChild(widget, false);
        // Stored by index so OnEvent can turn a released item back into button number i + 1.
        s.buttons[i] = button;

        // The label takes the button widget's m_W and m_H, read after the button is attached, and
        // the same anchor, so the button's string-table text sits over it.
        CWidget* labelWidget = new (std::nothrow) CWidget("MsgBox_Txt1", 0.0f, 0.0f, widget->m_W, widget->m_H,
                                                          anchor, HINT_NONE, true, false);
        if (!labelWidget)
            continue;
        labelWidget->AttachItem(
            MakeLabel("MsgBox_Txt1", StringOf(ids[i]), s.textColour, -1.0f, -1.0f, ALIGN_CENTRE, VALIGN_CENTRE));
        labelWidget->Enable(false);
        if (labelWidget->m_pItem)
            labelWidget->m_pItem->Enable(false);
        box->AddChild(labelWidget, false);
    }
}

void CMsgBox::Destroy()
{
    MsgBoxState& s = State();
    // The button pointers are cleared with the box because they point at items of the group just
    // deleted; OnEvent compares against them.
    delete s.box;
    s.box = nullptr;
    s.buttons[0] = s.buttons[1] = s.buttons[2] = nullptr;
}

int32_t CMsgBox::Update(int32_t time)
{
    // Returns 0 without a box and 1 after updating it, which tells callers whether a box is up.
    if (!State().box)
        return 0;
    State().box->Update(uint32_t(time));
    return 1;
}

void CMsgBox::Draw()
{
    if (State().box)
        State().box->Draw();
}

void CMsgBox::PreRefresh()
{
    if (State().box)
        State().box->PreRefresh();
}

void CMsgBox::Refresh()
{
    if (State().box)
        State().box->Refresh();
}

void CMsgBox::OnEvent(CWidget* widget, int32_t code, uintptr_t)
{
    MsgBoxState& s = State();
    // Nothing is reported without an end function, for codes other than 4, or for a widget without
    // an item.
    if (!s.onEnd || code != 4 || !widget || !widget->m_pItem)
        return;
    for (int32_t i = 0; i < 3; ++i)
        if (s.buttons[i] && s.buttons[i] == widget->m_pItem)
        {
            // The number is 1-based, e.g. the second button built reports 2.
            s.onEnd(s.boxId, i + 1, s.user);
            return;
        }
}

void CMsgBox::SetBackground(const char* file, const char* spare)
{
    State().background = file ? file : "";
    State().spare = spare ? spare : "";
}

void CMsgBox::SetButton(MsgBoxSlot slot, int32_t textId, const char* sprite)
{
    // The slot indexes the five-entry array directly; a null sprite is stored as an empty name.
    State().slots[slot].textId = textId;
    State().slots[slot].sprite = sprite ? sprite : "";
}

void CMsgBox::SetColours(uint32_t text, uint32_t normal, uint32_t over, uint32_t disabled)
{
    MsgBoxState& s = State();
    s.textColour = text;
    s.buttonColours[0] = normal;
    s.buttonColours[1] = over;
    s.buttonColours[2] = disabled;
}

CWidgetGroup* CMsgBox::GetBox() { return State().box; }
int32_t CMsgBox::GetBoxId() { return State().boxId; }
int32_t CMsgBox::GetScript() { return State().script; }

// Null is stored as an empty text.
void CMsgBox::SetContextName(const char* text) { State().context = text ? text : ""; }
const std::string& CMsgBox::GetContextName() { return State().context; }
