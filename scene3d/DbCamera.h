// A camera record of a .db scene file, as the scene reader holds it.
#pragma once
#include "math3d/Math3D.h"

#include <string>

struct CDbCamera
{
    std::string m_Name;
    CQuaternion m_Orientation; // relative to the root frame
    C3DVector m_Position;      // relative to the root frame
    float m_FieldOfView = 0.0f; // radians
    float m_Near = 0.0f;
    float m_Far = 0.0f;
};
