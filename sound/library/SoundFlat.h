// The sound library's flat interface: plain functions, for code that cannot use the class, that
// create and destroy a manager and forward every other call to one operation of a given manager,
// answering its result unchanged (last error included). Every function is a row of
// SoundFlatTable.h; nothing in the program calls them.
#pragma once
#include "sound/library/SoundFlatTable.h"
#include "sound/library/SoundManager.h"

#define SOUND_FLAT_WITH_MANAGER(...) (CSoundManager * manager __VA_OPT__(, ) __VA_ARGS__)
#define SOUND_FLAT_DECLARE0(name, result, parameters, target) result SndMgr_##name parameters;
#define SOUND_FLAT_DECLARE(name, result, parameters, target) \
    result SndMgr_##name SOUND_FLAT_WITH_MANAGER parameters;

extern "C"
{
    SOUND_FLAT_TABLE(SOUND_FLAT_DECLARE0, SOUND_FLAT_DECLARE)
}

#undef SOUND_FLAT_DECLARE0
#undef SOUND_FLAT_DECLARE
