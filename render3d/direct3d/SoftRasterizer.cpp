/*
 * Maps the rasterizer's z mode to a depth pixel format, writing it into the caller's object and
 * returning that same object; unlisted modes clear it.
 */
#include "render3d/direct3d/SoftRasterizer.h"

CPixelFormat& CSoftRasterizer::GetZFormat(CPixelFormat& out) const
{
    switch (m_nZMode)
    {
    case 0x86:
    case 0x806:
    case 0x1006:
        out = CPixelFormat::FromId(PF_Z16);
        break;
    case 0x106:
        out = CPixelFormat::FromId(PF_Z32);
        break;
    case 0x206:
        out = CPixelFormat::FromId(PF_D16);
        break;
    case 0x406:
        out = CPixelFormat::FromId(PF_D32);
        break;
    default:
        out.Clear();
        break;
    }
    return out;
}
