#include "views/WarpRenderer.h"

WarpRasterizerState& GetWarpRasterizerState()
{
    static WarpRasterizerState state;
    return state;
}

void CWarpRenderer::SelectRoutine(uint32_t)
{
    // No routine of the family exists yet: nothing is selected, and the caller draws nothing.
    WarpRasterizerState& state = GetWarpRasterizerState();
    state.polygon = nullptr;
    state.trapezoid = nullptr;
    state.span = nullptr;
    state.routineName = "";
}
