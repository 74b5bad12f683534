/*
 * A yes/no popup laid over whatever page was current. Open must come before Init: it stores the
 * text and label ids that the page reads once, while its widgets are built in Create. Init keeps
 * the current interface as the previous page, then builds a CMsgBoxInterface and makes it current.
 * The box page reports each button release as "Clic" to the previous page's script. Release puts
 * the previous page back and deletes the box. The module's own drawing goes to the previous page.
 */
#include "game/app/MsgBoxScreen.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectDrawSurface.h"
#include "game/puzzles/PuzzleTrace.h"
#include "platform/system/Clock.h"
#include "resources/StringManager.h"
#include "scene/ButtonItem.h"
#include "scene/Decor.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"

#include <new>

namespace
{
constexpr const char* MODULE_SCRIPT = "scp\\Interface\\MsgBox.scp";
constexpr const char* PAGE_SCRIPT = "scp\\Interface\\MsgboxInterface.scp";
// The sound names are the keys that Create, OnEvent and Release use to make, play and destroy the
// two sounds.
constexpr const char* SOUND_OPEN = "Ouverture";
constexpr const char* SOUND_CHOICE = "Choix";
// The cursor slot shown while the box is open.
constexpr int32_t BOX_CURSOR_SLOT = 14;
// Filled over the whole screen in Draw, between the base page and the box.
constexpr uint32_t VEIL_COLOUR = 0x78000000u;
constexpr uint32_t TEXT_COLOUR = 0x00000000u;
constexpr uint8_t TEXT_FONT = 9;
constexpr int32_t LABEL_LAYOUT = 4;
// Text colours of the buttons: normal, under the mouse, disabled.
constexpr uint32_t BUTTON_NORMAL = 0xFF191919u;
constexpr uint32_t BUTTON_OVER = 0xFFC4544Bu;
constexpr uint32_t BUTTON_DISABLED = 0xFF808080u;

// A widget of the box (screen fractions) with no hint, at its own place in the root.
CWidget* MakeWidget(const char* name, float x, float y, float w, float h, bool frame = false)
{
    // Every box widget is neither sizable nor hinted. On allocation failure it is null, and each
    // caller tests for that before using it.
    return new (std::nothrow) CWidget(name, x, y, w, h, ANCHOR_RELATIVE, HINT_NONE, false, frame);
}

const char* Text(int32_t id)
{
    // An unknown id gives an empty string, so the item creators are never handed a null text.
    const char* text = CCore::GetCore()->GetStringManager()->GetString(uint32_t(id));
    return text ? text : "";
}

// A button of the box: its image centred at (x, y) and its label over it.
CButtonItem2* MakeButton(const char* name, float x, float y, const char* image, int32_t label)
{
    auto* button = new (std::nothrow) CButtonItem2();
    if (!button)
        return nullptr;
    // On failure the button is freed and null is returned. Its widget is still added, just without
    // a picture.
    if (!button->Create(name, x, y, image, Text(label), 0, -1.0f, LABEL_LAYOUT, 0, 0.0f, false, false, true))
    {
        delete button;
        return nullptr;
    }
    const uint32_t normal = BUTTON_NORMAL, over = BUTTON_OVER, disabled = BUTTON_DISABLED;
    button->SetColors(normal, over, disabled);
    return button;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The page

CMsgBoxInterface::CMsgBoxInterface(CMsgBoxScreen* module, CInterface* previous, int32_t width, int32_t height)
    : CInterface(width, height), m_pModule(module), m_pPrevious(previous)
{
}

CMsgBoxInterface::~CMsgBoxInterface() { CMsgBoxInterface::Release(); }

bool CMsgBoxInterface::Create(const char* scriptFile)
{
    // Nothing is built, no cursor is taken and no sound is made when the base page fails. OpenBox
    // then deletes the page.
    if (!CInterface::Create(scriptFile))
        return false;
    BuildWidgets();
    CCore* core = CCore::GetCore();
    core->SetForcedCursor(BOX_CURSOR_SLOT);
    core->EnableForcedCursor(true);
    core->EnableCursor(true);
    m_pSoundManager->CreateSound(SOUND_OPEN, "WAV\\ouverturemenu.wav", 0, false, true);
    m_pSoundManager->CreateSound(SOUND_CHOICE, "WAV\\choixmenu.wav", 0, false, true);
    // Comes last, so the widgets and both sounds already exist when the page script starts.
    PostCreate(scriptFile);
    return true;
}

void CMsgBoxInterface::BuildWidgets()
{
    CCore* core = CCore::GetCore();
    // A null widget passes straight through. Each widget is enabled or disabled before it joins
    // the root.
    auto add = [this](CWidget* widget, bool enabled) {
        if (!widget)
            return widget;
        widget->Enable(enabled);
        m_pRoot->AddChild(widget, false);
        return widget;
    };

    // The popup sprite is created with the screen's full pixel size. When it fails, the box is
    // still added without a picture.
    if ((m_pMessageBox = MakeWidget("MessageBox", 0.290039f, 0.311198f, 0.452148f, 0.307292f)))
    {
        auto* popup = new (std::nothrow) CSprItem();
        if (popup && popup->Create("SPR_MsgBox", "Spr\\I_popup_ecran.SPR", -1, 0.0f, 0.0f, core->GetScreenWidth(),
                                   core->GetScreenHeight(), false))
            m_pMessageBox->AttachItem(popup);
        else
            delete popup;
        // The box and the text go in disabled. Only the two button widgets are added enabled.
        add(m_pMessageBox, false);
    }
    // With no module every id reads -1, so only the box is built. For example, Open(12, 5, x, -1)
    // gives the box, the first button and the text.
    const int32_t label1 = m_pModule ? m_pModule->m_nButton1 : -1;
    const int32_t label3 = m_pModule ? m_pModule->m_nButton3 : -1;
    const int32_t text = m_pModule ? m_pModule->m_nText : -1;
    // The buttons lie inside the box, clear of its frame, each widget exactly over its picture
    // (150 x 44 pixels, hung from its middle): a click on a button is the box's alone.
    if (label1 != -1 && (m_pButton1 = MakeWidget("MsgBox_Button1", 0.323730f, 0.545573f, 0.146484f, 0.0572917f)))
    {
        if (CButtonItem2* button = MakeButton("BT_MsgBox_Button1", 0.396973f, 0.574219f, "Spr\\I_popup_oui.SPR", label1))
        {
            m_pButton1->AttachItem(button);
            // MakeButton already centred the picture on the widget: 0.323730 + 0.146484 / 2 =
            // 0.396973 across and 0.545573 + 0.0572917 / 2 = 0.574219 down. Turning placement off
            // keeps the widget's Draw from moving it.
            m_pButton1->m_bPlaceItem = false;
        }
        add(m_pButton1, true);
    }
    if (label3 != -1 && (m_pButton3 = MakeWidget("MsgBox_Button3", 0.562012f, 0.545573f, 0.146484f, 0.0572917f)))
    {
        if (CButtonItem2* button = MakeButton("BT_MsgBox_Button3", 0.635254f, 0.574219f, "Spr\\I_popup_non.SPR", label3))
        {
            m_pButton3->AttachItem(button);
            m_pButton3->m_bPlaceItem = false;
        }
        add(m_pButton3, true);
    }
    // The question's widget draws no outline: a frame flag draws the one-pixel rectangle of a
    // page being laid out (red on a disabled widget), not a part of the box the player sees. It
    // ends above the buttons.
    if (text != -1 && (m_pText = MakeWidget("MsgBox_Txt", 0.317383f, 0.33724f, 0.400391f, 0.200521f)))
    {
        auto* item = new (std::nothrow) CTxtItem();
        const uint32_t colour = TEXT_COLOUR;
        // The text's wrap width equals its widget's width, 0.400391.
        if (item && item->Create("TXT_MsgBox", Text(text), TEXT_FONT, colour, 0.0f, 0.0f, ALIGN_CENTRE, VALIGN_TOP,
                                 0.400391f, -1.0f))
            m_pText->AttachItem(item);
        else
            delete item;
        add(m_pText, false);
    }
}

void CMsgBoxInterface::Release()
{
    if (m_pSoundManager)
    {
        // The click sound of the closing button is heard to its end.
        Sleep(100);
        m_pSoundManager->DestroySound(SOUND_OPEN);
        m_pSoundManager->DestroySound(SOUND_CHOICE);
    }
    // Read before the base release, which decides whether the cursor override was ever taken.
    const bool wasBuilt = m_pRoot != nullptr;
    CInterface::Release();
    // The widgets belonged to the root, so only the pointers are dropped here.
    m_pMessageBox = m_pButton1 = m_pButton2 = m_pButton3 = m_pText = nullptr;
    if (wasBuilt)
        if (CCore* core = CCore::PeekCore())
            core->EnableForcedCursor(false);
}

void CMsgBoxInterface::Update(int32_t time)
{
    CInterface::Update(time);
    // A script id of -1 means the page has no script to update.
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ScriptUpdate(m_nScript, uint32_t(time));
    // The ambience of the place behind the box goes on.
    CCore* core = CCore::GetCore();
    // Without a current decor no ambience is updated. A decor without a current scene updates only
    // its own sound.
    if (CDecor* decor = core->GetCurDecorPtr())
    {
        decor->UpdateSound();
        if (CScene* scene = decor->PeekCurScene())
            scene->UpdateSound();
    }
}

void CMsgBoxInterface::Draw()
{
    CInterface::Draw();
    CCore* core = CCore::GetCore();
    // The veil covers what the base page drew. The loop then draws the box's widgets over the
    // veil.
    core->DrawAlphaRect(GetBackBuffer(), RECT{0, 0, core->GetScreenWidth(), core->GetScreenHeight()}, VEIL_COLOUR);
    for (CWidget* widget : {m_pMessageBox, m_pButton1, m_pButton2, m_pButton3, m_pText})
        if (widget)
            widget->Draw();
}

void CMsgBoxInterface::PreRefresh()
{
    CInterface::PreRefresh();
    for (CWidget* widget : {m_pMessageBox, m_pButton1, m_pButton2, m_pButton3})
        if (widget)
            widget->PreRefresh();
}

void CMsgBoxInterface::Refresh()
{
    CInterface::Refresh();
    for (CWidget* widget : {m_pMessageBox, m_pButton1, m_pButton2, m_pButton3})
        if (widget)
            widget->Refresh();
}

bool CMsgBoxInterface::IsButton(const CWidget* widget) const
{
    // Null never matches. m_pButton2 is never set, so only the first and third buttons count.
    return widget && (widget == m_pButton1 || widget == m_pButton2 || widget == m_pButton3);
}

void CMsgBoxInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Events from the box, the text or any mouse button other than the first are ignored.
    if (!IsButton(widget) || argument != 1)
        return;
    if (code == WIDGET_CLIC)
    {
        if (m_pSoundManager)
            m_pSoundManager->PlaySound(SOUND_CHOICE, 1, false);
    }
    else if (code == WIDGET_RELEASE && m_pPrevious && m_pScriptManager)
        m_pScriptManager->PostActionNotify(m_pPrevious->GetScript(), widget->m_Name.c_str(), "Clic", nullptr, 0);
}

// ---------------------------------------------------------------------------------------------
// The module

CMsgBoxScreen::~CMsgBoxScreen()
{
    // The page and the script go before the close is traced.
    CMsgBoxScreen::Release();
    TraceClosed("MsgBox");
}

void CMsgBoxScreen::Open(int32_t text, int32_t button1, int32_t unused, int32_t button3)
{
    m_nText = text;
    m_nButton1 = button1;
    m_nUnused = unused;
    m_nButton3 = button3;
}

bool CMsgBoxScreen::Init()
{
    // Wrapping OpenBox lets the trace record a failed opening as well as a successful one.
    const bool opened = OpenBox();
    TraceOpened("MsgBox", opened);
    return opened;
}

bool CMsgBoxScreen::OpenBox()
{
    // When the module script fails, nothing else happens and m_pPrevious stays unset.
    if (!CScriptObject::Create("MsgBox", MODULE_SCRIPT, 100.0f))
        return false;
    CCore* core = CCore::GetCore();
    m_pPrevious = core->GetCurrentInterface();
    m_pPage = new (std::nothrow) CMsgBoxInterface(this, m_pPrevious, core->GetScreenWidth(), core->GetScreenHeight());
    if (!m_pPage)
        return false;
    // A failed page is deleted before it is ever made current, so the previous page stays on
    // screen.
    if (!m_pPage->Create(PAGE_SCRIPT))
    {
        delete m_pPage;
        m_pPage = nullptr;
        return false;
    }
    core->SetCurrentInterface(m_pPage);
    // The Initialize result does not change the answer: once the page is current, Init reports
    // success.
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->InitializeScript(m_nScript);
    return true;
}

void CMsgBoxScreen::Release()
{
    if (m_pPrevious)
    {
        CCore* core = CCore::PeekCore();
        // The previous page comes back only while the box is still the current interface, so a
        // page made current since then is left in place.
        if (core && core->GetCurrentInterface() == m_pPage)
            core->SetCurrentInterface(m_pPrevious);
        delete m_pPage;
        m_pPage = nullptr;
        m_pPrevious = nullptr;
    }
    // The module's script goes after the page, whether or not a page was built.
    CScriptObject::Release();
}

void CMsgBoxScreen::Draw()
{
    // The module's drawing is only the previous page's.
    if (m_pPrevious)
        m_pPrevious->Draw();
}

void CMsgBoxScreen::PreRefresh()
{
    if (m_pPrevious)
        m_pPrevious->PreRefresh();
}

void CMsgBoxScreen::Refresh()
{
    if (m_pPrevious)
        m_pPrevious->Refresh();
}
