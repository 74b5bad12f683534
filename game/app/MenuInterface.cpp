// The main menu's page at work: creation and release, the logo movies, the menu music, the
// buttons' opening animation, the depth button, the volume knob and the widget events.
#include "game/app/GameApp.h"
#include "game/app/Menus.h"
#include "game/app/MusicManager.h"

#include "core/Core.h"
#include "display/BitmapFont.h"
#include "display/DirectDrawSurface.h"
#include "display/Input.h"
#include "platform/system/Clock.h"
#include "scene/ButtonItem.h"
#include "scene/Decor.h"
#include "scene/Item.h"
#include "scene/ItemInput.h"
#include "scene/LstBoxItem.h"
#include "scene/Scene.h"
#include "scene/SprItem.h"
#include "scene/TxtItem.h"
#include "script/ScriptFunction.h"
#include "script/ScriptManager.h"
#include "sound/SoundManager.h"
#include "sound/SoundStartup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// The knob's travel, in pixel columns.
constexpr int32_t VOLUME_LEFT = 420;
constexpr int32_t VOLUME_RIGHT = 620;
constexpr int32_t FIXED_CURSOR_SLOT = 14;
constexpr int32_t OPENING_TRANSITION = 25;
constexpr uint32_t RELEASE_WAIT_MS = 150;
constexpr uint32_t VERSION_COLOUR = 0xff808080u;
// A second button's opening animation uses its frames from this one to the last.
constexpr int32_t FIRST_OPENING_FRAME = 4;

struct MenuSound
{
    const char* name;
    const char* file;
};
const MenuSound MENU_SOUNDS[] = {
    {"Ouverture", "WAV\\ouverturemenu.wav"},
    {"Choix", "WAV\\choixmenu.wav"},
    {"Retour", "WAV\\Clic_Retour.wav"},
};

const char* const AVATARS[] = {"Avatar1", "Avatar2", "Avatar3", "Avatar4", "Avatar5"};

// A number global of the scripts; 0.0 when it is nil or not a number.
float ScriptNumber(const char* name)
{
    CCore* core = CCore::PeekCore();
    int kind = SCRIPT_VALUE_NIL;
    CScriptValue value{};
    if (!core || !core->GetScriptManager()->GetValueWithName(name, &kind, &value) || kind != SCRIPT_VALUE_NUMBER)
        return 0.0f;
    return value.m_fNumber;
}

CGameApp* Game() { return dynamic_cast<CGameApp*>(CCore::PeekCore()); }

// The game's intro counter; a core that is not the game has no intro.
int32_t IntroCounter()
{
    CGameApp* game = Game();
    return game ? game->GetIntroCounter() : -1;
}

void ShowFrame(CSprItem* sprite, int32_t frame)
{
    if (sprite && frame >= 0 && frame < sprite->GetFrameCount())
        sprite->m_nCurrentFrame = frame;
}

// The number of an avatar's name ("Avatar1" is 1), 0 for any other name.
int32_t AvatarNumber(const std::string& name)
{
    for (int32_t i = 0; i < 5; ++i)
        if (name == AVATARS[i])
            return i + 1;
    return 0;
}
} // namespace

CMenuInterface::CMenuInterface(int32_t width, int32_t height) : CInterface(width, height) {}

CMenuInterface::~CMenuInterface() { CMenuInterface::Release(); }

CWidget* CMenuInterface::FindMenuChild(const char* name) const
{
    if (!m_pMenuGroup || !name)
        return nullptr;
    for (CWidget* child : m_pMenuGroup->m_Children)
        if (child->m_Name == name)
            return child;
    return nullptr;
}

bool CMenuInterface::Create(const char* scriptFile)
{
    if (!CInterface::Create(scriptFile))
        return false;
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->InitializeScript(m_nScript);

    CCore* core = CCore::GetCore();
    m_pMenuGroup = new (std::nothrow) CWidgetGroup("Wmenus", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true,
                                                   false);
    if (m_pMenuGroup)
    {
        m_pRoot->AddChild(m_pMenuGroup, false);
        // The group itself takes no mouse; its children keep theirs.
        m_pMenuGroup->m_bEnabled = false;
        if (m_pMenuGroup->m_pItem)
            m_pMenuGroup->m_pItem->Enable(false);
    }

    const float width = float(core->GetScreenWidth());
    m_nMenuKind = MENU_MUSIC;
    m_fVolumeRange = float(VOLUME_RIGHT - VOLUME_LEFT) / width;
    m_fVolumeOrigin = float(VOLUME_LEFT) / width;
    m_bDisplayed = m_bDragging = m_bOpeningSound = false;
    m_nLastTime = core->ComputeTime();
    m_nRemainingTime = OPENING_MS;
    m_nDepthRequest = DEPTH_NONE;
    m_nSelectedAvatar = -1;

    // The player's volume; a profile without it keeps the full volume.
    m_fVolume = 1.0f;
    const char* profile = core->SendCommand("GetProfile", "");
    std::string volume;
    if (CGameApp* game = Game())
        if (profile && game->ReadProfileKey(profile, "nVolume", volume))
            m_fVolume = float(std::atoi(volume.c_str())) * 0.01f;

    core->EnableForcedCursor(true);
    core->SetForcedCursor(FIXED_CURSOR_SLOT);
    core->EnableCursor(false);

    // Outside the game the scenes' ambiences and 3D effects are silent under the menu.
    m_bMuted = false;
    if (ScriptNumber("bInGame") == 0.0f)
    {
        m_bMuted = true;
        CScriptFunction::SetVolumeAmbient(0);
        CScriptFunction::SetVolumeSfx3d(0);
    }

    for (const MenuSound& sound : MENU_SOUNDS)
        m_pSoundManager->CreateSound(sound.name, sound.file, 0, false, true);

    core->StartTransition(OPENING_TRANSITION);
    return true;
}

void CMenuInterface::Release()
{
    // Only a created page has anything of the menu's to give back.
    if (m_pMenuGroup)
    {
        Sleep(RELEASE_WAIT_MS);
        CCore* core = CCore::PeekCore();
        // Every list box the commands made is also in the core's item list: the core deletes it
        // and the widget forgets it, whatever the widget's name.
        for (CWidget* child : m_pMenuGroup->m_Children)
            if (dynamic_cast<CLstBoxItem*>(child->m_pItem) && core && core->RemoveItem(child->m_pItem))
                child->DetachItem();
        if (m_pRoot)
            m_pRoot->RemoveChild(m_pMenuGroup);
        delete m_pMenuGroup;
        m_pMenuGroup = nullptr;
        if (m_pSoundManager)
            for (const MenuSound& sound : MENU_SOUNDS)
                m_pSoundManager->DestroySound(sound.name);
        if (m_bMuted)
        {
            CScriptFunction::SetVolumeAmbient(100);
            CScriptFunction::SetVolumeSfx3d(100);
            m_bMuted = false;
        }
        CInterface::Release();
        if (core)
        {
            core->LockCursor();
            core->EnableForcedCursor(false);
        }
        return;
    }
    CInterface::Release();
}

// ---- Every frame.

void CMenuInterface::Update(int32_t ms)
{
    CCore* core = CCore::GetCore();
    if (m_bDragging)
    {
        MouseX = MouseX < VOLUME_LEFT ? VOLUME_LEFT : MouseX > VOLUME_RIGHT ? VOLUME_RIGHT : MouseX;
        MouseY = m_nHeldRow;
    }
    // The pointer is off while the buttons open, and the page hears no press without it. A press
    // on the page then (the logo movies over, nothing fading; one made during the cross-fade is
    // shown once it is over) opens them at once and is the page's: the button under the pointer
    // is lit and hears it in this very update.
    if (!m_bDisplayed && m_pMenuGroup && IntroCounter() < 0 && !core->IsTransitionRunning() &&
        iteminput::LeftClick(core) && m_pRoot &&
        (m_pCapture ? m_pCapture : m_pRoot)->HitTest(iteminput::MouseFx(core), iteminput::MouseFy(core)))
        FinishOpening(ms);
    CInterface::Update(ms);
    if (m_pScriptManager && m_nScript != -1)
        m_pScriptManager->ScriptUpdate(m_nScript, uint32_t(ms));

    // Under a menu opened from the game, the game's sounds go on.
    if (ScriptNumber("bInGame") > 0.0f)
    {
        if (CDecor* decor = core->IsCurLevel() ? core->GetCurDecorPtr() : nullptr)
            decor->UpdateSound();
        if (CScene* scene = core->PeekCurScene())
            scene->UpdateSound();
    }

    CGameApp* game = Game();
    if (game && game->GetIntroCounter() >= 0)
        UpdateIntro(game);
    const bool introOver = IntroCounter() < 0;

    if (introOver && m_nMenuKind == MENU_MUSIC && !m_bMusicStarted)
    {
        if (CMusicManager* music = game ? game->GetMusicManager() : nullptr)
        {
            music->SetFadeIn(3000);
            music->SetFadeOut(2000);
            music->SetLoopDelay(0);
            music->Playmusic("WAV\\M_interface.WAV", 100);
        }
        m_bMusicStarted = true;
    }

    if (!m_bDisplayed)
        UpdateOpening(ms, introOver);
    if (m_bDisplayed && m_nDepthRequest != DEPTH_NONE)
        UpdateDepthButton(ms);
    if (m_bDragging)
        UpdateVolumeDrag();
}

void CMenuInterface::UpdateIntro(CGameApp* game)
{
    // Each movie holds the later phases of the frame while it plays: the next value comes in a
    // frame after it ended.
    const int32_t counter = game->GetIntroCounter();
    if (counter == 2)
        game->StartVideo("vid\\qov.qmv", -1, -1, 640, 480, nullptr);
    else if (counter == 1)
        game->StartVideo("vid\\tavrel.qmv", -1, -1, 640, 480, nullptr);
    game->SetIntroCounter(counter - 1);
    m_nLastTime = game->ComputeTime();
}

void CMenuInterface::StepRemainingTime(int32_t ms)
{
    m_nRemainingTime -= ms - m_nLastTime;
    m_nLastTime = ms;
    if (!m_bOpeningSound)
    {
        m_pSoundManager->PlaySound("Ouverture", 1, false);
        m_bOpeningSound = true;
    }
}

void CMenuInterface::UpdateOpening(int32_t ms, bool introOver)
{
    CCore* core = CCore::GetCore();
    if (!core->IsTransitionRunning() && introOver)
        StepRemainingTime(ms);
    else
    {
        m_nRemainingTime = OPENING_MS;
        m_nLastTime = ms;
    }
    if (!m_pMenuGroup)
        return;
    if (m_nRemainingTime < 0)
    {
        FinishOpening(ms);
        return;
    }
    for (CWidget* child : m_pMenuGroup->m_Children)
    {
        CItem* item = child->m_pItem;
        if (!item)
            continue;
        if (auto* button = dynamic_cast<CButtonItem2*>(item))
            AnimateButton(button, false, m_nRemainingTime);
        if (child->m_Name == "VolumeBT")
            item->SetVisible(false);
    }
}

void CMenuInterface::FinishOpening(int32_t ms)
{
    CCore* core = CCore::GetCore();
    core->EnableCursor(true);
    m_bDisplayed = true;
    const float one = 1.0f;
    core->GetScriptManager()->SetValueWithName("bTempMenuDisplayed", SCRIPT_VALUE_NUMBER, &one);
    for (CWidget* child : m_pMenuGroup->m_Children)
    {
        CItem* item = child->m_pItem;
        if (!item)
            continue;
        if (auto* button = dynamic_cast<CButtonItem2*>(item); button && button->IsEnabled())
        {
            ShowFrame(button->m_pSprite, 0);
            if (button->m_pText)
            {
                button->m_pText->SetVisible(true);
                button->m_pText->Update(ms);
            }
        }
        if (child->m_Name == "VolumeBT")
            item->SetVisible(true);
    }
}

void CMenuInterface::UpdateDepthButton(int32_t ms)
{
    StepRemainingTime(ms);
    CWidget* depth = FindMenuChild("B3DDepth");
    auto* button = depth ? dynamic_cast<CButtonItem2*>(depth->m_pItem) : nullptr;
    if (m_nRemainingTime < 0)
    {
        if (button && button->m_pText)
        {
            if (m_nDepthRequest == DEPTH_OPEN)
                button->m_pText->SetVisible(true);
            else if (m_nDepthRequest == DEPTH_CLOSE)
                button->m_pText->SetVisible(false);
        }
        m_nDepthRequest = DEPTH_NONE;
        return;
    }
    if (button)
        AnimateButton(button, m_nDepthRequest == DEPTH_CLOSE, m_nRemainingTime);
}

void CMenuInterface::AnimateButton(CButtonItem2* button, bool closing, int32_t remaining)
{
    if (!button)
        return;
    CSprItem* sprite = button->m_pSprite;
    const int32_t n = sprite ? sprite->GetFrameCount() : 0;
    if (button->IsEnabled() || closing)
    {
        const int32_t a = (OPENING_MS - remaining) * (n - FIRST_OPENING_FRAME) / OPENING_MS;
        const int32_t offset = closing ? n - a - 5 : a;
        // Frames 4 to n - 1 forward when opening, backward when closing.
        if (offset + FIRST_OPENING_FRAME < n)
            ShowFrame(sprite, offset + FIRST_OPENING_FRAME);
    }
    else if (n > 2)
        ShowFrame(sprite, 2);
    if (button->m_pText)
        button->m_pText->SetVisible(false);
}

void CMenuInterface::PlaceVolumeKnob(CWidget* knob)
{
    if (!knob || !m_pMenuGroup)
        return;
    m_pMenuGroup->PlaceChild(knob);
    knob->SetPos(m_fVolumeRange * m_fVolume + m_fVolumeOrigin, knob->m_fPlacedY);
}

void CMenuInterface::UpdateVolumeDrag()
{
    CCore* core = CCore::GetCore();
    CWidget* knob = FindMenuChild("VolumeBT");
    const float along = float(MouseX) / float(core->GetScreenWidth()) - m_fVolumeOrigin;
    float volume = along < 0.0f ? 0.0f : along / m_fVolumeRange;
    if (volume > 1.0f)
        volume = 1.0f;
    m_fVolume = volume;
    CSystemMixer::Get().SetWaveVolume(volume);
    PlaceVolumeKnob(knob);
}

// ---- Drawing.

void CMenuInterface::Draw()
{
    // Nothing of the page under the logo movies.
    if (IntroCounter() >= 0)
        return;
    CInterface::Draw();
    CCore* core = CCore::GetCore();
    CDirectDrawSurface& back = GetBackBuffer();
    if (!back.surface)
        return;
    const int* version = core->GetGameVersion();
    char text[48];
    std::snprintf(text, sizeof text, "v%d.%d%d", version[0], version[1], version[2]);
    CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
    DrawBitmapText(back, CIntPoint(0, int32_t(core->GetScreenHeight()) - 15), text, VERSION_COLOUR);
}

void CMenuInterface::PreRefresh() { CInterface::PreRefresh(); }

void CMenuInterface::Refresh() { CInterface::Refresh(); }

// ---- Widget events.

void CMenuInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t button)
{
    // The page's own handling first (the message box over the menu).
    CInterface::OnEvent(widget, code, button);
    CCore* core = CCore::PeekCore();
    if (!widget || !core || core->GetCurrentInterface() != this)
        return;
    // Until the buttons have opened (a press opens them at once: Update), nothing counts.
    if (!m_bDisplayed)
        return;
    if (code < WIDGET_ENTER || code > WIDGET_RELEASE || widget == m_pMenuGroup)
        return;
    CItem* item = widget->m_pItem;
    switch (code)
    {
    case WIDGET_ENTER:
    case WIDGET_LEAVE:
        if (auto* sprite = dynamic_cast<CSprItem*>(item); sprite && AvatarNumber(widget->m_Name) != 0)
        {
            // Hovered 1, normal 2; the selected avatar (frame 0) keeps its face.
            const int32_t face = code == WIDGET_ENTER ? 1 : 2;
            if (sprite->GetCurrentFrame() != 0 && sprite->GetFrameCount() > face)
                sprite->m_nCurrentFrame = face;
        }
        break;
    case WIDGET_CLIC:
        if (button != 1)
            break;
        if (widget->m_Name == "Retour")
            m_pSoundManager->PlaySound("Retour", 1, false);
        if (!item)
            break;
        if (item->GetKind() == KIND_BUTTON2 && widget->m_Name != "Retour")
            m_pSoundManager->PlaySound("Choix", 1, false);
        else if (item->GetKind() == KIND_SPRITE && widget->m_Name == "VolumeBT")
        {
            m_pSoundManager->PlaySound("Choix", 1, false);
            m_bDragging = true;
            m_nHeldRow = MouseY;
        }
        break;
    case WIDGET_RELEASE:
        if (button == 1 && m_pScriptManager)
            m_pScriptManager->PostActionNotify(m_nScript, widget->m_Name.c_str(), "Clic", nullptr, 0);
        m_bDragging = false;
        if (m_nMenuKind == MENU_VOLUME)
        {
            CGameApp* game = Game();
            const char* profile = core->SendCommand("GetProfile", "");
            char value[16];
            std::snprintf(value, sizeof value, "%d", int32_t(m_fVolume * 100.0f + 0.5f));
            // A volume the profile could not keep (a full disc) holds for the run; the page's
            // script tells the player, as for the other settings.
            if (game && profile && !game->WriteProfileKey(profile, "nVolume", value) && m_pScriptManager)
                m_pScriptManager->PostActionNotify(m_nScript, "VolumeBT", "NotKept", nullptr, 0);
        }
        break;
    default: break;
    }
}
