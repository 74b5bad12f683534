// The frame: the command loop, then the phases in their fixed order, any of which may end the
// frame early (a phase answering 1); the video, render, page, dialogue, level and cursor phases,
// the frame rate, the sound tick and flip, the end-of-frame tidying, and the translucent and
// filled rectangles that pages draw.
#include "core/Core.h"

#include "core/InputRecorder.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "engine/CoreParts.h"
#include "display/BitmapFont.h"
#include "display/Direct3D.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectInput.h"
#include "display/Draw.h"
#include "display/Input.h"
#include "display/Transition.h"
#include "movie/MovieItem.h"
#include "render3d/direct3d/RenderContext.h"
#include "scene/Decor.h"
#include "scene/Interface.h"
#include "scene/Level.h"
#include "scene/MsgBox.h"
#include "scene/SaveManager.h"
#include "scene/Scene.h"
#include "scene/Screen.h"
#include "scene/SprItem.h"
#include "scene/TgaItem.h"
#include "sound/SoundManager.h"
#include "views/SpwItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
CFrameRateRecord g_frameRate;
bool g_frameRateStarted = false;

// Engine key of Escape.
constexpr int KEY_ESCAPE = 1;
// Engine keys of the development keys.
constexpr int KEY_S = 31;
constexpr int KEY_F10 = 68;
constexpr int KEY_F11 = 84;
constexpr int KEY_F12 = 85;
constexpr int KEY_ALT = 122;

int32_t Clamp(int32_t value, int32_t low, int32_t high) { return value < low ? low : value > high ? high : value; }
} // namespace

void ResetZoneTransitionStateForTest();

void ResetFrameStateForTest()
{
    ResetZoneTransitionStateForTest();
    g_frameRate = CFrameRateRecord();
    g_frameRateStarted = false;
}

// ---------------------------------------------------------------------------------------------
// The frame

void CCore::FrameTask(CTimedTask* task)
{
    (void)task;
    if (!g_frameRateStarted)
    {
        g_frameRate = CFrameRateRecord();
        g_frameRateStarted = true;
    }
    if (!m_bCreated || !m_Window.IsActive() || !m_bActive)
        return;
    CountFrame();
    // Read at every frame: a press made while a movie plays or a change is applied acts neither
    // then nor afterwards.
    const bool escape = TakeEscapePress();

    // The disc prompt runs frames from inside a file request: no command, video, level or zone
    // phase then.
    if (!m_bDiscPromptRunning)
    {
        RunCommands();
        PreFrame();
        m_bClickLatchesHeard = false;
        if (m_bZoneTransition)
            if (CLevel* level = GetCurLevel())
                if (CDecor* decor = level->GetCurDecorPtr())
                    decor->UpdateSound();
        if (UpdateVideo() == 1 || MainLoop() == 1 || UpdateZoneTransition() == 1)
        {
            OnFrameEnd(false);
            return;
        }
    }
    // The pages, then the menu dialogue or the scene, hear this frame's latches.
    m_bClickLatchesHeard = true;
    if (escape && !m_bDiscPromptRunning)
        PostEscapeKey();

    InputRecorderKeys();
    m_Flags.ClearChanged();
    if (m_pInputRecorder)
        m_pInputRecorder->Update(static_cast<int32_t>(GetClockSeconds() - m_ActivationTime + m_EngineTimeOffset));
    if (m_pCurInterface && !m_bDialogMode)
        m_pCurInterface->Update(ComputeTime());
    if (Render() == 1)
    {
        OnFrameEnd(false);
        return;
    }
    if (!m_bNoActionFlush && !IsTransitionRunning() && m_pScriptHost)
        m_pScriptHost->FlushActionNotify();
    if (UpdateCursor() == 1)
    {
        OnFrameEnd(false);
        return;
    }
    // While a dialogue page (the in-game menu's pages) lies over the page, the page is not updated
    // and what it last had under the pointer is stale: its hint would follow the pointer there.
    if (m_pCurInterface && !m_bDialogMode)
        m_pCurInterface->UpdateHint();

    const double now = GetClockSeconds();
    g_frameRate.m_Accumulated = now - g_frameRate.m_LastClock + g_frameRate.m_Accumulated;
    const double elapsed = g_frameRate.m_Accumulated + g_frameRate.m_Correction;
    if (elapsed > 0.0)
        m_fFrameRate = static_cast<float>(1.0 / elapsed);
    if (DrawFps(&g_frameRate) == 1)
    {
        OnFrameEnd(false);
        return;
    }
    g_frameRate = CFrameRateRecord();
    g_frameRate.m_LastClock = GetClockSeconds();

    if (UpdateTransition() == 1)
    {
        OnFrameEnd(false);
        return;
    }
    OnFrameEnd(true);
    if (UpdateSoundAndFlip() != 1)
        EndFrame();
}

void CCore::InputRecorderKeys()
{
    if (!m_bDevMode || !m_pInputRecorder || !IsKeyDown(KEY_ALT))
        return;
    if (IsKeyDown(KEY_F10))
        m_pInputRecorder->StartRecording(1);
    if (IsKeyDown(KEY_F12))
        m_pInputRecorder->Load("scp/sequence.rec");
    if (IsKeyDown(KEY_F11))
    {
        const std::string path = m_FileManager.GetRootPath() + "cmn/cmn/scp/sequence.rec";
        m_pInputRecorder->Save(path.c_str());
    }
}

bool CCore::TakeEscapePress()
{
    const bool down = IsKeyDown(KEY_ESCAPE);
    const bool pressed = TakeKeyPress(KEY_ESCAPE) || (down && !m_bEscapeDown);
    m_bEscapeDown = down;
    return pressed;
}

void CCore::PostEscapeKey()
{
    if (m_pCurInterface && m_pCurInterface->IsMessageBoxShown())
        return;
    // The page phase shows a module's page (a close-up, a puzzle, the main menu) before the menu.
    const bool moduleShown = m_bPageShown && m_pPage && !m_bPageSuspended;
    if (m_bDialogMode && !moduleShown)
    {
        if (m_pDialog)
            m_pDialog->Keyboard();
        return;
    }
    if (m_pCurInterface && m_pCurInterface->GetScript() != -1 && m_pScriptHost)
        m_pScriptHost->PostActionNotify(m_pCurInterface->GetScript(), "Keyboard", "Esc", nullptr, 0);
}

// ---------------------------------------------------------------------------------------------
// Phases

int32_t CCore::UpdateVideo()
{
    if (m_pVideo)
    {
        const int32_t state = m_pVideo->GetState();
        if (state == MOVIE_PLAYING)
            m_bVideoPlaying = true;
        else if (state == MOVIE_ENDED)
            m_bVideoFinished = true;
    }
    if (!m_bVideoPlaying)
        return 0;
    // A playing video hears the latches: a press skips it.
    m_bClickLatchesHeard = true;
    if (IsSkipRequested("", 1))
        m_bVideoFinished = true;
    if (m_bVideoFinished)
    {
        StopVideo();
        return 1;
    }
    if (m_pVideo)
    {
        const int32_t time = ComputeTime();
        if (m_bAmbianceDuringVideo)
            if (CDecor* decor = GetCurDecorPtr())
                decor->UpdateSound();
        m_pVideo->Update(time);
        m_pVideo->Draw();
        UpdateSoundAndFlip();
        return 1;
    }
    m_bVideoPlaying = false;
    return 1;
}

int32_t CCore::Render()
{
    CMsgBox::Update(ComputeTime());
    if (!m_bDiscPromptRunning)
    {
        if (m_bPageShown && m_pPage && !m_bPageSuspended)
        {
            if (UpdatePage() == 1)
                return 1;
        }
        else if ((m_bDialogMode ? UpdateDialog() : UpdateLevel()) == 1)
            return 1;
    }
    CMsgBox::Draw();
    return 0;
}

int32_t CCore::UpdatePage()
{
    const int32_t time = ComputeTime();
    m_pPage->Update(time);
    m_pPage->Draw();
    if (m_bLevelChangePending || m_bCameraPosePending || m_bVideoPlaying)
    {
        StartTransition(10);
        return 1;
    }
    OnBeforeInterfaceDraw();
    if (m_pCurInterface)
        m_pCurInterface->Draw();
    OnAfterInterfaceDraw();
    return 0;
}

int32_t CCore::UpdateDialog()
{
    const int32_t time = ComputeTime();
    if (m_pDialog && !(m_pCurInterface && m_pCurInterface->IsMessageBoxShown()))
        m_pDialog->Update(time);
    if (m_pDialog && !m_bVideoPlaying)
    {
        m_pDialog->Draw();
        if (!m_bLevelChangePending && !m_bCameraPosePending)
            return 0;
    }
    return 1;
}

int32_t CCore::UpdateLevel()
{
    CLevel* level = GetCurLevel();
    if (level)
    {
        if (m_bPageShown)
        {
            // The page that hid the level is gone or suspended: keep the place and view, let
            // the levels go; the level phase brings them back.
            level->SaveWarpState();
            if (m_pSaveManager)
                m_pSaveManager->CaptureThumbnail();
            DestroyPendingLevel();
            m_bLevelStateSaved = true;
            return 1;
        }
        if (!IsTransitionRunning())
        {
            const int32_t time = ComputeTime();
            if (CDecor* decor = level->GetCurDecorPtr())
                decor->Update(time);
            if (m_bLevelChangePending || m_bCameraPosePending || m_bVideoPlaying)
                return 1;
        }
        OnBeforeSceneDraw();
        if (CDecor* decor = level->GetCurDecorPtr())
            if (CScene* scene = decor->PeekCurScene())
                if (scene->IsActive())
                    scene->Draw();
        OnAfterSceneDraw();
        if (m_pMask)
            m_pMask->Draw();
    }
    else
    {
        try
        {
            m_Window.Clear(0xFF000000u, 0);
        }
        catch (const std::exception& e)
        {
            LogPrintf("%s", e.what());
        }
    }
    OnBeforeInterfaceDraw();
    if (m_pCurInterface)
        m_pCurInterface->Draw();
    OnAfterInterfaceDraw();
    return 0;
}

int32_t CCore::UpdateCursor()
{
    const bool haveTable = m_pCursors && m_nCursorCount > 0;
    CCursorItem* forced = haveTable && m_bForcedCursor && m_nForcedCursor >= 0 && m_nForcedCursor < m_nCursorCount
                              ? m_pCursors[m_nForcedCursor].m_pSprite
                              : nullptr;
    CCursorItem* current = haveTable && m_nCurCursor >= 0 && m_nCurCursor < m_nCursorCount
                               ? m_pCursors[m_nCurCursor].m_pSprite
                               : nullptr;

    // The forced cursor animates or stands. Zones and sprite warps are left as they are: a lock
    // set by a page (a dialogue) lasts over ordinary frames, and only the end of a frame in
    // which the cursor came back on, with no page current, switches them on again.
    if (m_bForcedCursor && forced)
    {
        if (forced->GetFrameCount() > 1 && m_bForcedCursorAnimates)
            forced->StartAnim();
        else if (forced->GetFrameCount() > 0)
            forced->StopAnim();
    }

    // The cursor follows the mouse, or stays at the centre while the mouse is centred.
    const float width = float(m_nScreenWidth ? m_nScreenWidth : 1);
    const float height = float(m_nScreenHeight ? m_nScreenHeight : 1);
    float x = float(MouseX) / width;
    float y = float(MouseY) / height;
    CScene* scene = PeekCurScene();
    if (m_bCenterMouse && m_bCenterMouseOption && scene && scene->IsActive())
    {
        x = 0.5f;
        y = 0.5f;
        CWarpItem::SetMouseCentred(true);
    }
    else if (scene)
        CWarpItem::SetMouseCentred(false);

    CCursorItem* sprite = m_bForcedCursor ? forced : current;
    // The cursor stays inside the display.
    if (m_bDrawCursor && sprite)
    {
        if (!m_bForcedCursor && sprite != m_pLastCursorSprite && sprite->IsAnimating())
            sprite->RestartAnim();
        sprite->SetPos(x, y);
        const RECT zone = sprite->Paint(nullptr);
        const float left = float(zone.left) / width, right = float(zone.right) / width;
        const float top = float(zone.top) / height, bottom = float(zone.bottom) / height;
        if (left < 0.0f)
            x -= left;
        else if (right > 1.0f)
            x -= right - 1.0f;
        if (top < 0.0f)
            y -= top;
        else if (bottom > 1.0f)
            y -= bottom - 1.0f;
    }
    // Keep the cursor's place, in fractions of the display.
    m_fCursorX = x;
    m_fCursorY = y;

    // Draw the cursor, and the item it carries; the painting switch only chose the placement.
    if (sprite)
    {
        sprite->SetPos(x, y);
        const bool shown = m_Flags.m_bCursorShown && !(m_bForcedCursor && m_bCursorReEnabled);
        if (shown)
        {
            sprite->Update(ComputeTime());
            if (!m_bDrawCursorAfterItem)
                sprite->Draw();
        }
        if (m_pAttachedItem && (m_Flags.m_bCursorShown || m_bDrawItemWithoutCursor))
        {
            m_pAttachedItem->SetPos(x + m_fAttachedOffsetX, y + m_fAttachedOffsetY);
            m_pAttachedItem->Draw();
        }
        if (shown && m_bDrawCursorAfterItem)
            sprite->Draw();
    }

    // The focus is free again for the next frame, which restarts the slot's animation when its
    // sprite changed.
    m_bFocusTaken = false;
    m_pLastCursorSprite = current;
    return 0;
}

int32_t CCore::DrawFps(CFrameRateRecord* record)
{
    (void)record;
    if (!m_bDevMode || !IsKeyDown(KEY_S))
        return 0;
    CDirectDrawSurface& back = GetBackBuffer();
    if (!back.surface)
        return 0;
    char text[64];
    std::snprintf(text, sizeof text, "fps %6.2f", double(m_fFrameRate));
    try
    {
        CSurfaceLock lock(back, SURFACE_LOCK_WRITE);
        DrawBitmapText(back, CIntPoint(m_nScreenWidth * 10 / 1024, m_nScreenHeight * 10 / 768), text, 0xFF000000u);
        DrawBitmapText(back, CIntPoint(m_nScreenWidth * 8 / 1024, m_nScreenHeight * 8 / 768), text, 0xFFFFFFFFu);
    }
    catch (const std::exception& e)
    {
        LogPrintf("%s", e.what());
    }
    return 0;
}

int32_t CCore::UpdateSoundAndFlip()
{
    if (m_pSoundManager)
        m_pSoundManager->Update(ComputeTime());
    if (m_nSkipFlips == 0)
    {
        try
        {
            m_Window.Flip();
        }
        catch (const std::exception& e)
        {
            LogPrintf("%s", e.what());
        }
    }
    else
        --m_nSkipFlips;
    return 0;
}

int32_t CCore::EndFrame()
{
    if (m_pDialog && m_pDialog->IsCloseRequested())
    {
        StartTransition(15);
        m_pDialog->Release();
        delete m_pDialog;
        m_pDialog = nullptr;
    }
    if (m_bDestroying && IsCurLevel())
        DestroyPendingLevel();
    if (m_bCursorReEnabled)
    {
        if (!m_pCurInterface)
        {
            CZoneItem::EnableZones(true);
            CSpwItem::EnableSprites(true);
        }
        m_bCursorReEnabled = false;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Rectangles drawn by pages

void CCore::DrawAlphaRect(CSurface& surface, const RECT& rect, uint32_t colour)
{
    IDirect3DDevice3* device = m_b3D ? GetD3DDevice() : nullptr;
    if (device && m_pRenderContext)
    {
        CDirectDrawSurface texture;
        try
        {
            texture.Initialize(2, 2, CPixelFormat::FromId(PF_A8R8G8B8), DDS_TEXTURE | DDS_MANAGED);
            CSurfaceLock lock(texture, SURFACE_LOCK_WRITE);
            Clear(texture, colour);
        }
        catch (const std::exception& e)
        {
            LogPrintf("%s", e.what());
            return;
        }
        device->SetTexture(0, texture.texture);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 0);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);

        CRenderContext* context = m_pRenderContext;
        context->SetConstantColor(colour);
        context->m_pCursor = context->BatchStart();
        context->m_pPolygonStart = context->m_pCursor;
        const float corners[4][4] = {{float(rect.left), float(rect.top), 0.0f, 0.0f},
                                     {float(rect.right), float(rect.top), 1.0f, 0.0f},
                                     {float(rect.right), float(rect.bottom), 1.0f, 1.0f},
                                     {float(rect.left), float(rect.bottom), 0.0f, 1.0f}};
        for (const auto& c : corners)
        {
            context->SetTexCoord0(c[2], c[3]);
            context->AddVertex(c[0], c[1], 0.9f, 0.1f);
        }
        // The device draws inside a scene: one is opened here unless the caller has one open.
        const bool ownScene = SUCCEEDED(device->BeginScene());
        context->FlushVertexBatch();
        if (ownScene)
            device->EndScene();
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
        device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
        device->SetTexture(0, nullptr);
        texture.Release();
        return;
    }

    // Software: every pixel becomes the average of itself and the colour. The rectangle is kept
    // inside the surface.
    const int32_t left = Clamp(int32_t(rect.left), 0, int32_t(surface.width));
    const int32_t right = Clamp(int32_t(rect.right), 0, int32_t(surface.width));
    const int32_t top = Clamp(int32_t(rect.top), 0, int32_t(surface.height));
    const int32_t bottom = Clamp(int32_t(rect.bottom), 0, int32_t(surface.height));
    if (left >= right || top >= bottom)
        return;
    const uint32_t bits = surface.format.bitsPerPixel;
    if (bits != 32 && !(bits == 16 && surface.format.greenMask == 0x7E0))
        return;
    try
    {
        CSurfaceLock lock(surface, SURFACE_LOCK_WRITE);
        if (!surface.pixels)
            return;
        if (bits == 32)
        {
            const uint32_t half = (colour >> 1) & 0x7F7F7Fu;
            for (int32_t y = top; y < bottom; ++y)
            {
                uint8_t* row = surface.PixelAddress(left, y);
                for (int32_t x = left; x < right; ++x, row += 4)
                {
                    uint32_t pixel;
                    std::memcpy(&pixel, row, 4);
                    pixel = half + ((pixel >> 1) & 0x7F7F7Fu);
                    std::memcpy(row, &pixel, 4);
                }
            }
        }
        else
        {
            const uint32_t packed = PackColor(surface.format, colour);
            const uint16_t half = uint16_t((packed >> 1) & 0x7BEFu);
            for (int32_t y = top; y < bottom; ++y)
            {
                uint8_t* row = surface.PixelAddress(left, y);
                for (int32_t x = left; x < right; ++x, row += 2)
                {
                    uint16_t pixel;
                    std::memcpy(&pixel, row, 2);
                    pixel = uint16_t(half + ((pixel >> 1) & 0x7BEFu));
                    std::memcpy(row, &pixel, 2);
                }
            }
        }
    }
    catch (const std::exception& e)
    {
        LogPrintf("%s", e.what());
    }
}

void CCore::FillScreenRect(const CScreenRect& rect, uint32_t colour, CDirectDrawSurface& surface, bool unlockFirst)
{
    CScreenRect clamped = rect;
    clamped.left = Clamp(rect.left, 0, int32_t(m_nScreenWidth) - 1);
    clamped.right = Clamp(rect.right, 0, int32_t(m_nScreenWidth) - 1);
    clamped.top = Clamp(rect.top, 0, int32_t(m_nScreenHeight) - 1);
    clamped.bottom = Clamp(rect.bottom, 0, int32_t(m_nScreenHeight) - 1);
    bool unlocked = false;
    if (unlockFirst && surface.IsLocked())
    {
        surface.flags &= SURFACE_UNLOCK_MASK;
        surface.Unlock();
        unlocked = true;
    }
    try
    {
        FillRect(surface, clamped, colour);
    }
    catch (const std::exception& e)
    {
        LogPrintf("%s", e.what());
    }
    if (unlocked)
        surface.LockWithFlags(SURFACE_LOCK_WRITE, 0);
}
