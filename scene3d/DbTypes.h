// Value types shared by the .db records.
#pragma once
#include <cstdint>

// Until the maths library lands, the records carry plain vectors and quaternions of the same layout.
struct C3DVector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct CQuaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
