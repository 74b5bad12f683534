// The script command package: the engine's user types and every script command as a global
// function of the Lua state.
#pragma once
#include <string>

struct lua_State;

// Declares the user types "CScript", "CPage", "CItem", "C3DVector", "Quaternion3D", "CMenu",
// "Vector3D", "CQuaternion" (each with its own tag), registers the 280 commands in their order
// and the classes Vector3D and Quaternion3D. Answers 1.
int OpenScriptPackage(lua_State* L);
// Sets every registered name, then "Vector3D" and "Quaternion3D", to nil.
void CloseScriptPackage(lua_State* L);

// The names of the registrations, in order (a name registered twice appears twice).
const char* const* GetScriptCommandNames(int* count);
// The argument kinds and result kind that a registration's wrapper checks and hands back, as
// "(s,n)f": n number, f float number, b byte number, B the package's boolean, s string, u any
// user datum, a user type by its name; nothing after the parenthesis for no result.
std::string GetScriptCommandSignature(int index);
