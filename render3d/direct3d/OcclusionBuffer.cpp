// The occlusion buffer's test.
#include "render3d/direct3d/OcclusionBuffer.h"

int COcclusionBuffer::Test(float, float, float, float, float) const { return 1; }
