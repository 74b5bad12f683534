/*
 * Splits a path the way the header describes: a letter-colon pair at the start is the drive,
 * everything through the last slash or backslash is the folder, and the last dot of what remains
 * starts the extension.
 */
#include "sound/library/PathParts.h"

PathParts SplitPath(const std::string& path)
{
    PathParts p;
    size_t at = 0;
    if (path.size() >= 2 && path[1] == ':')
    {
        p.drive = path.substr(0, 2);
        at = 2;
    }
    size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos && slash >= at)
    {
        p.folder = path.substr(at, slash + 1 - at);
        at = slash + 1;
    }
    std::string file = path.substr(at);
    size_t dot = file.find_last_of('.');
    if (dot != std::string::npos)
    {
        p.base = file.substr(0, dot);
        p.extension = file.substr(dot);
    }
    else
        p.base = file;
    return p;
}
