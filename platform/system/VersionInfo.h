// File version resources of system libraries, as the version functions read them.
//
// The program asks for the version of system files it would find on Windows ("dsound.dll");
// this layer answers a version text for the files it stands in for. A resource holds one
// translation (language 0x0409, code page 0x04B0) and its "FileVersion" string, reached with
// the queries "\VarFileInfo\Translation" and "\StringFileInfo\040904b0\FileVersion".
#pragma once
#include "platform/system/Types.h"

#include <string>

using UINT = uint32_t;

// Size of the resource of a file, 0 when the file has none.
DWORD GetFileVersionInfoSizeA(const char* file, DWORD* handle);
// Copies the resource into data (at most size bytes); false when the file has none or size is short.
bool GetFileVersionInfoA(const char* file, DWORD handle, DWORD size, void* data);
// Finds a value inside a resource; false when it is absent.
bool VerQueryValueA(const void* block, const char* subBlock, void** value, UINT* length);

// Test control: the version text of a file (an empty text removes its resource; a null text
// brings the built-in answer back).
void SetFileVersionText(const std::string& file, const char* text);
