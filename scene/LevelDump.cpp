/*
 * Writes a level as indented text. DumpLevel walks the decors, each decor's scenes and each
 * scene's item records. A scene's ambience sounds follow its items, and a decor's ambience follows
 * its scenes. DumpSounds and Indent serve both depths.
 */
#include "scene/LevelDump.h"

#include "scene/Decor.h"
#include "scene/Level.h"
#include "scene/Scene.h"

#include <cstdio>
#include <string>

namespace
{
std::string Number(double value)
{
    char text[64];
    // %g keeps numbers short: 0.5 prints as 0.5 and 100 as 100, without trailing zeros.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void Indent(std::ostream& out, int depth)
{
    // Two blanks per depth: depth 3 gives six.
    for (int i = 0; i < depth; ++i)
        out << "  ";
}

void DumpSounds(std::ostream& out, const CSceneSoundSet& sounds, int depth)
{
    // Entries are keyed by index; only the entry itself is printed.
    for (const auto& [index, e] : sounds.GetEntries())
    {
        Indent(out, depth);
        out << "sound " << e.name << " volume=" << Number(e.volume) << " pan=" << Number(e.pan)
            << " pitch=" << Number(e.pitch) << " chance=" << Number(e.chance) << " delay=" << Number(e.delay)
            << "\n";
    }
}
} // namespace

void DumpLevel(std::ostream& out, const CLevel& level)
{
    out << "level " << level.GetName() << "\n";
    for (const auto& [decorName, decor] : level.GetDecors())
    {
        Indent(out, 1);
        out << "decor " << decorName << " db=" << decor->GetSceneFile() << "\n";
        for (const auto& [sceneName, scene] : decor->GetScenes())
        {
            Indent(out, 2);
            out << "scene " << sceneName << " type=" << scene->GetType() << " script=" << scene->GetScriptFile()
                << " volume=" << Number(scene->GetValue()) << "\n";
            for (const ITEM* item : scene->GetItemRecords())
            {
                Indent(out, 3);
                out << "item " << item->m_Name << " type=" << item->m_TypeName << " size=" << item->m_DataSize
                    << "\n";
            }
            DumpSounds(out, scene->GetAmbience(), 3);
        }
        DumpSounds(out, decor->GetAmbience(), 2);
    }
}
