// Level files: level-dump (the level as the reader reads it) and level-build (a level file from a
// text description).
//
// Description of a level file (see DescText.h for the token rules). Records nest by keyword:
//
//   level NAME
//   decor NAME db=DBNAME
//     scene NAME type=T script=FILE volume=V        (type 0 panorama, 1 without view, 2 fixed view)
//       item NAME type=TYPENAME [size=N] [data=HEX] FIELDS...
//       sound NAME volume= pan= pitch= chance= delay=
//     end                                           (closes the scene)
//     sound NAME ...                                (a sound outside a scene: the decor's ambience)
//
// A "sound" line belongs to the open scene, or to the decor when no scene is open ("end", "decor"
// and "scene" close the open scene). Scenes of type 1 carry no ambience in the file: their sounds
// are not written. Item fields by type (the record's own name is the item's unless recname= is
// given; data= replaces the type data by the given bytes, size= writes another data size):
//   CWarpItem       panorama=FILE
//   CZoneItem       corners=12 floats decor= scene= camera= staged=0|1 movie= view=
//   CViewItem       orientation=x,y,z,w position=x,y,z fov=RADIANS
//   CFixedViewItem  picture=FILE third=TEXT
//   CSpwItem        file=SPRITEFILE interactive=BYTE behaviour=N default=ANIMATION, then
//     anim NAME default= start=FIRST,LAST loop=FIRST,LAST loops=N end=FIRST,LAST notify=S,L,E
//          (default and the phase presence and notify flags are bytes; a phase given is present)
//     animsounds volume= pitch= chance= min= max= delay= names=A,B   (the last anim's sounds)
//     event NAME chance= delay=                                       (the last anim's events)
#include "tools/datatool/Datatool.h"
#include "tools/datatool/DescText.h"
#include "platform/system/Text.h"

#include "scene/Level.h"
#include "scene/LevelDump.h"
#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"
#include "views/ItemLoaders.h"
#include "views/SpwItem.h"
#include "views/ViewItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <algorithm>
#include <iostream>
#include <memory>

namespace datatool
{
namespace
{
std::string Hex(const DescLine& l, const std::string& text)
{
    auto digit = [&](char c) {
        const int value = HexValue(c);
        if (value < 0)
            l.Error("'data' is not hexadecimal");
        return value;
    };
    if (text.size() % 2)
        l.Error("'data' needs whole bytes");
    std::string out;
    for (size_t i = 0; i < text.size(); i += 2)
        out.push_back(char(digit(text[i]) * 16 + digit(text[i + 1])));
    return out;
}

uint8_t Byte(const DescLine& l, const std::string& key, uint8_t fallback = 0)
{
    uint32_t v = l.U32(key, fallback);
    if (v > 255)
        l.Error("'" + key + "' is a byte");
    return uint8_t(v);
}

// The item being built, with its sprite-warp data while it is one.
struct OpenItem
{
    LevelItem* item = nullptr;
    std::unique_ptr<SpwItemData> spw;
};

void FinishItem(OpenItem& open)
{
    if (open.item && open.spw)
        open.item->data = CSpwItem::WriteData(*open.spw);
    open = OpenItem();
}

void StartItem(const DescLine& l, LevelItem& item, OpenItem& open)
{
    item.name = l.Name();
    item.typeName = l.Text("type");
    if (!l.Has("type"))
        l.Error("'item' needs type=");
    if (l.Has("size"))
    {
        item.sizeGiven = true;
        item.size = l.Int("size");
    }
    std::string recname = l.Text("recname", item.name);
    const std::string& t = item.typeName;
    if (l.Has("data"))
    {
        l.Allow({"type", "size", "data"});
        item.data = Hex(l, l.Text("data"));
    }
    else if (t == "CWarpItem")
    {
        l.Allow({"type", "size", "recname", "panorama"});
        WarpItemRecord r;
        r.m_Name = recname;
        r.m_PanoramaFile = l.Text("panorama");
        item.data = CWarpItem::WriteData(r);
    }
    else if (t == "CZoneItem")
    {
        l.Allow({"type", "size", "recname", "corners", "decor", "scene", "camera", "staged", "movie", "view"});
        ZoneItemRecord r;
        r.m_Name = recname;
        std::vector<float> corners = l.Floats("corners", 12, std::vector<float>(12, 0.0f));
        std::copy(corners.begin(), corners.end(), r.m_Corners);
        r.m_Decor = l.Text("decor");
        r.m_Scene = l.Text("scene");
        r.m_Camera = l.Text("camera");
        r.m_Staged = Byte(l, "staged", l.Has("movie") || l.Has("view") ? 1 : 0);
        r.m_Movie = l.Text("movie");
        r.m_View = l.Text("view");
        item.data = CZoneItem::WriteData(r);
    }
    else if (t == "CViewItem")
    {
        l.Allow({"type", "size", "recname", "orientation", "position", "fov"});
        ViewItemRecord r;
        r.m_Name = recname;
        std::vector<float> q = l.Floats("orientation", 4, {0, 0, 0, 1});
        r.m_Orientation.Set(q[0], q[1], q[2], q[3]);
        std::vector<float> p = l.Floats("position", 3, {0, 0, 0});
        r.m_Position = C3DVector(p[0], p[1], p[2]);
        r.m_Fov = l.Float("fov");
        item.data = CViewItem::WriteData(r);
    }
    else if (t == "CFixedViewItem")
    {
        l.Allow({"type", "size", "recname", "picture", "third"});
        FixedViewItemRecord r;
        r.m_Name = recname;
        r.m_PictureFile = l.Text("picture");
        r.m_Third = l.Text("third");
        item.data = CFixedViewItem::WriteData(r);
    }
    else if (t == "CSpwItem")
    {
        l.Allow({"type", "size", "recname", "file", "interactive", "behaviour", "default"});
        open.spw = std::make_unique<SpwItemData>();
        open.spw->name = recname;
        open.spw->spriteFile = l.Text("file");
        open.spw->interactive = Byte(l, "interactive");
        open.spw->behaviour = l.Int("behaviour");
        open.spw->defaultAnimation = l.Text("default");
    }
    else
        l.Error("type '" + t + "' needs data=");
    open.item = &item;
}

void Range(const DescLine& l, const std::string& key, uint8_t& present, int32_t& first, int32_t& last)
{
    if (!l.Has(key))
        return;
    std::vector<uint32_t> v = l.U32s(key);
    if (v.size() != 2)
        l.Error("'" + key + "' needs FIRST,LAST");
    present = 1;
    first = int32_t(v[0]);
    last = int32_t(v[1]);
}

LevelDescription BuildLevel(const std::string& text)
{
    LevelDescription level;
    bool named = false;
    LevelDecor* decor = nullptr;
    LevelScene* scene = nullptr;
    OpenItem open;
    SpwItemData::Animation* anim = nullptr;
    const std::vector<DescLine> lines = ParseDescription(text);
    if (lines.empty())
        throw DescError("the description is empty");
    for (const DescLine& l : lines)
    {
        const std::string& k = l.keyword;
        if (k != "anim" && k != "animsounds" && k != "event")
        {
            FinishItem(open);
            anim = nullptr;
        }
        if (k == "level")
        {
            l.Allow({});
            if (named)
                l.Error("a second 'level'");
            level.name = l.Name();
            named = true;
        }
        else if (k == "decor")
        {
            l.Allow({"db"});
            level.decors.emplace_back();
            decor = &level.decors.back();
            decor->name = l.Name();
            decor->dbName = l.Text("db");
            scene = nullptr;
        }
        else if (k == "scene")
        {
            l.Allow({"type", "script", "volume"});
            if (!decor)
                l.Error("'scene' outside a decor");
            decor->scenes.emplace_back();
            scene = &decor->scenes.back();
            scene->name = l.Name();
            scene->type = l.Int("type");
            scene->script = l.Text("script");
            scene->volume = l.Float("volume", 100.0f);
        }
        else if (k == "end")
        {
            l.Allow({});
            if (!scene)
                l.Error("'end' without a scene");
            scene = nullptr;
        }
        else if (k == "item")
        {
            if (!scene)
                l.Error("'item' outside a scene");
            scene->items.emplace_back();
            StartItem(l, scene->items.back(), open);
        }
        else if (k == "sound")
        {
            l.Allow({"volume", "pan", "pitch", "chance", "delay"});
            if (!decor)
                l.Error("'sound' outside a decor");
            LevelSound s;
            s.name = l.Name();
            s.volume = l.Int("volume", 100);
            s.pan = l.Int("pan");
            s.pitch = l.Int("pitch");
            s.chance = l.Int("chance", 100);
            s.delay = l.Int("delay");
            (scene ? scene->sounds : decor->sounds).push_back(s);
        }
        else if (k == "anim")
        {
            l.Allow({"default", "start", "loop", "loops", "end", "notify"});
            if (!open.spw)
                l.Error("'anim' outside a CSpwItem item");
            open.spw->animations.emplace_back();
            anim = &open.spw->animations.back();
            anim->name = l.Name();
            anim->isDefault = Byte(l, "default");
            Range(l, "start", anim->hasStart, anim->startFirst, anim->startLast);
            Range(l, "loop", anim->hasLoop, anim->loopFirst, anim->loopLast);
            Range(l, "end", anim->hasEnd, anim->endFirst, anim->endLast);
            anim->loopCount = l.Int("loops");
            if (l.Has("notify"))
            {
                std::vector<uint32_t> n = l.U32s("notify");
                if (n.size() != 3 || n[0] > 255 || n[1] > 255 || n[2] > 255)
                    l.Error("'notify' needs three bytes");
                anim->notifyStart = uint8_t(n[0]);
                anim->notifyLoop = uint8_t(n[1]);
                anim->notifyEnd = uint8_t(n[2]);
            }
        }
        else if (k == "animsounds")
        {
            l.Allow({"volume", "pitch", "chance", "min", "max", "delay", "names"});
            if (!anim)
                l.Error("'animsounds' outside an anim");
            CItemSoundSet::Data& s = anim->sounds;
            s.volume = l.Int("volume", 100);
            s.pitch = l.Int("pitch");
            s.chance = l.Int("chance", 100);
            s.minDistance = l.Float("min", 100.0f);
            s.maxDistance = l.Float("max", 1000.0f);
            s.delay = l.Int("delay", -1);
            s.names = l.Texts("names");
        }
        else if (k == "event")
        {
            l.Allow({"chance", "delay"});
            if (!anim)
                l.Error("'event' outside an anim");
            anim->events.push_back(SpwItemData::Event{l.Name(), l.Int("chance", 100), l.Int("delay")});
        }
        else
            l.Error("unknown keyword '" + k + "'");
    }
    FinishItem(open);
    return level;
}

int LevelDump(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage("level-dump");
    RegisterItemLoaders();
    CLevel::SetRecordsOnly(true);
    SetHostFiles(true);
    std::string name;
    CLevel* raw = nullptr;
    bool ok = CLevel::Load(args[0].c_str(), name, raw);
    std::unique_ptr<CLevel> level(raw);
    if (!ok)
    {
        std::vector<unsigned char> bytes;
        if (!ReadWholeFile(args[0], bytes))
            return Fail("level-dump", CannotRead(args[0]));
        return Fail("level-dump", args[0] + ": not a level file, or a damaged one");
    }
    DumpLevel(std::cout, *level);
    std::cout.flush();
    return std::cout ? 0 : 1;
}

int LevelBuild(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage("level-build");
    std::vector<unsigned char> text;
    if (!ReadWholeFile(args[0], text))
        return Fail("level-build", CannotRead(args[0]));
    std::string bytes;
    try
    {
        bytes = WriteLevel(BuildLevel(std::string(text.begin(), text.end())));
    }
    catch (const DescError& e)
    {
        return Fail("level-build", args[0] + ": " + e.what());
    }
    if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
        return Fail("level-build", CannotWrite(args[1]));
    return 0;
}

Register g_dump("level-dump", "FILE", LevelDump);
Register g_build("level-build", "DESC OUT", LevelBuild);
} // namespace
} // namespace datatool
