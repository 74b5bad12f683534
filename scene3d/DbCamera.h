// A camera record of a .db scene file, as the scene reader holds it.
#pragma once
#include "math3d/Math3D.h"

#include <cstdint>
#include <string>

struct CDbCamera
{
    std::string m_Name;
    std::string m_TargetName;    // kept, not interpreted
    CQuaternion m_Orientation;   // relative to the root frame
    C3DVector m_Position;        // relative to the root frame
    float m_FieldOfView = 0.0f;  // radians
    float m_Near = 0.0f;
    float m_Far = 0.0f;
    uint32_t m_Word = 1;         // kept, not interpreted
};
