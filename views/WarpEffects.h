// The panorama's view effects: process-wide, like the settings, so that an effect started in one
// scene goes on in the next. All off at start-up.
#pragma once
#include <cstdint>

struct PanoramaEffects
{
    // Shake: the view centre's vertical fraction swings between 0.5 - amplitude and 0.5 +
    // amplitude, amplitude / period per ms; direction true while it decreases.
    bool shakeRunning = false;
    float shakeAmplitude = 0.0f;
    float shakePeriod = 0.0f;
    bool shakeDirection = false;
    // Roll: the angle (radians) swings between -amplitude and +amplitude about the view axis.
    bool rollRunning = false;
    float rollAmplitude = 0.0f;
    float rollPeriod = 0.0f;
    float rollAngle = 0.0f;
    bool rollDirection = false;
    // Space movement: the view drifts in a loop whose size is 1 / divisor radians a frame.
    bool spaceRunning = false;
    int32_t spaceDivisor = 0;
};

PanoramaEffects& GetPanoramaEffects();
