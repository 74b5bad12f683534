/*
 * Wraps a sprite sheet as a scene item whose position and size are fractions of the screen. Sizes
 * come from frame pixels divided by the reference size given to Create, and pixel positions come
 * from fractions times the core's screen size. Update advances the animation by elapsed time,
 * refreshes the bounds from the sheet's zone, and tells the script when the mouse enters, clicks
 * or leaves. The sheet is held through a shared_ptr, so CreateCopy shares it. PreRefresh drops it,
 * and Refresh reloads the item's own sheet from the stored file name.
 */
#include "scene/SprItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "display/DirectDrawSurface.h"
#include "platform/spr/Spr.h"
#include "scene/ItemInput.h"
#include "views/SprFile.h"

#include <cmath>
#include <new>

namespace
{
void ScreenSize(int32_t& width, int32_t& height)
{
    CCore* core = CCore::PeekCore();
    // Without a core the size falls back to 640 x 480.
    width = core ? core->GetScreenWidth() : 640;
    height = core ? core->GetScreenHeight() : 480;
}

// Rounds to the nearest pixel: 0.5 on a 640-wide screen gives 320.
int32_t Pixel(float fraction, int32_t size) { return int32_t(float(size) * fraction + 0.5f); }

std::shared_ptr<CSprFile> NewSprFile()
{
    CSprFile* file = new (std::nothrow) CSprFile();
    // A failed allocation gives an empty shared_ptr, which callers test before use.
    return std::shared_ptr<CSprFile>(file);
}
} // namespace

CSprItem::CSprItem() : CItem(KIND_SPRITE) {}

CSprItem::~CSprItem() { CSprItem::Release(); }

bool CSprItem::HasSprite() const { return m_pSprite && m_pSprite->GetSheet(); }

void CSprItem::Release()
{
    m_pSprite.reset();
    CItem::Release();
}

bool CSprItem::Create(const char* name, const char* file, int32_t frameTime, float x, float y, int32_t referenceWidth,
                      int32_t referenceHeight, bool extra, bool zoneMode)
{
    (void)extra;
    // The old sheet is released first, so a failed load leaves the item without a sheet.
    Release();
    m_bShared = false;
    m_pSprite = NewSprFile();
    if (!m_pSprite || !m_pSprite->Load(file))
    {
        LogPrintf("Erreur( CSprItem \\ Create ) : Erreur creation sprite !\n");
        // Which sheet, and why, on a line of its own.
        if (m_pSprite)
            LogPrintf("Erreur( CSprItem \\ Create ) : Fichier %s%s%s !\n", file ? file : "", file && *file ? " " : "",
                      m_pSprite->GetLoadFailure());
        return false;
    }
    m_File = file ? file : "";
    m_nReferenceWidth = referenceWidth;
    m_nReferenceHeight = referenceHeight;
    float width = 0.0f, height = 0.0f;
    int32_t values[4] = {};
    if (m_pSprite->GetFrameCount() > 0 && Spr_Gett(m_pSprite->GetSheet(), 0, values) == SPR_OK)
    {
        // The size is frame 0's pixels over the reference size. 80 x 60 pixels at 800 x 600 give
        // 0.1 x 0.1. A zero reference size gives 0.
        width = referenceWidth ? float(values[0]) / float(referenceWidth) : 0.0f;
        height = referenceHeight ? float(values[1]) / float(referenceHeight) : 0.0f;
    }
    m_nFrameCount = m_pSprite->GetFrameCount();
    m_nCurrentFrame = 0;
    m_bZoneMode = zoneMode;
    // The sprite animates only with a frame time of at least 1 and at least two frames. A timer of
    // -1 means the first update starts the count.
    if (frameTime < 1 || m_nFrameCount < 2)
    {
        m_nFrameTime = 0;
        m_nFrameTimer = 0;
        m_bAnimate = false;
    }
    else
    {
        m_nFrameTime = frameTime;
        m_nFrameTimer = -1;
        m_bAnimate = true;
    }
    if (!CItem::Init(name, x, y, width, height))
    {
        LogPrintf("Erreur( CSprItem \\ Create ) : Erreur appel createur de base !\n");
        return false;
    }
    if (m_bZoneMode)
        SetBoundsFromZone();
    return true;
}

void CSprItem::RestartAnim()
{
    // Back to frame 0 with animation off. The timer of -1 makes a later Animate(true) start a full
    // frame time afresh.
    m_nCurrentFrame = 0;
    m_nFrameTimer = -1;
    m_bAnimate = false;
}

void CSprItem::Update(int32_t time)
{
    CItem::Update(time);
    if (m_bAnimate && m_nFrameTime > 0 && m_nFrameCount > 1)
    {
        // The first animated update only loads the timer and subtracts no elapsed time.
        if (m_nFrameTimer < 0)
            m_nFrameTimer = m_nFrameTime;
        else
            m_nFrameTimer -= m_Elapsed;
        // Several frames in one update when the elapsed time spans them (counted, not looped,
        // so that a long pause costs nothing).
        if (m_nFrameTimer <= 0)
        {
            // Example: frame time 100, timer 30 and 250 elapsed give a timer of -220. That is 220
            // / 100 + 1 = 3 steps, and the timer becomes -220 + 300 = 80.
            const int64_t steps = int64_t(-int64_t(m_nFrameTimer)) / m_nFrameTime + 1;
            m_nFrameTimer = int32_t(int64_t(m_nFrameTimer) + steps * m_nFrameTime);
            StepFrames(steps);
        }
    }
    // Runs on every update whatever the zone mode, so the bounds follow frame changes.
    SetBoundsFromZone();
    // A script of -1 or notifying turned off means no mouse notices.
    if (m_Script == -1 || !m_bNotify)
        return;
    CCore* core = CCore::PeekCore();
    CScriptHost* scripts = core ? core->GetScriptHost() : nullptr;
    if (IsInside(iteminput::MouseFx(core), iteminput::MouseFy(core)))
    {
        m_bMouseOver = true;
        const bool click = iteminput::LeftClick(core);
        if (scripts)
            scripts->SpriteNotifyScript(m_Script, m_Name.c_str(), true, click);
        // While the left button is held over the sprite, it is passed to iteminput::TakeLeft.
        if (iteminput::Down(core, iteminput::LEFT))
            iteminput::TakeLeft(core);
    }
    else if (m_bMouseOver)
    {
        // Leaving is reported once: m_bMouseOver is cleared right after.
        if (scripts)
            scripts->SpriteNotifyScript(m_Script, m_Name.c_str(), false, false);
        m_bMouseOver = false;
    }
}

void CSprItem::StepFrames(int64_t steps)
{
    const int64_t last = m_nFrameCount - 1;
    int64_t frame = m_nCurrentFrame;
    // A looping sprite wraps around the frames. The doubled modulo keeps a reversed frame
    // non-negative: frame 1 back 3 steps of 4 gives ((1 - 3) % 4 + 4) % 4 = 2. A sprite that does
    // not loop stops at frame 0 or the last frame.
    if (m_bLoop)
        frame = m_bReverse ? ((frame - steps) % m_nFrameCount + m_nFrameCount) % m_nFrameCount
                           : (frame + steps) % m_nFrameCount;
    else
        frame = m_bReverse ? (frame - steps < 0 ? 0 : frame - steps) : (frame + steps > last ? last : frame + steps);
    m_nCurrentFrame = int32_t(frame);
}

bool CSprItem::FrameSize(int32_t frame, int32_t& width, int32_t& height) const
{
    width = height = 0;
    // Unsigned: a negative frame is outside the sheet too.
    if (!m_pSprite || !m_pSprite->GetSheet() || uint32_t(frame) >= uint32_t(m_nFrameCount))
        return false;
    int32_t values[4] = {};
    // values[0] and values[1] are read as the frame's pixel width and height, as in Create.
    if (Spr_Gett(m_pSprite->GetSheet(), frame, values) != SPR_OK)
        return false;
    width = values[0];
    height = values[1];
    return true;
}

float CSprItem::GetWidth()
{
    int32_t w, h;
    // The current frame's width over the reference width. It is 0 without a sheet, for a bad
    // frame, or with a zero reference.
    return FrameSize(m_nCurrentFrame, w, h) && m_nReferenceWidth ? float(w) / float(m_nReferenceWidth) : 0.0f;
}

float CSprItem::GetHeight()
{
    int32_t w, h;
    return FrameSize(m_nCurrentFrame, w, h) && m_nReferenceHeight ? float(h) / float(m_nReferenceHeight) : 0.0f;
}

float CSprItem::GetSizeX()
{
    int32_t widest = 0, w, h;
    // The widest frame of the sheet, so the result does not change as the animation plays.
    for (int32_t frame = 0; frame < m_nFrameCount; ++frame)
        if (FrameSize(frame, w, h) && w > widest)
            widest = w;
    return m_nReferenceWidth ? float(widest) / float(m_nReferenceWidth) : 0.0f;
}

float CSprItem::GetSizeY()
{
    int32_t tallest = 0, w, h;
    for (int32_t frame = 0; frame < m_nFrameCount; ++frame)
        if (FrameSize(frame, w, h) && h > tallest)
            tallest = h;
    return m_nReferenceHeight ? float(tallest) / float(m_nReferenceHeight) : 0.0f;
}

bool CSprItem::IsInside(float x, float y)
{
    // The box test comes first. A pixel test, when m_bPixelHit is set, then asks the sheet about
    // the current frame at pixel coordinates.
    if (!CItem::IsInside(x, y) || !HasSprite())
        return false;
    if (!m_bPixelHit)
        return true;
    int32_t sw, sh;
    ScreenSize(sw, sh);
    return m_pSprite->Collision(Pixel(x, sw), Pixel(y, sh), Pixel(m_X, sw), Pixel(m_Y, sh), m_nCurrentFrame);
}

void CSprItem::SetPos(float x, float y)
{
    CItem::SetPos(x, y);
    if (m_bZoneMode)
        SetBoundsFromZone();
}

bool CSprItem::GetZone(SprZone& zone)
{
    int32_t sw, sh;
    ScreenSize(sw, sh);
    // The zone comes from the sheet for the current frame at the item's pixel position, with
    // m_pTarget passed along.
    return m_pSprite && m_pSprite->GetZone(m_pTarget, Pixel(m_X, sw), Pixel(m_Y, sh), m_nCurrentFrame, zone);
}

void CSprItem::SetBoundsFromZone()
{
    SprZone zone{};
    if (!GetZone(zone))
        return;
    int32_t sw, sh;
    ScreenSize(sw, sh);
    // The pixel zone is turned back into screen fractions. Example: x 64 and width 128 on a
    // 640-wide screen give left 0.1 and right 0.3.
    m_Left = float(zone.x) / float(sw);
    m_Right = m_Left + float(zone.width) / float(sw);
    m_Top = float(zone.y) / float(sh);
    m_Bottom = m_Top + float(zone.height) / float(sh);
}

void CSprItem::Animate(bool on)
{
    // A sprite made still by Create keeps m_nFrameTime 0 and cannot be made to animate.
    if (m_nFrameTime != 0)
        m_bAnimate = on;
}

void CSprItem::SetTransparency(int32_t level)
{
    if (m_pSprite)
        m_pSprite->SetTransparency(level);
}

void CSprItem::UseExportCoordinate(bool keep)
{
    if (!m_pSprite || !m_pSprite->GetSheet())
    {
        LogPrintf("Erreur( CSprItem \\ UseExportCoordinate ) : Erreur pointeur sprite invalide !\n");
        return;
    }
    if (keep)
        return;
    // Each frame goes through Spr_Modoff with 0, 0. Copies that share the sheet see the change
    // too.
    for (int32_t frame = 0; frame < m_nFrameCount; ++frame)
        Spr_Modoff(m_pSprite->GetSheet(), 0, 0, frame);
}

CSprItem* CSprItem::CreateCopy(const char* name, float x, float y)
{
    CSprItem* copy = new (std::nothrow) CSprItem();
    if (!copy)
    {
        LogPrintf("Erreur( CSprItem \\ Create ) : Erreur allocation sprite !\n");
        return nullptr;
    }
    // The copy shares this sheet through the shared_ptr rather than loading its own.
    copy->m_pSprite = m_pSprite;
    copy->m_bShared = true;
    copy->m_Name = name ? name : "";
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_X = m_X;
    copy->m_Y = m_Y;
    copy->m_nCurrentFrame = m_nCurrentFrame;
    copy->m_nFrameTime = m_nFrameTime;
    copy->m_nFrameTimer = m_nFrameTimer;
    copy->m_bAnimate = m_bAnimate;
    copy->m_nFrameCount = m_nFrameCount;
    copy->m_LastUpdate = m_LastUpdate;
    copy->m_Elapsed = m_Elapsed;
    copy->m_Left = m_Left;
    copy->m_Right = m_Right;
    copy->m_Top = m_Top;
    copy->m_Bottom = m_Bottom;
    copy->m_bVisible = m_bVisible;
    copy->m_bNotify = m_bNotify;
    copy->m_Script = m_Script;
    copy->m_UserData = m_UserData;
    copy->m_nReferenceWidth = m_nReferenceWidth;
    copy->m_nReferenceHeight = m_nReferenceHeight;
    copy->m_File = m_File;
    copy->m_bMouseOver = m_bMouseOver;
    copy->m_bZoneMode = m_bZoneMode;
    copy->m_pTarget = m_pTarget;
    copy->m_DescrId = m_DescrId;
    copy->m_LongDescrId = m_LongDescrId;
    copy->m_ThirdDescrId = m_ThirdDescrId;
    copy->m_bReverse = m_bReverse;
    // Placed last, so a copy in zone mode takes its bounds at the new point.
    copy->SetPos(x, y);
    return copy;
}

void CSprItem::PreRefresh()
{
    // A copy only lets go of its share; the sheet goes when its last holder does.
    m_pSprite.reset();
    CItem::PreRefresh();
}

void CSprItem::Refresh()
{
    if (!m_pSprite)
    {
        m_pSprite = NewSprFile();
        // After a refresh a copy holds a sheet of its own loaded from m_File, no longer the shared
        // one.
        m_bShared = false;
        if (!m_pSprite)
            LogPrintf("Erreur( CSprItem \\ Refresh ) : Erreur allocation sprite !\n");
        else if (!m_pSprite->Load(m_File.c_str()))
        {
            LogPrintf("Erreur( CSprItem \\ Refresh ) : Erreur creation sprite !\n");
            LogPrintf("Erreur( CSprItem \\ Refresh ) : Fichier %s%s%s !\n", m_File.c_str(), m_File.empty() ? "" : " ",
                      m_pSprite->GetLoadFailure());
        }
    }
    CItem::Refresh();
}

RECT CSprItem::Paint(CSurface* target)
{
    int32_t width, height;
    ScreenSize(width, height);
    const LONG left = Pixel(m_X, width), top = Pixel(m_Y, height);
    SprZone zone{};
    if (!m_pSprite || !m_pSprite->GetZone(nullptr, left, top, m_nCurrentFrame, zone))
        return RECT{left, top, left, top};
    // A null target skips the drawing, but the zone's rectangle is still returned.
    if (target)
        m_pSprite->Draw(target, left, top, m_nCurrentFrame, false);
    return RECT{zone.x, zone.y, zone.x + zone.width, zone.y + zone.height};
}

void CSprItem::Draw()
{
    // Drawn to the item's own target surface when set, otherwise to the back buffer.
    if (m_bVisible && HasSprite())
        Paint(m_pTarget ? m_pTarget : &GetBackBuffer());
}
