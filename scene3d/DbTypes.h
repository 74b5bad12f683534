// Value types shared by the .db records.
#pragma once
#include <cstdint>

// Until the maths library lands, the records carry plain vectors and quaternions of the same layout.
class C3DVector
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    C3DVector() = default;
    C3DVector(float vx, float vy, float vz) : x(vx), y(vy), z(vz) {}
};

class CQuaternion
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
    CQuaternion& Set(float qx, float qy, float qz, float qw)
    {
        x = qx;
        y = qy;
        z = qz;
        w = qw;
        return *this;
    }
};
