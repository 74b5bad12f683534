// 3D parameter blocks, the coordinate conversion, the listener, the environment and the 3D
// emulation by volume and pan.
#include "SoundTestSupport.h"

#include <cmath>
#include <utility>

using namespace soundtest;

namespace
{
D3DVECTOR g_Seen;
// A conversion callback that exchanges x and z in place; the cases below expect kind 4 to store
// (1, 2, 3) as (3, 2, 1).
void Swap(D3DVECTOR* v)
{
    g_Seen = *v;
    std::swap(v->x, v->z);
}
} // namespace

TEST_F(SoundLibraryTest, BlocksStoreThroughTheCoordinateConversion)
{
    Open(0x200031);
    Sound3DParams block;
    ASSERT_TRUE(m->Init3DParams(&block));
    EXPECT_EQ(block.tag, SOUND_TAG_3D);
    // The expected defaults are a 64-byte parameter block, a minimum distance of 1 and an inside
    // cone of 360 degrees.
    EXPECT_EQ(block.params.dwSize, 64u);
    EXPECT_EQ(block.params.flMinDistance, 1.0f);
    EXPECT_EQ(block.params.flMaxDistance, 1000000000.0f);
    EXPECT_EQ(block.params.dwInsideConeAngle, 360u);
    struct Case
    {
        int32_t kind;
        D3DVECTOR stored;
    } cases[] = {{1, {1, 2, 3}}, {2, {1, -2, 3}}, {3, {1, 2, 3}}, {4, {3, 2, 1}}};
    for (const Case& c : cases)
    {
        // Every kind gets Swap, but only kind 4's expected value shows it applied; kind 2 negates
        // y.
        m->SetCoordinateSystem(c.kind, Swap);
        ASSERT_TRUE(m->Set3DPosition(&block, 1, 2, 3));
        EXPECT_EQ(block.params.vPosition.x, c.stored.x) << c.kind;
        EXPECT_EQ(block.params.vPosition.y, c.stored.y) << c.kind;
        EXPECT_EQ(block.params.vPosition.z, c.stored.z) << c.kind;
    }
    // Kind 1 with no callback stores positions as given, which the later checks need.
    m->SetCoordinateSystem(1, nullptr);
    ASSERT_TRUE(m->Init3DParamsOriented(&block));
    EXPECT_EQ(block.params.vConeOrientation.x, 1.0f);
    EXPECT_EQ(block.params.dwOutsideConeAngle, 0u);
    ASSERT_TRUE(m->Set3DConeOutsideVolume(&block, 50));
    // 50 % volume gives 2000 × log10(0.5) ≈ −602 hundredths of a decibel.
    EXPECT_EQ(block.params.lConeOutsideVolume, -602);
    Sound3DParams wrong{};
    // A zero-filled block lacks SOUND_TAG_3D and is refused; the detail numbers the refused
    // argument (1 here).
    EXPECT_FALSE(m->Set3DMinDistance(&wrong, 2.0f));
    EXPECT_EQ(m->GetLastErrorCode(), SOUND_ERROR_ARGUMENT);
    EXPECT_EQ(m->LastErrorDetail(), 1u);
}

TEST_F(SoundLibraryTest, TheEmulationGivesVolumeAndPanFromThePosition)
{
    Open(0x200031); // 3D, keep instances, emulation, software
    MemorySound source = MemorySound::Mono16(std::vector<int16_t>(1000, 10000));
    LoadedSound* s = Load(source);
    Sound3DParams block;
    ASSERT_TRUE(m->Init3DParams(&block));
    ASSERT_TRUE(m->Play3D(s, &block, SOUND_PLAY_LOOP));
    int32_t instance = m->GetLastInstance();
    SoundBuffer* b = m->InstanceBuffer(instance);
    EXPECT_TRUE(b->flags & SOUND_BUFFER_EMULATED_3D);
    EXPECT_EQ(b->buffer3D, nullptr);
    struct Case
    {
        D3DVECTOR position;
        float min, max;
        LONG volume, pan;
    } cases[] = {
        {{10, 0, 0}, 1, 1000000000.0f, -2000, 10000},  // k = 10, right
        {{-10, 0, 0}, 1, 1000000000.0f, -2000, -10000},
        {{0, 0, -10}, 1, 1000000000.0f, -2091, 0},     // behind: 9.5 truncated to 9
        {{0, 0, 0}, 1, 1000000000.0f, 0, 0},            // at the listener
        {{0, 0, 0.5f}, 1, 1000000000.0f, 0, 0},         // inside the minimum distance
        {{0, 0, 5}, 1, 0.0f, -10000, 0},                // a maximum distance of 0: silence
        {{0, 0, 400}, 2, 100.0f, -3397, 0},             // beyond the maximum: min / max
    };
    // The expected volume is 2000 × log10(min / distance), with the distance clamped to the
    // maximum and truncated: for example 2000 × log10(2 / 100) = −3397.9, which becomes −3397.
    for (const Case& c : cases)
    {
        block.params.flMinDistance = c.min;
        block.params.flMaxDistance = c.max;
        ASSERT_TRUE(m->Set3DPosition(&block, c.position.x, c.position.y, c.position.z));
        ASSERT_TRUE(m->SetInstance3D(instance, &block));
        EXPECT_EQ(Volume(b), c.volume) << c.position.x << " " << c.position.z;
        EXPECT_EQ(Pan(b), c.pan) << c.position.x << " " << c.position.z;
    }

    // The listener moves: its commit carries the emulation to every emulated buffer.
    block.params.flMinDistance = 1;
    block.params.flMaxDistance = 1000000000.0f;
    m->Set3DPosition(&block, 10, 0, 0);
    m->SetInstance3D(instance, &block);
    // The listener stands 1 unit from the source, which equals the minimum distance, so the volume
    // becomes 0 once committed.
    ASSERT_TRUE(m->SetListenerPosition(10, 0, -1));
    EXPECT_EQ(Volume(b), -2000); // pending until committed
    ASSERT_TRUE(m->CommitListener());
    EXPECT_EQ(Volume(b), 0);
    std::vector<int16_t> out = Pull(4);
    EXPECT_EQ(out[0], 10000);
    // Facing +x with +y up puts the source, 10 units along +z from the listener's new position,
    // hard left at −20 dB: 10000 becomes about 1000 on the left channel and 0 on the right.
    ASSERT_TRUE(m->SetListenerOrientation(1, 0, 0, 0, 1, 0)); // facing +x: +z is on the left
    ASSERT_TRUE(m->SetListenerPosition(10, 0, -10));
    ASSERT_TRUE(m->CommitListener());
    EXPECT_EQ(Pan(b), -10000);
    out = Pull(4);
    EXPECT_NEAR(out[0], 1000, 1);
    EXPECT_EQ(out[1], 0);

    // A position from outside that is no number leaves the buffer silent, not undefined.
    m->Set3DPosition(&block, NAN, 0, 0);
    EXPECT_TRUE(m->SetInstance3D(instance, &block));
    EXPECT_EQ(Volume(b), -10000);
}

TEST_F(SoundLibraryTest, DirectSound3DBuffersAndTheListenerWithoutEmulation)
{
    Open(0x200011);
    EXPECT_EQ(m->GetEaxLevel(), -1); // not probed before the first 3D buffer
    MemorySound source = MemorySound::Mono16(std::vector<int16_t>(1000, 10000));
    LoadedSound* s = Load(source);
    Sound3DParams block;
    ASSERT_TRUE(m->Init3DParams(&block));
    m->Set3DPosition(&block, 10, 0, 0);
    int32_t instance = 0;
    ASSERT_TRUE(m->PlayLoadedSound3D(s, &block, SOUND_PLAY_LOOP, &instance));
    SoundBuffer* b = m->InstanceBuffer(instance);
    ASSERT_NE(b->buffer3D, nullptr);
    EXPECT_EQ(b->propertySet, nullptr);
    EXPECT_EQ(m->GetEaxLevel(), 0); // no reverb here
    D3DVECTOR at{};
    m->DS3DB_GetPosition(b->buffer3D, &at);
    EXPECT_EQ(at.x, 10.0f);
    std::vector<int16_t> out = Pull(4);
    // Here the sound comes from a real 3D buffer: the source 10 units to the right plays only on
    // the right channel, at about a tenth of its level.
    EXPECT_EQ(out[0], 0);
    EXPECT_NEAR(out[1], 1000, 1);
    // With the listener on the source, both channels play at full level.
    m->SetListenerPosition(10, 0, 0);
    m->CommitListener();
    out = Pull(4);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 10000);
    // The reverb mix is refused on a buffer without a property set, while the error code stays 0.
    EXPECT_FALSE(m->SetBufferReverbMix(b, 0.5f));
    EXPECT_EQ(m->GetLastErrorCode(), 0);
    EXPECT_FALSE(m->SetInstancesReverbMix(s, 0.5f));
    ASSERT_TRUE(m->SetEaxEnvironment(5));
    EXPECT_TRUE(m->CommitListener());
    EXPECT_TRUE(m->SetInstances3D(s, &block));

    // A null instance pointer is refused with detail 4, and the untagged block below with detail
    // 2, each numbering the refused argument.
    EXPECT_FALSE(m->PlayLoadedSound3D(s, &block, 0, nullptr));
    EXPECT_EQ(m->LastErrorDetail(), 4u);
    Sound3DParams wrong{};
    EXPECT_FALSE(m->Play3D(s, &wrong, 0));
    EXPECT_EQ(m->LastErrorDetail(), 2u);
}
