// The render context's software rasterizer lives with its routine families.
#pragma once
#include "render3d/software/SoftRasterizer.h"
