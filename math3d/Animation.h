// Animation key tracks: a frame moved over time by rotation, position and scale keys, with named events.
// CAnimation interpolates linearly (spherically for rotations); CSplineAnimation keeps the tangents and
// ease values of the scene file's keys and interpolates with eased Hermite curves and squad.
// Both set the frame's transform relative to its parent, channel by channel, selected by a mask:
// bit 1 rotation, bit 2 position, bit 4 scale; a mask without any of the three means all three.
#pragma once
#include "math3d/Frame.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum AnimationChannel : uint32_t
{
    ANIM_ROTATION = 1,
    ANIM_POSITION = 2,
    ANIM_SCALE = 4,
    ANIM_ALL = 7,
};

struct CPositionKey
{
    float m_Time = 0.0f;
    C3DVector m_Position;
};

struct CRotationKey
{
    float m_Time = 0.0f;
    CQuaternion m_Rotation;
};

struct CScaleKey
{
    float m_Time = 0.0f;
    float m_Scale = 1.0f; // never 0
};

struct CSplinePositionKey
{
    float m_Time = 0.0f;
    C3DVector m_Position;
    C3DVector m_InTangent;
    C3DVector m_OutTangent;
    float m_EaseTo = 0.0f;
    float m_EaseFrom = 0.0f;
};

struct CSplineRotationKey
{
    float m_Time = 0.0f;
    CQuaternion m_Rotation;
    CQuaternion m_InTangent;
    CQuaternion m_OutTangent;
    float m_EaseTo = 0.0f;
    float m_EaseFrom = 0.0f;
};

struct CSplineScaleKey
{
    float m_Time = 0.0f;
    float m_Scale = 1.0f;
    float m_Unused[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// Interpolation between neighbouring keys k0 and k1 at u = (t - k0.time) / (k1.time - k0.time).
C3DVector& InterpolatePositionKeys(C3DVector& out, const CPositionKey& k0, const CPositionKey& k1, float u);
CQuaternion& InterpolateRotationKeys(CQuaternion& out, const CRotationKey& k0, const CRotationKey& k1, float u);
// A result of 0 becomes 1.
float InterpolateScaleKeys(const CScaleKey& k0, const CScaleKey& k1, float u);
C3DVector& InterpolateHermitePosition(C3DVector& out, const CSplinePositionKey& k0, const CSplinePositionKey& k1,
                                      float u);
CQuaternion& InterpolateSquadRotation(CQuaternion& out, const CSplineRotationKey& k0,
                                      const CSplineRotationKey& k1, float u);
// Eased parameter: accelerates over easeFrom, runs at constant speed, decelerates over easeTo; 0 at u = 0
// and 1 at u = 1.
float EaseCurve(float u, float easeTo, float easeFrom);

// The scene reader's animation records are read through these names (see Create below):
//   record.m_Name, record.m_FrameCount (the 32-bit word kept by the animation),
//   record.m_RotationKeys   [m_Time, m_Rotation, m_InTangent, m_OutTangent, m_Params.m_EaseTo/m_EaseFrom],
//   record.m_ScaleKeys      [m_Time, m_Scale (vector; x is the scale)],
//   record.m_PositionKeys   [m_Time, m_Position, m_InTangent, m_OutTangent, m_Params.m_EaseTo/m_EaseFrom],
//   record.m_EventKeys      [m_Time, m_Text],
//   record.m_PlainRotationKeys [m_Time, m_Rotation], record.m_PlainScaleKeys [m_Time, m_Value (x)],
//   record.m_PlainPositionKeys [m_Time, m_Value].
// Key times are 32-bit integers in the scene file's unit; each array is in increasing time order.

class CAnimation
{
public:
    std::string m_Name;
    uint32_t m_Word = 0; // copied unchanged from the record
    std::vector<CPositionKey> m_PositionTrack;
    std::vector<CRotationKey> m_RotationTrack;
    std::vector<CScaleKey> m_ScaleTrack;
    std::map<float, std::string> m_Events; // unique times

    // Fills an empty animation from a scene record: from the rich keys when any rich array has keys,
    // otherwise from the plain keys; then the events.
    template <class TRecord> static void Create(const TRecord& record, CAnimation& animation);
    // Sets the frame's local transform from the tracks at time t.
    static void Apply(const CAnimation& animation, float t, CFrame& frame, uint32_t mask);
    // Moves the frame's local transform toward the tracks' values by weight (1: as Apply, 0: unchanged).
    static void ApplyBlend(const CAnimation& animation, float t, float weight, CFrame& frame, uint32_t mask);
    // The name of the event at t or of the last one before t; empty before the first.
    static const std::string& GetEvent(const CAnimation& animation, float t);

    // Appends keys; a scale of 0 becomes 1.
    void AddRotationKey(float time, const CQuaternion& rotation);
    void AddPositionKey(float time, const C3DVector& position);
    void AddScaleKey(float time, float scale);
    // Keeps the first event of a time.
    void AddEvent(float time, const std::string& name);
};

class CSplineAnimation
{
public:
    std::string m_Name;
    uint32_t m_Word = 0;
    std::vector<CSplinePositionKey> m_PositionTrack;
    std::vector<CSplineRotationKey> m_RotationTrack;
    std::vector<CSplineScaleKey> m_ScaleTrack; // no source fills it
    std::map<float, std::string> m_Events;

    // Fills the tracks from the rich keys only (nothing when they are all empty); then the events.
    template <class TRecord> static void Create(const TRecord& record, CSplineAnimation& animation);
    // Eased Hermite positions and squad rotations.
    static void Apply(const CSplineAnimation& animation, float t, CFrame& frame, uint32_t mask);
    static void ApplyBlend(const CSplineAnimation& animation, float t, float weight, CFrame& frame,
                           uint32_t mask);
    // Tangents and ease values ignored: as CAnimation.
    static void ApplyLinear(const CSplineAnimation& animation, float t, CFrame& frame, uint32_t mask);
    static void ApplyLinearBlend(const CSplineAnimation& animation, float t, float weight, CFrame& frame,
                                 uint32_t mask);
    static const std::string& GetEvent(const CSplineAnimation& animation, float t);

    void AddEvent(float time, const std::string& name);
};

// ---- creation from scene records ----

namespace animation_detail
{
// Key times are signed 32-bit integers in the file.
template <class T> inline float KeyTime(T time)
{
    return static_cast<float>(static_cast<int32_t>(time));
}
} // namespace animation_detail

template <class TRecord> void CAnimation::Create(const TRecord& record, CAnimation& animation)
{
    using animation_detail::KeyTime;
    animation.m_Name = record.m_Name;
    animation.m_Word = static_cast<uint32_t>(record.m_FrameCount);
    if (!record.m_RotationKeys.empty() || !record.m_ScaleKeys.empty() || !record.m_PositionKeys.empty())
    {
        animation.m_RotationTrack.reserve(record.m_RotationKeys.size());
        for (const auto& k : record.m_RotationKeys)
            animation.AddRotationKey(KeyTime(k.m_Time), k.m_Rotation);
        animation.m_PositionTrack.reserve(record.m_PositionKeys.size());
        for (const auto& k : record.m_PositionKeys)
            animation.AddPositionKey(KeyTime(k.m_Time), k.m_Position);
        animation.m_ScaleTrack.reserve(record.m_ScaleKeys.size());
        for (const auto& k : record.m_ScaleKeys)
            animation.AddScaleKey(KeyTime(k.m_Time), k.m_Scale.x);
    }
    else
    {
        animation.m_RotationTrack.reserve(record.m_PlainRotationKeys.size());
        for (const auto& k : record.m_PlainRotationKeys)
            animation.AddRotationKey(KeyTime(k.m_Time), k.m_Rotation);
        animation.m_PositionTrack.reserve(record.m_PlainPositionKeys.size());
        for (const auto& k : record.m_PlainPositionKeys)
            animation.AddPositionKey(KeyTime(k.m_Time), k.m_Value);
        animation.m_ScaleTrack.reserve(record.m_PlainScaleKeys.size());
        for (const auto& k : record.m_PlainScaleKeys)
            animation.AddScaleKey(KeyTime(k.m_Time), k.m_Value.x);
    }
    for (const auto& e : record.m_EventKeys)
        animation.AddEvent(KeyTime(e.m_Time), e.m_Text);
}

template <class TRecord> void CSplineAnimation::Create(const TRecord& record, CSplineAnimation& animation)
{
    using animation_detail::KeyTime;
    animation.m_Name = record.m_Name;
    animation.m_Word = static_cast<uint32_t>(record.m_FrameCount);
    if (!record.m_RotationKeys.empty() || !record.m_ScaleKeys.empty() || !record.m_PositionKeys.empty())
    {
        animation.m_RotationTrack.reserve(record.m_RotationKeys.size());
        for (const auto& k : record.m_RotationKeys)
        {
            CSplineRotationKey key;
            key.m_Time = KeyTime(k.m_Time);
            key.m_Rotation = k.m_Rotation;
            key.m_InTangent = k.m_InTangent;
            key.m_OutTangent = k.m_OutTangent;
            key.m_EaseTo = k.m_Params.m_EaseTo;
            key.m_EaseFrom = k.m_Params.m_EaseFrom;
            animation.m_RotationTrack.push_back(key);
        }
        animation.m_PositionTrack.reserve(record.m_PositionKeys.size());
        for (const auto& k : record.m_PositionKeys)
        {
            CSplinePositionKey key;
            key.m_Time = KeyTime(k.m_Time);
            key.m_Position = k.m_Position;
            key.m_InTangent = k.m_InTangent;
            key.m_OutTangent = k.m_OutTangent;
            key.m_EaseTo = k.m_Params.m_EaseTo;
            key.m_EaseFrom = k.m_Params.m_EaseFrom;
            animation.m_PositionTrack.push_back(key);
        }
    }
    for (const auto& e : record.m_EventKeys)
        animation.AddEvent(KeyTime(e.m_Time), e.m_Text);
}
