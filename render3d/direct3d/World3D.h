// A 3D world built from one .db file, created and owned by the render context.
//
// Only what the render context needs is here so far: the world is made with its file name and
// owner, and loading reads the file and enters its textures into the context's texture map. Its
// materials, meshes, frame trees, cameras and lights, and its drawing, come with the 3D world.
#pragma once
#include <string>

class CRenderContext;

class CWorld3D
{
  public:
    CWorld3D(const char* fileName, CRenderContext* owner);
    CWorld3D(const CWorld3D&) = delete;
    CWorld3D& operator=(const CWorld3D&) = delete;

    // Reads the data file of the world's name: false when it cannot be opened (nothing changes).
    // Each material's texture that the context does not hold yet is entered and loaded. A file
    // the .db reader refuses throws its exception; the file is closed on every path.
    bool Load();

    CRenderContext* m_pOwner;
    std::string m_Name;
};
