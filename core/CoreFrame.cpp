// The frame driver's side of the core: the frame and its phases, the command queue, pages,
// levels, cursors, message boxes, videos and the transition effects.
#include "core/Core.h"

#include "core/InputRecorder.h"
#include "core/Log.h"
#include "display/DirectDrawSurface.h"
#include "display/Transition.h"
#include "movie/MovieItem.h"
#include "scene/Interface.h"
#include "scene/Level.h"
#include "scene/MsgBox.h"
#include "scene/Screen.h"
#include "scene/TgaItem.h"
#include "script/ScriptFunction.h"
#include "sound/SoundManager.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace
{
// The position of the next command to run; it survives from frame to frame.
size_t g_commandIndex = 0;
// This timing record lives across frames: a frame that returns before the record is reset leaves
// it as it is.
CFrameRateRecord g_frameRate;
bool g_frameRateStarted = false;

std::string Decimal(long long value) { return std::to_string(value); }
} // namespace

// Resets the command position and the frame-rate timing, so the next FrameTask starts reading
// commands from the front and builds a fresh record.
void ResetFrameStateForTest()
{
    g_commandIndex = 0;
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
    // Returning here leaves the queued commands untouched, so they run on the first frame after
    // the window and core are active again.
    if (!m_bCreated || !m_Window.IsActive() || !m_bActive)
        return;

    // While the disc prompt runs, commands and the update phases are skipped, but interface
    // updating, rendering, cursor and flipping still run.
    if (!m_bDiscPromptRunning)
    {
        // The size is read again on each pass, so a command posted while one runs (for example the
        // close that PushPage posts when Init fails) runs in the same frame.
        for (size_t position = g_commandIndex; !m_Commands.empty() && position < m_Commands.size(); ++position)
        {
            const int32_t kind = m_Commands[position].m_nKind;
            const size_t index = position;
            ++g_commandIndex;
            switch (kind)
            {
            // Gets the command's position rather than a pointer because OpenPage parses the page
            // address from that command's first argument.
            case CORE_COMMAND_OPEN_PAGE: OpenPage(int32_t(index)); break;
            case CORE_COMMAND_CLOSE_PAGE: ClosePage(); break;
            case CORE_COMMAND_STOP_VIDEO:
                // The "End" notification is posted before the video is deleted, while its script
                // and name can still be read; OnVideoEnd runs even when no video was playing.
                if (m_bVideoPlaying)
                {
                    m_bVideoPlaying = false;
                    if (m_pVideo)
                    {
                        m_pVideo->Stop();
                        m_ScriptManager.PostActionNotify(m_pVideo->GetScript(), m_pVideo->GetName().c_str(), "End",
                                                         nullptr, 0);
                        delete m_pVideo;
                        m_pVideo = nullptr;
                    }
                }
                m_bLevelStateSaved = false;
                OnVideoEnd();
                break;
            case CORE_COMMAND_DESTROY_LEVEL:
            case CORE_COMMAND_DESTROY_ALL_LEVELS:
                // An empty name is what makes DestroyPendingLevel destroy every level, so
                // DESTROY_ALL_LEVELS, or a DESTROY_LEVEL with no argument, clears them all.
                m_LevelToDestroy = kind == CORE_COMMAND_DESTROY_LEVEL && !m_Commands[index].m_Arguments.empty()
                                       ? m_Commands[index].m_Arguments[0]
                                       : std::string();
                m_bDestroying = true;
                if (IsCurLevel())
                    DestroyPendingLevel();
                // The flag is reset whether or not destruction ran, so when IsCurLevel is false
                // nothing is destroyed here and m_LevelToDestroy stays set.
                m_bDestroying = false;
                break;
            case CORE_COMMAND_RECREATE_DISPLAY: RecreateDisplay(); break;
            default: break;
            }
        }
        // The queue is emptied only once every command in it has been consumed, and the position
        // goes back to the front with it.
        if (g_commandIndex == m_Commands.size())
        {
            m_Commands.clear();
            g_commandIndex = 0;
        }
        PreFrame();
        // These phases run in order and stop at the first that returns 1, which ends the frame
        // with OnFrameEnd(false) and skips rendering.
        if (UpdateVideo() == 1 || MainLoop() == 1 || UpdateZoneTransition() == 1)
        {
            OnFrameEnd(false);
            return;
        }
    }

    m_Flags.ClearChanged();
    if (m_pInputRecorder)
        m_pInputRecorder->Update(static_cast<int32_t>(m_nTime / 1000));
    // In dialog mode the current interface is not updated.
    if (m_pCurInterface && !m_bDialogMode)
        m_pCurInterface->Update(ComputeTime());
    if (Render() == 1)
    {
        OnFrameEnd(false);
        return;
    }
    // Action notifications stay queued while flushing is suppressed or a transition runs, and go
    // out on a later frame.
    if (!m_bNoActionFlush && !IsTransitionRunning())
        m_ScriptManager.FlushActionNotify();
    if (UpdateCursor() == 1)
    {
        OnFrameEnd(false);
        return;
    }
    if (m_pCurInterface)
        m_pCurInterface->UpdateHint();

    const double now = GetClockSeconds();
    // Adds the time since the last clock reading; with 0.02 s elapsed and no correction the rate
    // is 1 / 0.02 = 50. A non-positive total keeps the previous rate.
    g_frameRate.m_Accumulated = now - g_frameRate.m_LastClock + g_frameRate.m_Accumulated;
    const double elapsed = g_frameRate.m_Accumulated + g_frameRate.m_Correction;
    m_fFrameRate = elapsed > 0.0 ? static_cast<float>(1.0 / elapsed) : m_fFrameRate;
    if (DrawFps(&g_frameRate) == 1)
    {
        OnFrameEnd(false);
        return;
    }
    // The record starts over only after DrawFps has seen it, and the clock is read again so the
    // next frame measures from here.
    g_frameRate = CFrameRateRecord();
    g_frameRate.m_LastClock = GetClockSeconds();

    if (UpdateTransition() == 1)
    {
        OnFrameEnd(false);
        return;
    }
    // Only a frame that gets through every phase ends with OnFrameEnd(true), then the sound
    // update, the flip and EndFrame.
    OnFrameEnd(true);
    if (UpdateSoundAndFlip() != 1)
        EndFrame();
}

// In FrameTask's phases a return of 1 ends the frame early; 0 lets it go on.
int32_t CCore::UpdateVideo() { return 0; }
int32_t CCore::MainLoop() { return 0; }
int32_t CCore::UpdatePage() { return 0; }
int32_t CCore::UpdateDialog() { return 0; }
int32_t CCore::UpdateLevel() { return 0; }
int32_t CCore::UpdateCursor() { return 0; }
int32_t CCore::UpdateZoneTransition() { return 0; }
int32_t CCore::Render() { return 0; }

int32_t CCore::DrawFps(CFrameRateRecord* record)
{
    (void)record;
    return 0;
}

int32_t CCore::UpdateSoundAndFlip()
{
    if (m_pSoundManager)
        m_pSoundManager->Update(ComputeTime());
    // m_nSkipFlips counts frames that still skip the flip: 2 skips this frame and the next, then
    // flipping resumes.
    if (m_nSkipFlips == 0)
    {
        try
        {
            m_Window.Flip();
        }
        catch (const std::exception& e)
        {
            // A failed flip is only logged, so the frame still reaches EndFrame.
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
        // Transition 15 starts before the dialog is released and deleted.
        StartTransition(15);
        m_pDialog->Release();
        delete m_pDialog;
        m_pDialog = nullptr;
    }
    // Destroys the pending level if a destroy request is still flagged when the frame ends.
    if (m_bDestroying && IsCurLevel())
        DestroyPendingLevel();
    if (m_bCursorReEnabled)
        m_bCursorReEnabled = false;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Commands

bool CCore::PostLoadLevel(const char* file)
{
    // A null pointer would end CCoreCommand's argument list, so null names are passed as empty
    // text to keep the argument positions.
    m_Commands.emplace_back(CORE_COMMAND_LOAD_LEVEL, std::initializer_list<const char*>{file ? file : ""});
    return true;
}

void CCore::PostSetCurLevel(const char* level, const char* decor, const char* scene, const char* camera)
{
    m_Commands.emplace_back(CORE_COMMAND_SET_LEVEL, std::initializer_list<const char*>{
                                                        level ? level : "", decor ? decor : "", scene ? scene : "",
                                                        camera ? camera : ""});
}

void CCore::PostDestroyLevel(const char* name)
{
    m_Commands.emplace_back(CORE_COMMAND_DESTROY_LEVEL, std::initializer_list<const char*>{name ? name : ""});
}

// No argument means an empty level name, which destroys all levels.
void CCore::PostDestroyAllLevel() { m_Commands.emplace_back(CORE_COMMAND_DESTROY_ALL_LEVELS, std::initializer_list<const char*>{}); }

void CCore::PostOpenPage(CScriptObject* page)
{
    // The page travels as the decimal text of its address and is parsed back in OpenPage, so the
    // object must still exist when the command runs.
    const std::string address = Decimal(static_cast<long long>(reinterpret_cast<uintptr_t>(page)));
    m_Commands.emplace_back(CORE_COMMAND_OPEN_PAGE, std::initializer_list<const char*>{address.c_str()});
}

void CCore::PostClosePage()
{
    // The page is asked to close at once, but the actual close waits for the queued command.
    if (m_pPage)
        m_pPage->RequestClose();
    m_Commands.emplace_back(CORE_COMMAND_CLOSE_PAGE, std::initializer_list<const char*>{});
}

void CCore::PostRecreateDisplay()
{
    m_Commands.emplace_back(CORE_COMMAND_RECREATE_DISPLAY, std::initializer_list<const char*>{});
}

bool CCore::StartVideo(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, const char* subTitles)
{
    // Numbers become decimal text, for example x = -5 becomes "-5".
    const std::string sx = Decimal(x), sy = Decimal(y), sw = Decimal(width), sh = Decimal(height);
    m_Commands.emplace_back(CORE_COMMAND_PLAY_VIDEO,
                            std::initializer_list<const char*>{name ? name : "", sx.c_str(), sy.c_str(), sw.c_str(),
                                                               sh.c_str(), subTitles ? subTitles : ""});
    return true;
}

void CCore::StopVideo() { m_Commands.emplace_back(CORE_COMMAND_STOP_VIDEO, std::initializer_list<const char*>{}); }

// ---------------------------------------------------------------------------------------------
// Pages

bool CCore::OpenPage(int32_t commandIndex)
{
    // A bad position or a command with no argument returns false and changes nothing.
    if (commandIndex < 0 || size_t(commandIndex) >= m_Commands.size() || m_Commands[size_t(commandIndex)].m_Arguments.empty())
        return false;
    uintptr_t address = static_cast<uintptr_t>(std::strtoull(m_Commands[size_t(commandIndex)].m_Arguments[0].c_str(), nullptr, 10));
    CScriptObject* page = reinterpret_cast<CScriptObject*>(address);
    m_bCursorLockOpen = true;
    m_bDialogMode = false;
    m_bForcedCursor = false;
    // The current page and then the current interface are pushed under the new page; ClosePage
    // pops them back in reverse order.
    if (m_pPage)
    {
        m_PageStack.push_back(m_pPage);
        m_PageStack.push_back(m_pCurInterface);
        m_pPage = nullptr;
    }
    m_bPageOpening = true;
    m_PageStack.push_back(page);
    // PushPage pops the new page straight back off, so each nested open leaves two entries on the
    // stack.
    PushPage();
    return true;
}

void CCore::PushPage()
{
    m_bPageOpening = false;
    if (m_PageStack.empty())
        return;
    m_pPage = m_PageStack.back();
    m_PageStack.pop_back();
    if (!m_pPage)
        return;
    // If Init fails, a close is queued, and the loop in FrameTask runs it in the same frame.
    if (!m_pPage->Init())
        PostClosePage();
    else
    {
        ResumePage();
        m_bPageShown = true;
    }
    // Stores the pending center-mouse request for this page and clears it; ClosePage restores it
    // only when m_bCenterMouseOption is on.
    m_PageCenterMouse[m_pPage] = m_bCenterMouse ? 1 : 0;
    m_bCenterMouse = false;
}

void CCore::ClosePage()
{
    // A nested page restores the page and interface stored below it; at least two entries are
    // needed because both are popped.
    if (m_pPage && m_PageStack.size() >= 2)
    {
        auto mode = m_PageCenterMouse.find(m_pPage);
        if (mode != m_PageCenterMouse.end())
        {
            m_bCenterMouse = mode->second && m_bCenterMouseOption;
            m_PageCenterMouse.erase(mode);
        }
        delete m_pPage;
        // Click latches are cleared so clicks from the closed page do not carry over.
        m_ClickLatches[0] = m_ClickLatches[1] = m_ClickLatches[2] = 0;
        CScriptObject* top = m_PageStack.back();
        m_PageStack.pop_back();
        m_pPage = m_PageStack.back();
        m_PageStack.pop_back();
        SetCurrentInterface(static_cast<CInterface*>(top));
        return;
    }
    // Inside a level the saved warp state is dropped; otherwise it is restored once and then
    // marked as used.
    if (IsCurLevel())
        m_bLevelStateSaved = false;
    if (m_bLevelStateSaved)
    {
        CScriptFunction::RestaureWarpState();
        m_bLevelStateSaved = false;
    }
    if (m_pPage)
    {
        auto mode = m_PageCenterMouse.find(m_pPage);
        if (mode != m_PageCenterMouse.end())
        {
            m_bCenterMouse = mode->second && m_bCenterMouseOption;
            m_PageCenterMouse.erase(mode);
        }
        delete m_pPage;
        m_ClickLatches[0] = m_ClickLatches[1] = m_ClickLatches[2] = 0;
        m_pPage = nullptr;
    }
    m_bPageShown = false;
    m_bPageSuspended = false;
}

void CCore::SuspendPage() { m_bPageSuspended = true; }
void CCore::ResumePage() { m_bPageSuspended = false; }

void CCore::SetCurrentInterface(CInterface* page)
{
    m_pCurInterface = page;
    // The new interface's dragging follows whether the cursor is shown.
    if (page)
        page->SetDragEnabled(m_Flags.m_bCursorShown != 0);
}

// ---------------------------------------------------------------------------------------------
// Levels

void CCore::SetPendingDecorScene(const char* decor, const char* scene, const char* camera)
{
    m_bLevelChangePending = true;
    // The previous decor and scene names are cleared when a new change is pending.
    m_PrevDecor.clear();
    m_PrevScene.clear();
    m_PendingDecor = decor ? decor : "";
    m_PendingScene = scene ? scene : "";
    m_PendingCamera = camera ? camera : "";
}

void CCore::DestroyPendingLevel()
{
    if (!m_LevelToDestroy.empty())
    {
        auto found = m_Levels.find(m_LevelToDestroy);
        if (found != m_Levels.end())
        {
            // The current-level iterator is moved off the entry before the erase below makes it
            // invalid.
            if (m_bHasLevel && m_CurLevel == found)
            {
                m_CurLevel = m_Levels.end();
                m_bHasLevel = false;
            }
            if (CLevel* level = found->second)
            {
                // The deactivation pointer is cleared so it never refers to the deleted level.
                if (level == m_pLevelToDeactivate)
                    m_pLevelToDeactivate = nullptr;
                level->DestroyDecors();
                delete level;
            }
            m_Levels.erase(found);
        }
    }
    else
    {
        // With no name, every level is destroyed and the current level and deactivation pointer
        // are cleared.
        for (auto& entry : m_Levels)
        {
            if (entry.second)
                entry.second->DestroyDecors();
            delete entry.second;
        }
        m_Levels.clear();
        m_CurLevel = m_Levels.end();
        m_bHasLevel = false;
        m_pLevelToDeactivate = nullptr;
    }
    m_bDestroying = false;
}

// ---------------------------------------------------------------------------------------------
// Transition effects

void CCore::StartTransition(int32_t code)
{
    m_pTransition = CreateTransition(code);
    if (m_pTransition)
        m_pTransition->Start();
}

void CCore::EndTransition()
{
    if (!m_pTransition)
        return;
    m_pTransition->Finish();
    ReleaseTransition(m_pTransition);
    m_pTransition = nullptr;
}

int32_t CCore::UpdateTransition()
{
    if (m_pTransition)
    {
        // When Draw returns true, the transition is finished and released in the same frame.
        m_pTransition->Update(ComputeTime());
        if (m_pTransition->Draw())
            EndTransition();
    }
    return 0;
}

bool CCore::SetStateTransition(bool state)
{
    if (m_pTransition)
        m_pTransition->SetActive(state);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Cursors, message boxes, mask

bool CCore::AllocTabCursor()
{
    // Any earlier array is freed first, so calling this again replaces it.
    ReleaseTabCursor();
    // Sixteen slots; nothrow turns an allocation failure into a false return with a count of zero
    // instead of an exception.
    m_pCursors = new (std::nothrow) CCursorEntry[16];
    if (!m_pCursors)
    {
        LogPrintf("Erreur( CCore \\ AllocTabCursor ) : Erreur allocation tableau de curseur. !\n");
        m_nCursorCount = 0;
        return false;
    }
    m_nCursorCount = 16;
    return true;
}

void CCore::ReleaseTabCursor()
{
    delete[] m_pCursors;
    m_pCursors = nullptr;
    m_nCursorCount = 0;
}

void CCore::OnCommand(int32_t script, const char* item, const char* action, void* userData, int32_t value)
{
    (void)script;
    (void)item;
    (void)userData;
    // Only the "SetCursor" action is handled; value is the slot to select.
    if (!action || std::string(action) != "SetCursor")
        return;
    // A slot is taken only when it holds a cursor and the locked slot does not keep it.
    if (value < 0 || value >= m_nCursorCount || value == m_nCurCursor || !m_pCursors || !m_pCursors[value].m_pSprite)
        return;
    // Slot 15 stays selected until m_bCursorLockOpen is set, which OpenPage does.
    if (m_nCurCursor == 15 && !m_bCursorLockOpen)
        return;
    m_nCurCursor = value;
}

void CCore::EnableCursor(bool on)
{
    // The flags are set before the interfaces are told, and the inverse flag after; the main
    // interface is updated too when it is not the current one.
    m_Flags.Set(on);
    if (on)
        m_bCursorReEnabled = true;
    if (m_pCurInterface)
        m_pCurInterface->SetDragEnabled(on);
    if (m_pMainInterface && m_pMainInterface != m_pCurInterface)
        m_pMainInterface->SetDragEnabled(on);
    m_Flags.SetInverse(!on);
}

bool CCore::ShowMessageHBox(const char* context, int32_t textId, int32_t flagA, int32_t flagB, int32_t script)
{
    if (context)
        CMsgBox::SetContextName(context);
    if (m_pCurInterface)
        m_pCurInterface->ShowMessageBox(1, flagA && flagB ? 1 : 0, textId, 0.65f, 0.2f, nullptr, nullptr, script);
    return true;
}

bool CCore::ShowMessageTBox(const char* context, const char* text, int32_t flagA, int32_t flagB, int32_t script)
{
    if (context)
        CMsgBox::SetContextName(context);
    if (m_pCurInterface)
        m_pCurInterface->ShowMessageBoxText(1, flagA && flagB ? 1 : 0, text, 0.65f, 0.2f, nullptr, nullptr, script);
    return true;
}

void CCore::CloseMessageBox()
{
    if (m_pCurInterface)
        m_pCurInterface->CloseMessageBox();
}

void CCore::DestroyMask()
{
    if (!m_pMask)
        return;
    // The mask is released before it is deleted.
    m_pMask->Release();
    delete m_pMask;
    m_pMask = nullptr;
}

// Posts the Windows quit message with exit code 0; the program ends when its message loop receives
// it.
void CCore::ExitGame() { PostQuitMessage(0); }
