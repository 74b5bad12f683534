// The inert 3D commands and the other commands that do nothing: they read their arguments like
// every command and hand back fixed neutral results.
#include "script/ScriptFunction.h"

#include "script/ScriptVector.h"

void CScriptFunction::MoveCharacter(const char* name, const char* target)
{
    (void)name;
    (void)target;
}

float CScriptFunction::Distance(Vector3D* a, Vector3D* b)
{
    (void)a;
    (void)b;
    return 0.0f;
}

Vector3D* CScriptFunction::GetClic3D()
{
    return new Vector3D(0.0f, 0.0f, 0.0f);
}

Vector3D* CScriptFunction::GetPosition3D(const char* name)
{
    (void)name;
    return new Vector3D(0.0f, 0.0f, 0.0f);
}

Quaternion3D* CScriptFunction::GetRotation3D(const char* name)
{
    (void)name;
    return new Quaternion3D(0.0f, 0.0f, 0.0f, 1.0f);
}

float CScriptFunction::GetAngle3D(const char* name, Vector3D* direction)
{
    (void)name;
    (void)direction;
    return 0.0f;
}

void CScriptFunction::SetPosition3D(const char* name, Vector3D* position)
{
    (void)name;
    (void)position;
}

void CScriptFunction::SetRotation3D(const char* name, Quaternion3D* rotation)
{
    (void)name;
    (void)rotation;
}

void CScriptFunction::GotoPosition3D(const char* name, Vector3D* position, const char* text3, const char* text4)
{
    (void)name;
    (void)position;
    (void)text3;
    (void)text4;
}

void CScriptFunction::GotoPosition3D(const char* name, Vector3D* position, Quaternion3D* rotation, const char* text4, const char* text5)
{
    (void)name;
    (void)position;
    (void)rotation;
    (void)text4;
    (void)text5;
}

void CScriptFunction::PlayAnim3D(const char* name, const char* animation, int value)
{
    (void)name;
    (void)animation;
    (void)value;
}

void CScriptFunction::StopAnim3D(const char* name)
{
    (void)name;
}

void CScriptFunction::SetAnimSpeed3D(const char* name, float speed)
{
    (void)name;
    (void)speed;
}

float CScriptFunction::GetAnimSpeed3D(const char* name)
{
    (void)name;
    return 0.0f;
}

void CScriptFunction::PauseAnim3D(const char* name, bool pause)
{
    (void)name;
    (void)pause;
}

void CScriptFunction::SetAnimEvent3D(const char* name, const char* event)
{
    (void)name;
    (void)event;
}

void CScriptFunction::SetAnimBehavior3D(const char* name, const char* behaviour)
{
    (void)name;
    (void)behaviour;
}

const char* CScriptFunction::GetAnim3D(const char* name)
{
    (void)name;
    return nullptr;
}

void CScriptFunction::ClearPath3D(const char* name)
{
    (void)name;
}

bool CScriptFunction::ComputePathNextPosition3D(const char* name, float step)
{
    (void)name;
    (void)step;
    return false;
}

Vector3D* CScriptFunction::GetPathNextPosition3D(const char* name)
{
    (void)name;
    return new Vector3D(0.0f, 0.0f, 0.0f);
}

Vector3D* CScriptFunction::GetPathEndPosition3D(const char* name)
{
    (void)name;
    return new Vector3D(0.0f, 0.0f, 0.0f);
}

void CScriptFunction::SteerTowardsPosition3D(const char* name, Vector3D* position, float value)
{
    (void)name;
    (void)position;
    (void)value;
}

bool CScriptFunction::FinalizeInterpolation3D(const char* name, float a, float b)
{
    (void)name;
    (void)a;
    (void)b;
    return false;
}

void CScriptFunction::TriggerSwitchView(const char* name)
{
    (void)name;
}

void CScriptFunction::CreateColorFilter(int red, int green, int blue)
{
    (void)red;
    (void)green;
    (void)blue;
}

void CScriptFunction::DestroyColorFilter()
{
}

void CScriptFunction::ShowItemGame()
{
}
