#include "scene/SprItem.h"

#include "core/Core.h"
#include "core/Log.h"

#include <cmath>

namespace
{
void ScreenSize(int32_t& width, int32_t& height)
{
    CCore* core = CCore::PeekCore();
    width = core ? core->GetScreenWidth() : 640;
    height = core ? core->GetScreenHeight() : 480;
}

int32_t Pixel(float fraction, int32_t size) { return int32_t(float(size) * fraction + 0.5f); }
} // namespace

CSprItem::CSprItem() : CItem(KIND_SPRITE) {}

CSprItem::~CSprItem() { CSprItem::Release(); }

void CSprItem::Release()
{
    // A sheet of the sprite library would be freed here when owned.
    m_pSprite = nullptr;
    CItem::Release();
}

bool CSprItem::Create(const char* name, const char* file, int32_t frameTime, float x, float y, int32_t referenceWidth,
                      int32_t referenceHeight, bool extra, bool zoneMode)
{
    (void)name;
    (void)frameTime;
    (void)x;
    (void)y;
    (void)extra;
    Release();
    m_File = file ? file : "";
    m_nReferenceWidth = referenceWidth;
    m_nReferenceHeight = referenceHeight;
    m_bZoneMode = zoneMode;
    // No sprite library reads sheets yet.
    LogPrintf("Erreur( CSprItem \\ Create ) : Erreur creation sprite !\n");
    return false;
}

void CSprItem::RestartAnim()
{
    m_nCurrentFrame = 0;
    m_nFrameTimer = -1;
    m_bAnimate = false;
}

void CSprItem::Update(int32_t time)
{
    CItem::Update(time);
    if (!m_bAnimate || m_nFrameTime <= 0 || m_nFrameCount < 2)
        return;
    if (m_nFrameTimer < 0)
        m_nFrameTimer = m_nFrameTime;
    else
        m_nFrameTimer -= m_Elapsed;
    while (m_nFrameTimer <= 0)
    {
        m_nFrameTimer += m_nFrameTime;
        if (!m_bReverse)
            m_nCurrentFrame = m_nCurrentFrame + 1 < m_nFrameCount ? m_nCurrentFrame + 1 : m_bLoop ? 0 : m_nFrameCount - 1;
        else
            m_nCurrentFrame = m_nCurrentFrame > 0 ? m_nCurrentFrame - 1 : m_bLoop ? m_nFrameCount - 1 : 0;
    }
}

RECT CSprItem::Paint(CSurface* target)
{
    (void)target;
    int32_t width, height;
    ScreenSize(width, height);
    const LONG left = Pixel(m_X, width), top = Pixel(m_Y, height);
    // Without a sheet the rectangle is empty and nothing is drawn.
    return RECT{left, top, left, top};
}

void CSprItem::Draw()
{
    if (m_bVisible && m_pSprite)
        Paint(m_pTarget);
}
