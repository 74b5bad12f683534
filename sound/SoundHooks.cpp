/*
 * Holds the single hook record, replaced whole and read by reference.
 */
#include "sound/SoundHooks.h"

namespace
{
CSoundHooks g_hooks;
} // namespace

void SetSoundHooks(const CSoundHooks& hooks) { g_hooks = hooks; }

const CSoundHooks& GetSoundHooks() { return g_hooks; }
