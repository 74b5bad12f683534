// The flat interface, one function per row of the table.
#include "sound/library/SoundFlat.h"

#include <new>

#define SOUND_FLAT_DEFINE0(name, result, parameters, target) \
    result SndMgr_##name parameters { return target; }
#define SOUND_FLAT_DEFINE(name, result, parameters, target) \
    result SndMgr_##name SOUND_FLAT_WITH_MANAGER parameters { return target; }

extern "C"
{
    SOUND_FLAT_TABLE(SOUND_FLAT_DEFINE0, SOUND_FLAT_DEFINE)
}
