// Voice-overs, dialogue lines with their subtitles, the subject and option lists, and skipping.
#include "game/hud/GameInterface.h"

bool CGameInterface::PlayVoiceOver(const char*, int32_t, int32_t, const uint32_t&, CSoundManagerEx*) { return false; }

bool CGameInterface::MustShowSubtitle(const char*, int32_t) { return m_bSubTitles; }

std::string CGameInterface::FormatSpeakerText(int32_t, const char*) { return std::string(); }

std::string CGameInterface::ScrambleText(const std::string& text) { return text; }

bool CGameInterface::PlayDialog(const char*, int32_t, int32_t, uint32_t, CSoundManagerEx*) { return false; }

bool CGameInterface::PlayDialogLine(const char*, int32_t, int32_t, const uint32_t&, CSoundManagerEx*)
{
    return false;
}

bool CGameInterface::PlayDialogText(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t)
{
    return false;
}

bool CGameInterface::ShowOptions(const char*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t)
{
    return false;
}

void CGameInterface::ShowSubjects() {}

void CGameInterface::PlayCurrentRetort() {}

void CGameInterface::StopDialog() { CInterface::StopDialog(); }

bool CGameInterface::CheckSkip() { return false; }

void CGameInterface::SkipVoiceOver() {}

void CGameInterface::StopVoiceOver() {}
