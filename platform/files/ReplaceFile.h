// Writing a whole file by a path as Files.h takes it, through the atomic file (AtomicFile.h): a
// write that fails part-way removes the temporary file and leaves the target as it was. Tests can
// make the writes fail part-way, as a full disc would (SetReplaceFileFailureAfter).
#pragma once
#include "platform/files/AtomicFile.h"

#include <cstddef>
#include <string>

// Paths as Files.h takes them (Windows separators, components matched without regard to case).
bool ReplaceFileContents(const std::string& path, const void* data, size_t size,
                         ReplaceMode mode = ReplaceMode::KeepLinkAndBits);
