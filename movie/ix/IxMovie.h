// The least movie file for IX pictures, for the tests and datatool: the 64-byte header (width at
// byte 8, height at 10, frame count at 16, frame duration at 24), then one record per frame
// (a 4-byte size, then its chunks on 4-byte boundaries with their padding counts).
#pragma once
#include <cstdint>
#include <vector>

struct IxMovieChunk
{
    char tag[2];
    uint8_t index;
    std::vector<uint8_t> payload;
};

// A frame holding only its "IX" chunk.
std::vector<IxMovieChunk> IxMovieFrame(std::vector<uint8_t> payload);

std::vector<uint8_t> IxBuildMovie(int width, int height, const std::vector<std::vector<IxMovieChunk>>& frames,
                                  uint16_t frameDuration = 13);
