#include "game/hud/GameInterface.h"

#include "game/GameWidgets.h"
#include "scene/Widget.h"

CGameInterface::CGameInterface(int32_t viewportWidth, int32_t viewportHeight)
    : CInterface(viewportWidth, viewportHeight)
{
}

CGameInterface::~CGameInterface() { CGameInterface::Release(); }

void CGameInterface::Release() { CInterface::Release(); }
void CGameInterface::Update(int32_t time) { CInterface::Update(time); }
void CGameInterface::Draw() { CInterface::Draw(); }
void CGameInterface::PreRefresh() { CInterface::PreRefresh(); }
void CGameInterface::Refresh() { CInterface::Refresh(); }
bool CGameInterface::Create(const char* scriptFile) { return Build(scriptFile); }
bool CGameInterface::Build(const char* scriptFile) { return CInterface::Create(scriptFile); }
bool CGameInterface::Reload() { return CInterface::Reload(); }
bool CGameInterface::AddItem(CItem* item) { return CInterface::AddItem(item); }
bool CGameInterface::SupItem(const char* name) { return CInterface::SupItem(name); }
void CGameInterface::ClearItems() { CInterface::ClearItems(); }
CItem* CGameInterface::FindItemPtr(const char*) { return nullptr; }
void CGameInterface::Drag(CItem* item) { CInterface::Drag(item); }
void CGameInterface::UndoDrag() {}
void CGameInterface::SetDragEnabled(bool on) { CInterface::SetDragEnabled(on); }
void CGameInterface::OnEvent(CWidget* widget, int32_t code, uintptr_t argument)
{
    if (m_bRootEnabled)
        CInterface::OnEvent(widget, code, argument);
}
void CGameInterface::OpenWorkshop() {}
void CGameInterface::SoundEvent(const char*, int32_t) {}
void CGameInterface::StartVoixOffCharacter(int32_t, const char*) {}
void CGameInterface::StartEffectLegerete() {}
void CGameInterface::AddQI(int32_t) {}
void CGameInterface::ChangeQI(const char*) {}
void CGameInterface::NotifySaveList() {}
void CGameInterface::NotifyLoadList() {}
void CGameInterface::HideHud(CWidgetGroup*, HudVisibility&) {}
void CGameInterface::RestoreHud(CWidgetGroup*, const HudVisibility&, bool) {}
void CGameInterface::HideAllParts() {}
void CGameInterface::ShowBackToGame(bool on) { m_bBackToGameShown = on; }
void CGameInterface::PlayBackSound() {}
void CGameInterface::SetInfoMode(int32_t mode) { m_nInfoMode = mode; }
void CGameInterface::DrawTextBackdrop() {}
void CGameInterface::DrawInfoBackdrop() {}
bool CGameInterface::SaveChunk8(save::COutput&) { return true; }
bool CGameInterface::LoadChunk8(CReader&) { return true; }
bool CGameInterface::BuildGauges() { return true; }
bool CGameInterface::BuildCounters() { return true; }
bool CGameInterface::BuildDialogueAreas() { return true; }
bool CGameInterface::BuildFramesAndButtons() { return true; }
int32_t CGameInterface::GetHudParts(CWidget**, int32_t) const { return 0; }
void CGameInterface::LockView() {}
void CGameInterface::UnlockView() {}
