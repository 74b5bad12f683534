#include "render3d/direct3d/World3D.h"

#include "core/Core.h"
#include "platform/files/Reader.h"
#include "render3d/direct3d/RenderContext.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"

CWorld3D::CWorld3D(const char* fileName, CRenderContext* owner)
    : m_pOwner(owner), m_Name(fileName ? fileName : "")
{
}

bool CWorld3D::Load()
{
    CCore* core = CCore::GetCore();
    CFileManager* files = core ? core->GetFileManager() : nullptr;
    std::istream* in =
        files ? files->OpenStream(m_Name.c_str(), FILE_STREAM_IN | FILE_STREAM_BINARY) : nullptr;
    if (!in) return false;
    CDbScene scene;
    try
    {
        CStreamSource source(*in);
        CReader reader(source);
        scene.Load(reader);
    }
    catch (...)
    {
        files->CloseStream(in);
        throw;
    }
    files->CloseStream(in);

    for (const auto& [name, material] : scene.m_Materials)
    {
        if (material.m_TextureName.empty() || !m_pOwner) continue;
        auto [entry, added] = m_pOwner->m_Textures.try_emplace(material.m_TextureName);
        if (added) entry->second.Load(material);
    }
    return true;
}
