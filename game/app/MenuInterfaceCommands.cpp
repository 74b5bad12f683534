// The main menu page's text commands: the menu scripts build and drive the page with them
// (the script command SendCommandInterface). An argument string is split at blanks into words;
// word 0 names the widget, the others follow the table below. Positions come as pixels of the
// screen or as thousandths of it.
#include "game/app/Menus.h"

#include "core/Core.h"
#include "core/Log.h"
#include "resources/StringManager.h"
#include "scene/ButtonItem.h"
#include "scene/Item.h"
#include "scene/JpegItem.h"
#include "scene/LstBoxItem.h"
#include "scene/SaveSlotItem.h"
#include "scene/SliderItem.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

namespace
{
// The copy keeps at most 255 characters; the buffer starts zeroed, so its last byte always stays
// as the terminator.
constexpr size_t ARGUMENT_BUFFER = 256;
// Splitting stops once 16 words are found, so the 16th word keeps the rest of the string, blanks
// included.
constexpr int32_t MAX_WORDS = 16;
// The size a button's text takes when the commands change it.
constexpr float BUTTON_TEXT_WIDTH = 0.2099609375f;
constexpr float BUTTON_TEXT_HEIGHT = 0.041666668f;
// NewButton2 passes these to SetColors in this order.
constexpr uint32_t TEXT_COLOURS[3] = {0xff191919u, 0xffc4544bu, 0xff808080u};
constexpr uint32_t SHADOW_COLOUR = 0xff808080u;
// A command's word count: a number, or one of these.
constexpr int32_t WHOLE = -1; // the unsplit argument string is the one value
// SendCommand checks the word count only for rows above zero, so rows marked WHOLE or ANY take any
// count. WHOLE rows read the unsplit string instead of the words.
constexpr int32_t ANY = 0;

} // namespace

namespace menucommand
{
// The argument copy split in place at runs of blanks.
struct Words
{
    char buffer[ARGUMENT_BUFFER] = {};
    // Each entry points into this object's own buffer.
    const char* word[MAX_WORDS] = {};
    // Never below 1: an empty argument string still gives one empty word.
    int32_t count = 0;

    // Blanks become terminators, and each word starts after its run of blanks. For example, "A  B"
    // gives "A" and "B" with a count of 2. " A" gives an empty word 0 and then "A", because the
    // first blank is overwritten in place.
    explicit Words(const char* arguments)
    {
        // At most 255 characters are kept.
        std::strncpy(buffer, arguments ? arguments : "", ARGUMENT_BUFFER - 1);
        word[0] = buffer;
        count = 1;
        char* p = buffer;
        while (*p && count < MAX_WORDS)
        {
            if (*p != ' ')
            {
                ++p;
                continue;
            }
            while (*p == ' ')
                *p++ = '\0';
            // A run of blanks at the end still starts one more, empty word.
            word[count++] = p;
        }
    }
    // An index past the count gives an empty string, so handlers can read any fixed word without a
    // bounds check; Integer then turns it into 0.
    const char* operator[](int32_t i) const { return i < count ? word[i] : ""; }
};
} // namespace menucommand

namespace
{
using menucommand::Words;

// A decimal integer from the start of the text (blanks and a sign allowed), 0 without digits;
// values beyond 32 bits stop at the nearest bound.
int32_t Integer(const char* text)
{
    errno = 0;
    // Leading digits are read and the rest is ignored: "12px" gives 12, "abc" gives 0. Where long
    // is 64 bits, "3000000000" is clamped below to INT32_MAX; where long is 32 bits, strtol itself
    // already saturates at that bound.
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

// The text of a string id; null for -1 and for an id without a text.
const char* String(int32_t id)
{
    // The id is passed as unsigned, so -1 becomes the largest 32-bit value. An empty text is also
    // turned into null here.
    const char* text = CCore::GetCore()->GetStringManager()->GetString(uint32_t(id));
    return text && *text ? text : nullptr;
}

float ScreenW() { return float(CCore::GetCore()->GetScreenWidth()); }
float ScreenH() { return float(CCore::GetCore()->GetScreenHeight()); }
// Pixels are turned into a fraction of the screen: 512 on a 1024-pixel-wide screen gives 0.5.
float PixelX(const char* word) { return float(Integer(word)) / ScreenW(); }
float PixelY(const char* word) { return float(Integer(word)) / ScreenH(); }
// "250" gives 0.25.
float Thousandths(const char* word) { return float(Integer(word)) * 0.001f; }

struct Alignment
{
    const char* word;
    int32_t code;
};
// Script words map to alignment codes; HA_DEFAULT maps to reading order.
const Alignment H_ALIGNMENTS[] = {
    {"HA_DEFAULT", ALIGN_READING}, {"HA_LEFT", ALIGN_LEFT},          {"HA_RIGHT", ALIGN_RIGHT},
    {"HA_CENTER", ALIGN_CENTRE},   {"HA_JUSTIFY", ALIGN_JUSTIFIED},
};
// VA_DEFAULT and VA_TOP give the same code.
const Alignment V_ALIGNMENTS[] = {
    {"VA_DEFAULT", VALIGN_TOP},    {"VA_TOP", VALIGN_TOP}, {"VA_BOTTOM", VALIGN_BOTTOM},
    {"VA_CENTER", VALIGN_CENTRE}, {"VA_JUSTIFY", 3},
};
// The match is exact and case-sensitive. On no match, code is left untouched and false is
// returned, and AddText then drops the whole command.
template <size_t N> bool FindAlignment(const Alignment (&table)[N], const char* word, int32_t& code)
{
    for (const Alignment& a : table)
        if (std::strcmp(a.word, word) == 0)
        {
            code = a.code;
            return true;
        }
    return false;
}

// A colour component outside 0 to 255 counts as 255.
uint32_t Component(int32_t value) { return value < 0 || value > 255 ? 255u : uint32_t(value); }

// Gives null for a null widget, and for a widget whose item is missing or is not a sprite item.
CSprItem* SpriteOf(CWidget* widget) { return widget ? dynamic_cast<CSprItem*>(widget->m_pItem) : nullptr; }

// Out-of-range frames are ignored: with 4 frames, frame 4 changes nothing.
void ShowFrame(CSprItem* sprite, int32_t frame)
{
    if (sprite && frame >= 0 && frame < sprite->GetFrameCount())
        sprite->m_nCurrentFrame = frame;
}

const char* const AVATARS[] = {"Avatar1", "Avatar2", "Avatar3", "Avatar4", "Avatar5"};

// The avatar's position in AVATARS plus one, so "Avatar3" gives 3. It gives 0 for any other name,
// and the match is case-sensitive.
int32_t AvatarNumber(const char* name)
{
    for (int32_t i = 0; i < 5; ++i)
        if (std::strcmp(name, AVATARS[i]) == 0)
            return i + 1;
    return 0;
}
} // namespace

// The rows of the command table reach the page's state through this.
struct MenuCommandAccess
{
    using Run = const char* (*)(CMenuInterface& page, const Words& w, const char* whole);
    struct Row
    {
        const char* name;
        // When above zero, the split word count must match exactly or the command does nothing.
        int32_t words;
        // The handler returns an answer string or null. Answers live in page.m_Answer and stay
        // valid until the next answering command overwrites them.
        Run run;
    };
    static const Row ROWS[];

    // "BT_" with "Play" gives "BT_Play". The item gets the prefixed name, while the widget keeps
    // word 0 as given, which is the name FindMenuChild looks up.
    static std::string Prefixed(const char* prefix, const char* name) { return std::string(prefix) + name; }

    // On a null return AddMenuWidget has already deleted item, so callers must not touch it
    // afterwards.
    static CMenuWidget* Add(CMenuInterface& page, const char* name, float x, float y, float w, float h, int32_t hint,
                            bool sizable, CItem* item)
    {
        return page.AddMenuWidget(name, x, y, w, h, hint, sizable, item);
    }

    // ---- Buttons.
    static const char* AddBouton(CMenuInterface& page, const Words& w, const char*)
    {
        // Words: 1 goes to Create as given, 2 is a string id, 3 and 4 are the position in
        // thousandths, 5 is a font number, 6 and 9 are thousandths, 7 and 8 are integers, and 10
        // is the hint. The widget is always enabled.
        auto* button = new (std::nothrow) CButtonItem();
        if (!button)
            return nullptr;
        const std::string name = Prefixed("BT_", w[0]);
        if (!button->Create(name.c_str(), w[1], String(Integer(w[2])), uint8_t(Integer(w[5])), Thousandths(w[6]), 0.0f,
                            0.0f, Integer(w[7]), Integer(w[8]), Thousandths(w[9]), 3))
        {
            // Create failed before any widget owns the button, so it is freed here.
            delete button;
            return nullptr;
        }
        if (CMenuWidget* widget = Add(page, w[0], Thousandths(w[3]), Thousandths(w[4]), -1.0f, -1.0f,
                                      Integer(w[10]), true, button))
            widget->Enable(true);
        return nullptr;
    }

    // Shared builder for AddBouton2 and AddBouton3. It deletes the button and returns null if
    // Create fails, and sets the text colours only after a successful Create.
    static CButtonItem2* NewButton2(const Words& w, float x, float y, const char* sprite, int32_t textId,
                                    uint8_t font, bool pixelHit, bool hideTextPressed, bool spriteAtPoint)
    {
        auto* button = new (std::nothrow) CButtonItem2();
        if (!button)
            return nullptr;
        const std::string name = Prefixed("BT_", w[0]);
        if (!button->Create(name.c_str(), x, y, sprite, String(textId), font, -1.0f, 4, 0, 0.0f, pixelHit,
                            hideTextPressed, spriteAtPoint))
        {
            delete button;
            return nullptr;
        }
        button->SetColors(TEXT_COLOURS[0], TEXT_COLOURS[1], TEXT_COLOURS[2]);
        return button;
    }

    // Words: 1 is the sprite, 2 a string id, 3 and 4 the position in pixels, 5 the font, 6 the
    // enable flag (exactly 1 enables), 7 the hint, and 8 and 9 a text shift in thousandths.
    static const char* AddBouton2(CMenuInterface& page, const Words& w, const char*)
    {
        CButtonItem2* button = NewButton2(w, 0.0f, 0.0f, w[1], Integer(w[2]), uint8_t(Integer(w[5])), false, true,
                                          true);
        if (!button)
            return nullptr;
        CMenuWidget* widget = Add(page, w[0], PixelX(w[3]), PixelY(w[4]), -1.0f, -1.0f, Integer(w[7]), true, button);
        if (!widget)
            return nullptr;
        widget->Enable(Integer(w[6]) == 1);
        if (button->m_pSprite && button->m_pText)
        {
            CSprItem* sprite = button->m_pSprite;
            CTxtItem* text = button->m_pText;
            // The text is fitted to the sprite's size, then moved by the shift: a word 8 of "10"
            // moves it right by 0.01.
            text->SetSize(sprite->GetWidth(), sprite->GetHeight());
            text->SetPos(text->GetX() + Thousandths(w[8]), text->GetY() + Thousandths(w[9]));
        }
        // Frame 4 is set only when the sprite has at least five frames.
        if (std::strcmp(w[0], "Retour") == 0 && button->m_pSprite && button->m_pSprite->GetFrameCount() > 4)
            button->m_pSprite->m_nCurrentFrame = 4;
        return nullptr;
    }

    // Words 2 to 5 give a pixel rectangle whose centre places the button. With x 100 and width 200
    // on a 1000-pixel screen, x = (100 + 100) / 1000 = 0.2. Words 9 to 12 give the widget's own
    // pixel rectangle.
    static const char* AddBouton3(CMenuInterface& page, const Words& w, const char*)
    {
        const float sx = float(Integer(w[2])), sy = float(Integer(w[3]));
        const float sw = float(Integer(w[4])), sh = float(Integer(w[5]));
        CButtonItem2* button = NewButton2(w, (sx + sw / 2.0f) / ScreenW(), (sy + sh / 2.0f) / ScreenH(), w[1],
                                          Integer(w[6]), 0, false, false, false);
        if (!button)
            return nullptr;
        CMenuWidget* widget = Add(page, w[0], PixelX(w[9]), PixelY(w[10]), PixelX(w[11]), PixelY(w[12]),
                                  Integer(w[7]), false, button);
        if (!widget)
            return nullptr;
        // The widget does not reposition its item, so the button keeps the centre computed above.
        widget->m_bPlaceItem = false;
        // Only the first character counts here, so "10" enables, unlike the Integer checks of the
        // other commands.
        widget->Enable(w[8][0] == '1');
        if (button->m_pSprite && button->m_pText)
            button->m_pText->SetSize(BUTTON_TEXT_WIDTH, BUTTON_TEXT_HEIGHT);
        return nullptr;
    }

    // ---- Texts.
    static const char* ChangeText(CMenuInterface& page, const Words& w, bool ofButton)
    {
        CWidget* widget = page.FindMenuChild(w[0]);
        if (!widget)
            return nullptr;
        const int32_t id = Integer(w[1]);
        const char* text = String(id);
        if (!text)
        {
            LogPrintf("Erreur ( CMenuInterface \\ ChgText ) : Creation TxtItem (handle : %d) impossible.", id);
            LogPrintf("\n");
            return nullptr;
        }
        if (!ofButton)
        {
            if (auto* item = dynamic_cast<CTxtItem*>(widget->m_pItem))
                item->SetText(text);
            return nullptr;
        }
        if (auto* button = dynamic_cast<CButtonBase*>(widget->m_pItem); button && button->m_pText)
        {
            button->m_pText->SetText(text);
            button->m_pText->SetSize(BUTTON_TEXT_WIDTH, BUTTON_TEXT_HEIGHT);
        }
        return nullptr;
    }
    static const char* ChgText(CMenuInterface& page, const Words& w, const char*) { return ChangeText(page, w, false); }
    static const char* ChgTextButton(CMenuInterface& page, const Words& w, const char*)
    {
        return ChangeText(page, w, true);
    }
    // Word 1 is used literally. Since the row requires exactly two words, the text can hold no
    // blank.
    static const char* ChgString(CMenuInterface& page, const Words& w, const char*)
    {
        if (CWidget* widget = page.FindMenuChild(w[0]))
            if (auto* item = dynamic_cast<CTxtItem*>(widget->m_pItem))
                item->SetText(w[1]);
        return nullptr;
    }

    // Words: 1 is a string id, 2 a font, 3 and 4 the position in pixels, 5 to 7 red, green and
    // blue, 8 and 9 the alignments, and 10 the enable flag. An unknown alignment word drops the
    // command before anything is allocated.
    static const char* AddText(CMenuInterface& page, const Words& w, const char*)
    {
        int32_t hAlign = 0, vAlign = 0;
        if (!FindAlignment(H_ALIGNMENTS, w[8], hAlign) || !FindAlignment(V_ALIGNMENTS, w[9], vAlign))
            return nullptr;
        auto* text = new (std::nothrow) CTxtItem();
        if (!text)
            return nullptr;
        // Components 255, 0 and 128 give 0xff000000 + 0xff0000 + 0x0 + 0x80 = 0xffff0080.
        const uint32_t colour =
            0xff000000u + Component(Integer(w[5])) * 65536u + Component(Integer(w[6])) * 256u + Component(Integer(w[7]));
        const std::string name = Prefixed("TXT_", w[0]);
        text->Create(name.c_str(), String(Integer(w[1])), uint8_t(Integer(w[2])), colour, 0.0f, 0.0f, hAlign, vAlign,
                     0.29f, -1.0f);
        text->m_bShadow = true;
        text->m_nShadowColour = SHADOW_COLOUR;
        if (CMenuWidget* widget = Add(page, w[0], PixelX(w[3]), PixelY(w[4]), -1.0f, -1.0f, HINT_NONE, true, text))
            widget->Enable(Integer(w[10]) == 1);
        return nullptr;
    }

    // ---- Pictures and thumbnails.
    static const char* SaveItem(CMenuInterface& page, const Words& w, const char*)
    {
        // Words 1 and 2 give the position in pixels. The thumbnail is shown but not enabled.
        auto* save = new (std::nothrow) CSaveItem();
        if (!save)
            return nullptr;
        const std::string name = Prefixed("SAV_", w[0]);
        save->Create(name.c_str(), 0.0f, 0.0f);
        if (CMenuWidget* widget = Add(page, w[0], PixelX(w[1]), PixelY(w[2]), -1.0f, -1.0f, HINT_NONE, true, save))
        {
            widget->Enable(false);
            widget->SetVisible(true);
        }
        return nullptr;
    }

    // Word 1 goes to Create as the picture file, and words 2 and 3 give the position in pixels.
    static const char* AddImage(CMenuInterface& page, const Words& w, const char*)
    {
        auto* picture = new (std::nothrow) CJpegItem();
        if (!picture)
            return nullptr;
        const std::string name = Prefixed("JPG_", w[0]);
        picture->Create(name.c_str(), w[1], CCore::GetCore()->GetWindow(), 0.0f, 0.0f);
        if (CMenuWidget* widget = Add(page, w[0], PixelX(w[2]), PixelY(w[3]), -1.0f, -1.0f, HINT_NONE, true, picture))
        {
            widget->Enable(false);
            widget->SetVisible(true);
            widget->SetFixedPlacement();
        }
        return nullptr;
    }

    // The unsplit string is the file, so a path with blanks works. If the allocation fails, the
    // old background stays.
    static const char* SetBackGround(CMenuInterface& page, const Words&, const char* whole)
    {
        CWidgetGroup* group = page.m_pMenuGroup;
        if (!group)
            return nullptr;
        auto* picture = new (std::nothrow) CJpegItem();
        if (!picture)
            return nullptr;
        picture->Create("FondUsers", whole, CCore::GetCore()->GetWindow(), 0.0f, 0.0f);
        picture->SetVisible(true);
        // A new background replaces the one before.
        group->DeleteItem();
        group->AttachItem(picture);
        return nullptr;
    }

    // ---- The menu's state.
    static const char* SetMenu(CMenuInterface& page, const Words&, const char* whole)
    {
        // The whole string is read as one number: "3" gives 3, and text without digits gives 0.
        page.m_nMenuKind = Integer(whole);
        return nullptr;
    }
    static const char* IsMenuReady(CMenuInterface& page, const Words&, const char*)
    {
        // Stored in the page so the returned pointer outlives this call.
        page.m_Answer = page.m_bDisplayed ? "1" : "0";
        return page.m_Answer.c_str();
    }
    static const char* EnableItem(CMenuInterface& page, const Words& w, const char*)
    {
        CWidget* widget = page.FindMenuChild(w[0]);
        if (!widget)
            return nullptr;
        const int32_t value = Integer(w[1]);
        // Any nonzero value enables.
        widget->Enable(value != 0);
        if (widget->m_Name == "B3DDepth")
        {
            // The depth button closes (0) or opens (1) over the next 500 ms.
            page.m_nDepthRequest = value + 1;
            page.m_nRemainingTime = CMenuInterface::OPENING_MS;
            page.m_nLastTime = CCore::GetCore()->ComputeTime();
            page.m_bOpeningSound = false;
        }
        return nullptr;
    }

    // ---- Sprites.
    static CSprItem* NewSprite(const Words& w, int32_t frameTime, float x, float y, int32_t refW, int32_t refH)
    {
        auto* sprite = new (std::nothrow) CSprItem();
        if (!sprite)
            return nullptr;
        const std::string name = Prefixed("SPR_", w[0]);
        sprite->Create(name.c_str(), w[1], frameTime, x, y, refW, refH, true, false);
        return sprite;
    }

    // Words: 1 is the sprite file, 2 the frame time, 3 and 4 the position in pixels, 5 and 6 the
    // reference size, 7 the enable flag (exactly 1 enables), and 8 the hint.
    static const char* AddSpriteAs(CMenuInterface& page, const Words& w, bool placed)
    {
        const int32_t refW = Integer(w[5]), refH = Integer(w[6]);
        CSprItem* sprite = NewSprite(w, Integer(w[2]), 0.0f, 0.0f, refW, refH);
        if (!sprite)
            return nullptr;
        // For the placed form, the widget takes the reference size as a screen fraction: 256 on a
        // 1024-pixel-wide screen gives 0.25. Otherwise -1 is passed for both.
        const float width = placed ? float(refW) / ScreenW() : -1.0f;
        const float height = placed ? float(refH) / ScreenH() : -1.0f;
        CMenuWidget* widget =
            Add(page, w[0], PixelX(w[3]), PixelY(w[4]), width, height, Integer(w[8]), true, sprite);
        if (!widget)
            return nullptr;
        if (placed)
            widget->m_bPlaceItem = false;
        widget->Enable(Integer(w[7]) == 1);
        if (std::strcmp(w[0], "VolumeBT") == 0)
        {
            // The volume widget is halved in width before the page places its knob.
            widget->SetSize(widget->m_W * 0.5f, widget->m_H);
            page.PlaceVolumeKnob(widget);
        }
        return nullptr;
    }
    static const char* AddSprite(CMenuInterface& page, const Words& w, const char*) { return AddSpriteAs(page, w, false); }
    static const char* AddSpritePlaced(CMenuInterface& page, const Words& w, const char*)
    {
        return AddSpriteAs(page, w, true);
    }

    // The sprite sits at the pixel position of words 2 and 3, with the current screen as its
    // reference size. Word 4 set to exactly 1 makes it loop. Its widget has zero size and stays
    // disabled; PlayAnimSprite and StopAnimSprite show and hide it.
    static const char* AddAnimSprite(CMenuInterface& page, const Words& w, const char*)
    {
        const int32_t sw = CCore::GetCore()->GetScreenWidth(), sh = CCore::GetCore()->GetScreenHeight();
        CSprItem* sprite = NewSprite(w, 60, PixelX(w[2]), PixelY(w[3]), sw, sh);
        if (!sprite)
            return nullptr;
        sprite->m_bLoop = Integer(w[4]) == 1;
        if (CMenuWidget* widget = Add(page, w[0], 0.0f, 0.0f, 0.0f, 0.0f, HINT_NONE, true, sprite))
            widget->Enable(false);
        return nullptr;
    }

    // The named widget anywhere in the menu group, with its sprite.
    static CWidget* FindInTree(CMenuInterface& page, const char* name, CSprItem*& sprite)
    {
        // Searches by name through the group, unlike FindMenuChild. sprite comes back null when
        // nothing is found.
        CWidget* widget = page.m_pMenuGroup ? page.m_pMenuGroup->FindByName(name) : nullptr;
        sprite = SpriteOf(widget);
        return widget;
    }
    static const char* PlayAnimSprite(CMenuInterface& page, const Words&, const char* whole)
    {
        CSprItem* sprite = nullptr;
        CWidget* widget = FindInTree(page, whole, sprite);
        if (!sprite)
            return nullptr;
        // The animation restarts only when it is not already running; frame 0 is then forced
        // either way.
        if (!sprite->IsAnimating())
            sprite->RestartAnim();
        ShowFrame(sprite, 0);
        sprite->StartAnim();
        widget->SetVisible(true);
        return nullptr;
    }
    static const char* StopAnimSprite(CMenuInterface& page, const Words&, const char* whole)
    {
        CSprItem* sprite = nullptr;
        CWidget* widget = FindInTree(page, whole, sprite);
        if (!sprite)
            return nullptr;
        // Stopped, rewound to frame 0 and hidden, so a later play starts from the beginning.
        sprite->StopAnim();
        ShowFrame(sprite, 0);
        widget->SetVisible(false);
        return nullptr;
    }
    static const char* IsAnimSpritePlaying(CMenuInterface& page, const Words&, const char* whole)
    {
        CSprItem* sprite = nullptr;
        FindInTree(page, whole, sprite);
        const int32_t frame = sprite ? sprite->GetCurrentFrame() : 0;
        // Judged by frame, not by IsAnimating: the answer is "1" only when the frame is neither
        // the first nor the last. With 10 frames, frame 4 gives "1" and frame 9 gives "0". A
        // single-frame or missing sprite always gives "0".
        page.m_Answer = sprite && frame != 0 && frame != sprite->GetFrameCount() - 1 ? "1" : "0";
        return page.m_Answer.c_str();
    }

    // ---- Avatars.
    static const char* HighlightAvatar(CMenuInterface& page, const Words&, const char* whole)
    {
        page.HighlightAvatars(whole, false);
        return nullptr;
    }
    static const char* HighlightAvatarBlockOthers(CMenuInterface& page, const Words&, const char* whole)
    {
        page.HighlightAvatars(whole, true);
        return nullptr;
    }
    static const char* SelectAvatar(CMenuInterface& page, const Words&, const char* whole)
    {
        // The selection changes only for one of the five avatar names that the page also holds;
        // otherwise the previous selection is kept.
        const int32_t number = AvatarNumber(whole);
        if (number != 0 && page.FindMenuChild(whole))
            page.m_nSelectedAvatar = number;
        return nullptr;
    }

    // ---- List boxes: a background sprite (first form), margins, a scroll bar; the core holds
    // the list box in its item list and its events go to the page's script.
    struct ListForm
    {
        uint32_t colours[3];
        uint32_t hoverColour;
        float margins[4];
        float scrollBar[4];
    };
    // Form 0 serves AddList and form 1 serves AddList2.
    static constexpr ListForm LIST_FORMS[2] = {
        {{0xffc4544bu, 0xff191919u, 0xff808080u},
         0xffffffffu,
         {0.107421875f, 0.091264665f, 0.09765625f, 0.02607562f},
         {0.325f, 0.054367669f, 0.009765625f, 0.56062579f}},
        {{0xffc4544bu, 0xff808080u, 0xff404040u},
         0xffb4b4b4u,
         {0.009765625f, 0.013020833f, 0.009765625f, 0.013020833f},
         {0.755859375f, 0.22786458f, 0.0283203125f, 0.46875f}},
    };
    // AddList words: 1 is the sprite file, 2 the font, and 3 to 6 a pixel rectangle (7 words in
    // all). AddList2 drops the sprite, so its font is word 1 and its rectangle words 2 to 5 (6
    // words). With a sprite, the list is created at 0, 0 and the widget places it; without one,
    // the list and the widget share the rectangle.
    static const char* AddListAs(CMenuInterface& page, const Words& w, bool withSprite)
    {
        const ListForm& form = LIST_FORMS[withSprite ? 0 : 1];
        // The words after the sprite file of the first form.
        const int32_t at = withSprite ? 2 : 1;
        const float x = PixelX(w[at + 1]), y = PixelY(w[at + 2]);
        const float width = PixelX(w[at + 3]), height = PixelY(w[at + 4]);
        auto* list = new (std::nothrow) CLstBoxItem();
        if (!list)
            return nullptr;
        const std::string name = Prefixed("LST_", w[0]);
        if (!list->Create(name.c_str(), withSprite ? 0.0f : x, withSprite ? 0.0f : y, width, height,
                          uint8_t(Integer(w[at])), 0.035f, form.colours[0], form.colours[1], form.colours[2], -1,
                          form.hoverColour))
        {
            delete list;
            return nullptr;
        }
        // If the background sprite cannot be allocated, the list is kept without one; the same
        // holds for the scroll bar below.
        if (withSprite)
            if (auto* sprite = new (std::nothrow) CSprItem())
            {
                sprite->Create("lstspr", w[1], 1, 0.0f, 0.0f, 1024, 768, true, false);
                list->SetBackground(sprite);
            }
        list->SetMargins(form.margins[0], form.margins[1], form.margins[2], form.margins[3]);
        if (auto* slider = new (std::nothrow) CSliderItem())
        {
            slider->Create("ScrollBar", form.scrollBar[0], form.scrollBar[1], form.scrollBar[2], form.scrollBar[3],
                           "Spr\\M_Save_SliderTop.spr", "Spr\\M_Save_SliderBottom.spr", "Spr\\M_Save_Slider.spr");
            list->SetScrollBar(slider);
        }
        list->SetScript(page.m_nScript);
        // Events go to the page's script, with the page's address passed as the notification
        // value.
        list->SetNotify(true, reinterpret_cast<uintptr_t>(&page));
        // The widget first: the core's list gets only a list box that a widget carries.
        CMenuWidget* widget = Add(page, w[0], x, y, withSprite ? -1.0f : width, withSprite ? -1.0f : height,
                                  HINT_NONE, true, list);
        // A null widget means AddMenuWidget has already deleted the list, so it must not reach the
        // core's list.
        if (!widget)
            return nullptr;
        CCore::GetCore()->AddItem(list);
        widget->Enable(true);
        return nullptr;
    }
    static const char* AddList(CMenuInterface& page, const Words& w, const char*) { return AddListAs(page, w, true); }
    static const char* AddList2(CMenuInterface& page, const Words& w, const char*)
    {
        return AddListAs(page, w, false);
    }
};

// Compared in this order, without regard to letter case.
const MenuCommandAccess::Row MenuCommandAccess::ROWS[] = {
    {"AddBouton", 11, &AddBouton},
    {"AddBouton2", 10, &AddBouton2},
    {"AddBouton3", 13, &AddBouton3},
    {"ChgText", 2, &ChgText},
    {"ChgTextButton", 2, &ChgTextButton},
    {"ChgString", 2, &ChgString},
    {"EnableItem", 2, &EnableItem},
    {"SaveItem", 3, &SaveItem},
    {"AddList", 7, &AddList},
    {"AddList2", 6, &AddList2},
    {"AddText", 11, &AddText},
    {"AddImage", 4, &AddImage},
    {"SetMenu", WHOLE, &SetMenu},
    {"SetBackGround", WHOLE, &SetBackGround},
    {"IsMenuReady", ANY, &IsMenuReady},
    {"AddSprite", 9, &AddSprite},
    {"AddSpritePlaced", 9, &AddSpritePlaced},
    {"AddAnimSprite", 5, &AddAnimSprite},
    {"PlayAnimSprite", WHOLE, &PlayAnimSprite},
    {"StopAnimSprite", WHOLE, &StopAnimSprite},
    {"IsAnimSpritePlaying", WHOLE, &IsAnimSpritePlaying},
    {"HighlightAvatar", WHOLE, &HighlightAvatar},
    {"HighlightAvatarBlockOthers", WHOLE, &HighlightAvatarBlockOthers},
    {"SelectAvatar", WHOLE, &SelectAvatar},
};

// Rows are tried in table order, and the first full case-insensitive name match runs, so
// "addbouton" matches only AddBouton. Unknown names and wrong word counts do nothing, log nothing
// and return null. Only IsMenuReady and IsAnimSpritePlaying return an answer.
const char* CMenuInterface::SendCommand(const char* name, const char* arguments)
{
    if (!name)
        return nullptr;
    // Null arguments are treated as empty, which gives one empty word.
    const char* whole = arguments ? arguments : "";
    const Words words(whole);
    for (const MenuCommandAccess::Row& row : MenuCommandAccess::ROWS)
    {
        if (strcasecmp(row.name, name) != 0)
            continue;
        // "Play 1" gives the two words ChgText needs, but a trailing blank adds an empty third
        // word and the command is rejected.
        if (row.words > 0 && words.count != row.words)
            return nullptr;
        return row.run(*this, words, whole);
    }
    return nullptr;
}

// Takes ownership of item: it is deleted when the widget cannot be allocated or the page has no
// menu group. Otherwise the widget carries it and is added to the group with relative anchoring.
CMenuWidget* CMenuInterface::AddMenuWidget(const char* name, float x, float y, float w, float h, int32_t hint,
                                           bool sizable, CItem* item)
{
    auto* widget = new (std::nothrow) CMenuWidget(name, x, y, w, h, ANCHOR_RELATIVE, hint, sizable, false);
    if (!widget || !m_pMenuGroup)
    {
        delete widget;
        delete item;
        return nullptr;
    }
    widget->AttachItem(item);
    m_pMenuGroup->AddChild(widget, false);
    return widget;
}

// Every avatar found is first reset: enabled unless blockOthers is set, and shown at frame 2, or 3
// when blocking, if the sprite has enough frames. The named avatar is then enabled and shown at
// frame 0, and AvatarZoom shows frame number - 1, so "Avatar3" gives frame 2.
void CMenuInterface::HighlightAvatars(const char* name, bool blockOthers)
{
    for (const char* avatar : AVATARS)
        if (CWidget* widget = FindMenuChild(avatar))
        {
            widget->Enable(!blockOthers);
            CSprItem* sprite = SpriteOf(widget);
            const int32_t face = blockOthers ? 3 : 2;
            if (sprite && sprite->GetFrameCount() > face)
                sprite->m_nCurrentFrame = face;
        }
    // A name that is no avatar's highlights none.
    const int32_t number = AvatarNumber(name);
    // The reset above has already run, so an unknown name leaves every avatar in its reset state.
    if (number == 0)
        return;
    if (CWidget* chosen = FindMenuChild(name))
    {
        chosen->Enable(true);
        ShowFrame(SpriteOf(chosen), 0);
    }
    if (CSprItem* zoom = SpriteOf(FindMenuChild("AvatarZoom")))
        ShowFrame(zoom, number - 1);
}
