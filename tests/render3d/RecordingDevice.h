// A Direct3D device that records every call the render context makes, with its arguments (the
// vertices of each DrawPrimitive copied), and keeps the states it was given so that tests can
// ask what a state is after a run of calls. It draws nothing.
#pragma once
#include "platform/ddraw/Direct3D.h"
#include "render3d/direct3d/Vertices.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace render3dtest
{
// The kinds of call the device records; each DeviceCall carries one, and Text() picks its format
// from it.
enum class CallKind
{
    RenderState,
    StageState,
    Texture,
    Draw,
    BeginScene,
    EndScene,
    Transform,
};

// One recorded call: only the fields its kind uses are set, the others keep the defaults below, so
// tests and Text() read each kind's own fields.
struct DeviceCall
{
    explicit DeviceCall(CallKind k) : kind(k) {}

    CallKind kind;
    DWORD stage = 0;
    DWORD type = 0;
    DWORD value = 0;
    IDirect3DTexture2* texture = nullptr;
    DWORD primitive = 0, format = 0, flags = 0;
    // Draw only: a copy of the drawn vertices, so later changes to the caller's buffer leave the
    // record as it was drawn.
    std::vector<CBatchVertex> vertices;
    D3DMATRIX matrix{};

    // "render 27=1", "stage 0 1=3", "texture", "draw 6", "begin", "end".
    std::string Text() const
    {
        char text[64];
        // Each formatting case writes into the buffer and falls through to the return at the end;
        // begin and end return their literal at once.
        switch (kind)
        {
        case CallKind::RenderState:
            std::snprintf(text, sizeof text, "render %u=%u", type, value);
            break;
        case CallKind::StageState:
            std::snprintf(text, sizeof text, "stage %u %u=%u", stage, type, value);
            break;
        case CallKind::Texture:
            std::snprintf(text, sizeof text, "texture %u", stage);
            break;
        case CallKind::Draw:
            std::snprintf(text, sizeof text, "draw %zu", vertices.size());
            break;
        case CallKind::BeginScene:
            return "begin";
        case CallKind::EndScene:
            return "end";
        case CallKind::Transform:
            std::snprintf(text, sizeof text, "transform %u", type);
            break;
        }
        return text;
    }
};

class RecordingDevice final : public IDirect3DDevice3
{
  public:
    uint32_t AddRef() override { return ++m_Refs; }
    // Never drops below 1 and never frees the object, since the device lives in the fixture;
    // releasing the last reference answers 1.
    uint32_t Release() override { return m_Refs > 1 ? --m_Refs : 1; } // owned by the test
    HRESULT AddViewport(IDirect3DViewport3*) override { return D3D_OK; }
    HRESULT SetCurrentViewport(IDirect3DViewport3*) override { return D3D_OK; }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK, LPVOID) override { return D3D_OK; }

    HRESULT BeginScene() override
    {
        calls.emplace_back(CallKind::BeginScene);
        return D3D_OK;
    }
    HRESULT EndScene() override
    {
        calls.emplace_back(CallKind::EndScene);
        return D3D_OK;
    }
    // Recorded in `calls` and kept in `render`, so a second value for the same state replaces the
    // first in `render` while both calls stay in the list.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        DeviceCall c(CallKind::RenderState);
        c.type = state;
        c.value = value;
        calls.push_back(c);
        render[state] = value;
        return D3D_OK;
    }
    // Reads back what was given (0 for a state never set); not recorded as a call.
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        if (!value) return DDERR_INVALIDPARAMS;
        *value = Render(state, 0);
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override
    {
        DeviceCall c(CallKind::StageState);
        c.stage = stage;
        c.type = state;
        c.value = value;
        calls.push_back(c);
        // Keyed by stage and state together, so the same state on two stages is kept apart.
        stages[{stage, state}] = value;
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirect3DTexture2* texture) override
    {
        DeviceCall c(CallKind::Texture);
        c.stage = stage;
        c.texture = texture;
        calls.push_back(c);
        // `bound` holds the texture of the last SetTexture on any stage; the stage itself is kept
        // only in the call record.
        bound = texture;
        return D3D_OK;
    }
    // Recorded with its matrix; the state named by failTransform answers a failure.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        DeviceCall c(CallKind::Transform);
        c.type = state;
        // A null matrix is still recorded, with the zeroed matrix of the default DeviceCall.
        if (matrix) c.matrix = *matrix;
        calls.push_back(c);
        // The call is recorded before the answer is chosen, so a failing transform still shows in
        // `calls`.
        return DWORD(state) == failTransform ? DDERR_UNSUPPORTED : D3D_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD format, LPVOID vertices, DWORD count,
                          DWORD flags) override
    {
        DeviceCall c(CallKind::Draw);
        c.primitive = type;
        c.format = format;
        c.flags = flags;
        // The pointer is read as `count` CBatchVertex values whatever `format` says; that count is
        // what Text() prints for the draw.
        const auto* v = static_cast<const CBatchVertex*>(vertices);
        c.vertices.assign(v, v + count);
        calls.push_back(std::move(c));
        return D3D_OK;
    }

    // The state last given, or `unset` when none was.
    DWORD Render(DWORD state, DWORD unset = 0xDEADBEEF) const
    {
        // GetRenderState passes 0 here; tests calling this directly get the default instead, which
        // tells a state never set apart from one set to 0.
        auto it = render.find(state);
        return it == render.end() ? unset : it->second;
    }
    // The same lookup as Render for a (stage, state) pair in `stages`.
    DWORD Stage(DWORD stage, DWORD state, DWORD unset = 0xDEADBEEF) const
    {
        auto it = stages.find({stage, state});
        return it == stages.end() ? unset : it->second;
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const DeviceCall& c : calls)
            out.push_back(c.Text());
        return out;
    }
    std::vector<const DeviceCall*> Draws() const
    {
        // Pointers into `calls`, valid only until the list changes, by a new recorded call or by
        // ClearCalls.
        std::vector<const DeviceCall*> out;
        for (const DeviceCall& c : calls)
            if (c.kind == CallKind::Draw) out.push_back(&c);
        return out;
    }
    // Empties only the call list; `render`, `stages` and `bound` keep their values, so states set
    // before the clear stay readable.
    void ClearCalls() { calls.clear(); }

    // The transform state that SetTransform answers with DDERR_UNSUPPORTED.
    DWORD failTransform = 0;

    std::vector<DeviceCall> calls;
    std::map<DWORD, DWORD> render;
    std::map<std::pair<DWORD, DWORD>, DWORD> stages;
    IDirect3DTexture2* bound = nullptr;

  private:
    // Starts at 1 for the reference the test fixture holds.
    uint32_t m_Refs = 1;
};
// A viewport that keeps the last description it was given.
class RecordingViewport final : public IDirect3DViewport3
{
  public:
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Keeps the description and counts the sets, so tests can check both the last viewport and how
    // often one was set.
    HRESULT SetViewport2(D3DVIEWPORT2* viewport) override
    {
        last = *viewport;
        ++sets;
        return D3D_OK;
    }
    // Hands back the last stored description, all zeros if none was set.
    HRESULT GetViewport2(D3DVIEWPORT2* viewport) override
    {
        *viewport = last;
        return D3D_OK;
    }
    HRESULT Clear2(DWORD, D3DRECT*, DWORD, DWORD, D3DVALUE, DWORD) override { return D3D_OK; }

    D3DVIEWPORT2 last{};
    int sets = 0;
};
} // namespace render3dtest
