// What interface items read of the mouse each frame: its position in screen fractions and the
// core's click latches (the left, right and middle buttons of this frame, then the same three
// of the previous frame, written by the game's pre-frame hook). An item that takes a click
// clears this frame's latch of its button, so that no item updated after it in the frame sees it.
#pragma once
#include "core/Core.h"
#include "display/Input.h"

namespace iteminput
{
enum Latch
{
    LEFT = 0,
    RIGHT = 1,
    MIDDLE = 2,
    LEFT_BEFORE = 3,
    RIGHT_BEFORE = 4,
    MIDDLE_BEFORE = 5,
};

inline float ScreenWidth(const CCore* core) { return core && core->GetScreenWidth() ? core->GetScreenWidth() : 640.0f; }
inline float ScreenHeight(const CCore* core)
{
    return core && core->GetScreenHeight() ? core->GetScreenHeight() : 480.0f;
}
inline float MouseFx(const CCore* core) { return float(MouseX) / ScreenWidth(core); }
inline float MouseFy(const CCore* core) { return float(MouseY) / ScreenHeight(core); }
inline bool Down(const CCore* core, Latch latch) { return core && core->GetClickLatches()[latch] != 0; }
// Down in this frame and up in the previous one.
inline bool Pressed(const CCore* core, Latch now, Latch before) { return Down(core, now) && !Down(core, before); }
inline bool Released(const CCore* core, Latch now, Latch before) { return !Down(core, now) && Down(core, before); }
inline bool LeftClick(const CCore* core) { return Pressed(core, LEFT, LEFT_BEFORE); }
inline void TakeLeft(CCore* core)
{
    if (core)
        core->GetClickLatches()[LEFT] = 0;
}
inline void TakeRight(CCore* core)
{
    if (core)
        core->GetClickLatches()[RIGHT] = 0;
}
inline bool CursorOn(const CCore* core) { return !core || core->GetFlags().m_bCursorShown != 0; }
// px(v, S): a fraction of the screen in pixels, rounded.
inline int32_t Pixel(float fraction, float size) { return int32_t(size * fraction + 0.5f); }
} // namespace iteminput
