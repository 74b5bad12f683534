#include "scene3d/DbScene.h"

#include "platform/files/Files.h"

#include <fstream>

bool LoadDbFile(const char* name, CDbScene& scene)
{
    std::string path = std::string("db\\") + (name ? name : "") + ".db";
    std::ifstream in(ResolvePath(path), std::ios::binary);
    if (!in)
        return false;
    scene.Load(in);
    return true;
}
