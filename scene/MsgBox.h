// The one modal message box of the program: a background sprite with a text and up to three
// buttons, laid out as a widget group "MessageBox" that the current page hangs into its tree
// while the box is shown. Its state is process-wide. A release on one of its buttons (relayed
// by the page) calls the caller's end function with the box id and the button number; closing
// the box is the caller's business.
//
// The buttons stand along the box's bottom edge, left, middle and right; a box's only button
// stands in the middle, under the text.
//
// Buttons by layout (slots set once by the game):
//   layout  string-table box   literal box
//   0       E (D when E unset) none
//   1       D, C               D, C
//   2       A, B               A, B
//   3       A, B, C            A, B, C
#pragma once
#include <cstdint>
#include <string>

class CWidget;
class CWidgetGroup;

// Called on a button release: box id, button number (1 to 3), the caller's user value.
using MsgBoxEndFunction = void (*)(int32_t boxId, int32_t button, void* user);

enum MsgBoxSlot
{
    MSGBOX_SLOT_A = 0,
    MSGBOX_SLOT_B = 1,
    MSGBOX_SLOT_C = 2,
    MSGBOX_SLOT_D = 3,
    // The only button of a string-table box of layout 0 (an acknowledgement, where slot D asks);
    // while its text id is -1 that box takes slot D.
    MSGBOX_SLOT_E = 4,
};

class CMsgBox
{
public:
    // Builds the box with a text from the string table (an id without text: empty) or a literal
    // text. A layout outside 0 to 3 builds nothing. A script handle of 0 means the current
    // page's script.
    static void ShowH(int32_t boxId, int32_t layout, int32_t textId, float fadeIn, float fadeOut,
                      MsgBoxEndFunction onEnd, void* user, int32_t script);
    static void ShowT(int32_t boxId, int32_t layout, const char* text, float fadeIn, float fadeOut,
                      MsgBoxEndFunction onEnd, void* user, int32_t script);
    // Builds the box: the text, the background sprite file, the spare text, then the text id
    // and sprite file of up to three buttons (an id of -1: no such button).
    static void Init(const char* text, float fadeIn, float fadeOut, const char* background, const char* spare,
                     int32_t textId1, const char* sprite1, int32_t textId2, const char* sprite2, int32_t textId3,
                     const char* sprite3);
    // Deletes the box with all its widgets and items.
    static void Destroy();

    static int32_t Update(int32_t time);
    static void Draw();
    static void PreRefresh();
    static void Refresh();
    // A release (code 4) on a button widget calls the end function.
    static void OnEvent(CWidget* widget, int32_t code, uintptr_t argument);

    // The game's settings.
    static void SetBackground(const char* file, const char* spare);
    static void SetButton(MsgBoxSlot slot, int32_t textId, const char* sprite);
    static void SetColours(uint32_t text, uint32_t normal, uint32_t over, uint32_t disabled);

    static CWidgetGroup* GetBox();
    static int32_t GetBoxId();
    static int32_t GetScript();

    // The text the core's message-box commands store for the box.
    static void SetContextName(const char* text);
    static const std::string& GetContextName();
};
