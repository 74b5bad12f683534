#include "scene/SaveManager.h"

#include "core/Core.h"
#include "display/Blit.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXException.h"

#include <cmath>
#include <exception>
#include <new>

CSaveManager::CSaveManager() = default;

CSaveManager::~CSaveManager() { DestroyThumbnails(); }

bool CSaveManager::Save(int32_t, const char*, int32_t) { return false; }

bool CSaveManager::Load(int32_t, int32_t) { return false; }

bool CSaveManager::CreateDisplaySurfaces()
{
    CCore* core = CCore::GetCore();
    CPixelFormat format = core ? core->m_ScreenFormat : CPixelFormat::FromId(PF_R5G6B5);
    try
    {
        m_pShown = new CDirectDrawSurface();
        m_pShown->Initialize(uint32_t(m_nThumbnailWidth), uint32_t(m_nThumbnailHeight), format, DDS_SYSTEM_MEMORY);
        m_pCapture = new CDirectDrawSurface();
        m_pCapture->Initialize(uint32_t(m_nThumbnailWidth), uint32_t(m_nThumbnailHeight), format, DDS_SYSTEM_MEMORY);
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool CSaveManager::CreateThumbnail(int32_t tag, int32_t width, int32_t height)
{
    DestroyThumbnails();
    m_nTag = tag;
    m_nThumbnailWidth = width;
    m_nThumbnailHeight = height;
    if (width <= 0 || height <= 0)
        return false;
    if (!CreateDisplaySurfaces())
        return false;
    CPixelFormat argb = CPixelFormat::FromId(PF_A8R8G8B8);
    m_pFileBuffer = new (std::nothrow) CMemorySurface();
    m_pKept = new (std::nothrow) CMemorySurface();
    if (!m_pFileBuffer || !m_pKept)
        return false;
    m_pFileBuffer->Initialize(uint32_t(width), uint32_t(height), argb);
    m_pKept->Initialize(uint32_t(width), uint32_t(height), argb);
    return m_pFileBuffer->block && m_pKept->block;
}

bool CSaveManager::SetThumbnailScale(int32_t tag, float scale)
{
    CCore* core = CCore::GetCore();
    double w = core ? core->m_nScreenWidth : 640.0;
    double h = core ? core->m_nScreenHeight : 480.0;
    m_nReduction = scale > 0.0f ? static_cast<int32_t>(1.0f / scale) : 1;
    int32_t width = static_cast<int32_t>(std::floor(w * double(scale) + 0.5));
    int32_t height = static_cast<int32_t>(std::floor(h * double(scale) + 0.5));
    return CreateThumbnail(tag, width, height);
}

void CSaveManager::ReleaseThumbnail()
{
    delete m_pShown;
    delete m_pCapture;
    m_pShown = m_pCapture = nullptr;
}

void CSaveManager::RecreateThumbnail()
{
    ReleaseThumbnail();
    if (m_nThumbnailWidth <= 0 || m_nThumbnailHeight <= 0 || !CreateDisplaySurfaces())
        return;
    if (!m_pKept || !m_pKept->block)
        return;
    try
    {
        BlitSurface(m_bThumbnailLoaded ? *m_pShown : *m_pCapture, *m_pKept);
    }
    catch (const std::exception&)
    {
    }
}

void CSaveManager::DestroyThumbnails()
{
    ReleaseThumbnail();
    delete m_pFileBuffer;
    delete m_pKept;
    m_pFileBuffer = m_pKept = nullptr;
}

void CSaveManager::CaptureThumbnail()
{
    if (!m_pCapture)
        return;
    CDirectDrawSurface& back = GetBackBuffer();
    if (back.width == 0 || back.height == 0)
        return;
    try
    {
        Blit(*m_pCapture, back, 0x1000000);
    }
    catch (const std::exception&)
    {
    }
}
