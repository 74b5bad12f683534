// Script files as the script host reads them.
#pragma once
#include <string>

// The data folder of the core's file manager (ends with a backslash when set).
std::string GetScriptDataFolder();
// Development-mode path of a script: the data folder, "CMN\" twice, then the name.
std::string BuildCommonScriptPath(const std::string& name);
// Reads a whole data file through the core's file manager; false when it cannot be opened.
bool ReadScriptData(const char* name, std::string& content);
