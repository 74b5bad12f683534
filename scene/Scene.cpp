/*
 * Loads a scene from a level file and owns its item records. Create reads the type, name, script
 * file and ambience volume, makes the matching scene class and calls Init. It then reads each item
 * record through CItem::Create, files it with AddItem, and reads the ambience last. Release undoes
 * this in order: the script first, then each live item, then each record's data through its type's
 * destroyer, then the record itself.
 */
#include "scene/Scene.h"

#include "core/Core.h"
#include "core/Log.h"
#include "core/ScriptHost.h"
#include "scene/Decor.h"
#include "scene/Level.h"
#include "scene/LevelFile.h"

#include <new>

CScene::CScene() = default;

CScene::~CScene() { CScene::Release(); }

bool CScene::Init(CDecor* decor, const char* name, const char* scriptFile, float volume)
{
    CCore* core = CCore::PeekCore();
    CScriptHost* scripts = core ? core->GetScriptHost() : nullptr;
    // Without a script the fields are set directly, so the scene still carries its name, script
    // file and volume.
    if (CLevel::IsRecordsOnly() || !scripts || !scripts->GetLuaState())
    {
        // Levels read for their records alone, or where no script state is open (the tools),
        // load no script.
        m_Name = name ? name : "";
        m_ScriptFile = scriptFile ? scriptFile : "";
        m_fValue = volume;
    }
    else if (!CScriptObject::Create(name, scriptFile, volume))
    {
        LogPrintf("Erreur( CScene \\ Create ):Erreur appel fonction de base !\n");
        return false;
    }
    // -1 marks that no script update has run yet, so the first Update passes an elapsed time of 0.
    m_LastScriptUpdate = -1;
    m_pDecor = decor;
    return true;
}

bool CScene::AddItem(ITEM* item)
{
    if (!item)
    {
        LogPrintf("Erreur( CScene \\ AddItem ):Pointeur d'item invalide !\n");
        return false;
    }
    m_Items.push_back(item);
    return true;
}

void CScene::Release()
{
    CScriptObject::Release();
    m_SpriteWarps.clear();
    m_OtherItems.clear();
    m_Views.clear();
    m_pViewItem = nullptr;
    for (ITEM* item : m_Items)
    {
        if (item->m_pItem)
        {
            item->m_pItem->Release();
            delete item->m_pItem;
            item->m_pItem = nullptr;
        }
        CItem::Destroyer(item->m_TypeName.c_str(), item->m_pData, this);
        delete item;
    }
    m_Items.clear();
}

namespace
{
// Frees a record that the scene does not keep, with the type's record when its Loader made one.
void FreeRecord(ITEM* item, CScene* scene)
{
    // Unlike Release, the destroyer runs here only when the record holds data and its type has a
    // loader.
    if (item->m_pData && CItem::HasLoader(item->m_TypeName.c_str()))
        CItem::Destroyer(item->m_TypeName.c_str(), item->m_pData, scene);
    delete item;
}
} // namespace

bool CScene::Create(int file, std::string& name, CScene*& scene, CDecor* decor)
{
    int32_t type = 0;
    if (!LevelReadInt32(file, type))
    {
        LogPrintf("Erreur( CScene \\ Create ):Erreur type de scene !\n");
        return false;
    }
    // Type 2 makes a fixed-view scene, and 0, 1 and any other value make a view scene.
    if (type == 2)
        scene = new (std::nothrow) CFixedViewScene;
    else
        scene = new (std::nothrow) CViewScene;
    if (!scene)
    {
        LogPrintf("Erreur( CScene \\ Create ):Erreur allocation objet scene impossible !\n");
        return false;
    }
    // From here on, a failure leaves the made scene in scene for the caller to free.
    scene->m_Type = type;

    std::string script;
    LevelReadString(file, name);
    LevelReadString(file, script);

    float volume = 0.0f;
    if (!LevelReadFloat(file, volume))
    {
        LogPrintf("Erreur( CScene \\ Create ):Erreur lecture volume d'ambiance !\n");
        return false;
    }
    // A negative volume becomes 0, so -0.5 is read as 0.
    if (volume < 0.0f)
        volume = 0.0f;

    if (!scene->Init(decor, name.c_str(), script.c_str(), volume))
    {
        LogPrintf("Erreur( CScene \\ Create ):Erreur création scéne !\n");
        return false;
    }

    int32_t count = 0;
    LevelReadInt32(file, count);
    // A negative count cast to unsigned becomes large, and the remaining-bytes check below then
    // ends the read with a failure at the end of the file.
    for (uint32_t i = 0; i < uint32_t(count); ++i)
    {
        // A count beyond the end of the file: the records are missing, not empty.
        if (LevelRemaining(file) <= 0)
        {
            LogPrintf("Erreur( CSceneLoader \\ Create ):Erreur lecture item !\n");
            return false;
        }
        if (decor)
            decor->UpdateSound();
        ITEM* item = new (std::nothrow) ITEM();
        if (!item)
        {
            LogPrintf("Erreur( CScene \\ Create ):Erreur allocation structre ITEM !\n");
            return false;
        }
        // An unreadable record is freed and skipped, and the scene keeps loading the remaining
        // records.
        if (!CItem::Create(file, item))
        {
            LogPrintf("Erreur( CSceneLoader \\ Create ):Erreur lecture item !\n");
            FreeRecord(item, scene);
            continue;
        }
        if (!scene->AddItem(item))
        {
            LogPrintf("Erreur( CScene \\ Create ):Erreur ajout item -> scene !\n");
            FreeRecord(item, scene);
            return false;
        }
    }

    // Scenes of type 1 have no ambience in the file.
    if (type != 1 && !scene->m_Ambience.Load(file))
    {
        LogPrintf("Erreur( CSceneLoader \\ ReadAmbiance ):Erreur lecture ambiance !\n");
        return false;
    }
    return true;
}
