// The sample's sprite pictures (datatool sprite-art), for the other sprite subcommands.
#pragma once
#include "platform/spr/SprWriter.h"

#include <string>

namespace datatool
{
// The picture of that name and frame; an empty picture for a name it does not know.
spr::Picture DrawSpriteArt(const std::string& name, int frame);
} // namespace datatool
