// Objects that scripts hold as user data.
//
// A user datum handed back by a script may name an object that was deleted meanwhile. Every
// class whose objects cross into the script state as a user type registers each object here
// while it lives (in its constructor and destructor); the command wrappers give a command
// null in place of an object that is no longer registered under the type asked for.
#pragma once
#include <cstdint>

void RegisterScriptObject(const void* object, const char* type);
// Forgets the object under every type.
void UnregisterScriptObject(const void* object);
// True when the object is registered under the type (under any type for a null type).
bool IsScriptObjectLive(const void* object, const char* type);
// The number of the object's registration (each registration of an object not yet registered
// takes the next one), 0 when it is not registered: an object that went and a later object at
// the same address differ by it.
uint64_t ScriptObjectSerial(const void* object);
