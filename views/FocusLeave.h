// The mouse has come onto an item of the scene: the item it was on before (the core's previous
// focus, "SPW" + name for a sprite warp, a zone otherwise) hears first that it was left.
#pragma once
#include <cstdint>

class CCore;
class CScriptHost;

// Sends the leave to the script and forgets the previous focus; nothing when there is none.
void NotifyPreviousFocusLeft(CCore* core, CScriptHost* manager, int32_t script);
