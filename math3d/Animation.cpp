/*
 * Turns key tracks into frame transforms. FindKeys binary-searches a time-sorted track for the key
 * pair around a time, and a Rules type (LinearRules or SplineRules) turns that pair into a
 * rotation and a position. ApplyTracks writes the selected channels to the frame relative to its
 * parent, optionally blended with the frame's current transform. Scale is interpolated linearly
 * for both animation types. Events are looked up in the time-ordered map by the same at-or-before
 * rule.
 */
#include "math3d/Animation.h"

#include <algorithm>

namespace
{
// Where a time falls in a non-empty track: one key's value (k0 null), or between k0 and k1 at u.
template <class Key> struct KeySpan
{
    const Key* k0 = nullptr;
    const Key* k1 = nullptr;
    float u = 0.0f;
};

// lower_bound needs the track sorted by time. With keys at 0, 10 and 20, t = 15 gives k0 = 10, k1
// = 20 and u = 0.5, and t = 10 gives key 10 alone. t = -5 holds the first key and t = 25 the last.
// The track must not be empty, since back() is read.
template <class Key> KeySpan<Key> FindKeys(const std::vector<Key>& track, float t)
{
    KeySpan<Key> span;
    auto it = std::lower_bound(track.begin(), track.end(), t,
                               [](const Key& key, float time) { return key.m_Time < time; });
    if (it == track.end())
    {
        span.k1 = &track.back();
        return span;
    }
    if (it->m_Time == t || it == track.begin())
    {
        span.k1 = &*it;
        return span;
    }
    // k0's time is below t and k1's is at or above it, and an exact match has already returned, so
    // the divisor is positive even with repeated key times.
    span.k0 = &*(it - 1);
    span.k1 = &*it;
    span.u = (t - span.k0->m_Time) / (span.k1->m_Time - span.k0->m_Time);
    return span;
}

uint32_t Channels(uint32_t mask)
{
    // A mask of 8, which has none of the three bits, becomes 7 and so selects all channels.
    return (mask & ANIM_ALL) == 0 ? ANIM_ALL : mask;
}

const std::string& EmptyEvent()
{
    // The string is a function-local static, so the returned reference stays valid after the call.
    static const std::string empty;
    return empty;
}

// With events at 5 and 10, t = 10 gives the one at 10, t = 7 the one at 5, and t = 3 the empty
// string.
const std::string& FindEvent(const std::map<float, std::string>& events, float t)
{
    if (events.empty())
        return EmptyEvent();
    auto it = events.lower_bound(t);
    if (it != events.end() && it->first == t)
        return it->second;
    if (it == events.begin())
        return EmptyEvent();
    return std::prev(it)->second;
}

float LinearScale(float s0, float s1, float u)
{
    // The blended value goes through NonZeroScale, the same rule AddScaleKey applies to a key's
    // scale.
    return NonZeroScale(s0 + (s1 - s0) * u);
}

C3DVector& LinearPosition(C3DVector& out, const C3DVector& p0, const C3DVector& p1, float u)
{
    return out.Set(p0.x + (p1.x - p0.x) * u, p0.y + (p1.y - p0.y) * u, p0.z + (p1.z - p0.z) * u);
}

// The values of the three channels at a time, by the rules of each form.
struct LinearRules
{
    template <class Key> static CQuaternion Rotation(const KeySpan<Key>& s)
    {
        CQuaternion q;
        // A single key (k0 null) is returned as it is, with no interpolation.
        if (!s.k0)
            return s.k1->m_Rotation;
        return Slerp(q, s.k0->m_Rotation, s.k1->m_Rotation, s.u);
    }
    template <class Key> static C3DVector Position(const KeySpan<Key>& s)
    {
        C3DVector p;
        if (!s.k0)
            return s.k1->m_Position;
        return LinearPosition(p, s.k0->m_Position, s.k1->m_Position, s.u);
    }
};

struct SplineRules
{
    static CQuaternion Rotation(const KeySpan<CSplineRotationKey>& s)
    {
        CQuaternion q;
        if (!s.k0)
            return s.k1->m_Rotation;
        return InterpolateSquadRotation(q, *s.k0, *s.k1, s.u);
    }
    static C3DVector Position(const KeySpan<CSplinePositionKey>& s)
    {
        C3DVector p;
        if (!s.k0)
            return s.k1->m_Position;
        return InterpolateHermitePosition(p, *s.k0, *s.k1, s.u);
    }
};

template <class Key> float ScaleAt(const std::vector<Key>& track, float t)
{
    const KeySpan<Key> s = FindKeys(track, t);
    // Both animation types read only m_Time and m_Scale here, so CSplineScaleKey's extra values
    // play no part.
    if (!s.k0)
        return s.k1->m_Scale;
    return LinearScale(s.k0->m_Scale, s.k1->m_Scale, s.u);
}

// Sets (weight < 0: plain) or blends the selected, non-empty channels of the frame.
template <class Rules, class Anim>
void ApplyTracks(const Anim& animation, float t, bool blend, float weight, CFrame& frame, uint32_t mask)
{
    mask = Channels(mask);
    // Get and Set both take the parent, so the transform is read and written relative to it.
    CFrame* parent = frame.GetParent();
    // Empty tracks are skipped, so FindKeys never sees an empty vector and the frame keeps its
    // value for that channel.
    if ((mask & ANIM_ROTATION) && !animation.m_RotationTrack.empty())
    {
        CQuaternion q = Rules::Rotation(FindKeys(animation.m_RotationTrack, t));
        if (blend)
        {
            CQuaternion current;
            frame.GetOrientation(current, parent);
            // The blend runs from the current value at weight 0 to the track's value at 1. For
            // example, weight 0.25 moves a position from 0 toward 8 only as far as 2.
            Slerp(q, current, q, weight);
        }
        frame.SetOrientation(parent, q);
    }
    if ((mask & ANIM_POSITION) && !animation.m_PositionTrack.empty())
    {
        C3DVector p = Rules::Position(FindKeys(animation.m_PositionTrack, t));
        if (blend)
        {
            C3DVector current;
            frame.GetPosition(current, parent);
            LinearPosition(p, current, p, weight);
        }
        frame.SetPosition(parent, p);
    }
    if ((mask & ANIM_SCALE) && !animation.m_ScaleTrack.empty())
    {
        float s = ScaleAt(animation.m_ScaleTrack, t);
        if (blend)
        {
            float current;
            frame.GetScale(current, parent);
            s = LinearScale(current, s, weight);
        }
        frame.SetScale(parent, s);
    }
}
} // namespace

// ---- interpolators ----

C3DVector& InterpolatePositionKeys(C3DVector& out, const CPositionKey& k0, const CPositionKey& k1, float u)
{
    return LinearPosition(out, k0.m_Position, k1.m_Position, u);
}

CQuaternion& InterpolateRotationKeys(CQuaternion& out, const CRotationKey& k0, const CRotationKey& k1, float u)
{
    return Slerp(out, k0.m_Rotation, k1.m_Rotation, u);
}

float InterpolateScaleKeys(const CScaleKey& k0, const CScaleKey& k1, float u)
{
    return LinearScale(k0.m_Scale, k1.m_Scale, u);
}

C3DVector& InterpolateHermitePosition(C3DVector& out, const CSplinePositionKey& k0, const CSplinePositionKey& k1,
                                      float u)
{
    // Easing reshapes u before the Hermite basis, taking k1's ease-to and k0's ease-from. At s = 0
    // the result is p0 and at s = 1 it is p1, with k0's out tangent and k1's in tangent shaping
    // the curve between.
    const float s = EaseCurve(u, k1.m_EaseTo, k0.m_EaseFrom);
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h11 = s3 - s2;
    const C3DVector &p0 = k0.m_Position, &p1 = k1.m_Position, &m0 = k0.m_OutTangent, &m1 = k1.m_InTangent;
    return out.Set(h00 * p0.x + h01 * p1.x + h10 * m0.x + h11 * m1.x,
                   h00 * p0.y + h01 * p1.y + h10 * m0.y + h11 * m1.y,
                   h00 * p0.z + h01 * p1.z + h10 * m0.z + h11 * m1.z);
}

CQuaternion& InterpolateSquadRotation(CQuaternion& out, const CSplineRotationKey& k0,
                                      const CSplineRotationKey& k1, float u)
{
    const float s = EaseCurve(u, k1.m_EaseTo, k0.m_EaseFrom);
    CQuaternion a, b;
    Slerp(a, k0.m_Rotation, k1.m_Rotation, s);
    Slerp(b, k0.m_OutTangent, k1.m_InTangent, s);
    // The final weight 2s(1 - s) is 0 at both ends, so the result meets the keys there, and it
    // peaks at 0.5 when s = 0.5.
    return Slerp(out, a, b, 2.0f * s * (1.0f - s));
}

float EaseCurve(float u, float easeTo, float easeFrom)
{
    const float e = easeTo + easeFrom;
    if (e == 0.0f)
        return u;
    // Eases summing to more than 1 are scaled to sum to 1: 0.6 and 0.8 become about 0.43 and 0.57.
    if (e > 1.0f)
    {
        easeTo /= e;
        easeFrom /= e;
    }
    // k makes the curve end at 1. With easeFrom 0.5 and easeTo 0, k = 1/1.5: u = 0.25 gives 0.083,
    // u = 0.5 gives 0.333 from both formulas, and u = 1 gives 1.
    const float k = 1.0f / (2.0f - easeFrom - easeTo);
    // A part of zero width is never entered: its formula would divide by zero at its end.
    if (u < easeFrom)
        return k / easeFrom * u * u;
    if (u < 1.0f - easeTo || easeTo == 0.0f)
        return k * (2.0f * u - easeFrom);
    const float r = 1.0f - u;
    return 1.0f - k / easeTo * r * r;
}

// ---- CAnimation ----

void CAnimation::AddRotationKey(float time, const CQuaternion& rotation)
{
    CRotationKey key;
    key.m_Time = time;
    key.m_Rotation = rotation;
    m_RotationTrack.push_back(key);
}

void CAnimation::AddPositionKey(float time, const C3DVector& position)
{
    CPositionKey key;
    key.m_Time = time;
    key.m_Position = position;
    m_PositionTrack.push_back(key);
}

void CAnimation::AddScaleKey(float time, float scale)
{
    CScaleKey key;
    key.m_Time = time;
    key.m_Scale = NonZeroScale(scale);
    m_ScaleTrack.push_back(key);
}

void CAnimation::AddEvent(float time, const std::string& name)
{
    m_Events.emplace(time, name);
}

void CAnimation::Apply(const CAnimation& animation, float t, CFrame& frame, uint32_t mask)
{
    // The weight goes unused when blend is false.
    ApplyTracks<LinearRules>(animation, t, false, 1.0f, frame, mask);
}

void CAnimation::ApplyBlend(const CAnimation& animation, float t, float weight, CFrame& frame, uint32_t mask)
{
    ApplyTracks<LinearRules>(animation, t, true, weight, frame, mask);
}

const std::string& CAnimation::GetEvent(const CAnimation& animation, float t)
{
    // The reference points into the animation's map or to the shared empty string.
    return FindEvent(animation.m_Events, t);
}

// ---- CSplineAnimation ----

void CSplineAnimation::AddEvent(float time, const std::string& name)
{
    m_Events.emplace(time, name);
}

void CSplineAnimation::Apply(const CSplineAnimation& animation, float t, CFrame& frame, uint32_t mask)
{
    ApplyTracks<SplineRules>(animation, t, false, 1.0f, frame, mask);
}

void CSplineAnimation::ApplyBlend(const CSplineAnimation& animation, float t, float weight, CFrame& frame,
                                  uint32_t mask)
{
    ApplyTracks<SplineRules>(animation, t, true, weight, frame, mask);
}

// LinearRules read only m_Time, m_Rotation and m_Position, which the spline keys also have, so
// they run on spline tracks unchanged.
void CSplineAnimation::ApplyLinear(const CSplineAnimation& animation, float t, CFrame& frame, uint32_t mask)
{
    ApplyTracks<LinearRules>(animation, t, false, 1.0f, frame, mask);
}

void CSplineAnimation::ApplyLinearBlend(const CSplineAnimation& animation, float t, float weight,
                                        CFrame& frame, uint32_t mask)
{
    ApplyTracks<LinearRules>(animation, t, true, weight, frame, mask);
}

const std::string& CSplineAnimation::GetEvent(const CSplineAnimation& animation, float t)
{
    return FindEvent(animation.m_Events, t);
}
