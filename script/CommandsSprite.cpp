// Sprite-warp, sprite and behaviour commands. Commands whose engine parts are not there yet answer
// as for a missing target.
#include "script/ScriptFunction.h"


int CScriptFunction::PlayAnimSprite(CScript*, const char*, const char*, int) { return -1; }

int CScriptFunction::PlayAnimSpriteNoTimeReset(CScript*, const char*, const char*, int) { return -1; }

int CScriptFunction::StopAnimSprite(CScript*, const char*) { return -1; }

int CScriptFunction::PauseAnimSprite(CScript*, const char*, int) { return -1; }

int CScriptFunction::PlayAnimStart(CScript*, const char*, const char*) { return -1; }

int CScriptFunction::PlayAnimLoop(CScript*, const char*, const char*) { return -1; }

int CScriptFunction::PlayAnimEnd(CScript*, const char*, const char*) { return -1; }

const char* CScriptFunction::GetEntityCurrentAnim(const char*) { return nullptr; }

int CScriptFunction::GetEntityCurrentAnimFrame(const char*) { return -1; }

void CScriptFunction::SetSpwFPS(BYTE) {}

int CScriptFunction::SetFPS(CScript*, const char*, BYTE) { return -1; }

int CScriptFunction::AnimSprite(const char*, int) { return -1; }

int CScriptFunction::AnimPos(const char*, int) { return -1; }

int CScriptFunction::GetAnimPos(const char*) { return -1; }

int CScriptFunction::GetAnimNbFrames(const char*) { return -1; }

int CScriptFunction::IsMouseCollision(const char*) { return -1; }

int CScriptFunction::IsSpwInScene(const char*) { return -1; }

int CScriptFunction::SetNotifyZone(const char*, int) { return -1; }

int CScriptFunction::SetNoBehaviour(const char*) { return -1; }

int CScriptFunction::SetExaminable(const char*) { return -1; }

int CScriptFunction::SetActionable(const char*) { return -1; }

int CScriptFunction::TalkableBehaviour(const char*, int) { return -1; }

int CScriptFunction::TakableBehaviour(const char*, int) { return -1; }

int CScriptFunction::ExaminableBehaviour(const char*, int) { return -1; }

int CScriptFunction::ActionableBehaviour(const char*, int) { return -1; }
