/*
 * Checks the keyframe animation classes. CAnimation is built from a scene-file style record or key
 * by key, then applied to a CFrame at a time with a channel mask and, in the blend forms, a
 * weight. CSplineAnimation adds Hermite positions, squad rotations and ease. The file also checks
 * event lookup by time and the EaseCurve time-reshaping function. Records are local structs that
 * each test fills and passes to Create, which copies them into tracks. Apply writes only the
 * channels the mask picks, and only those whose track has keys, so each test reads the frame's
 * local position, orientation and scale right after the call.
 */
#include "Near.h"
#include "math3d/Animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Unit axes used to build axis-angle quaternions throughout the tests.
const C3DVector X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// The shape of a scene file's animation record as the builders read it.
struct KeyParams
{
    // All five parameters default to zero, so keys from PosKey and RotKey carry no continuity,
    // bias, tension or ease.
    float m_Continuity = 0, m_Bias = 0, m_Tension = 0, m_EaseTo = 0, m_EaseFrom = 0;
};
// Rich rotation key: a time, the rotation, its two tangent quaternions and the shared parameters.
struct RichRotationKey
{
    uint32_t m_Time;
    CQuaternion m_Rotation, m_InTangent, m_OutTangent;
    KeyParams m_Params;
};
// The scale is a vector, but a track holds one float; the tests expect its x component, so (3,9,9)
// gives 3 and (0,9,9) gives 1.
struct RichScaleKey
{
    uint32_t m_Time;
    C3DVector m_Scale;
};
struct RichPositionKey
{
    uint32_t m_Time;
    C3DVector m_Position, m_InTangent, m_OutTangent;
    KeyParams m_Params;
};
// When two events share a time, only the first text given is kept.
struct EventKey
{
    uint32_t m_Time;
    std::string m_Text;
};
// Plain keys carry no tangents or parameters. CAnimation::Create uses them when no rich keys are
// given and ignores plain positions when rich positions exist. CSplineAnimation::Create takes
// nothing from them.
struct PlainRotationKey
{
    uint32_t m_Time;
    CQuaternion m_Rotation;
};
struct PlainVectorKey
{
    uint32_t m_Time;
    C3DVector m_Value;
};
// The default name is "Anim" and the frame count 0; Create copies the count into m_Word.
struct Record
{
    std::string m_Name = "Anim";
    uint32_t m_FrameCount = 0;
    std::vector<RichRotationKey> m_RotationKeys;
    std::vector<RichScaleKey> m_ScaleKeys;
    std::vector<RichPositionKey> m_PositionKeys;
    std::vector<EventKey> m_EventKeys;
    std::vector<PlainRotationKey> m_PlainRotationKeys;
    std::vector<PlainVectorKey> m_PlainScaleKeys;
    std::vector<PlainVectorKey> m_PlainPositionKeys;
};

// Zero tangents, so Hermite interpolation between two such keys follows only h01 = 3u^2 - 2u^3.
RichPositionKey PosKey(uint32_t time, const C3DVector& p)
{
    return RichPositionKey{time, p, C3DVector(), C3DVector(), KeyParams()};
}

// Both tangents equal the rotation itself, so squad between two such keys gives the same result as
// slerp.
RichRotationKey RotKey(uint32_t time, const CQuaternion& q)
{
    return RichRotationKey{time, q, q, q, KeyParams()};
}

// Keys at 0, 10 and 20: positions along x, a quarter turn about z per 10, scales 1, 2, 4.
CAnimation ThreeKeys()
{
    // Key i sits at time 10i with position (10i,0,0), i quarter turns about z and scale 1 << i, so
    // key 2 has a half turn and scale 4.
    CAnimation a;
    for (int i = 0; i < 3; ++i)
    {
        const float t = 10.0f * i;
        a.AddPositionKey(t, C3DVector(10.0f * i, 0, 0));
        a.AddRotationKey(t, CQuaternion(Z, PI_F / 2 * i));
        a.AddScaleKey(t, static_cast<float>(1 << i));
    }
    return a;
}

// Frame under a non-trivial parent with non-identity local values, so a test can see which
// channels Apply overwrote: untouched ones keep (-1,-2,-3), 0.3 about Y and scale 7.
struct Target
{
    CFrame parent{RootFrame, C3DVector(100, 0, 0), CQuaternion(X, 1.0f), 2.0f};
    CFrame frame{&parent, C3DVector(-1, -2, -3), CQuaternion(Y, 0.3f), 7.0f};
};
} // namespace

TEST(Animation, CreateFromRichKeys)
{
    Record r;
    r.m_FrameCount = 42;
    r.m_RotationKeys = {RotKey(0, CQuaternion()), RotKey(5, CQuaternion(Y, 1.0f))};
    // static_cast<uint32_t>(-4) is 2^32 - 4, and the test expects a track time of -4, so the
    // unsigned time is read as a signed value.
    r.m_PositionKeys = {PosKey(0, C3DVector(1, 2, 3)), PosKey(static_cast<uint32_t>(-4), C3DVector(4, 5, 6))};
    r.m_ScaleKeys = {{0, C3DVector(0, 9, 9)}, {7, C3DVector(3, 9, 9)}};
    r.m_PlainPositionKeys = {{1, C3DVector(-1, -1, -1)}}; // ignored: rich keys exist
    // Two events share time 3; "first" stays and "dropped" is discarded, leaving two events.
    r.m_EventKeys = {{3, "first"}, {8, "second"}, {3, "dropped"}};
    CAnimation a;
    CAnimation::Create(r, a);
    EXPECT_EQ(a.m_Name, "Anim");
    EXPECT_EQ(a.m_Word, 42u);
    ASSERT_EQ(a.m_RotationTrack.size(), 2u);
    EXPECT_EQ(a.m_RotationTrack[1].m_Time, 5.0f);
    EXPECT_EQ(a.m_RotationTrack[1].m_Rotation, CQuaternion(Y, 1.0f));
    ASSERT_EQ(a.m_PositionTrack.size(), 2u);
    EXPECT_EQ(a.m_PositionTrack[0].m_Position, C3DVector(1, 2, 3));
    EXPECT_EQ(a.m_PositionTrack[1].m_Time, -4.0f); // times are signed
    ASSERT_EQ(a.m_ScaleTrack.size(), 2u);
    EXPECT_EQ(a.m_ScaleTrack[0].m_Scale, 1.0f); // 0 becomes 1
    EXPECT_EQ(a.m_ScaleTrack[1].m_Scale, 3.0f);
    ASSERT_EQ(a.m_Events.size(), 2u);
    // Events are keyed by their float time.
    EXPECT_EQ(a.m_Events.at(3.0f), "first");
}

TEST(Animation, CreateFromPlainKeysWhenNoRichKeys)
{
    Record r;
    r.m_PlainRotationKeys = {{2, CQuaternion(X, 0.5f)}};
    r.m_PlainPositionKeys = {{2, C3DVector(7, 8, 9)}, {4, C3DVector(1, 1, 1)}};
    r.m_PlainScaleKeys = {{2, C3DVector(0, 5, 5)}};
    CAnimation a;
    CAnimation::Create(r, a);
    ASSERT_EQ(a.m_RotationTrack.size(), 1u);
    ASSERT_EQ(a.m_PositionTrack.size(), 2u);
    EXPECT_EQ(a.m_PositionTrack[1].m_Position, C3DVector(1, 1, 1));
    ASSERT_EQ(a.m_ScaleTrack.size(), 1u);
    // The plain scale key (0,5,5) also has its zero x turned into 1.
    EXPECT_EQ(a.m_ScaleTrack[0].m_Scale, 1.0f);

    // The spline form takes nothing from plain keys.
    CSplineAnimation s;
    CSplineAnimation::Create(r, s);
    EXPECT_TRUE(s.m_RotationTrack.empty());
    EXPECT_TRUE(s.m_PositionTrack.empty());
    EXPECT_TRUE(s.m_ScaleTrack.empty());
}

TEST(Animation, SplineCreateKeepsTangentsAndEase)
{
    Record r;
    RichPositionKey k = PosKey(4, C3DVector(1, 2, 3));
    k.m_InTangent = C3DVector(0, 1, 0);
    k.m_OutTangent = C3DVector(0, 0, 1);
    k.m_Params.m_EaseTo = 0.25f;
    k.m_Params.m_EaseFrom = 0.5f;
    r.m_PositionKeys = {k};
    // A scale key is given, yet the spline scale track stays empty. The event at 1 is still found
    // at time 2.
    r.m_ScaleKeys = {{0, C3DVector(2, 2, 2)}};
    r.m_EventKeys = {{1, "go"}};
    CSplineAnimation s;
    CSplineAnimation::Create(r, s);
    ASSERT_EQ(s.m_PositionTrack.size(), 1u);
    EXPECT_EQ(s.m_PositionTrack[0].m_OutTangent, C3DVector(0, 0, 1));
    EXPECT_EQ(s.m_PositionTrack[0].m_EaseTo, 0.25f);
    EXPECT_EQ(s.m_PositionTrack[0].m_EaseFrom, 0.5f);
    EXPECT_TRUE(s.m_ScaleTrack.empty()); // never filled
    EXPECT_EQ(CSplineAnimation::GetEvent(s, 2.0f), "go");
}

TEST(Animation, KeySearchClampsAndHitsKeysExactly)
{
    const CAnimation a = ThreeKeys();
    // Expected x, angle about z and scale. Between keys each one is linear in time: t = 17.5 is
    // 3/4 of the way from key 1 to key 2, so x = 17.5, angle = pi/2 + 0.75 * pi/2 = 7pi/8 and
    // scale = 2 + 0.75 * 2 = 3.5.
    const struct
    {
        float t;
        float x;
        float angle;
        float scale;
    } cases[] = {
        {-5.0f, 0, 0, 1},               // before the first key
        {0.0f, 0, 0, 1},                //
        {5.0f, 5, PI_F / 4, 1.5f},      // half-way
        {10.0f, 10, PI_F / 2, 2},       // exactly on a key
        {17.5f, 17.5f, PI_F * 7 / 8, 3.5f},
        {20.0f, 20, PI_F, 4},
        {99.0f, 20, PI_F, 4},           // after the last key
    };
    for (const auto& c : cases)
    {
        CFrame f;
        // Mask 0 applies every channel.
        CAnimation::Apply(a, c.t, f, 0);
        EXPECT_NEAR(f.m_LocalPosition.x, c.x, 1e-5f) << c.t;
        EXPECT_TRUE(SameRotation(f.m_LocalOrientation, CQuaternion(Z, c.angle), 1e-5f)) << c.t;
        EXPECT_NEAR(f.m_LocalScale, c.scale, 1e-6f) << c.t;
    }
    // A key's time gives the key's value bit for bit.
    CFrame f;
    CAnimation::Apply(a, 10.0f, f, 0);
    // Exact equality: hitting a key's time returns the stored rotation with no slerp rounding.
    EXPECT_EQ(f.m_LocalOrientation, a.m_RotationTrack[1].m_Rotation);

    // One key: its value at every time.
    CAnimation one;
    one.AddPositionKey(3.0f, C3DVector(1, 2, 3));
    for (float t : {-10.0f, 3.0f, 50.0f})
    {
        CAnimation::Apply(one, t, f, ANIM_POSITION);
        EXPECT_EQ(f.m_LocalPosition, C3DVector(1, 2, 3));
    }
}

TEST(Animation, MaskSelectsChannelsAndEmptyTracksLeaveThemAlone)
{
    const CAnimation a = ThreeKeys();
    // Masks 0 and 8 both apply every channel, and adding bit 16 to rotation and scale changes
    // nothing.
    const struct
    {
        uint32_t mask;
        bool rotation, position, scale;
    } cases[] = {{0, true, true, true},      {8, true, true, true},      {ANIM_ALL, true, true, true},
                 {ANIM_POSITION, false, true, false}, {ANIM_ROTATION, true, false, false},
                 {ANIM_SCALE, false, false, true},    {ANIM_ROTATION | ANIM_SCALE | 16, true, false, true}};
    for (const auto& c : cases)
    {
        Target t;
        const CQuaternion q0 = t.frame.m_LocalOrientation;
        CAnimation::Apply(a, 10.0f, t.frame, c.mask);
        // Each check compares against the Target's starting value, which works because at t = 10
        // every track's value differs from it.
        EXPECT_EQ(t.frame.m_LocalOrientation == q0, !c.rotation) << c.mask;
        EXPECT_EQ(t.frame.m_LocalPosition == C3DVector(-1, -2, -3), !c.position) << c.mask;
        EXPECT_EQ(t.frame.m_LocalScale == 7.0f, !c.scale) << c.mask;
        if (c.position)
        {
            // The local position is set to the track value itself; the parent's offset, rotation
            // and scale are not folded in.
            EXPECT_EQ(t.frame.m_LocalPosition, C3DVector(10, 0, 0)); // set relative to the parent
        }
    }
    CAnimation onlyPosition;
    onlyPosition.AddPositionKey(0, C3DVector(5, 5, 5));
    Target t;
    // The rotation and scale tracks are empty, so even with mask 0 those channels keep their old
    // values.
    CAnimation::Apply(onlyPosition, 0, t.frame, 0);
    EXPECT_EQ(t.frame.m_LocalPosition, C3DVector(5, 5, 5));
    EXPECT_EQ(t.frame.m_LocalOrientation, CQuaternion(Y, 0.3f)); // not reset to the identity
    EXPECT_EQ(t.frame.m_LocalScale, 7.0f);
}

TEST(Animation, InterpolationEdgeValues)
{
    CAnimation a;
    a.AddScaleKey(0, 1.0f);
    // Scale runs from 1 to -1, so at t = 5 it is exactly 0, which Apply replaces with 1.
    a.AddScaleKey(10, -1.0f);
    const CQuaternion q(C3DVector(1, 2, 3), 1.0f);
    a.AddRotationKey(0, q);
    // The second key is -q, the same rotation with every component negated. Half-way the test
    // expects q itself, so the interpolation does not swing between q and -q.
    a.AddRotationKey(10, CQuaternion().Set(-q.x, -q.y, -q.z, -q.w));
    CFrame f;
    CAnimation::Apply(a, 5.0f, f, 0);
    EXPECT_EQ(f.m_LocalScale, 1.0f); // 0 half-way becomes 1
    EXPECT_TRUE(SameRotation(f.m_LocalOrientation, q)); // q and -q: no spin
    // The interpolated quaternion stays unit length.
    EXPECT_NEAR(f.m_LocalOrientation.x * f.m_LocalOrientation.x + f.m_LocalOrientation.y * f.m_LocalOrientation.y +
                    f.m_LocalOrientation.z * f.m_LocalOrientation.z + f.m_LocalOrientation.w * f.m_LocalOrientation.w,
                1.0f, 1e-5f);
}

TEST(Animation, BlendMovesTowardTheTracks)
{
    const CAnimation a = ThreeKeys();
    Target t0, t1, tHalf, tApply;
    // Weight 0 leaves every channel at the frame's own value.
    CAnimation::ApplyBlend(a, 20.0f, 0.0f, t0.frame, 0);
    EXPECT_EQ(t0.frame.m_LocalPosition, C3DVector(-1, -2, -3));
    EXPECT_TRUE(SameRotation(t0.frame.m_LocalOrientation, CQuaternion(Y, 0.3f)));
    EXPECT_EQ(t0.frame.m_LocalScale, 7.0f);

    // Weight 1 gives the same channels as Apply.
    CAnimation::ApplyBlend(a, 20.0f, 1.0f, t1.frame, 0);
    CAnimation::Apply(a, 20.0f, tApply.frame, 0);
    EXPECT_TRUE(VecNear(t1.frame.m_LocalPosition, tApply.frame.m_LocalPosition));
    EXPECT_TRUE(SameRotation(t1.frame.m_LocalOrientation, tApply.frame.m_LocalOrientation));
    EXPECT_EQ(t1.frame.m_LocalScale, tApply.frame.m_LocalScale);

    // Weight 0.5 at t = 20 averages the frame with key 2: x = (-1 + 20) / 2 = 9.5, y = -1, z =
    // -1.5 and scale = (7 + 4) / 2 = 5.5.
    CAnimation::ApplyBlend(a, 20.0f, 0.5f, tHalf.frame, ANIM_POSITION | ANIM_SCALE);
    EXPECT_TRUE(VecNear(tHalf.frame.m_LocalPosition, C3DVector(9.5f, -1, -1.5f)));
    EXPECT_EQ(tHalf.frame.m_LocalScale, 5.5f);

    // A blended scale of exactly 0 becomes 1.
    CAnimation s;
    s.AddScaleKey(0, -7.0f);
    Target ts;
    // The Target's scale 7 blended with -7 at weight 0.5 gives (7 - 7) / 2 = 0, which becomes 1.
    CAnimation::ApplyBlend(s, 0, 0.5f, ts.frame, ANIM_SCALE);
    EXPECT_EQ(ts.frame.m_LocalScale, 1.0f);
}

TEST(Animation, Events)
{
    CAnimation a;
    // With no events, lookup gives the empty string.
    EXPECT_EQ(CAnimation::GetEvent(a, 5.0f), "");
    a.AddEvent(10, "open");
    a.AddEvent(20, "close");
    a.AddEvent(10, "ignored");
    const struct
    {
        float t;
        const char* name;
    } cases[] = {{0, ""}, {9.9f, ""}, {10, "open"}, {15, "open"}, {20, "close"}, {25, "close"}};
    for (const auto& c : cases)
        EXPECT_EQ(CAnimation::GetEvent(a, c.t), c.name) << c.t;
}

TEST(Animation, EaseCurve)
{
    // With zero ease on both sides the time comes back unchanged, bit for bit.
    for (float u : {0.0f, 0.2f, 0.77f, 1.0f})
        EXPECT_EQ(EaseCurve(u, 0, 0), u);
    // No constant-speed part: 2u^2, then 1 - 2(1 - u)^2.
    EXPECT_NEAR(EaseCurve(0.25f, 0.5f, 0.5f), 0.125f, 1e-6f);
    EXPECT_NEAR(EaseCurve(0.75f, 0.5f, 0.5f), 0.875f, 1e-6f);
    // A sum above 1 is scaled back: (1, 1) is (0.5, 0.5).
    EXPECT_NEAR(EaseCurve(0.3f, 1.0f, 1.0f), EaseCurve(0.3f, 0.5f, 0.5f), 1e-6f);
    const float pairs[][2] = {{0.2f, 0.3f}, {0.0f, 0.4f}, {0.4f, 0.0f}, {0.7f, 0.9f}, {0.5f, 0.5f}};
    for (const auto& p : pairs)
    {
        // Every ease pair keeps the ends fixed at 0 and 1.
        EXPECT_NEAR(EaseCurve(0.0f, p[0], p[1]), 0.0f, 1e-6f);
        EXPECT_NEAR(EaseCurve(1.0f, p[0], p[1]), 1.0f, 1e-6f) << p[0] << " " << p[1];
        // Continuous and rising.
        float last = 0.0f;
        // Steps of 0.001 check that the curve never falls and never jumps by 0.01 or more between
        // neighbouring samples.
        for (float u = 0.001f; u <= 1.0f; u += 0.001f)
        {
            const float v = EaseCurve(u, p[0], p[1]);
            EXPECT_GE(v, last - 1e-6f);
            EXPECT_LT(v - last, 0.01f);
            last = v;
        }
    }
}

TEST(SplineAnimation, HermitePositionsAndSquadRotations)
{
    CSplineAnimation s;
    CSplinePositionKey p0, p1;
    p0.m_Time = 0;
    p1.m_Time = 10;
    p1.m_Position = C3DVector(10, 0, 0);
    // Two keys 10 apart, with zero tangents and default parameters.
    s.m_PositionTrack = {p0, p1};
    CSplineRotationKey r0, r1;
    r0.m_Time = 0;
    r1.m_Time = 10;
    r1.m_Rotation = r1.m_InTangent = r1.m_OutTangent = CQuaternion(Z, 1.0f);
    s.m_RotationTrack = {r0, r1};

    CFrame f;
    // u = 0.5 gives h01 = 0.75 - 0.25 = 0.5, so x = 5.
    CSplineAnimation::Apply(s, 5.0f, f, 0);
    EXPECT_TRUE(VecNear(f.m_LocalPosition, C3DVector(5, 0, 0)));
    // Tangents equal to the rotations: squad is slerp.
    EXPECT_TRUE(SameRotation(f.m_LocalOrientation, CQuaternion(Z, 0.5f), 1e-5f));
    CSplineAnimation::Apply(s, 2.5f, f, 0);
    // At u = 1/4, h01 = 3 * 0.0625 - 2 * 0.015625 = 0.15625, so x = 1.5625, below the linear 2.5.
    EXPECT_NEAR(f.m_LocalPosition.x, 10.0f * (-2 * 0.015625f + 3 * 0.0625f), 1e-5f); // h01 at 1/4

    // Out tangent of the first key bends the path; the linear forms ignore it.
    s.m_PositionTrack[0].m_OutTangent = C3DVector(0, 8, 0);
    CSplineAnimation::Apply(s, 5.0f, f, 0);
    // At u = 1/2, h10 = u^3 - 2u^2 + u = 0.125. Times the tangent's y of 8 this gives 1, with the
    // tangent not scaled by the span length.
    EXPECT_NEAR(f.m_LocalPosition.y, 8.0f * 0.125f, 1e-5f); // h10 at 1/2
    // ApplyLinear interpolates straight between the points, giving (5,0,0).
    CSplineAnimation::ApplyLinear(s, 5.0f, f, 0);
    EXPECT_TRUE(VecNear(f.m_LocalPosition, C3DVector(5, 0, 0)));

    // Ease values reshape the time along the curve.
    s.m_PositionTrack[0].m_OutTangent = C3DVector();
    s.m_PositionTrack[0].m_EaseFrom = 0.5f;
    s.m_PositionTrack[1].m_EaseTo = 0.5f;
    CSplineAnimation::Apply(s, 2.5f, f, ANIM_POSITION);
    // EaseFrom on the first key and EaseTo on the second reshape u = 0.25 into 2 * 0.0625 = 0.125
    // before h01 is applied.
    const float e = EaseCurve(0.25f, 0.5f, 0.5f);
    EXPECT_NEAR(f.m_LocalPosition.x, 10.0f * (-2 * e * e * e + 3 * e * e), 1e-5f);

    // Blends.
    CFrame g;
    // At the last key the position is (10,0,0); blending it at 0.5 with the fresh frame's origin
    // gives 5.
    CSplineAnimation::ApplyLinearBlend(s, 10.0f, 0.5f, g, ANIM_POSITION);
    EXPECT_TRUE(VecNear(g.m_LocalPosition, C3DVector(5, 0, 0)));
    CFrame h;
    CSplineAnimation::ApplyBlend(s, 10.0f, 1.0f, h, ANIM_ROTATION);
    EXPECT_TRUE(SameRotation(h.m_LocalOrientation, CQuaternion(Z, 1.0f)));
    // Only rotation is picked, so scale stays at the fresh frame's 1.
    EXPECT_EQ(h.m_LocalScale, 1.0f);
}
