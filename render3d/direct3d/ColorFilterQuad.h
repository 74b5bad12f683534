// The colour filter's Direct3D path, installed in the display's screen hooks by the core.
#pragma once
#include <cstdint>

// Adds the colour (its alpha byte has no effect) to the whole back buffer: one screen-sized quad
// through the core's render context. Nothing without a Direct3D device or a render context.
void DrawColorFilterQuad(uint32_t colour);
