// Script files as the script host reads them, through the core's file manager.
#pragma once
#include <string>

// The file manager's data folder (the root of the development-mode paths).
std::string GetScriptDataFolder();
// Development-mode path of a script: the data folder, "CMN\" twice, then the name; false for a
// name that would leave the data folders.
bool BuildCommonScriptPath(const std::string& name, std::string& path);
// Reads a whole data file through the core's file manager; false when it cannot be opened.
bool ReadScriptData(const char* name, std::string& content);
