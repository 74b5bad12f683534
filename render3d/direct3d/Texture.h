// Textures of the 3D path: pictures read from the "tga\" folder into DirectDraw surfaces, with a
// black-and-white checkerboard standing in for a picture that is missing or cannot be read.
#pragma once
#include "display/DirectDrawSurface.h"
#include "display/Surface.h"

#include <cstdint>
#include <istream>
#include <string>

struct CDbMaterial;

class CTexture
{
  public:
    CTexture() = default;
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // Takes the material's texture name and loads "tga\" + that name (LoadTextureSurface).
    void Load(const CDbMaterial& material);

    std::string m_Name;
    CDirectDrawSurface m_Surface; // what the device samples
    CMemorySurface m_Memory;      // for the software path's own use
    uint32_t m_nState = 0;
    bool m_bPicture = false; // the picture was read (else the checkerboard stands in)
};

// Fills the surface from "tga\" + name, read through the core's file manager: on the Direct3D
// path as a managed texture (in the display's format, or a8r8g8b8 when the picture has more
// than one bit of alpha), on the software path in r5g6b5 in system memory. An empty name, a
// missing file or a picture that cannot be read give a 32 x 32 checkerboard of squares of 2
// pixels in the core's texture format. DirectDraw failures throw as surfaces do. Answers whether
// the picture was read.
bool LoadTextureSurface(const std::string& name, CDirectDrawSurface& surface);

// The surface format and creation flags of a texture whose picture is in pictureFormat: on the
// Direct3D path the display format when the picture's alpha is narrower than 2 bits, else
// a8r8g8b8, as a managed texture; on the software path r5g6b5 in system memory.
CPixelFormat TextureSurfaceFormat(const CPixelFormat& pictureFormat, bool hardware,
                                  const CPixelFormat& displayFormat, uint32_t& creationFlags);

// Decodes the TGA picture of the stream (TgaDecoder) into picture, in the picture's own size and
// format. False, with picture left empty, when the stream holds no picture that can be read or
// one larger than the device's textures.
bool DecodeTexturePicture(std::istream& in, CMemorySurface& picture);
