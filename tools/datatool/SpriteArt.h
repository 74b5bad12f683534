// The sample's sprite pictures (datatool sprite-art), and pictures read and written for the
// sprite subcommands.
#pragma once
#include "platform/spr/SprWriter.h"

#include <string>
#include <vector>

namespace datatool
{
// The picture of that name and frame; an empty picture for a name it does not know.
spr::Picture DrawSpriteArt(const std::string& name, int frame);

// A PNG (or PPM) picture as the sprite writer takes it, and back; false with the cause in why.
bool ReadSpritePicture(const std::string& path, spr::Picture& picture, std::string& why);
// Written through a temporary file beside the target.
bool WriteSpritePicture(const std::string& path, const spr::Picture& picture, std::string& why);

// The body of a picture command "NAME [FRAME] OUT.png": draws the named frame with draw and writes
// it; 2 for bad arguments or an unknown name, 1 when the picture cannot be written.
int RunArtCommand(const std::string& command, const std::vector<std::string>& args,
                  spr::Picture (*draw)(const std::string& name, int frame));
} // namespace datatool
