// A panorama face buffer: the face as a Direct3D texture and the face in system memory for
// software drawing. The panorama shares six of them; the core's square texture buffers are
// five more.
#pragma once
#include "display/DirectDrawSurface.h"
#include "display/Surface.h"

class CPanoramaFace
{
public:
    CPanoramaFace() = default;
    CPanoramaFace(const CPanoramaFace&) = delete;
    CPanoramaFace& operator=(const CPanoramaFace&) = delete;

    // Releases both surfaces.
    void Release()
    {
        texture.Release();
        memory.Release();
    }

    CDirectDrawSurface texture;
    CMemorySurface memory;
};

// The six shared face buffers of the panorama.
CPanoramaFace* GetPanoramaFaces();
