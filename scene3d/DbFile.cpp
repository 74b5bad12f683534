/*
 * Opens a scene's .db file through a file manager or, without one, from the host's files, and
 * loads it into the scene; on both paths the handle is released before a load error is passed on.
 */
#include "scene3d/DbScene.h"

#include "platform/files/Files.h"
#include "platform/files/Reader.h"
#include "resources/FileManager.h"

#include <cstdio>

bool LoadDbFile(CFileManager* files, const char* name, CDbScene& scene)
{
    // A null name reads as empty, giving "db\.db".
    std::string path = std::string("db\\") + (name ? name : "") + ".db";
    if (!files)
    {
        FILE* file = OpenFile(ResolvePath(path), "rb");
        if (!file)
            return false;
        CFileSource source(file);
        CReader in(source);
        try
        {
            scene.Load(in);
        }
        catch (...)
        {
            // The file is closed before rethrowing so that a bad file does not leave the handle
            // open.
            std::fclose(file);
            throw;
        }
        std::fclose(file);
        return true;
    }
    std::istream* stream = files->OpenStream(path.c_str(), FILE_STREAM_IN | FILE_STREAM_BINARY);
    if (!stream)
        return false;
    try
    {
        CStreamSource source(*stream);
        CReader in(source);
        scene.Load(in);
    }
    catch (...)
    {
        files->CloseStream(stream);
        throw;
    }
    files->CloseStream(stream);
    return true;
}
