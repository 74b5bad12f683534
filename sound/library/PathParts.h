// A file name split as the C runtime's _splitpath splits it: drive, folder, base name and
// extension (from the last dot of the last component, dot included). Sound files are named by
// their extension and handed to the multimedia functions under compound names built from these
// parts.
#pragma once
#include <string>

struct PathParts
{
    std::string drive;     // "C:" or empty
    std::string folder;    // with its last separator, or empty
    std::string base;      // the name without its extension
    std::string extension; // ".wav", or empty
};

PathParts SplitPath(const std::string& path);
