// The software rasterizer of the mesh path, which draws into the render context's system-memory
// target and z-buffer. Only its depth mode is here so far; the rasterizer itself comes with the
// software mesh path.
#pragma once
#include "display/PixelFormat.h"

#include <cstdint>

class CSoftRasterizer
{
  public:
    // The depth format of the z mode: 0x86, 0x806 and 0x1006 give z16, 0x106 z32, 0x206 d16,
    // 0x406 d32, any other mode the unknown format. The output is also the result.
    CPixelFormat& GetZFormat(CPixelFormat& out) const;

    uint32_t m_nZMode = 0x106;
};
