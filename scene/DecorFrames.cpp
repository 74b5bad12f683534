#include "scene/Decor.h"

#include "scene/Level.h"

void CDecor::LoadFrames()
{
    if (CLevel::IsRecordsOnly())
        return;
}
