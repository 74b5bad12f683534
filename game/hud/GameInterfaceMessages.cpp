#include "game/hud/GameInterface.h"

bool CGameInterface::DisplayTimedMessage(const char*, const uint32_t&, int32_t) { return false; }
bool CGameInterface::DisplayTimedMessageById(int32_t, const uint32_t&, int32_t) { return false; }
void CGameInterface::DisplayTimedText(const char*, int32_t, const uint32_t&) {}
void CGameInterface::DisplayTimedTextById(int32_t, int32_t, const uint32_t&) {}
void CGameInterface::UpdateTimedText(int32_t) {}
void CGameInterface::DisplayInfoText(const char*, const uint32_t&) {}
void CGameInterface::DisplayInfo(int32_t, const uint32_t&) {}
void CGameInterface::DisplayTimedInfoText(const char*, int32_t, const uint32_t&) {}
void CGameInterface::DisplayStickyInfo(const char*, const uint32_t&) {}
void CGameInterface::ClearInfo() {}
void CGameInterface::UpdateTimedInfo(int32_t) {}
void CGameInterface::ShowJump(bool) {}
void CGameInterface::SetJump(int32_t, int32_t, int32_t) {}
int32_t CGameInterface::IsJumpOK() const { return 0; }
void CGameInterface::UpdateJumpGauge(int32_t) {}
void CGameInterface::ShowBidon(bool) {}
void CGameInterface::SetBidonLevel(int32_t) {}
void CGameInterface::SetBidonMaxLevel(int32_t) {}
void CGameInterface::ShowSablier(bool) {}
void CGameInterface::SetSablierLevel(int32_t) {}
void CGameInterface::SetSablierMaxLevel(int32_t) {}
void CGameInterface::ShowAltimetre(bool) {}
void CGameInterface::SetAltimetreLevel(int32_t) {}
void CGameInterface::SetAltimetreMaxLevel(int32_t) {}
void CGameInterface::ShowCapsuleSpeed(bool) {}
void CGameInterface::SetCapsuleSpeed(int32_t) {}
void CGameInterface::AddMoney(int32_t) {}
void CGameInterface::ShowMoney() {}
void CGameInterface::UpdateMoneyCounter(int32_t) {}
void CGameInterface::DisplayArgent(bool) {}
void CGameInterface::SetArgent(int32_t) {}
void CGameInterface::AddQIPoints(int32_t) {}
void CGameInterface::ShowQI() {}
void CGameInterface::UpdateQICounter(int32_t) {}
void CGameInterface::DisplayQI(bool) {}
void CGameInterface::SetQI(int32_t) {}
void CGameInterface::HighlightQI(bool) {}
