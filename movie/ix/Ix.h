// The IX codec's entry points for the movie player: one codec for the whole process (one movie
// decodes at a time; set-up must not run while a frame decodes).
#pragma once
#include <cstddef>
#include <cstdint>

// Select the output format 15 (5-5-5), 16 (5-6-5) or 32 (0x00RRGGBB), keep the picture size
// (height first) and build the tables. False, and frames refused until the next successful
// set-up, when a size is not a positive multiple of 8 or the width is above 1024.
bool IxSetup15(int32_t height, int32_t width);
bool IxSetup16(int32_t height, int32_t width);
bool IxSetup32(int32_t height, int32_t width);

// Decodes one picture: payload is the "IX" chunk's data, reference the buffer holding the
// previous picture, target the buffer to write (distinct, each width x height pixels of the
// output format). False on a malformed payload or before a set-up; target then holds whole pixels.
bool IxDecodeFrame(const void* payload, size_t size, const void* reference, void* target);
