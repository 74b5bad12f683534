// The render-state block: the start-up of the context on a device, the preset, the material
// bindings call by call, the choice between drawing now and deferring, the colour conversions,
// and bindings that look the same whatever was bound before them.
#include "RenderFixture.h"

#include "platform/ddraw/DirectDraw.h"
#include "platform/window/Window.h"
#include "support/TestSupport.h"

#include <functional>

using render3dtest::RecordingTest;

namespace
{
using CallList = std::vector<std::string>;

// The calls Preset makes, in order, as the recording device writes them: "stage <n>
// <state>=<value>" or "render <state>=<value>". Init's list ends with this list.
const CallList kPresetCalls = {
    "stage 0 13=1", "stage 0 14=1", "render 27=0",  "stage 0 2=2", "stage 0 3=0",
    "stage 0 1=3",  "stage 0 5=2",  "stage 0 6=0",  "stage 0 4=3", "render 19=2",
    "render 20=2",  "stage 0 16=2", "stage 0 17=2",
};

// The first list is taken by value, so the caller's list is left as it was and a new joined list
// is returned.
CallList Join(CallList a, const CallList& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The first calls of a binding, which its material's case names; the rest set what the case
// leaves to the preset.
::testing::AssertionResult StartsWith(const CallList& calls, const CallList& prefix)
{
    // An empty prefix always succeeds. On failure every recorded call is printed in brackets, so
    // the message shows what was actually sent.
    if (calls.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), calls.begin()))
        return ::testing::AssertionSuccess();
    auto out = ::testing::AssertionFailure() << "calls:";
    for (const std::string& c : calls)
        out << " [" << c << "]";
    return out;
}

// Everything comes from RecordingTest: the recording device, the device info, the context and
// Calls().
class StatesTest : public RecordingTest
{
};
} // namespace

TEST_F(StatesTest, InitOnTheCpuDeviceTracesItsBlendCapsAndSetsTheDevice)
{
    // Debug output is captured only while Init runs, so the expected text is exactly Init's trace
    // of the blend caps it finds.
    test::DebugCapture capture;
    context->Init();
    EXPECT_EQ(capture.Text(), "src D3DBLENDCAPS_BOTHSRCALPHA\n"
                              "src D3DPBLENDCAPS_BOTHINVSRCALPHA\n"
                              "src D3DPBLENDCAPS_SRCALPHA\n"
                              "src D3DPBLENDCAPS_INVSRCALPHA\n"
                              "dest D3DPBLENDCAPS_SRCALPHA\n"
                              "dest D3DPBLENDCAPS_INVSRCALPHA\n");
    // Init's own calls come first, then the full preset list.
    EXPECT_EQ(Calls(), Join({"render 25=5", "render 24=63", "render 22=1", "render 7=1", "render 4=1",
                             "render 23=4", "stage 1 1=1", "stage 0 16=2", "stage 0 17=2"},
                            kPresetCalls));
    const CRenderStates& s = context->m_States;
    EXPECT_EQ(s.m_nModeBits, 0x2u);
    EXPECT_EQ(s.m_bGouraud, 0);
    EXPECT_EQ(s.m_bZBuffer, 1);
    EXPECT_EQ(s.m_nZEnable, 1u);
    EXPECT_EQ(s.m_bNvidia, 0) << "the CPU device's vendor id is 0";
    EXPECT_EQ(s.m_nFallbackColor, 0u);
    EXPECT_EQ(context->m_MeshRendererDirect3D.m_pContext, context.get());
    EXPECT_EQ(context->m_MeshRendererDirect3D.m_pStates, &context->m_States);
    EXPECT_EQ(context->m_MeshRendererSoftware.m_pRasterizer, &context->m_SoftRasterizer);
    EXPECT_EQ(context->m_MeshRendererSoftware.m_pSoftSettings, &context->m_SoftSettings);
    EXPECT_EQ(context->m_SoftSettings.m_bSoftGouraud, 0);
    EXPECT_EQ(context->m_SoftSettings.m_bSoftZBuffer, 1);
    EXPECT_EQ(context->m_SoftSettings.m_nSoftTextureLevel, 0) << "never set by the context: starts at 0";
    // The z-buffer and soft target formats are set by Init itself, whichever device the test uses.
    EXPECT_EQ(context->m_ZBuffer.format.GetId(), uint32_t(PF_Z32));
    EXPECT_EQ(context->m_SoftTarget.format.GetId(), uint32_t(PF_R5G6B5));
}

TEST_F(StatesTest, InitReadsTheDescriptionThatCountsAndKeepsDeferring)
{
    // A device whose hardware description is empty: the emulation description counts. It sorts
    // translucent polygons itself, has no source blend caps and no NEVER or LESS alpha compare.
    info.hardwareDesc = D3DDEVICEDESC{};
    // The emulation description starts from the HAL description, and only the caps named below are
    // changed, so every other cap stays as on a normal device.
    info.softwareDesc = GetD3DHalDescription();
    info.softwareDesc.dpcTriCaps.dwSrcBlendCaps = 0;
    info.softwareDesc.dpcTriCaps.dwDestBlendCaps = 0x20;
    info.softwareDesc.dpcTriCaps.dwRasterCaps = 0x80000;
    info.softwareDesc.dpcTriCaps.dwAlphaCmpCaps = 0xFC;
    test::DebugCapture capture;
    context->Init();
    EXPECT_EQ(capture.Text(), "dest D3DPBLENDCAPS_INVSRCALPHA\nD3DPRASTERCAPS_TRANSLUCENTSORTINDEPENDENT\n");
    // Compared with 0xDEADBEEF, the value the recording device reports for a state nobody set.
    EXPECT_EQ(device.Render(D3DRENDERSTATE_ALPHAFUNC), 0xDEADBEEFu) << "the alpha function is left alone";
    EXPECT_EQ(device.Render(D3DRENDERSTATE_ALPHAREF), 0xDEADBEEFu);
    EXPECT_EQ(context->m_States.m_nModeBits, 0x2u) << "translucent polygons are deferred all the same";
}

TEST_F(StatesTest, InitWithoutADeviceSetsNoStateAndLogsNothing)
{
    // With no device, Init must still link the renderers and set up the soft surfaces, but send no
    // calls and log nothing.
    SetD3DDevice(nullptr);
    test::DebugCapture capture;
    context->Init();
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(capture.Text(), "");
    EXPECT_EQ(context->m_States.m_nModeBits, 0u);
    EXPECT_EQ(context->m_States.m_bZBuffer, 1);
    EXPECT_EQ(context->m_MeshRendererDirect3D.m_pContext, context.get()) << "the ties are made in every case";
    EXPECT_EQ(context->m_SoftSettings.m_bSoftZBuffer, 1);
    EXPECT_EQ(context->m_ZBuffer.format.GetId(), uint32_t(PF_Z32));
}

TEST_F(StatesTest, AnNvidiaAdapterIsTracedOncePerInit)
{
    SetDesktopSizeForTest(1024, 768);
    CDirectDraw::Driver(*EnumerateDirectDrawDrivers());
    ASSERT_NE(GetDirectDraw(), nullptr);
    // The driver's start-up released the display's device and forgot the selection.
    SetD3DDevice(&device);
    SetCurrentD3DDevice(&info);
    // The same context is initialized twice, first with 0x10DE and then with 0x1002, so the flag
    // must also be cleared when the vendor changes.
    for (DWORD vendor : {0x10DEu, 0x1002u})
    {
        SetDeviceVendorForTest(vendor);
        test::DebugCapture capture;
        context->Init();
        const bool nvidia = vendor == 0x10DE;
        EXPECT_EQ(context->m_States.m_bNvidia, nvidia ? 1 : 0);
        const std::string text = capture.Text();
        const size_t first = text.find("NVIDIA card\n");
        EXPECT_EQ(first != std::string::npos, nvidia) << text;
        if (nvidia)
        {
            // A second search that starts after the first match must fail, so one Init traces the
            // line only once.
            EXPECT_EQ(text.find("NVIDIA card", first + 1), std::string::npos);
        }
    }
    // The vendor and desktop are global, so they are reset here for the tests that run after this
    // one.
    SetDeviceVendorForTest(0);
    SetDesktopSizeForTest(0, 0);
}

TEST_F(StatesTest, PresetSetsItsListInOrderAndResetsTheFallbackColour)
{
    // A nonzero fallback colour is seeded, so the reset to 0 can be seen.
    context->m_States.m_nFallbackColor = 0x12345678;
    context->m_States.Preset();
    EXPECT_EQ(Calls(), kPresetCalls);
    EXPECT_EQ(context->m_States.m_nFallbackColor, 0u);
    EXPECT_EQ(device.Render(D3DRENDERSTATE_SPECULARENABLE), 0xDEADBEEFu)
        << "specular and fog are never touched";
    EXPECT_EQ(device.Render(D3DRENDERSTATE_FOGENABLE), 0xDEADBEEFu);
}

TEST_F(StatesTest, PolygonsWithoutMaterialTakeAdvancingFallbackColours)
{
    InitQuietly();
    // Each null binding adds 0x00102030 to the fallback colour and then uses it: from 0 (left by
    // InitQuietly's preset) this gives 0x102030, 0x204060, 0x306090. Its top byte is 0, so the
    // constant alpha is 0.
    for (uint32_t expected : {0x00102030u, 0x00204060u, 0x00306090u})
    {
        device.ClearCalls();
        context->m_States.ApplyMaterial(*context, nullptr, 0, 0);
        EXPECT_EQ(context->m_nConstantColor, expected);
        EXPECT_EQ(context->m_nConstantAlpha, 0u);
        EXPECT_EQ(context->m_bUseConstantColor, 1);
        EXPECT_EQ(Calls(),
                  (CallList{"stage 0 1=3", "render 15=0", "render 27=0", "render 14=1", "stage 0 2=2",
                            "stage 0 3=0", "stage 0 5=2", "stage 0 6=0", "stage 0 4=3"}));
    }
    // 0xFFFFFFF0 + 0x00102030 = 0x1_00102020, which keeps 0x00102020 in 32 bits.
    context->m_States.m_nFallbackColor = 0xFFFFFFF0u;
    context->m_States.ApplyMaterial(*context, nullptr, 0, 0);
    EXPECT_EQ(context->m_nConstantColor, 0x00102020u) << "wraps modulo 2^32";
    EXPECT_EQ(context->m_nConstantAlpha, 0u);
}

// Each case of ApplyMaterial: the calls its case names, in order, and the batch's colour rule.
TEST_F(StatesTest, ApplyMaterialBindsEachCase)
{
    InitQuietly();
    // The same value appears in decimal, 2147450687, as the render state value in the texture
    // factor case.
    const uint32_t colour2 = 0x7FFF7F3Fu; // (1, 0.5, 0.25, 0.5) converted
    CTexture* a8 = Texture(PF_A8R8G8B8, "a8");
    CTexture* a1 = Texture(PF_A1R5G5B5, "a1");
    CTexture* opaque = Texture(PF_R5G6B5, "565");
    const CallList disable12 = {"stage 1 1=1", "stage 1 4=1", "stage 2 1=1", "stage 2 4=1"};
    // The listed calls need only start the binding; useColour and useAlpha are the switches
    // expected afterwards, and constant is the colour expected when either switch is 1.
    struct Case
    {
        const char* name;
        uint32_t flags;
        CTexture* texture;
        CallList calls;
        uint8_t useColour, useAlpha; // 9: as before the binding
        uint32_t constant;           // checked when a switch is set
    } cases[] = {
        {"no texture", MATERIAL_OPACITY, nullptr, {"stage 0 1=3", "render 15=0"}, 0, 0, 0},
        {"additive with colour",
         MATERIAL_ADDITIVE | MATERIAL_COLOR,
         a8,
         {"texture 0", "stage 0 1=5", "render 27=1", "render 19=2", "render 20=2", "render 14=0"},
         1,
         9,
         colour2},
        {"additive",
         MATERIAL_ADDITIVE | MATERIAL_OPACITY,
         a1,
         {"texture 0", "stage 0 1=2", "render 27=1", "render 19=2", "render 20=2", "render 14=0"},
         0,
         9,
         0},
        {"texture factor", MATERIAL_TEXTURE_FACTOR | MATERIAL_OPACITY | MATERIAL_COLOR, a8,
         Join(Join({"texture 0", "stage 0 2=2", "stage 0 1=4", "stage 0 3=3", "stage 0 5=2", "stage 0 4=4",
                    "stage 0 6=3"},
                   disable12),
              {"render 60=2147450687", "render 27=1", "render 19=12", "render 20=6", "render 15=1",
               "render 24=1", "render 25=7"}),
         9, 9, 0},
        {"alpha channel", MATERIAL_OPACITY, a8,
         Join(Join({"texture 0", "stage 0 2=2", "stage 0 1=2", "stage 0 3=1", "stage 0 4=2", "stage 0 6=1"},
                   disable12),
              {"render 27=1", "render 19=2", "render 20=6"}),
         0, 0, 0},
        {"colour key",
         MATERIAL_OPACITY,
         a1,
         {"texture 0", "stage 0 1=4", "stage 0 4=3", "render 27=1", "render 19=5", "render 20=6",
          "render 15=1", "render 24=1", "render 25=7"},
         0,
         1,
         colour2},
        {"no alpha",
         0,
         opaque,
         {"texture 0", "stage 0 1=4", "stage 0 4=3", "render 27=1", "render 19=5", "render 20=6",
          "render 15=0"},
         0,
         1,
         colour2},
        {"subtractive binds by its other bits",
         MATERIAL_SUBTRACTIVE,
         opaque,
         {"texture 0", "stage 0 1=4", "stage 0 4=3", "render 27=1", "render 19=5", "render 20=6",
          "render 15=0"},
         0,
         1,
         colour2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The switches are seeded with 9 and the colour with a value no case produces, so a case
        // that leaves them alone shows 9, and a stale colour cannot pass.
        context->m_bUseConstantColor = 9;
        context->m_bUseConstantAlpha = 9;
        context->m_nConstantColor = 0x01020304u;
        device.ClearCalls();
        const CRenderMaterial m = Material(c.flags, c.texture);
        // The last two arguments, 7 and 8, differ from the zeros used elsewhere; no expectation
        // here depends on them.
        context->m_States.ApplyMaterial(*context, &m, 7, 8);
        EXPECT_TRUE(StartsWith(Calls(), c.calls));
        EXPECT_EQ(context->m_bUseConstantColor, c.useColour);
        EXPECT_EQ(context->m_bUseConstantAlpha, c.useAlpha);
        if (c.useColour == 1 || c.useAlpha == 1)
        {
            EXPECT_EQ(context->m_nConstantColor, c.constant);
            // The constant alpha is the colour's top byte: 0x7FFF7F3F gives 0x7F000000.
            EXPECT_EQ(context->m_nConstantAlpha, c.constant & 0xFF000000u);
        }
        if (c.texture)
        {
            // Every texture the fixture makes binds to the same device texture, fakeTexture.
            EXPECT_EQ(device.bound, &fakeTexture);
        }
    }
}

TEST_F(StatesTest, SelectMaterialDefersMaterialColoursAndAlphaChannels)
{
    InitQuietly();
    CTexture* a8 = Texture(PF_A8R8G8B8, "a8");
    CTexture* a4 = Texture(PF_A4R4G4B4, "a4");
    CTexture* a1 = Texture(PF_A1R5G5B5, "a1");
    CTexture* opaque = Texture(PF_R5G6B5, "565");
    struct Case
    {
        const char* name;
        uint32_t flags;
        CTexture* texture;
        // MATERIAL_DEFER or MATERIAL_DRAW_NOW; the cases pair colour flags and alpha formats with
        // the expected answer.
        int answer;
    } cases[] = {
        {"material colour", MATERIAL_COLOR, opaque, MATERIAL_DEFER},
        {"material colour without texture", MATERIAL_COLOR, nullptr, MATERIAL_DEFER},
        {"alpha channel", 0, a8, MATERIAL_DEFER},
        {"additive alpha channel", MATERIAL_ADDITIVE, a8, MATERIAL_DEFER},
        {"subtractive 4-bit alpha", MATERIAL_SUBTRACTIVE, a4, MATERIAL_DEFER},
        {"additive material colour", MATERIAL_COLOR | MATERIAL_ADDITIVE, opaque, MATERIAL_DRAW_NOW},
        {"subtractive", MATERIAL_SUBTRACTIVE, opaque, MATERIAL_DRAW_NOW},
        {"additive colour key", MATERIAL_ADDITIVE, a1, MATERIAL_DRAW_NOW},
        {"opaque", 0, opaque, MATERIAL_DRAW_NOW},
        {"opaque colour key", MATERIAL_OPACITY, a1, MATERIAL_DRAW_NOW},
        {"no texture", 0, nullptr, MATERIAL_DRAW_NOW},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device.ClearCalls();
        const CRenderMaterial m = Material(c.flags, c.texture);
        EXPECT_EQ(context->m_States.SelectMaterial(*context, &m, 0, 0), c.answer);
        if (c.answer == MATERIAL_DEFER)
        {
            EXPECT_TRUE(device.calls.empty()) << "nothing is bound for a deferred material";
        }
    }
    // The null material is the first binding in this test to take a fallback colour, so it gets
    // the first step from 0.
    EXPECT_EQ(context->m_States.SelectMaterial(*context, nullptr, 0, 0), MATERIAL_DRAW_NOW);
    EXPECT_EQ(context->m_nConstantColor, 0x00102030u);

    // Before deferring is switched on, a material colour is bound and drawn at once.
    context->m_States.m_nModeBits = 0;
    const CRenderMaterial m = Material(MATERIAL_COLOR, opaque);
    device.ClearCalls();
    EXPECT_EQ(context->m_States.SelectMaterial(*context, &m, 0, 0), MATERIAL_DRAW_NOW);
    EXPECT_TRUE(StartsWith(Calls(), {"texture 0", "stage 0 1=4", "stage 0 4=3", "render 27=1"}));
}

TEST_F(StatesTest, SelectMaterialBindsWhatItDrawsNow)
{
    InitQuietly();
    CTexture* a1 = Texture(PF_A1R5G5B5, "a1");
    CTexture* opaque = Texture(PF_R5G6B5, "565");
    struct Case
    {
        const char* name;
        uint32_t flags;
        CTexture* texture;
        // Gouraud and z-buffer are set per case before the call, and the opaque cases' calls
        // change with them.
        uint8_t gouraud, zBuffer;
        CallList calls;
    } cases[] = {
        {"additive",
         MATERIAL_ADDITIVE,
         a1,
         0,
         1,
         {"texture 0", "stage 0 1=2", "render 27=1", "render 19=2", "render 20=2", "render 14=0",
          "render 7=1"}},
        {"additive colour",
         MATERIAL_ADDITIVE | MATERIAL_COLOR,
         opaque,
         0,
         1,
         {"texture 0", "stage 0 1=5", "render 27=1", "render 19=2", "render 20=2", "render 14=0",
          "render 7=1"}},
        {"subtractive",
         MATERIAL_SUBTRACTIVE,
         opaque,
         0,
         0,
         {"texture 0", "stage 0 1=2", "render 27=1", "render 19=1", "render 20=4", "render 14=0",
          "render 7=0"}},
        {"opaque",
         0,
         opaque,
         0,
         1,
         {"texture 0", "render 27=0", "render 14=1", "render 7=1", "stage 0 1=2", "render 15=0"}},
        {"opaque gouraud without z",
         0,
         opaque,
         1,
         0,
         {"texture 0", "render 27=0", "render 14=0", "render 7=0", "stage 0 1=4", "render 15=0"}},
        {"opaque colour key",
         MATERIAL_OPACITY,
         a1,
         0,
         1,
         {"texture 0", "render 27=0", "render 14=1", "render 7=1", "stage 0 1=2", "render 27=0",
          "stage 0 4=4", "render 15=1", "render 24=1", "render 25=7"}},
        {"no texture", 0, nullptr, 0, 1, {"stage 0 1=3", "render 27=0"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        context->m_States.m_bGouraud = c.gouraud;
        context->m_States.m_bZBuffer = c.zBuffer;
        // Both switches are seeded with 1, so a binding that turns the constant colour off shows
        // 0.
        context->m_bUseConstantColor = 1;
        context->m_bUseConstantAlpha = 1;
        device.ClearCalls();
        const CRenderMaterial m = Material(c.flags, c.texture);
        EXPECT_EQ(context->m_States.SelectMaterial(*context, &m, 0, 0), MATERIAL_DRAW_NOW);
        EXPECT_TRUE(StartsWith(Calls(), c.calls));
        // The colour key binding uses an opaque white constant: colour 0xFFFFFFFF with alpha
        // 0xFF000000.
        if (c.flags & MATERIAL_OPACITY)
        {
            EXPECT_EQ(context->m_bUseConstantAlpha, 1);
            EXPECT_EQ(context->m_nConstantColor, 0xFFFFFFFFu);
            EXPECT_EQ(context->m_nConstantAlpha, 0xFF000000u);
        }
        else if (!(c.flags & MATERIAL_COLOR))
        {
            EXPECT_EQ(context->m_bUseConstantColor, 0);
        }
    }
}

TEST(ColorConversion, ToAndFromArgb)
{
    struct Case
    {
        CColor colour;
        uint32_t argb;
    } cases[] = {
        {{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
        {{-0.5f, 2.0f, 0.25f, 0.0f}, 0x00FFFF3Fu},
        {{1.2f, -0.1f, -0.001f, 0.999f}, 0xFEFFFF00u},
        {{1e20f, -1e20f, 0.0f, 0.0f}, 0x00FFFF00u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorToArgb(c.colour), c.argb) << std::hex << c.argb;
    CColor out;
    EXPECT_EQ(&ArgbToColor(0x80FF4000u, out), &out);
    // Each byte is multiplied by 0.003921569 (about 1/255), and the results are compared exactly
    // with that same product.
    EXPECT_EQ(out.r, 1.0f * 255.0f * 0.003921569f);
    EXPECT_EQ(out.a, 128.0f * 0.003921569f);
    EXPECT_EQ(out.b, 0.0f);
    // Every byte comes back as itself.
    for (uint32_t v = 0; v < 256; ++v)
    {
        // Each channel gets a different byte, so a mix-up of channels or a byte that changes on
        // the round trip would show for some v.
        const uint32_t argb = v << 24 | (255 - v) << 16 | v << 8 | (v ^ 0x5A);
        EXPECT_EQ(ColorToArgb(ArgbToColor(argb, out)), argb) << v;
    }
}

// What a binding shows depends on itself alone: for every pair of bindings (A, B), the states
// that B's polygons read are the same after A then B as after B alone. States that nothing reads
// (blend factors without blending, the alpha reference without the test, unused stage arguments,
// the texture factor and the constant colour when no stage reads them) are not compared.
TEST_F(StatesTest, BindingsDoNotInheritWhatEarlierBindingsLeft)
{
    InitQuietly();
    CTexture* a8 = Texture(PF_A8R8G8B8, "a8");
    CTexture* a1 = Texture(PF_A1R5G5B5, "a1");
    CTexture* opaque = Texture(PF_R5G6B5, "565");
    struct Binding
    {
        const char* name;
        bool select; // through SelectMaterial (drawn now), else ApplyMaterial
        bool null;
        uint32_t flags;
        CTexture* texture;
    };
    const std::vector<Binding> bindings = {
        {"null", false, true, 0, nullptr},
        {"no texture", false, false, MATERIAL_OPACITY, nullptr},
        {"additive colour", false, false, MATERIAL_ADDITIVE | MATERIAL_COLOR, a8},
        {"additive", false, false, MATERIAL_ADDITIVE, a1},
        {"texture factor", false, false, MATERIAL_TEXTURE_FACTOR | MATERIAL_OPACITY, a8},
        {"alpha channel", false, false, 0, a8},
        {"colour key", false, false, MATERIAL_OPACITY, a1},
        {"no alpha", false, false, 0, opaque},
        {"select additive", true, false, MATERIAL_ADDITIVE, a1},
        {"select subtractive", true, false, MATERIAL_SUBTRACTIVE | MATERIAL_COLOR, opaque},
        {"select opaque", true, false, 0, opaque},
        {"select colour key", true, false, MATERIAL_OPACITY, a1},
        {"select no texture", true, false, 0, nullptr},
    };
    // The device state after InitQuietly; restart returns to it before every binding sequence.
    const std::map<DWORD, DWORD> baseRender = device.render;
    const auto baseStages = device.stages;

    auto bind = [&](const Binding& b)
    {
        // The material colour (0.2, 0.4, 0.6, 0.8) makes a colour taken from the material visible
        // in the constant colour.
        const CRenderMaterial m = Material(b.flags, b.texture, {0.2f, 0.4f, 0.6f, 0.8f});
        const CRenderMaterial* material = b.null ? nullptr : &m;
        if (b.select)
        {
            EXPECT_EQ(context->m_States.SelectMaterial(*context, material, 0, 0), MATERIAL_DRAW_NOW);
        }
        else
            context->m_States.ApplyMaterial(*context, material, 0, 0);
    };
    // What B's polygons see, as text.
    auto seen = [&]()
    {
        // A render state never set reads 0xDEADBEEF; a stage 0 state reads the same, but an unset
        // later stage reads as disabled.
        auto rs = [&](DWORD s) { return device.Render(s, 0xDEADBEEF); };
        auto ts = [&](DWORD stage, DWORD s)
        { return device.Stage(stage, s, stage == 0 ? 0xDEADBEEF : D3DTOP_DISABLE); };
        std::string out;
        auto add = [&](const char* what, DWORD v)
        { out += std::string(what) + "=" + std::to_string(v) + " "; };
        bool readsDiffuse = false, readsFactor = false, readsTexture = false;
        auto alphaBlend = [](DWORD factor)
        {
            return factor == D3DBLEND_SRCALPHA || factor == D3DBLEND_INVSRCALPHA ||
                   factor == D3DBLEND_SRCALPHASAT || factor == D3DBLEND_BOTHSRCALPHA ||
                   factor == D3DBLEND_BOTHINVSRCALPHA;
        };
        // Returns the arguments an operation reads: one for SELECTARG1 or SELECTARG2, none for
        // DISABLE, and both otherwise. It also records whether the diffuse colour (CURRENT counts
        // as diffuse at stage 0), the texture factor or the texture is read.
        auto args = [&](DWORD op, DWORD arg1, DWORD arg2)
        {
            std::vector<DWORD> used;
            if (op == D3DTOP_SELECTARG1)
                used = {arg1};
            else if (op == D3DTOP_SELECTARG2)
                used = {arg2};
            else if (op != D3DTOP_DISABLE)
                used = {arg1, arg2};
            for (DWORD a : used)
            {
                readsDiffuse |= a == D3DTA_DIFFUSE || a == D3DTA_CURRENT;
                readsFactor |= a == D3DTA_TFACTOR;
                readsTexture |= a == D3DTA_TEXTURE;
            }
            return used;
        };
        const DWORD colorOp = ts(0, D3DTSS_COLOROP), alphaOp = ts(0, D3DTSS_ALPHAOP);
        add("colorop", colorOp);
        for (DWORD a : args(colorOp, ts(0, D3DTSS_COLORARG1), ts(0, D3DTSS_COLORARG2)))
            add("colorarg", a);
        const bool blend = rs(D3DRENDERSTATE_ALPHABLENDENABLE) != 0;
        const bool alphaTest = rs(D3DRENDERSTATE_ALPHATESTENABLE) != 0;
        // Alpha affects the picture only if the alpha test is on, or if blending uses a
        // source-alpha factor on either side; otherwise the alpha operation and alpha arguments
        // are left out.
        const bool alphaMatters =
            alphaTest ||
            (blend && (alphaBlend(rs(D3DRENDERSTATE_SRCBLEND)) || alphaBlend(rs(D3DRENDERSTATE_DESTBLEND))));
        if (alphaMatters)
        {
            add("alphaop", alphaOp);
            for (DWORD a : args(alphaOp, ts(0, D3DTSS_ALPHAARG1), ts(0, D3DTSS_ALPHAARG2)))
                add("alphaarg", a);
        }
        add("stage1", ts(1, D3DTSS_COLOROP));
        add("blend", blend);
        if (blend)
        {
            add("src", rs(D3DRENDERSTATE_SRCBLEND));
            add("dest", rs(D3DRENDERSTATE_DESTBLEND));
        }
        add("alphatest", alphaTest);
        if (alphaTest)
        {
            add("ref", rs(D3DRENDERSTATE_ALPHAREF));
            add("func", rs(D3DRENDERSTATE_ALPHAFUNC));
        }
        add("zwrite", rs(D3DRENDERSTATE_ZWRITEENABLE));
        add("zenable", rs(D3DRENDERSTATE_ZENABLE));
        if (readsFactor) add("factor", rs(D3DRENDERSTATE_TEXTUREFACTOR));
        if (readsTexture) add("texture", device.bound != nullptr);
        // When the constant colour is used, its alpha byte is compared only if alpha matters. When
        // it is not used and alpha matters, the constant-alpha switch decides.
        if (readsDiffuse)
        {
            add("useColour", context->m_bUseConstantColor);
            if (context->m_bUseConstantColor)
                add("colour", context->m_nConstantColor & (alphaMatters ? 0xFFFFFFFFu : 0x00FFFFFFu));
            else if (alphaMatters)
            {
                add("useAlpha", context->m_bUseConstantAlpha);
                if (context->m_bUseConstantAlpha) add("alpha", context->m_nConstantAlpha);
            }
        }
        return out;
    };
    // Puts back every state a binding can change (device states, bound texture, fallback colour
    // and the context's constant switches), so each sequence starts the same way.
    auto restart = [&]()
    {
        device.render = baseRender;
        device.stages = baseStages;
        device.bound = nullptr;
        context->m_States.m_nFallbackColor = 0;
        context->m_bUseConstantColor = 0;
        context->m_bUseConstantAlpha = 0;
        context->m_nConstantColor = 0;
        context->m_nConstantAlpha = 0;
    };
    // Each of the 13 bindings, as B, is compared after each of the 13 bindings as A (169 pairs)
    // with its picture when bound alone.
    for (const Binding& b : bindings)
    {
        restart();
        bind(b);
        const std::string alone = seen();
        for (const Binding& a : bindings)
        {
            restart();
            bind(a);
            context->m_States.m_nFallbackColor = 0; // the fallback colour advances by design
            bind(b);
            EXPECT_EQ(seen(), alone) << a.name << " then " << b.name;
        }
    }
}
