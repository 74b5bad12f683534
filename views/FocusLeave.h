// The mouse focus of the scene's items under the mouse (zones and sprite warps): the core names
// the item that holds it, "SPW" + name for a sprite warp and "ZCN" + name for a zone, in this
// frame (focus) and in the previous one (previous focus). An item's script hears of the mouse
// coming onto the item and leaving it through the notification of the item's kind.
#pragma once
#include <cstdint>
#include <string>

class CCore;
class CItem;
class CScriptHost;

// The hover step of an item under the mouse. The first item of the frame chooses the frame's
// cursor (the item's script is asked to set it when the item has one, the core sets it otherwise;
// -1 keeps the cursor as it is); then the first item takes the focus. False when another item of
// the frame holds the focus already.
bool TakeMouseFocus(CCore* core, CItem& item, int32_t cursor, const std::string& focus);

// The item holding the focus: when the mouse has just come onto it, the previous focus hears that
// it was left, then the item's script hears that the mouse came in. Nothing for an item without
// a script.
void NotifyFocusEntered(CCore* core, CScriptHost* manager, int32_t script, const std::string& focus);

// The mouse is not on the item: when it held the previous focus, its script hears that the mouse
// left and the previous focus is forgotten. Nothing for an item without a script.
void LeaveMouseFocus(CCore* core, int32_t script, const std::string& focus);
