// Sprite-warp, sprite and behaviour commands. Commands whose engine parts are not there yet answer
// as for a missing target.
#include "script/ScriptFunction.h"


int CScriptFunction::PlayAnimSprite(CScript* script, const char* sprite, const char* animation, int frame)
{
    (void)script;
    (void)sprite;
    (void)animation;
    (void)frame;
    return -1;
}

int CScriptFunction::PlayAnimSpriteNoTimeReset(CScript* script, const char* sprite, const char* animation, int frame)
{
    (void)script;
    (void)sprite;
    (void)animation;
    (void)frame;
    return -1;
}

int CScriptFunction::StopAnimSprite(CScript* script, const char* sprite)
{
    (void)script;
    (void)sprite;
    return -1;
}

int CScriptFunction::PauseAnimSprite(CScript* script, const char* sprite, int pause)
{
    (void)script;
    (void)sprite;
    (void)pause;
    return -1;
}

int CScriptFunction::PlayAnimStart(CScript* script, const char* sprite, const char* animation)
{
    (void)script;
    (void)sprite;
    (void)animation;
    return -1;
}

int CScriptFunction::PlayAnimLoop(CScript* script, const char* sprite, const char* animation)
{
    (void)script;
    (void)sprite;
    (void)animation;
    return -1;
}

int CScriptFunction::PlayAnimEnd(CScript* script, const char* sprite, const char* animation)
{
    (void)script;
    (void)sprite;
    (void)animation;
    return -1;
}

const char* CScriptFunction::GetEntityCurrentAnim(const char* sprite)
{
    (void)sprite;
    return nullptr;
}

int CScriptFunction::GetEntityCurrentAnimFrame(const char* sprite)
{
    (void)sprite;
    return -1;
}

void CScriptFunction::SetSpwFPS(BYTE fps)
{
    (void)fps;
}

int CScriptFunction::SetFPS(CScript* script, const char* sprite, BYTE fps)
{
    (void)script;
    (void)sprite;
    (void)fps;
    return -1;
}

int CScriptFunction::AnimSprite(const char* name, int animate)
{
    (void)name;
    (void)animate;
    return -1;
}

int CScriptFunction::AnimPos(const char* name, int frame)
{
    (void)name;
    (void)frame;
    return -1;
}

int CScriptFunction::GetAnimPos(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::GetAnimNbFrames(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::IsMouseCollision(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::IsSpwInScene(const char* name)
{
    (void)name;
    return -1;
}

int CScriptFunction::SetNotifyZone(const char* name, int on)
{
    (void)name;
    (void)on;
    return -1;
}

int CScriptFunction::SetNoBehaviour(const char* sprite)
{
    (void)sprite;
    return -1;
}

int CScriptFunction::SetExaminable(const char* sprite)
{
    (void)sprite;
    return -1;
}

int CScriptFunction::SetActionable(const char* sprite)
{
    (void)sprite;
    return -1;
}

int CScriptFunction::TalkableBehaviour(const char* sprite, int on)
{
    (void)sprite;
    (void)on;
    return -1;
}

int CScriptFunction::TakableBehaviour(const char* sprite, int on)
{
    (void)sprite;
    (void)on;
    return -1;
}

int CScriptFunction::ExaminableBehaviour(const char* sprite, int on)
{
    (void)sprite;
    (void)on;
    return -1;
}

int CScriptFunction::ActionableBehaviour(const char* sprite, int on)
{
    (void)sprite;
    (void)on;
    return -1;
}
