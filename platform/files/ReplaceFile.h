// Writing a whole file so that it is never lost: the bytes go to a temporary file beside the
// target, are flushed to the disc and checked through the close, and only then renamed over the
// target. A write that fails part-way removes the temporary file and leaves the target as it was.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Paths as Files.h takes them (Windows separators, components matched without regard to case).
bool ReplaceFileContents(const std::string& path, const void* data, size_t size);

// For tests: the next writes of ReplaceFileContents fail once this many bytes of a file have been
// written (as a full disc would). A negative count turns the failure off.
void SetReplaceFileFailureAfter(int64_t bytes);
