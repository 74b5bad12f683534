/*
 * Sizes the save-slot item by the save manager's thumbnail and draws it by having that manager
 * copy its thumbnail at the item's pixel position.
 */
#include "scene/SaveSlotItem.h"

#include "core/Core.h"
#include "scene/PictureDraw.h"
#include "scene/SaveManager.h"

CSaveItem::~CSaveItem() { m_pSaveManager = nullptr; }

bool CSaveItem::Create(const char* name, float x, float y)
{
    CCore* core = CCore::GetCore();
    m_pSaveManager = core ? core->GetSaveManager() : nullptr;
    if (!m_pSaveManager)
        return false;
    const PictureScale scale = GetPictureScale();
    // Thumbnail pixels over screen pixels give a screen fraction, so a 160-pixel thumbnail on a
    // 640-pixel screen is 0.25 wide.
    float width = float(m_pSaveManager->GetThumbnailWidth()) / scale.screenWidth;
    float height = float(m_pSaveManager->GetThumbnailHeight()) / scale.screenHeight;
    return CItem::Init(name, x, y, width, height);
}

// The visible flag is the widget's business: the item draws whenever it is asked to.
void CSaveItem::Draw()
{
    if (!m_pSaveManager)
        return;
    const PictureScale scale = GetPictureScale();
    // Adding 0.5 before the cast rounds to the nearest pixel.
    m_pSaveManager->DrawThumbnail(int32_t(scale.screenWidth * m_X + 0.5f), int32_t(scale.screenHeight * m_Y + 0.5f),
                                  GetPictureTarget(*this));
}
