// The inert 3D commands and the other commands that do nothing: they read their arguments like
// every command and hand back fixed neutral results.
#include "script/ScriptFunction.h"

#include "script/ScriptVector.h"

// Accepts the names and does nothing; the 3D movers below follow the same pattern.
void CScriptFunction::MoveCharacter(const char*, const char*) {}

float CScriptFunction::Distance(Vector3D*, Vector3D*) { return 0.0f; }

// A new Vector3D at the origin is made on each call; nothing here keeps or frees it.
Vector3D* CScriptFunction::GetClic3D()
{
    return new Vector3D(0.0f, 0.0f, 0.0f);
}

// Same as GetClic3D: a fresh origin vector whatever name is given.
Vector3D* CScriptFunction::GetPosition3D(const char*) { return new Vector3D(0.0f, 0.0f, 0.0f); }

// The fourth component is 1 and the others 0, which is the identity rotation when w comes last.
Quaternion3D* CScriptFunction::GetRotation3D(const char*) { return new Quaternion3D(0.0f, 0.0f, 0.0f, 1.0f); }

float CScriptFunction::GetAngle3D(const char*, Vector3D*) { return 0.0f; }

void CScriptFunction::SetPosition3D(const char*, Vector3D*) {}

void CScriptFunction::SetRotation3D(const char*, Quaternion3D*) {}

void CScriptFunction::GotoPosition3D(const char*, Vector3D*, const char*, const char*) {}

void CScriptFunction::GotoPosition3D(const char*, Vector3D*, Quaternion3D*, const char*, const char*) {}

void CScriptFunction::PlayAnim3D(const char*, const char*, int) {}

void CScriptFunction::StopAnim3D(const char*) {}

void CScriptFunction::SetAnimSpeed3D(const char*, float) {}

// Zero, not a speed of 1, is what a caller reads back.
float CScriptFunction::GetAnimSpeed3D(const char*) { return 0.0f; }

void CScriptFunction::PauseAnim3D(const char*, bool) {}

void CScriptFunction::SetAnimEvent3D(const char*, const char*) {}

void CScriptFunction::SetAnimBehavior3D(const char*, const char*) {}

// Null rather than an empty string, so callers must test for null before reading it.
const char* CScriptFunction::GetAnim3D(const char*) { return nullptr; }

void CScriptFunction::ClearPath3D(const char*) {}

// False on every call, so a loop that steps until this succeeds never gets a next position here.
bool CScriptFunction::ComputePathNextPosition3D(const char*, float) { return false; }

Vector3D* CScriptFunction::GetPathNextPosition3D(const char*) { return new Vector3D(0.0f, 0.0f, 0.0f); }

Vector3D* CScriptFunction::GetPathEndPosition3D(const char*) { return new Vector3D(0.0f, 0.0f, 0.0f); }

void CScriptFunction::SteerTowardsPosition3D(const char*, Vector3D*, float) {}

// False as well, like ComputePathNextPosition3D.
bool CScriptFunction::FinalizeInterpolation3D(const char*, float, float) { return false; }

void CScriptFunction::TriggerSwitchView(const char*) {}

void CScriptFunction::CreateColorFilter(int, int, int) {}

void CScriptFunction::DestroyColorFilter()
{
}

void CScriptFunction::ShowItemGame()
{
}
