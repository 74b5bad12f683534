// The hierarchical depth buffer that the geometry stage asks whether a screen rectangle at a
// given nearest depth can still be seen. Only the question is here: a buffer that has been given
// no depths hides nothing.
#pragma once

class COcclusionBuffer
{
  public:
    // Non-zero when something of the rectangle (screen pixels, bounds inclusive) at the nearest
    // 1/z of w may still be seen.
    int Test(float left, float top, float right, float bottom, float w) const;
};
