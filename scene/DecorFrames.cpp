/*
 * Builds a decor's named frames and cameras from its scene file, then finds them by name.
 * LoadFrames reads the file into a CDbScene. It stores one frame per node, keyed by the node's
 * name in upper case, and appends one camera per scene camera, sized to the core's screen.
 * FindFrame upper-cases its argument, so frame lookups ignore case, while FindCamera compares
 * names exactly. Both lookups find nothing until LoadFrames has run.
 */
#include "scene/Decor.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectXException.h"
#include "scene/Level.h"
#include "scene/LevelFile.h"
#include "scene3d/DbScene.h"

#include <cctype>

namespace
{
std::string UpperCase(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The display size the cameras are set up for: the core's current one.
void DisplaySize(int32_t& width, int32_t& height)
{
    CCore* core = CCore::PeekCore();
    // Without a core, the cameras are set up for 640 by 480.
    width = core ? core->GetScreenWidth() : 640;
    height = core ? core->GetScreenHeight() : 480;
}
} // namespace

void CDecor::LoadFrames()
{
    m_CameraFrames.clear();
    // In records-only mode no scene is read, so the frame map stays empty and every FindFrame
    // fails.
    if (CLevel::IsRecordsOnly())
        return;

    CDbScene model;
    bool loaded = false;
    try
    {
        loaded = LoadDbFile(GetDataFileManager(), m_SceneFile.c_str(), model);
    }
    catch (const Aldane::CException&)
    {
        // A damaged file is a file that could not be loaded.
        loaded = false;
    }
    if (!loaded)
    {
        LogPrintf("Erreur( CDecor \\ LoadFrames ) : probleme de chargement de db !\n");
        return;
    }

    for (const auto& [name, node] : model.m_Nodes)
    {
        std::string key = UpperCase(name);
        // Erasing first makes the last of two nodes whose names match ignoring case win, because
        // emplace would keep the existing entry.
        m_CameraFrames.erase(key);
        m_CameraFrames.emplace(std::piecewise_construct, std::forward_as_tuple(key),
                               std::forward_as_tuple(RootFrame, node.m_Position, node.m_Rotation, node.m_Scale));
    }

    int32_t width, height;
    DisplaySize(width, height);
    for (const auto& entry : model.m_Cameras)
    {
        CCamera camera;
        camera.SetCenter(float(width) * 0.5f, float(height) * 0.5f);
        camera.SetViewport(CScreenRect(0, 0, width - 1, height - 1));
        camera.SetProjection(3.14159265f * 0.42222222f, width, height, width, height);
        const CDbCamera& record = entry.second;
        camera.Assign(record.m_Name, record.m_FieldOfView, record.m_Near, record.m_Far, record.m_Orientation,
                      record.m_Position);
        // The near and far planes that Assign took from the record are replaced by a fixed 50 and
        // 50000.
        camera.SetNear(50.0f);
        camera.SetFar(50000.0f);
        m_Cameras.push_back(camera);
    }
}

bool CDecor::FindFrame(const std::string& name, CFrame& frame) const
{
    auto it = m_CameraFrames.find(UpperCase(name));
    if (it == m_CameraFrames.end())
    {
        frame = CFrame();
        return false;
    }
    frame = it->second;
    return true;
}

CCamera* CDecor::FindCamera(const std::string& name)
{
    for (CCamera& camera : m_Cameras)
        if (camera.m_Name == name)
            return &camera;
    return nullptr;
}
