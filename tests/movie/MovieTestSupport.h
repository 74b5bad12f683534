// Movies made in code for the movie tests: JPEG pictures, APC sound cut into frame slices, and
// the files through the container's writer; timers whose ticks the tests fire by hand.
#pragma once
#include "movie/player/FrameTimer.h"
#include "movie/player/VmvFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace movietest
{
// A picture of packed R, G, B bytes: a gradient that differs with the seed.
std::vector<uint8_t> Rgb(int width, int height, int seed);
// The picture as a JPEG (quality 100).
std::vector<uint8_t> Jpeg(int width, int height, int seed);

// An MPEG-4 video object layer header (its start code and fields, byte-aligned with the
// standard's stuffing) announcing a rectangular picture of width x height, with the optional
// fields chosen: what an "XV" payload starts with.
struct LayerOptions
{
    bool layerIdentifier = false; // is_object_layer_identifier, with version 2
    bool extendedAspect = false;  // aspect_ratio_info 15 with its two sizes
    bool vbv = false;             // vol_control_parameters with vbv_parameters
    uint16_t resolution = 25;     // vop_time_increment_resolution
    bool fixedRate = false;       // fixed_vop_rate with its increment
};
std::vector<uint8_t> LayerHeader(int width, int height, const LayerOptions& options = LayerOptions());

// A tone as APC sound cut for a movie: the first chunk (header and 32 slices of codes) and one
// chunk of L bytes for every later frame; pcm is the sound the codes decode to.
struct Sound
{
    std::vector<uint8_t> first;
    std::vector<std::vector<uint8_t>> later;
    std::vector<int16_t> pcm;
    uint32_t perFrame = 0;
};
Sound Tone(size_t frames, uint32_t perFrame, bool stereo, int32_t rate = 22050, double frequency = 440.0);

struct MovieOptions
{
    int width = 32;
    int height = 16;
    int frames = 5;
    uint16_t period = 13;
    uint32_t perFrame = 0; // L: 0 for no sound
    bool stereo = false;
    bool rgb = false;
};
// JP pictures (seed = frame number) and, with L, an APC tone ("BB" first, then "AA" of index 0).
std::vector<uint8_t> JpegMovie(const MovieOptions& options, Sound* sound = nullptr);
std::vector<uint8_t> Build(int width, int height, const std::vector<std::vector<VmvChunkOut>>& frames,
                           uint16_t period = 13, bool hasSound = false);

// Replaces the frame timers of the process while alive; Tick fires every live timer once.
class ManualTimers
{
public:
    ManualTimers();
    ~ManualTimers();
    void Tick();
    // The periods of the timers started, in order.
    std::vector<double> periods;
    int live = 0;

private:
    struct Timer;
    std::vector<Timer*> m_Timers;
};
} // namespace movietest
