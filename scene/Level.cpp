/*
 * Holds a level's decors by name and builds one from a file. Load reads the level name and the
 * decor count, then passes each decor record to CDecor::Create and files the result with AddDecor.
 * The level owns its decors and frees them in DestroyDecors.
 */
#include "scene/Level.h"

#include "scene/Decor.h"
#include "scene/LevelFile.h"

#include <new>

namespace
{
bool g_recordsOnly = false;
}

void CLevel::SetRecordsOnly(bool recordsOnly) { g_recordsOnly = recordsOnly; }
bool CLevel::IsRecordsOnly() { return g_recordsOnly; }

CLevel::CLevel() : m_CurDecor(m_Decors.end()) {}

CLevel::~CLevel() { DestroyDecors(); }

void CLevel::DestroyDecors()
{
    for (auto& [name, decor] : m_Decors)
        delete decor;
    m_Decors.clear();
    // Clearing the map invalidates the old iterator, so it is reset to the new end.
    m_CurDecor = m_Decors.end();
    m_bHasCurDecor = false;
}

bool CLevel::Create(const char* levelName, const char* fileName)
{
    m_LevelName = levelName ? levelName : "";
    m_FileName = fileName ? fileName : "";
    return true;
}

bool CLevel::AddDecor(const std::string& name, CDecor* decor)
{
    // A duplicate name is refused and the first decor stays; the caller keeps the refused one.
    if (m_Decors.count(name))
        return false;
    m_Decors[name] = decor;
    return true;
}

bool CLevel::Load(const char* fileName, std::string& levelName, CLevel*& level)
{
    level = new (std::nothrow) CLevel;
    if (!level)
        return false;
    int file = LevelOpen(fileName);
    if (file == 0)
        return false;

    bool ok = true;
    LevelReadString(file, levelName);
    level->Create(levelName.c_str(), fileName);
    int32_t count = 0;
    LevelReadInt32(file, count);
    for (uint32_t i = 0; ok && i < uint32_t(count); ++i)
    {
        std::string name;
        CDecor* decor = nullptr;
        // On a failed decor read or a duplicate name, the decor is deleted here and the loop
        // stops.
        if (!CDecor::Create(file, name, decor, level) || !level->AddDecor(name, decor))
        {
            delete decor;
            ok = false;
        }
    }
    // A file that ends before the records it announces is not a level.
    if (LevelOverran(file))
        ok = false;
    LevelClose(file);
    return ok;
}
