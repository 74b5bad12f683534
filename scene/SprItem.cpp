#include "scene/SprItem.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectDrawSurface.h"
#include "platform/spr/Spr.h"
#include "views/SprFile.h"

#include <cmath>
#include <new>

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

bool CSprItem::HasSprite() const { return m_pSprite && m_pSprite->GetSheet(); }

void CSprItem::Release()
{
    if (m_pSprite && !m_bShared)
        delete m_pSprite;
    m_pSprite = nullptr;
    CItem::Release();
}

bool CSprItem::Create(const char* name, const char* file, int32_t frameTime, float x, float y, int32_t referenceWidth,
                      int32_t referenceHeight, bool extra, bool zoneMode)
{
    (void)extra;
    Release();
    m_bShared = false;
    m_pSprite = new (std::nothrow) CSprFile();
    if (!m_pSprite || !m_pSprite->Load(file))
    {
        LogPrintf("Erreur( CSprItem \\ Create ) : Erreur creation sprite !\n");
        return false;
    }
    m_File = file ? file : "";
    m_nReferenceWidth = referenceWidth;
    m_nReferenceHeight = referenceHeight;
    float width = 0.0f, height = 0.0f;
    int32_t values[4] = {};
    if (m_pSprite->GetFrameCount() > 0 && Spr_Gett(m_pSprite->GetSheet(), 0, values) == SPR_OK)
    {
        width = referenceWidth ? float(values[0]) / float(referenceWidth) : 0.0f;
        height = referenceHeight ? float(values[1]) / float(referenceHeight) : 0.0f;
    }
    m_nFrameCount = m_pSprite->GetFrameCount();
    m_nCurrentFrame = 0;
    m_bZoneMode = zoneMode;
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
    return true;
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
    int32_t width, height;
    ScreenSize(width, height);
    const LONG left = Pixel(m_X, width), top = Pixel(m_Y, height);
    SprZone zone{};
    if (!m_pSprite || !m_pSprite->GetZone(nullptr, left, top, m_nCurrentFrame, zone))
        return RECT{left, top, left, top};
    if (target)
        m_pSprite->Draw(target, left, top, m_nCurrentFrame, false);
    return RECT{zone.x, zone.y, zone.x + zone.width, zone.y + zone.height};
}

void CSprItem::Draw()
{
    if (m_bVisible && HasSprite())
        Paint(m_pTarget ? m_pTarget : &GetBackBuffer());
}
