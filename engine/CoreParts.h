// The services a core owns, made with it (CCore's constructor) and reached through the core's
// reference members of the same names. They are listed in the order the core declares those
// members, so they are made and destroyed in the order they would be as members.
#pragma once
#include "core/Core.h"
#include "core/GameParts.h"
#include "core/ScriptHost.h"
#include "display/FontManager.h"
#include "display/PixelFormat.h"
#include "display/Window.h"
#include "math3d/Camera.h"
#include "math3d/Math3D.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "views/PanoramaFace.h"

#include <cstdint>
#include <memory>
#include <string>

// A square texture buffer of the 3D path.
struct CTextureBuffer
{
    std::string m_Name;
    CPanoramaFace m_Surface;
    int32_t m_nValue = 0;
};

// Deletes the game's database through the game's parts that made it.
struct CDataBaseDelete
{
    CGameParts* m_pParts = GetGameParts();
    void operator()(CDataBase* base) const { m_pParts->DeleteDataBase(base); }
};

struct CCoreParts
{
    // The file list sets the core's game version.
    explicit CCoreParts(CCore* core)
        : m_FileManager([](int major, int minor, int build, void* owner)
                        { static_cast<CCore*>(owner)->SetGameVersion(major, minor, build); },
                        core)
    {
    }

    CCamera m_ScreenCamera;
    CCamera m_PageCamera;
    CPixelFormat m_ScreenFormat;
    CPixelFormat m_TextureFormat;
    CPixelFormat m_TextureFormat2;
    CTextureBuffer m_TextureBuffers[5];
    CDirectDrawWindow m_Window;
    CFontManager m_FontManager;
    CQuaternion m_PendingOrientation;
    C3DVector m_PendingPosition{0.0f, 0.0f, 0.0f};
    // The script host, from the maker the script library installs; null without it.
    std::unique_ptr<CScriptHost> m_pScriptHost{GetScriptHostMaker() ? GetScriptHostMaker()() : nullptr};
    // The game's database, from the game's parts; null without them.
    std::unique_ptr<CDataBase, CDataBaseDelete> m_pDataBase{GetGameParts() ? GetGameParts()->NewDataBase() : nullptr};
    CStringManager m_StringManager;
    CFileManager m_FileManager;
};
