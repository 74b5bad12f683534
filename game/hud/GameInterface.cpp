/*
 * The in-game HUD page lays its parts out on a 1024 x 768 reference screen. These parts are the
 * jump and level gauges, the money and QI counters, three dialogue areas, frame widgets for the
 * held object, and the text and back buttons. Build needs the base page created first, then builds
 * the parts in a fixed order that becomes the root's child order. Release forgets every part
 * before the base tears down its widget tree. HideHud and GiveBackParts lend the parts to another
 * panel and bring them back, keeping a stack of lending records in m_Lendings. The same pair swaps
 * the BackToGame button between its two faces through FitBackToGame. Page events and timers reach
 * the page script through Notify and ScriptUpdate, and the eighth save chunk goes to the game save
 * manager.
 */
#include "game/hud/GameInterface.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "game/hud/GameWidgets.h"
#include "game/inventory/AtelierPage.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/Inventory.h"
#include "platform/system/Clock.h"
#include "scene/ButtonItem.h"
#include "scene/Item.h"
#include "game/SaveFile.h"
#include "scene/SaveManager.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "views/SpwItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <new>

namespace
{
// The reference screen the page is laid out on, and the panels' own sizes.
constexpr float REF_W = 1024.0f, REF_H = 768.0f;
// Children of the gauge panels are placed in these units: BidonLevel at (23, 20) sits at 23/105
// and 20/139 of its panel.
constexpr float PANEL_W = 105.0f, PANEL_H = 139.0f;
// The QI digits are placed in these units, so QICent at x 21 is 21/102 of the QI panel.
constexpr float QI_PANEL_W = 102.0f, QI_PANEL_H = 128.0f;
// The money counter's picture, which holds its four digits closely.
constexpr float MONEY_PANEL_W = 101.0f, MONEY_PANEL_H = 49.0f;

// These are the bits of MouseButtons that Update tests for the right-click edge and the skip hold.
constexpr uint32_t MOUSE_LEFT = 1u << 0;
constexpr uint32_t MOUSE_RIGHT = 1u << 1;
// This is the index into KeyState that Update reads; while that key is down, skipping is held, as
// it is with the left button.
constexpr uint8_t KEY_SPACE = 0x39;
// The cursor of the in-game page after a display re-creation.
constexpr int32_t CURSOR_PAGE = 14;

// The back click is created under this name in Build, played by PlayBackSound and destroyed in
// Release.
const char* const BACK_SOUND = "MI_SndBack";
// BackToGame's hints: on the page itself, and lent to a screen that it closes.
constexpr int32_t HINT_BACK_ON_PAGE = 33;
constexpr int32_t HINT_BACK_CLOSES_SCREEN = 7560;

// A sprite item of the page: reference size 1024 x 768, at (x, y) in reference pixels.
CSprItem* MakeSprite(const char* name, const char* file, int32_t frameTime = -1, float x = 0.0f, float y = 0.0f)
{
    // Allocation failure gives null, and Place then attaches no item.
    CSprItem* sprite = new (std::nothrow) CSprItem();
    if (!sprite)
        return nullptr;
    // The position becomes a fraction of the reference screen; for example, (945, 312) becomes
    // about (0.923, 0.406).
    sprite->Create(name, file, frameTime, x / REF_W, y / REF_H, int32_t(REF_W), int32_t(REF_H), true, false);
    return sprite;
}

// A widget of the page at (x, y) with size (w, h), in pixels of its parent (w or h -1: the item's size).
template <typename Widget>
Widget* MakeWidget(const char* name, float x, float y, float w, float h, float parentW, float parentH,
                   int32_t hint = HINT_NONE)
{
    // A negative size passes on as -1 so the widget takes its item's size; otherwise sizes are
    // fractions of the parent, as 508 wide on 1024 gives about 0.496.
    return new (std::nothrow) Widget(name, x / parentW, y / parentH, w < 0.0f ? -1.0f : w / parentW,
                                     h < 0.0f ? -1.0f : h / parentH, ANCHOR_RELATIVE, hint, true, false);
}

void Show(CWidget* widget, bool on)
{
    if (widget)
        widget->SetVisible(on);
}

// A null widget counts as hidden, so a part that failed to build is recorded as not visible.
bool Visible(const CWidget* widget) { return widget && widget->m_bVisible; }

// Adds the widget at the end of the parent's children, with its item and initial state.
template <typename Widget> Widget* Place(CWidgetGroup* parent, Widget* widget, CItem* item, bool visible, bool enabled)
{
    // Place takes ownership of the item: when the widget could not be made, the item is deleted
    // here and the caller stores null.
    if (!widget)
    {
        delete item;
        return nullptr;
    }
    if (item)
        widget->AttachItem(item);
    widget->SetVisible(visible);
    widget->Enable(enabled);
    // With no parent, the widget is returned without being added to any tree.
    if (parent)
        parent->AddChild(widget, false);
    return widget;
}

CButtonItem2* MakeButton(const char* name, float x, float y, const char* image, int32_t script, void* page)
{
    CButtonItem2* button = new (std::nothrow) CButtonItem2();
    if (!button)
        return nullptr;
    button->Create(name, x / REF_W, y / REF_H, image, "", 0, 0.0f, 0, 0, 0.0f, false, false, true);
    button->SetScript(script);
    // The page pointer travels as the notification argument of the button.
    button->SetNotify(true, reinterpret_cast<uintptr_t>(page));
    return button;
}
} // namespace

CGameInterface::CGameInterface(int32_t viewportWidth, int32_t viewportHeight)
    : CInterface(viewportWidth, viewportHeight)
{
}

CGameInterface::~CGameInterface()
{
    // The qualified call runs this class's Release, which ends by releasing the base.
    CGameInterface::Release();
    m_RetortPrices.clear();
    m_CommandResult.clear();
}

// ---- Building.

bool CGameInterface::Create(const char* scriptFile) { return Build(scriptFile); }

bool CGameInterface::Build(const char* scriptFile)
{
    // When the base page cannot be created from the script, no part of this page is built.
    if (!CInterface::Create(scriptFile))
        return false;
    m_nItemLimit = 500;
    // Deleting the previous manager lets a second Build run without leaking it; the new one may be
    // null if allocation fails.
    delete m_pCombiManager;
    m_pCombiManager = new (std::nothrow) CCombiManager();
    // Every gauge starts with its shown flag off, which is what RestoreHud follows for three of
    // them.
    m_Jump.m_bShown = false;
    m_Bidon.m_bShown = m_Sablier.m_bShown = m_Altimetre.m_bShown = m_CapsuleSpeed.m_bShown = false;
    // Built again for a new game, the page starts its money and QI as a new page does.
    m_Argent = CounterPanel();
    m_QI = CounterPanel();
    // The builders add children to the root in this order, and RestoreRootOrder later brings back
    // the same order.
    BuildGauges();
    BuildCounters();
    BuildDialogueAreas();
    BuildFramesAndButtons();
    if (m_pSoundManager)
        m_pSoundManager->CreateSound(BACK_SOUND, "wav\\I_Clic_Retour.wav", 0, false, true);
    ResetInventory();
    return true;
}

bool CGameInterface::BuildGauges()
{
    // Four gauge panels share the spot (919, 296) and CapsuleSpeed sits lower at (919, 442). The
    // panels start hidden and enabled, and their contents start disabled.
    CWidgetGroup* root = m_pRoot;
    m_Jump.m_pBar = Place(root, MakeWidget<CWidget>("Jump", 919, 296, -1, -1, REF_W, REF_H),
                          MakeSprite("SPR_Jump", "Spr\\I_saut_fond.SPR"), false, false);
    m_Jump.m_pClic = Place(root, MakeWidget<CWidget>("JumpClic", 958, 312, -1, -1, REF_W, REF_H),
                           MakeSprite("SPR_JumpClic", "Spr\\I_saut_barre.SPR"), false, false);
    // The jump cursor is a bare sprite outside the widget tree: Draw draws it, PreRefresh and
    // Refresh refresh it, and Release deletes it.
    m_Jump.m_pCursor = MakeSprite("SPR_JumpCursor", "SPR\\I_Saut_slider.SPR", -1, 945, 312);
    if (m_Jump.m_pCursor)
        m_Jump.m_pCursor->SetVisible(false);

    m_Bidon.m_pPanel = Place(root, MakeWidget<CGaugePanel>("Bidon", 919, 296, -1, -1, REF_W, REF_H, 2961),
                             MakeSprite("SPR_Bidon", "Spr\\I_atelier_bulles_fond.SPR"), false, true);
    m_Bidon.m_pLevel = Place(m_Bidon.m_pPanel, MakeWidget<CWidget>("BidonLevel", 23, 20, -1, -1, PANEL_W, PANEL_H),
                             MakeSprite("SPR_BidonLevel", "Spr\\I_atelier_bulles_barre.SPR"), true, false);

    m_Sablier.m_pPanel = Place(root, MakeWidget<CGaugePanel>("Sablier", 919, 296, -1, -1, REF_W, REF_H),
                               MakeSprite("SPR_Sablier", "Spr\\I_Atelier_sablier_fond.SPR"), false, true);
    m_Sablier.m_pLevel =
        Place(m_Sablier.m_pPanel, MakeWidget<CWidget>("SablierLevel", 23, 20, -1, -1, PANEL_W, PANEL_H),
              MakeSprite("SPR_SablierLevel", "Spr\\I_Atelier_sablier_barre.SPR"), true, false);
    // The hourglass is the only gauge with a third child, an animated sprite with frame time 66.
    m_Sablier.m_pExtra =
        Place(m_Sablier.m_pPanel, MakeWidget<CWidget>("SablierItem", 45, 36, -1, -1, PANEL_W, PANEL_H),
              MakeSprite("SPR_SablierItem", "Spr\\I_Atelier_sablier.SPR", 66), true, false);

    m_Altimetre.m_pPanel = Place(root, MakeWidget<CGaugePanel>("Altimetre", 919, 296, -1, -1, REF_W, REF_H, 2959),
                                 MakeSprite("SPR_Altimetre", "Spr\\I_Atelier_Altimetre_fond.SPR"), false, true);
    m_Altimetre.m_pLevel =
        Place(m_Altimetre.m_pPanel, MakeWidget<CWidget>("AltimetreCursor", 20, 5, 60, 120, PANEL_W, PANEL_H),
              MakeSprite("SPR_AltCursor", "SPR\\I_Atelier_Altimetre_slider.SPR", -1, 989, 315), true, false);
    if (m_Altimetre.m_pLevel)
        m_Altimetre.m_pLevel->m_bPlaceItem = false; // the needle keeps its own place

    m_CapsuleSpeed.m_pPanel =
        Place(root, MakeWidget<CGaugePanel>("CapsuleSpeed", 919, 442, -1, -1, REF_W, REF_H, 2960),
              MakeSprite("SPR_CapsuleSpeed", "Spr\\I_Atelier_vitesse_fond.SPR"), false, true);
    m_CapsuleSpeed.m_pLevel =
        Place(m_CapsuleSpeed.m_pPanel, MakeWidget<CWidget>("CapsuleSpeedCursor", 5, 5, 95, 120, PANEL_W, PANEL_H),
              MakeSprite("SPR_CapsuleSpeedCursor", "SPR\\I_Atelier_vitesse_aiguille.SPR"), true, false);
    return true;
}

bool CGameInterface::BuildCounters()
{
    CWidgetGroup* root = m_pRoot;
    m_Argent.m_pPanel = Place(root, MakeWidget<CGaugePanel>("Argent", 919, 442, -1, -1, REF_W, REF_H, 3845),
                              MakeSprite("SPR_Argent", "Spr\\I_Argent.spr"), false, true);
    // The four money digits step 19 pixels across the 101-pixel picture, left to right as Argent1
    // to Argent4.
    const float moneyX[4] = {17, 36, 55, 74};
    for (int i = 0; i < 4; ++i)
    {
        // The longest name written here, "Spr\\I_Argent4.spr", is 17 characters and fits the
        // 32-byte buffer; snprintf truncates in any case.
        char name[16], item[16], file[32];
        std::snprintf(name, sizeof name, "Argent%d", i + 1);
        std::snprintf(item, sizeof item, "SPR_Argent%d", i + 1);
        std::snprintf(file, sizeof file, "Spr\\I_Argent%d.spr", i + 1);
        m_Argent.m_pDigits[i] =
            Place(m_Argent.m_pPanel, MakeWidget<CWidget>(name, moneyX[i], 13, 20, 29, MONEY_PANEL_W, MONEY_PANEL_H),
                  MakeSprite(item, file), true, false);
    }

    // The QI panel is the only counter given an explicit size, 102 x 128, and its sprite has frame
    // time 250.
    m_QI.m_pPanel = Place(root, MakeWidget<CGaugePanel>("QI", 11, 601, 102, 128, REF_W, REF_H, 2957),
                          MakeSprite("SPR_QI", "Spr\\I_Atelier_QI.SPR", 250), false, true);
    // The QI sprite blinks only while a change shows or the QI is highlighted.
    if (m_QI.m_pPanel && m_QI.m_pPanel->m_pItem && m_QI.m_pPanel->m_pItem->GetKind() == KIND_SPRITE)
        static_cast<CSprItem*>(m_QI.m_pPanel->m_pItem)->StopAnim();
    static const char* const names[3] = {"QICent", "QIDiz", "QIUnit"};
    static const char* const items[3] = {"SPR_QICent", "SPR_QIDiz", "SPR_QIUnit"};
    static const char* const files[3] = {"Spr\\I_atelier_compteur_A_1.SPR", "Spr\\I_atelier_compteur_A_2.SPR",
                                         "Spr\\I_atelier_compteur_A_3.SPR"};
    const float qiX[3] = {21, 40, 58};
    // Three digit widgets sit at x 21, 40 and 58 inside the QI panel, each 20 x 29.
    for (int i = 0; i < 3; ++i)
        m_QI.m_pDigits[i] = Place(m_QI.m_pPanel, MakeWidget<CWidget>(names[i], qiX[i], 4, 20, 29, QI_PANEL_W, QI_PANEL_H),
                                  MakeSprite(items[i], files[i]), true, false);
    return true;
}

bool CGameInterface::BuildDialogueAreas()
{
    CWidgetGroup* root = m_pRoot;
    const uint32_t white = 0x00FFFFFFu;
    struct Area
    {
        const char* name;
        const char* item;
        float x, y, w, h;
        CDialogueAreaWidget** slot;
    };
    // The slot pointer lets one loop fill both members. Dialogue2 is wider and lower than
    // Dialogue1, whose box Dialogue3 reuses further down.
    const Area areas[2] = {{"Dialogue1", "DialogArea", 133, 608, 767, 140, &m_pDialogue1},
                           {"Dialogue2", "DialogArea2", 110, 660, 804, 100, &m_pDialogue2}};
    for (const Area& area : areas)
    {
        CTxtItem* text = new (std::nothrow) CTxtItem();
        if (text)
        {
            // The text box size is a fraction of the reference screen; for example, 767 / 1024 is
            // about 0.749.
            text->Create(area.item, "", 1, white, 0.0f, 0.0f, ALIGN_READING, VALIGN_TOP, area.w / REF_W,
                         area.h / REF_H);
            // Text events go to the page script with this page as their argument, like the
            // buttons.
            text->SetScript(m_nScript);
            text->SetNotify(true, reinterpret_cast<uintptr_t>(this));
        }
        *area.slot = Place(root, MakeWidget<CDialogueAreaWidget>(area.name, area.x, area.y, area.w, area.h, REF_W, REF_H),
                           text, true, true);
        // The anchor is set only on a widget that was made; a failed text item still leaves a
        // placed widget with no item.
        if (*area.slot)
            (*area.slot)->m_nItemAnchor = ANCHOR_RELATIVE;
    }
    CLinkTextItem* links = new (std::nothrow) CLinkTextItem();
    if (links)
    {
        links->Create("MultipleChoiceArea", "", 1, 0.0f, 0.0f, 776.0f / REF_W, 140.0f / REF_H);
        links->SetScript(m_nScript);
        links->SetNotify(true, reinterpret_cast<uintptr_t>(this));
    }
    m_pDialogue3 =
        Place(root, MakeWidget<CDialogueAreaWidget>("Dialogue3", 133, 608, 767, 140, REF_W, REF_H), links, true, true);
    if (m_pDialogue3)
        m_pDialogue3->m_nItemAnchor = ANCHOR_RELATIVE;
    // This is set by hand because SetInfoMode does nothing when the mode is already
    // INFO_MODE_DIALOGUE. Release resets the mode to INFO_MODE_NONE, so a rebuild runs SetInfoMode
    // in full.
    m_pActiveInfoArea = m_pDialogue1;
    SetInfoMode(INFO_MODE_DIALOGUE);
    return true;
}

bool CGameInterface::BuildFramesAndButtons()
{
    CWidgetGroup* root = m_pRoot;
    m_pFondDuTexte = Place(root, MakeWidget<CWidget>("FondDuTexte", 119, 588, -1, -1, REF_W, REF_H),
                           MakeSprite("SPR_FondText", "Spr\\I_zonetexte.SPR"), false, false);
    // TxtInfo carries no item; DrawTextBackdrop reads its box to shade the information line.
    m_pTxtInfo = Place(root, MakeWidget<CWidget>("TxtInfo", 512, 5, 508, 40, REF_W, REF_H), nullptr, false, false);
    // The button's point (986, 681) lies 34 pixels inside the 68 x 68 widget at (952, 647).
    m_pBackToGame = Place(root, MakeWidget<CWidget>("BackToGame", 952, 647, 68, 68, REF_W, REF_H, HINT_BACK_ON_PAGE),
                          MakeButton("ButtonBackToGame", 986, 681, "Spr\\I_Quitter.SPR", m_nScript, this), false, true);
    // ShowBackToGame also records the wish in m_bBackToGameShown.
    ShowBackToGame(false);
    // Its face as a screen's way out, worn while the parts are lent (FitBackToGame). Without its
    // sheet the button keeps the one face everywhere.
    delete m_pOtherBackButton;
    // The new widget wears the Quitter face and sits on the root, so it counts as not lent.
    m_bBackToGameLent = false;
    CButtonItem2* closes = MakeButton("ButtonBackToGame", 986, 681, "Spr\\I_Fermer.SPR", m_nScript, this);
    // A face whose sprite is missing or has no frames is dropped. FitBackToGame then returns at
    // once, because m_pOtherBackButton is null.
    if (closes && (!closes->m_pSprite || closes->m_pSprite->GetFrameCount() == 0))
    {
        delete closes;
        closes = nullptr;
    }
    m_pOtherBackButton = closes;
    // Both held-object frames start empty and hidden; Drag and OpenWorkshop fill them through
    // SetObject.
    m_pInHand = Place(root, MakeWidget<CHeldObjectWidget>("InHand", 22, 30, 100, 100, REF_W, REF_H), nullptr, false,
                      false);
    m_pTaken = Place(root, MakeWidget<CHeldObjectWidget>("Taken", 902, 72, 100, 100, REF_W, REF_H), nullptr, false,
                     false);
    // The scroll buttons sit 111 pixels apart at the right of the text area, each button point 14
    // pixels inside its 28-pixel widget.
    m_pTxtUp = Place(root, MakeWidget<CWidget>("TxtUp", 912, 610, 28, 28, REF_W, REF_H, 51),
                     MakeButton("SPR_TxtUp", 926, 624, "Spr\\I_atelier_txt_haut.SPR", m_nScript, this), false, true);
    m_pTxtDown = Place(root, MakeWidget<CWidget>("TxtDown", 912, 721, 28, 28, REF_W, REF_H, 50),
                       MakeButton("SPR_TxtDown", 926, 735, "Spr\\I_atelier_txt_bas.SPR", m_nScript, this), false, true);
    return true;
}

// ---- Lifecycle.

void CGameInterface::Release()
{
    // Every pointer this code deletes is nulled right after, so the destructor's second Release
    // deletes nothing twice.
    DiscardDraggedItem();
    delete m_pCombiManager;
    m_pCombiManager = nullptr;
    // INFO_MODE_NONE makes the next Build's SetInfoMode apply in full.
    m_nInfoMode = INFO_MODE_NONE;
    delete m_Jump.m_pCursor;
    m_Jump.m_pCursor = nullptr;
    if (m_pSoundManager)
        m_pSoundManager->DestroySound(BACK_SOUND);
    // The widgets go with the base's tree; the page forgets them first.
    m_pActiveInfoArea = m_pDialogue1 = m_pDialogue2 = m_pDialogue3 = nullptr;
    // These widgets belong to the root tree; only the spare back face and the jump cursor are
    // deleted by the page itself.
    m_pBackToGame = m_pTxtUp = m_pTxtDown = m_pFondDuTexte = m_pTxtInfo = nullptr;
    // Whichever face is not attached lives here, outside the tree, so the page deletes it.
    delete m_pOtherBackButton;
    m_pOtherBackButton = nullptr;
    m_bBackToGameLent = false;
    m_pInHand = m_pTaken = nullptr;
    m_Jump.m_pBar = m_Jump.m_pClic = nullptr;
    for (LevelGauge* gauge : {&m_Bidon, &m_Sablier, &m_Altimetre, &m_CapsuleSpeed})
        gauge->m_pPanel = nullptr, gauge->m_pLevel = gauge->m_pExtra = nullptr;
    for (CounterPanel* counter : {&m_Argent, &m_QI})
    {
        counter->m_pPanel = nullptr;
        for (CWidget*& digit : counter->m_pDigits)
            digit = nullptr;
    }
    m_pHeldObject = nullptr;
    // Lending records name widgets of the tree, so they are cleared along with the pointers.
    m_Lendings.clear();
    // The base goes last, after the page holds no pointer into its tree.
    CInterface::Release();
}

bool CGameInterface::Reload()
{
    // Unlike UnlockView, this turns warps, sprites and zones back on whatever m_bViewLocked says.
    // The base's result is returned even after the items are cleared.
    const bool built = CInterface::Reload();
    CWarpItem::UnlockWarp();
    CSpwItem::EnableSprites(true);
    CZoneItem::EnableZones(true);
    m_bViewLocked = false;
    CInterface::ClearItems();
    return built;
}

void CGameInterface::Update(int32_t time)
{
    // The base updates first. The page timers then read timeGetTime, while the time argument goes
    // only to the script.
    CInterface::Update(time);
    // The page's timers run on the system clock.
    const int32_t now = int32_t(timeGetTime());
    UpdateTimedText(now);
    UpdateTimedInfo(now);
    UpdateJumpGauge(now);
    UpdateMoneyCounter(now);
    UpdateQICounter(now);
    CCore* core = CCore::PeekCore();
    // Aging objects get the current interface only when it is an atelier page, and null otherwise.
    UpdateAgingObjects(uint32_t(now), core ? dynamic_cast<IAtelierPage*>(core->GetCurrentInterface()) : nullptr);
    CheckSkip();

    const bool left = (MouseButtons & MOUSE_LEFT) != 0;
    const bool right = (MouseButtons & MOUSE_RIGHT) != 0;
    // Skip is held while the left button or the KeyState key is down.
    m_bSkipHeld = left || KeyState[KEY_SPACE] != 0;
    // A message box over the page has the mouse to itself. A press that another page saw (the
    // workshop closed by it, the button still held) is not this page's.
    if (right && !m_bRightWasDown && !left && !m_bLeftWasDown && !m_bDialoguePlaying && !m_bMultipleChoiceShown &&
        m_bCursorEnabled && !IsMessageBoxShown() && m_bPressSeen[1])
        OpenWorkshop();
    // These are stored after the test so the next frame sees press edges. For example, a right
    // button held over two frames opens the workshop only on the first.
    m_bLeftWasDown = left;
    m_bRightWasDown = right;

    // With no script manager, or a script of -1, the script gets no update.
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ScriptUpdate(m_nScript, uint32_t(time));
}

void CGameInterface::OpenWorkshop()
{
    // The thumbnail is captured first, before the info line is cleared and the hand changes.
    CCore* core = CCore::PeekCore();
    if (core && core->GetSaveManager())
        core->GetSaveManager()->CaptureThumbnail();
    // ClearInfo runs before the hand is handed over, so the workshop opens with no information
    // line.
    ClearInfo();
    // The workshop carries what the hand holds: a script may have put in it an object just taken
    // in a scene, or emptied it, since the workshop last handed it what it carried.
    CarryObjectInHand(m_pHeldObject);
    // The hand lets go, and its frame with it: the workshop hands back what the player carries
    // out of it, and an object it used up (or left in a cell) is no longer in the hand.
    Drag(nullptr);
    // The taken frame is emptied as well, so neither frame shows an object when the workshop
    // starts.
    if (m_pTaken)
        m_pTaken->SetObject(nullptr, ANCHOR_DEFAULT, true, true, CHeldObjectWidget::TAKEN_TIME, false, false);
    Show(m_pActiveInfoArea, false);
    CScriptFunction::StartPuzzle("Atelier");
}

void CGameInterface::Draw()
{
    // The backdrop is drawn before the base, so it lies under the widgets.
    DrawTextBackdrop();
    // The base draws no dragged widget at the mouse: the held object shows in its frame.
    CWidget* dragged = m_pDragged;
    // The drag pointer is cleared only around the base's Draw and then put back, so the drag state
    // itself is kept.
    m_pDragged = nullptr;
    CInterface::Draw();
    m_pDragged = dragged;
    // The jump cursor draws last, on top of the page.
    if (m_Jump.m_pCursor && m_Jump.m_pCursor->IsVisible())
        m_Jump.m_pCursor->Draw();
}

void CGameInterface::PreRefresh()
{
    // This is the base's undo, not the page's UndoDrag, which returns the dragged item instead.
    CInterface::UndoDrag();
    if (CCore* core = CCore::PeekCore())
    {
        core->EnableCursor(true);
        core->SetCurCursor(CURSOR_PAGE);
    }
    CInterface::PreRefresh();
    if (m_Jump.m_pCursor)
        m_Jump.m_pCursor->PreRefresh();
}

void CGameInterface::Refresh()
{
    CInterface::Refresh();
    if (m_Jump.m_pCursor)
        m_Jump.m_pCursor->Refresh();
    // After a display re-creation, any playing dialogue is stopped and the view is unlocked.
    if (IsDialogPlaying())
        StopDialog();
    UnlockView();
}

// ---- Items and drag.

bool CGameInterface::AddItem(CItem* item)
{
    if (!item)
        return false;
    // The item is kept in m_Items; a null item is refused with false.
    m_Items.push_back(item);
    return true;
}

bool CGameInterface::SupItem(const char* name) { return CInterface::SupItem(name); }

void CGameInterface::ClearItems() { CInterface::ClearItems(); }

// The base search runs only for a name that HasObject reports, so other items give null here.
CItem* CGameInterface::FindItemPtr(const char* name)
{
    return HasObject(name, true) ? CInterface::FindItemPtr(name) : nullptr;
}

void CGameInterface::Drag(CItem* item)
{
    CInterface::Drag(item);
    // m_pHeldObject follows every Drag, null included; OpenWorkshop hands it to the workshop.
    m_pHeldObject = item;
    // The held object shows in its frame: the workshop hands over the sprite it carried, which
    // it made hidden because only its copy under the mouse was to be seen there.
    if (item)
        item->SetVisible(true);
    if (m_pInHand)
    {
        // The frame is shown even when item is null, holding no object.
        m_pInHand->SetObject(item, ANCHOR_DEFAULT, true, true, CHeldObjectWidget::TAKEN_TIME, false, true);
        m_pInHand->SetVisible(true);
    }
}

void CGameInterface::UndoDrag() { ReturnDraggedItem(); }

// m_bCursorEnabled also gates the right-click workshop in Update.
void CGameInterface::SetDragEnabled(bool on)
{
    CInterface::SetDragEnabled(on);
    m_bCursorEnabled = on;
}

void CGameInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    // Events are dropped while the root is disabled.
    if (m_bRootEnabled)
        CInterface::OnEvent(widget, code, argument);
}

// ---- Notifications of the page script.

void CGameInterface::Notify(const char* item, const char* action, int32_t value)
{
    // Without a script manager, or with a script of -1, notifications are dropped silently.
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ActionNotifyScript(m_nScript, item, action, nullptr, value);
}

void CGameInterface::SoundEvent(const char* name, int32_t n) { Notify(name, "SoundEvent", n); }

void CGameInterface::StartVoixOffCharacter(int32_t n, const char* name) { Notify(name, "StartVoixOffCharacter", n); }

void CGameInterface::StartEffectLegerete() { Notify("", "StartEffectLegerete", 0); }

// A negative change goes out as RemQI with its size; for example, AddQI(-5) sends RemQI with 5.
void CGameInterface::AddQI(int32_t delta)
{
    if (delta >= 0)
        Notify("", "AddQI", delta);
    else
        Notify("", "RemQI", -delta);
}

void CGameInterface::ChangeQI(const char* name) { Notify(name, "ChangeQI", 0); }

void CGameInterface::NotifySaveList()
{
    CCore* core = CCore::PeekCore();
    CSaveManager* saves = core ? core->GetSaveManager() : nullptr;
    if (!saves)
        return;
    saves->CaptureThumbnail();
    // A null profile lists the saves of an empty profile name.
    const char* profile = core->SendCommand("GetProfile", "");
    saves->ListSaves(profile ? profile : "");
    Notify("Interface", "Save", int32_t(saves->GetListSize()));
}

void CGameInterface::NotifyLoadList()
{
    CCore* core = CCore::PeekCore();
    CSaveManager* saves = core ? core->GetSaveManager() : nullptr;
    if (!saves)
        return;
    const char* profile = core->SendCommand("GetProfile", "");
    saves->ListSaves(profile ? profile : "");
    const int32_t entries = int32_t(saves->GetListSize());
    // Load is sent only with at least two entries, and with one less than the list size: 3 entries
    // send 2.
    if (entries >= 2)
        Notify("Interface", "Load", entries - 1);
}

// ---- Lending the parts.

int32_t CGameInterface::GetHudParts(CWidget** parts, int32_t capacity) const
{
    // The active info area is listed first and again as its dialogue area. Callers skip a part
    // whose parent is already the panel, so that widget moves once.
    CWidget* const all[] = {m_pActiveInfoArea, m_pBackToGame, m_pDialogue1,       m_pDialogue2, m_pDialogue3,
                            m_pFondDuTexte,    m_pTxtUp,      m_pTxtDown,         m_pInHand,    m_pTaken,
                            m_Bidon.m_pPanel,  m_Sablier.m_pPanel, m_Altimetre.m_pPanel, m_CapsuleSpeed.m_pPanel,
                            m_Argent.m_pPanel, m_QI.m_pPanel, m_pTxtInfo};
    int32_t count = 0;
    // The count is the smaller of 17 and capacity, and null parts are copied as nulls.
    for (CWidget* part : all)
        if (count < capacity)
            parts[count++] = part;
    return count;
}

void CGameInterface::HideHud(CWidgetGroup* panel, HudVisibility& record)
{
    // A money change still on show is finished at once. For example, value 120 with 30 pending
    // shows 150, and the timer is reset to -1.
    if (m_Argent.m_nChangeTime != -1)
    {
        m_Argent.m_nValue += m_Argent.m_nPending;
        ShowMoney();
        m_Argent.m_nPending = 0;
        m_Argent.m_nChangeTime = -1;
        Show(m_Argent.m_pPanel, m_Argent.m_bShown);
    }
    // The active area is one of the three dialogue areas: it is lent once, under its own name.
    CWidget* parts[17];
    // 17 is the size of the GetHudParts list.
    const int32_t count = GetHudParts(parts, 17);
    if (panel && m_pRoot)
    {
        HudLending lending;
        lending.m_pPanel = panel;
        // The root's child order is saved before any part moves, for GiveBackParts to restore.
        lending.m_RootOrder.assign(m_pRoot->m_Children.begin(), m_pRoot->m_Children.end());
        for (int32_t i = 0; i < count; ++i)
            if (parts[i] && parts[i]->m_pParent != panel)
            {
                // Each moved part records its former parent, which is the root or the panel of an
                // earlier lending.
                lending.m_From.emplace_back(parts[i], parts[i]->m_pParent);
                MoveToPanel(parts[i], panel);
            }
        // A record is pushed even when no part moved, and GiveBackParts pops it again.
        m_Lendings.push_back(std::move(lending));
        FitBackToGame();
    }
    // Visibility is recorded whether or not anything was lent.
    record.m_bDialogue1 = Visible(m_pDialogue1);
    record.m_bDialogue2 = Visible(m_pDialogue2);
    record.m_bDialogue3 = Visible(m_pDialogue3);
    record.m_bBackToGame = Visible(m_pBackToGame);
    record.m_nInfoMode = m_nInfoMode;
    record.m_bTxtUp = Visible(m_pTxtUp);
    record.m_bTxtDown = Visible(m_pTxtDown);
    record.m_bFondDuTexte = Visible(m_pFondDuTexte);
    record.m_bInHand = Visible(m_pInHand);
    record.m_bTaken = Visible(m_pTaken);
    record.m_bBidon = Visible(m_Bidon.m_pPanel);
    record.m_bSablier = Visible(m_Sablier.m_pPanel);
    record.m_bAltimetre = Visible(m_Altimetre.m_pPanel);
    record.m_bCapsuleSpeed = Visible(m_CapsuleSpeed.m_pPanel);
    record.m_bArgent = Visible(m_Argent.m_pPanel);
    record.m_bQI = Visible(m_QI.m_pPanel);
    record.m_bTxtInfo = Visible(m_pTxtInfo);
    // RestoreHud compares this count with the current one to decide whether the information line
    // returns.
    record.m_nInfoLine = m_nInfoLineChanges;
}

void CGameInterface::RestoreHud(CWidgetGroup* panel, const HudVisibility& record, bool clearText)
{
    // The mode comes first: SetInfoMode shows the active area by m_bDialogueAreaShown, and the
    // three Show calls after it override that with the recorded states.
    SetInfoMode(record.m_nInfoMode);
    Show(m_pDialogue1, record.m_bDialogue1);
    Show(m_pDialogue2, record.m_bDialogue2);
    Show(m_pDialogue3, record.m_bDialogue3);
    Show(m_pBackToGame, record.m_bBackToGame);
    Show(m_pFondDuTexte, record.m_bFondDuTexte);
    Show(m_pTxtUp, record.m_bTxtUp);
    Show(m_pTxtDown, record.m_bTxtDown);
    Show(m_pInHand, record.m_bInHand);
    Show(m_pTaken, record.m_bTaken);
    Show(m_Bidon.m_pPanel, record.m_bBidon);
    Show(m_Argent.m_pPanel, record.m_bArgent);
    Show(m_QI.m_pPanel, record.m_bQI);
    // The information line comes back only as it was: one that ran out, lost its taken object
    // or was replaced while the screen was open (a hint over one of the screen's controls) stays
    // down instead of following the player back into the game.
    Show(m_pTxtInfo, record.m_bTxtInfo && record.m_nInfoLine == m_nInfoLineChanges);
    // Sablier, Altimetre and CapsuleSpeed follow their own shown flags rather than the record;
    // Bidon follows the record.
    Show(m_Sablier.m_pPanel, m_Sablier.m_bShown);
    Show(m_Altimetre.m_pPanel, m_Altimetre.m_bShown);
    Show(m_CapsuleSpeed.m_pPanel, m_CapsuleSpeed.m_bShown);
    m_Argent.m_bShown = record.m_bArgent != 0;
    // The parts go back only after their visibility is set.
    if (panel && m_pRoot)
        GiveBackParts(panel);
    // An empty timed message replaces whatever text was timed.
    if (clearText)
        DisplayTimedMessage("", 0x00FFFFFFu, 2);
}

void CGameInterface::GiveBackParts(CWidgetGroup* panel)
{
    // The latest lending to that panel; none (a RestoreHud without its HideHud) gives the parts
    // to the root.
    auto lending = m_Lendings.end();
    // The loop keeps the last match, which is the latest lending to that panel.
    for (auto l = m_Lendings.begin(); l != m_Lendings.end(); ++l)
        if (l->m_pPanel == panel)
            lending = l;
    // A part goes back where it came from while that place is still there: the root, or the panel
    // of a lending still in force; otherwise to the root.
    auto placeOf = [&](CWidget* part) -> CWidgetGroup* {
        // Suppose parts lent to panel A are lent on to B. Giving back B sends them to A while A's
        // record still stands, since only earlier records are searched, and to the root once A has
        // been given back.
        if (lending == m_Lendings.end())
            return m_pRoot;
        for (const auto& from : lending->m_From)
            if (from.first == part)
                for (auto l = m_Lendings.begin(); l != lending; ++l)
                    if (l->m_pPanel == from.second)
                        return from.second;
        return m_pRoot;
    };
    CWidget* parts[17];
    const int32_t count = GetHudParts(parts, 17);
    bool toRoot = false;
    for (int32_t i = 0; i < count; ++i)
        if (parts[i] && parts[i]->m_pParent == panel)
        {
            CWidgetGroup* place = placeOf(parts[i]);
            // Any part that went to the root asks for the root's order to be restored.
            toRoot = toRoot || place == m_pRoot;
            MoveToPanel(parts[i], place);
        }
    // With no record, an empty order keeps the root's current order.
    if (toRoot)
        RestoreRootOrder(lending == m_Lendings.end() ? std::vector<CWidget*>() : lending->m_RootOrder);
    // The record is erased only here, because placeOf reads it.
    if (lending != m_Lendings.end())
        m_Lendings.erase(lending);
    // FitBackToGame swaps the button face back if BackToGame now sits on the root again.
    FitBackToGame();
}

void CGameInterface::FitBackToGame()
{
    if (!m_pBackToGame || !m_pOtherBackButton)
        return;
    // The button counts as lent whenever its parent is anything but the root.
    const bool lent = m_pBackToGame->m_pParent != m_pRoot;
    // Returning when the state is unchanged keeps a repeated call from swapping the faces back.
    if (lent == m_bBackToGameLent)
        return;
    // The face taken off becomes the spare, so the page always holds one unattached face to
    // delete.
    CItem* worn = m_pBackToGame->DetachItem();
    m_pBackToGame->AttachItem(m_pOtherBackButton);
    m_pOtherBackButton = worn;
    m_bBackToGameLent = lent;
    m_pBackToGame->SetHint(lent ? HINT_BACK_CLOSES_SCREEN : HINT_BACK_ON_PAGE);
}

void CGameInterface::RestoreRootOrder(const std::vector<CWidget*>& order)
{
    // The parts take their places among the root's children again, so that they draw in the
    // order they were built (the text background under the text); children added meanwhile
    // follow them.
    std::deque<CWidget*> ordered;
    // Saved children that are still on the root come first, in their saved order.
    for (CWidget* child : order)
        if (std::find(m_pRoot->m_Children.begin(), m_pRoot->m_Children.end(), child) != m_pRoot->m_Children.end())
            ordered.push_back(child);
    // The remaining children follow in their current order. For example, saved [A, B, C] with
    // current [C, X, A] gives [A, C, X].
    for (CWidget* child : m_pRoot->m_Children)
        if (std::find(ordered.begin(), ordered.end(), child) == ordered.end())
            ordered.push_back(child);
    m_pRoot->m_Children.swap(ordered);
}

void CGameInterface::MoveToPanel(CWidget* part, CWidgetGroup* panel)
{
    // Removing the part from its old parent first means it never has two parents; panel is used
    // without a check.
    if (part->m_pParent)
        part->m_pParent->RemoveChild(part);
    panel->AddChild(part, false);
}

void CGameInterface::HideAllParts()
{
    // Parts are hidden without being recorded. Of the dialogue areas, only the active one is
    // hidden.
    for (CWidget* part : {static_cast<CWidget*>(m_pActiveInfoArea), m_pBackToGame, m_pFondDuTexte, m_pTxtUp,
                          m_pTxtDown, static_cast<CWidget*>(m_pInHand), static_cast<CWidget*>(m_pTaken),
                          static_cast<CWidget*>(m_Bidon.m_pPanel), static_cast<CWidget*>(m_Sablier.m_pPanel),
                          static_cast<CWidget*>(m_Altimetre.m_pPanel), static_cast<CWidget*>(m_CapsuleSpeed.m_pPanel),
                          static_cast<CWidget*>(m_Argent.m_pPanel), static_cast<CWidget*>(m_QI.m_pPanel), m_pTxtInfo})
        Show(part, false);
}

void CGameInterface::ShowBackToGame(bool on)
{
    m_bBackToGameShown = on;
    Show(m_pBackToGame, on);
}

void CGameInterface::PlayBackSound()
{
    if (m_pSoundManager)
        m_pSoundManager->PlaySound(BACK_SOUND, 1, false);
}

void CGameInterface::SetInfoMode(int32_t mode)
{
    // A repeated mode returns before the timed text is reset.
    if (mode == m_nInfoMode)
        return;
    m_nTimedTextStart = -1;
    m_nTimedTextDuration = -1;
    CDialogueAreaWidget* areas[3] = {m_pDialogue1, m_pDialogue2, m_pDialogue3};
    // INFO_MODE_WIDE picks Dialogue2, INFO_MODE_CHOICES picks Dialogue3, and any other mode picks
    // Dialogue1.
    const int32_t active = mode == INFO_MODE_WIDE ? 1 : mode == INFO_MODE_CHOICES ? 2 : 0;
    // Only the active area can show, and only while m_bDialogueAreaShown is set.
    for (int32_t i = 0; i < 3; ++i)
        Show(areas[i], i == active && m_bDialogueAreaShown);
    m_pActiveInfoArea = areas[active];
    m_nInfoMode = mode;
}

// ---- Backdrops.

namespace
{
void FillBackdrop(float left, float top, float right, float bottom)
{
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    // Edges are fractions of the screen. For example, on a 1024 x 768 screen, left 0.12793 gives
    // 131 and top 0.778646 gives 598.
    const float w = float(core->GetScreenWidth()), h = float(core->GetScreenHeight());
    RECT rect;
    // The LONG conversions truncate toward zero.
    rect.left = LONG(left * w);
    rect.top = LONG(top * h);
    rect.right = LONG(right * w);
    rect.bottom = LONG(bottom * h);
    core->DrawAlphaRect(GetBackBuffer(), rect, 0x80000000u);
}
} // namespace

void CGameInterface::DrawInfoBackdrop()
{
    // Dialogue2 gets its own box; both other areas share the second one.
    if (m_pActiveInfoArea == m_pDialogue2)
        FillBackdrop(0.107422f, 0.859375f, 0.892578f, 0.989583f);
    else
        FillBackdrop(0.12793f, 0.778646f, 0.880859f, 0.984375f);
}

void CGameInterface::DrawTextBackdrop()
{
    if (!Visible(m_pTxtInfo))
        return;
    CCore* core = CCore::PeekCore();
    if (!core)
        return;
    const float w = float(core->GetScreenWidth());
    // The box runs from TxtInfo's left and top to 5 pixels short of the screen's right edge; for
    // example, on a 1024-pixel screen the right edge is 1019/1024.
    FillBackdrop(m_pTxtInfo->m_X, m_pTxtInfo->m_Y, (w - 5.0f) / w, m_pTxtInfo->m_Y + m_pTxtInfo->m_H);
}

// ---- The view during a dialogue.

void CGameInterface::LockView()
{
    // The flag makes lock and unlock pair up: a second LockView changes nothing, and UnlockView
    // mirrors it.
    if (m_bViewLocked)
        return;
    CWarpItem::LockWarp();
    CSpwItem::EnableSprites(false);
    CZoneItem::EnableZones(false);
    m_bViewLocked = true;
}

void CGameInterface::UnlockView()
{
    if (!m_bViewLocked)
        return;
    CWarpItem::UnlockWarp();
    CSpwItem::EnableSprites(true);
    CZoneItem::EnableZones(true);
    m_bViewLocked = false;
}

// ---- The eighth chunk of a saved game.

namespace
{
CGameSaveManager* GameSaves()
{
    CCore* core = CCore::PeekCore();
    return core ? dynamic_cast<CGameSaveManager*>(core->GetSaveManager()) : nullptr;
}
} // namespace

bool CGameInterface::SaveChunk8(save::COutput& out)
{
    CGameSaveManager* saves = GameSaves();
    // This gives false with no core, or when the save manager is not a CGameSaveManager.
    return saves && saves->WriteChunk8(out);
}

bool CGameInterface::LoadChunk8(CReader& in)
{
    CGameSaveManager* saves = GameSaves();
    return saves && saves->ReadChunk8(in);
}
