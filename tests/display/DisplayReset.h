// Puts the display layer back to its start: no window (and no message pump), no DirectDraw, no
// input devices, the input state at its start values, no listeners.
#pragma once
#include "display/DeviceSelection.h"
#include "display/DirectInput.h"
#include "display/DirectXLists.h"
#include "display/Input.h"
#include "display/Window.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/input/InputEvents.h"
#include "platform/window/Window.h"

namespace test
{
inline void ResetDisplayForTest()
{
    ShutdownDirectX();
    ResetWindowsForTest();
    StopMessagePumpForTest();
    SetVirtualDisplayMode(0, 0, 0);
    ResetDirectDrawForTest();
    ResetDirectInputForTest();
    ResetInputForTest();
    ResetInputStateForTest();
    ForgetDirectDrawDriversForTest();
    SetDirectXVersionForTest(0);
    SetDirect3DFactory(nullptr);
    SetWindowListener(ActivationListener, nullptr);
    SetWindowListener(DisplayChangeListener, nullptr);
    SetInputListener(KeyUpListener, nullptr);
    WindowMessageHook = nullptr;
}
} // namespace test
