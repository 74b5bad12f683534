#include "scene3d/DbScene.h"

#include "platform/files/Files.h"
#include "resources/FileManager.h"

#include <fstream>

bool LoadDbFile(CFileManager* files, const char* name, CDbScene& scene)
{
    std::string path = std::string("db\\") + (name ? name : "") + ".db";
    if (!files)
    {
        std::ifstream in(ResolvePath(path), std::ios::binary);
        if (!in)
            return false;
        scene.Load(in);
        return true;
    }
    std::istream* in = files->OpenStream(path.c_str(), FILE_STREAM_IN | FILE_STREAM_BINARY);
    if (!in)
        return false;
    try
    {
        scene.Load(*in);
    }
    catch (...)
    {
        files->CloseStream(in);
        throw;
    }
    files->CloseStream(in);
    return true;
}
