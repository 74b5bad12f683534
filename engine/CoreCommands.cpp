// The core command queue: requests that change what the frame shows are queued and run at the
// start of the next frame, in posting order, before any phase. The command index survives from
// frame to frame, so that a video start, which ends the loop of its frame, leaves the commands
// after it for the next frame.
#include "core/Core.h"

#include "core/Log.h"
#include "core/ScriptHost.h"
#include "engine/CoreParts.h"
#include "movie/MovieItem.h"
#include "platform/system/Process.h"
#include "scene/Interface.h"
#include "scene/Level.h"
#include "scene/SaveManager.h"
#include "scene/Scene.h"
#include "scene/Screen.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
std::string Decimal(long long value) { return std::to_string(value); }

const std::string& Argument(const CCoreCommand& command, size_t index)
{
    static const std::string empty;
    return index < command.m_Arguments.size() ? command.m_Arguments[index] : empty;
}

int32_t Number(const CCoreCommand& command, size_t index)
{
    return static_cast<int32_t>(std::strtol(Argument(command, index).c_str(), nullptr, 10));
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Posting

bool CCore::PostLoadLevel(const char* file)
{
    m_Commands.emplace_back(CORE_COMMAND_LOAD_LEVEL, std::initializer_list<const char*>{file ? file : ""});
    return true;
}

void CCore::PostSetCurLevel(const char* level, const char* decor, const char* scene, const char* camera)
{
    m_Commands.emplace_back(CORE_COMMAND_SET_LEVEL, std::initializer_list<const char*>{
                                                        level ? level : "", decor ? decor : "", scene ? scene : "",
                                                        camera ? camera : ""});
}

bool CCore::PostDestroyLevel(const char* name)
{
    m_Commands.emplace_back(CORE_COMMAND_DESTROY_LEVEL, std::initializer_list<const char*>{name ? name : ""});
    return true;
}

void CCore::PostDestroyAllLevel()
{
    m_Commands.emplace_back(CORE_COMMAND_DESTROY_ALL_LEVELS, std::initializer_list<const char*>{});
}

void CCore::PostOpenPage(CScriptObject* page)
{
    // The command carries a handle of the page, which the table gives back when it runs.
    uint32_t handle = ++m_nLastPageHandle;
    if (handle == 0)
        handle = ++m_nLastPageHandle;
    m_PostedPages[handle] = page;
    const std::string text = Decimal(handle);
    m_Commands.emplace_back(CORE_COMMAND_OPEN_PAGE, std::initializer_list<const char*>{text.c_str()});
}

void CCore::PostClosePage()
{
    if (m_pPage)
        m_pPage->RequestClose();
    m_Commands.emplace_back(CORE_COMMAND_CLOSE_PAGE, std::initializer_list<const char*>{});
}

void CCore::PostRecreateDisplay()
{
    m_Commands.emplace_back(CORE_COMMAND_RECREATE_DISPLAY, std::initializer_list<const char*>{});
}

bool CCore::StartVideo(const char* name, int32_t x, int32_t y, int32_t width, int32_t height, const char* subTitles)
{
    const std::string sx = Decimal(x), sy = Decimal(y), sw = Decimal(width), sh = Decimal(height);
    m_Commands.emplace_back(CORE_COMMAND_PLAY_VIDEO,
                            std::initializer_list<const char*>{name ? name : "", sx.c_str(), sy.c_str(), sw.c_str(),
                                                               sh.c_str(), subTitles ? subTitles : ""});
    return true;
}

void CCore::StopVideo() { m_Commands.emplace_back(CORE_COMMAND_STOP_VIDEO, std::initializer_list<const char*>{}); }

// ---------------------------------------------------------------------------------------------
// The command loop

void CCore::RunCommands()
{
    for (size_t position = m_nCommandIndex; !m_Commands.empty() && position < m_Commands.size(); ++position)
    {
        // Asked to end (a stop signal): the loop gives way, so that the frame ends and the message
        // pump closes the window, also while the handlers keep posting (a page that opens itself
        // again would otherwise hold this loop for ever).
        if (StopRequestPending())
            break;
        // A handler may post: the queue may move, so the command is copied first.
        const CCoreCommand command = m_Commands[position];
        ++m_nCommandIndex;
        if (RunCommand(command, position))
            break;
    }
    if (m_nCommandIndex == m_Commands.size())
    {
        m_Commands.clear();
        m_nCommandIndex = 0;
    }
}

bool CCore::RunCommand(const CCoreCommand& command, size_t position)
{
    switch (command.m_nKind)
    {
    case CORE_COMMAND_OPEN_PAGE: OpenPage(static_cast<int32_t>(position)); break;
    case CORE_COMMAND_CLOSE_PAGE: ClosePage(); break;
    case CORE_COMMAND_PLAY_VIDEO: return PlayVideo(command);
    case CORE_COMMAND_STOP_VIDEO: EndVideo(); break;
    case CORE_COMMAND_LOAD_LEVEL: LoadLevel(command); break;
    case CORE_COMMAND_SET_LEVEL: SelectLevel(command); break;
    case CORE_COMMAND_DESTROY_LEVEL:
    case CORE_COMMAND_DESTROY_ALL_LEVELS: DestroyLevels(command); break;
    case CORE_COMMAND_RECREATE_DISPLAY: RecreateDisplay(); break;
    default: break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Videos

bool CCore::PlayVideo(const CCoreCommand& command)
{
    OnVideoStart();
    int32_t x = Number(command, 1), y = Number(command, 2);
    int32_t width = Number(command, 3), height = Number(command, 4);
    const std::string& subTitles = Argument(command, 5);

    if (m_bVideoPlaying)
    {
        LogPrintf("Erreur( CCore \\ PlayVideo ) : Erreur une video est déja en lecture. !\n");
        return false;
    }
    if (m_pCurInterface)
        m_pCurInterface->StopDialog();
    bool levelSaved = false;
    if (CLevel* level = GetCurLevel(); level && !m_pPage)
    {
        level->SaveWarpState();
        if (m_pSaveManager)
            m_pSaveManager->CaptureThumbnail();
        m_LevelToDestroy.clear();
        m_bLevelStateSaved = true;
        levelSaved = true;
    }

    m_bVideoPlaying = true;
    m_bVideoFinished = false;
    // The name goes into a buffer of 260 bytes, upper-cased.
    char name[260];
    std::snprintf(name, sizeof name, "%s", Argument(command, 0).c_str());
    for (char* p = name; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    if (width == -1)
        width = m_nScreenWidth;
    if (height == -1)
        height = m_nScreenHeight;

    // A video that does not start leaves the level as it was: the saved place is not restored
    // (that would reload the level) and no item is kept.
    auto fail = [this, levelSaved](const char* line) {
        LogPrintf("%s", line);
        m_bVideoPlaying = false;
        if (levelSaved)
            m_bLevelStateSaved = false;
        return false;
    };
    std::unique_ptr<CMovieItem> item(NewMovieItem());
    if (!item)
        return fail("Erreur( CCore \\ PlayVideo ) : Erreur allocation objet video. !\n");
    int32_t script = -1;
    if (levelSaved)
    {
        if (CScene* scene = PeekCurScene())
            script = scene->GetScript();
    }
    else if (m_pCurInterface)
        script = m_pCurInterface->GetScript();
    item->SetScript(script);

    EndTransition();
    if (!item->Create(name, &m_Window, name, float(x), float(y), float(width), float(height), true, true))
        return fail("Erreur( CCore \\ PlayVideo ) : Erreur creation objet video. !\n");
    // An item whose playing never started is still held: it gives way to the new one.
    if (m_pVideo)
    {
        m_pVideo->Stop();
        delete m_pVideo;
    }
    m_pVideo = item.release();

    if (!subTitles.empty() && m_pMainInterface && m_pMainInterface->m_bSubTitles)
    {
        m_pVideo->m_fSubTitleBaseTime = m_fSubTitleBaseTime;
        m_pVideo->SetSubTitles(subTitles.c_str(), 1, nullptr);
    }
    if (m_pDialog)
    {
        m_pDialog->PauseSound("Music");
        m_bMusicPausedByVideo = true;
    }
    else
        m_bMusicPausedByVideo = false;

    m_bVideoPlaying = m_pVideo->Play();
    NoteSightChange();
    // A movie that does not play (its file could not be opened) leaves the level as it was, as
    // a failed creation does: restoring the saved place would reload the level and its scripts.
    if (!m_bVideoPlaying && levelSaved)
        m_bLevelStateSaved = false;
    return true;
}

void CCore::EndVideo()
{
    if (m_bVideoPlaying)
    {
        NoteSightChange();
        m_bVideoPlaying = false;
        if (m_pVideo)
        {
            m_pVideo->Stop();
            if (m_pScriptHost)
                m_pScriptHost->PostActionNotify(m_pVideo->GetScript(), m_pVideo->GetName().c_str(), "End", nullptr,
                                                0);
            delete m_pVideo;
            m_pVideo = nullptr;
            if (m_pScriptHost)
                m_pScriptHost->CenterMouse();
        }
    }
    m_bLevelStateSaved = false;
    if (m_pDialog && m_bMusicPausedByVideo)
        m_pDialog->ResumeSound("Music");
    OnVideoEnd();
}

// ---------------------------------------------------------------------------------------------
// Levels

void CCore::LoadLevel(const CCoreCommand& command)
{
    const std::string& file = Argument(command, 0);
    std::string name;
    CLevel* level = nullptr;
    if (!CLevel::Load(file.c_str(), name, level))
    {
        delete level;
        char line[260];
        std::snprintf(line, sizeof line, "Erreur( CCore \\ LoadLevel ) : Erreur lecture level %s. !", file.c_str());
        LogPrintf("%s", line);
        return;
    }
    if (m_Levels.count(name))
    {
        m_LevelToDestroy = name;
        DestroyPendingLevel();
    }
    m_Levels[name] = level;
}

void CCore::SelectLevel(const CCoreCommand& command)
{
    if (!SetCurLevel(Argument(command, 0).c_str()))
        return;
    m_bLevelChangePending = true;
    CLevel* level = GetCurLevel();
    const char* decor = level ? level->GetCurDecorName() : nullptr;
    const char* scene = level ? level->GetCurSceneName() : nullptr;
    m_PrevDecor = decor ? decor : "";
    m_PrevScene = scene ? scene : "";
    m_PendingDecor = Argument(command, 1);
    m_PendingScene = Argument(command, 2);
    m_PendingCamera = Argument(command, 3);
}

void CCore::DestroyLevels(const CCoreCommand& command)
{
    if (command.m_nKind == CORE_COMMAND_DESTROY_LEVEL)
    {
        const std::string& name = Argument(command, 0);
        if (!m_Levels.count(name))
        {
            LogPrintf("Erreur( CCore \\ DestroyLevel ) : Erreur handle curseur invalide !\n");
            return;
        }
        m_LevelToDestroy = name;
    }
    else
        m_LevelToDestroy.clear();
    m_bDestroying = true;
    if (IsCurLevel())
        DestroyPendingLevel();
    m_bDestroying = false;
}
