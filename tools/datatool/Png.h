// PNG pictures for the tools, through libpng: read into and written from the sprite writer's
// pictures (0xAARRGGBB, alpha not premultiplied).
#pragma once
#include "platform/spr/SprWriter.h"

#include <string>

namespace datatool
{
// False with the cause in why when the file is missing or is not a PNG that libpng can read.
bool ReadPng(const std::string& path, spr::Picture& picture, std::string& why);
// Written through a temporary file beside the target.
bool WritePng(const std::string& path, const spr::Picture& picture, std::string& why);
} // namespace datatool
