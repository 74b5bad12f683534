// Pages, the menu dialogue, message boxes, the quit request and the scripts' random numbers.
//
// A page opened over another one stacks two entries, the old page and the old current
// interface, which come back when the newer page closes.
#include "core/Core.h"

#include "core/Log.h"
#include "core/ScriptHost.h"
#include "engine/CoreParts.h"
#include "platform/system/Random.h"
#include "platform/window/Window.h"
#include "scene/Interface.h"
#include "scene/ItemInput.h"
#include "scene/MsgBox.h"
#include "scene/Screen.h"

#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace
{
// The page handle a command carries; false when the text is not one.
bool ReadHandle(const std::string& text, uint32_t& handle)
{
    // A leading digit is required, so the sign or whitespace that strtoull would accept is
    // refused. "42" gives 42; "42x" fails the end check; "4294967296" exceeds 32 bits and fails.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0 || value > 0xFFFFFFFFull)
        return false;
    handle = static_cast<uint32_t>(value);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Pages

bool CCore::OpenPage(int32_t commandIndex)
{
    if (commandIndex < 0 || size_t(commandIndex) >= m_Commands.size() ||
        m_Commands[size_t(commandIndex)].m_Arguments.empty())
        return false;
    uint32_t handle = 0;
    if (!ReadHandle(m_Commands[size_t(commandIndex)].m_Arguments[0], handle))
        return false;
    auto posted = m_PostedPages.find(handle);
    if (posted == m_PostedPages.end())
        return false;
    CScriptObject* page = posted->second;
    // The handle is removed before the null check, so each posted handle opens at most once.
    m_PostedPages.erase(posted);
    if (!page)
        return false;

    LockCursor();
    SwitchDialogMode(false);
    m_bForcedCursor = false;
    // An open page is stacked as two entries, the page and then the interface current at that
    // time. The new page goes on top and PushPage takes it straight back off, which leaves the
    // pair for ClosePage.
    if (m_pPage)
    {
        m_PageStack.push_back(m_pPage);
        m_PageStack.push_back(m_pCurInterface);
        m_pPage = nullptr;
    }
    m_bPageOpening = true;
    m_PageStack.push_back(page);
    PushPage();
    return true;
}

void CCore::PushPage()
{
    NoteSightChange();
    m_bPageOpening = false;
    if (m_PageStack.empty())
        return;
    // When Init fails the page stays current and a close is asked for through PostClosePage.
    m_pPage = m_PageStack.back();
    m_PageStack.pop_back();
    if (!m_pPage)
        return;
    if (!m_pPage->Init())
        PostClosePage();
    else
    {
        ResumePage();
        m_bPageShown = true;
    }
    if (m_pCurInterface)
        m_pCurInterface->ForgetHoveredWidget();
    // The centre-mouse setting in force is stored for this page and turned off while it is open;
    // ClosePage gives it back.
    m_PageCenterMouse[m_pPage] = m_bCenterMouse ? 1 : 0;
    SetCenterMouse(false);
}

void CCore::ClosePage()
{
    auto restoreCentreMouse = [this]() {
        auto mode = m_PageCenterMouse.find(m_pPage);
        if (mode != m_PageCenterMouse.end())
        {
            SetCenterMouse(mode->second != 0);
            m_PageCenterMouse.erase(mode);
        }
    };
    // A page that goes leaves no handle behind in the table of posted pages.
    auto deletePage = [this]() {
        for (auto it = m_PostedPages.begin(); it != m_PostedPages.end();)
            it = it->second == m_pPage ? m_PostedPages.erase(it) : std::next(it);
        delete m_pPage;
    };
    NoteSightChange();
    // Two or more entries mean an older page and its interface lie underneath. The top entry is
    // the interface, and the page lies below it.
    if (m_pPage && m_PageStack.size() >= 2)
    {
        restoreCentreMouse();
        deletePage();
        // Click latches are cleared, so a press seen by the closing page does not count on the
        // page that comes back.
        m_ClickLatches[iteminput::LEFT] = m_ClickLatches[iteminput::RIGHT] = m_ClickLatches[iteminput::MIDDLE] = 0;
        CScriptObject* top = m_PageStack.back();
        m_PageStack.pop_back();
        m_pPage = m_PageStack.back();
        m_PageStack.pop_back();
        SetCurrentInterface(static_cast<CInterface*>(top));
        return;
    }
    // A saved warp state is restored only when no level is current; with a current level it is
    // dropped.
    if (IsCurLevel())
        m_bLevelStateSaved = false;
    if (m_bLevelStateSaved)
    {
        if (m_pScriptHost)
            m_pScriptHost->RestaureWarpState();
        m_bLevelStateSaved = false;
    }
    if (m_pPage)
    {
        restoreCentreMouse();
        deletePage();
        m_ClickLatches[iteminput::LEFT] = m_ClickLatches[iteminput::RIGHT] = m_ClickLatches[iteminput::MIDDLE] = 0;
        m_pPage = nullptr;
    }
    m_bPageShown = false;
    m_bPageSuspended = false;
}

void CCore::SuspendPage() { m_bPageSuspended = true; }
void CCore::ResumePage() { m_bPageSuspended = false; }

void CCore::SetCurrentInterface(CInterface* page)
{
    // A screen that left on a press leaves the release to nobody: a click belongs whole to the
    // page that saw its press.
    if (page && page != m_pCurInterface)
        page->ForgetPresses();
    // The sight change is only noted when the interface actually changes.
    if (page != m_pCurInterface)
        NoteSightChange();
    m_pCurInterface = page;
    if (page)
        page->SetDragEnabled(m_Flags.m_bCursorShown != 0);
}

void CCore::SetDialogMode(bool on)
{
    // Asking for the mode already set does nothing, so no sight change is noted.
    if (on == m_bDialogMode)
        return;
    SwitchDialogMode(on);
    NoteSightChange();
    if (m_pCurInterface)
        m_pCurInterface->ForgetPresses();
}

// Any change to either counter changes the sum, which wraps modulo 2^32. For example, 3 core
// changes plus box serial 5 gives 8.
uint32_t CCore::GetSightSerial() const { return m_nSightChanges + CMsgBox::GetBoxSerial(); }

// ---------------------------------------------------------------------------------------------
// The menu dialogue

bool CCore::BuildMenu()
{
    StopAllSounds();
    StartTransition(25);
    // The dialog screen is kept across calls and reused; it is deleted only when Create fails.
    if (!m_pDialog)
    {
        m_pDialog = new (std::nothrow) CScreen();
        if (!m_pDialog)
            return false;
    }
    if (m_pDialog->Create("Menu", "scp\\BUILDMENU.scp", "", 100.0f))
    {
        if (m_pScriptHost)
            m_pScriptHost->InitializeScript(m_pDialog->GetScript());
        return true;
    }
    delete m_pDialog;
    m_pDialog = nullptr;
    return false;
}

void CCore::CloseMenu()
{
    // This only asks the dialog to close; the screen object stays in m_pDialog.
    if (m_pDialog)
        m_pDialog->RequestClose();
}

// ---------------------------------------------------------------------------------------------
// Message boxes

bool CCore::ShowMessageHBox(const char* context, int32_t textId, int32_t flagA, int32_t flagB, int32_t script)
{
    if (context)
        CMsgBox::SetContextName(context);
    // The second mode argument is 1 only when both flags are non-zero. The call returns true even
    // when there is no interface to show the box.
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

// ---------------------------------------------------------------------------------------------
// Others

void CCore::ExitGame() { PostQuitMessage(0); }

int32_t GetRandom(int32_t n)
{
    // The float nearest to 1/32767 lies just below it, so rand() = 32767 gives n - 1.
    const float c = static_cast<float>(1.0 / 32767.0);
    // The product is taken in double and truncated toward zero. With n = 10 and CrtRand() = 16384
    // it is about 5.0002, giving 5; n = 0 always gives 0.
    return static_cast<int32_t>(double(CrtRand()) * double(c) * double(n));
}
