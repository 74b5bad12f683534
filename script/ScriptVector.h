// The script classes Vector3D and Quaternion3D: plain 32-bit float records that scripts make
// with new and delete, and that the 3D commands take and hand back.
#pragma once

struct Vector3D
{
    Vector3D();
    Vector3D(float x, float y, float z);
    Vector3D(const Vector3D& other);
    Vector3D& operator=(const Vector3D& other) = default;
    ~Vector3D();

    float x, y, z;
};

struct Quaternion3D
{
    Quaternion3D();
    Quaternion3D(float x, float y, float z, float w);
    Quaternion3D(const Quaternion3D& other);
    Quaternion3D& operator=(const Quaternion3D& other) = default;
    ~Quaternion3D();

    float x, y, z, w;
};

static_assert(sizeof(Vector3D) == 12, "Vector3D is three floats");
static_assert(sizeof(Quaternion3D) == 16, "Quaternion3D is four floats");
