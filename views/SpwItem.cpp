/*
 * Reads and writes the level-file record of a "CSpwItem" item, and holds the process-wide switch
 * for sprite hover and click handling. Loader fills a SpwItemRecord with the header fields, then
 * the animation blocks through ReadAnimation, then the default animation name. WriteData emits the
 * same fields in the same order. Reads fold their success into one flag, so later fields are still
 * attempted after a failure. Destroyer makes the random animation scheduler forget the record's
 * events before deleting the record.
 */
#include "views/SpwItem.h"

#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"
#include "views/RandomAnimScheduler.h"

#include <algorithm>
#include <new>

namespace
{
// The fewest bytes an event and an animation block take in the file.
constexpr int64_t kEventBytes = 12;
// Adds up to 71 bytes.
constexpr int64_t kAnimationBytes = 4 + 4 + 7 * 4 + 3 + 7 * 4 + 4;

// The byte is read even after an earlier failure, and ok carries that failure forward. A byte of 2
// therefore gives false, just like 0.
bool ReadFlag(int file, bool& flag, bool ok)
{
    uint8_t b = 0;
    ok = LevelReadByte(file, b) && ok;
    flag = b == 1;
    return ok;
}

bool ReadAnimation(int file, SpwItemRecord& record)
{
    std::string name;
    bool ok = LevelReadString(file, name);
    SpwAnimation anim;
    ok = ReadFlag(file, anim.m_bDefault, ok);
    ok = ReadFlag(file, anim.m_bHasStart, ok);
    ok = ReadFlag(file, anim.m_bHasLoop, ok);
    ok = ReadFlag(file, anim.m_bHasEnd, ok);
    for (int32_t* v : {&anim.m_StartFirst, &anim.m_StartLast, &anim.m_LoopFirst, &anim.m_LoopLast,
                       &anim.m_LoopCount, &anim.m_EndFirst, &anim.m_EndLast})
        ok = LevelReadInt32(file, *v) && ok;
    ok = ReadFlag(file, anim.m_bNotifyStart, ok);
    ok = ReadFlag(file, anim.m_bNotifyLoop, ok);
    ok = ReadFlag(file, anim.m_bNotifyEnd, ok);
    // A failed allocation returns at once, so this block's animation is never stored in the table.
    anim.m_pSoundSet.reset(new (std::nothrow) CItemSoundSet);
    if (!anim.m_pSoundSet)
        return false;
    ok = anim.m_pSoundSet->Load(file) && ok;
    int32_t events = 0;
    ok = LevelReadInt32(file, events) && ok;
    // A count cannot announce more events than the bytes left hold.
    const int32_t readable = ok ? LevelBoundedCount(file, events, kEventBytes) : 0;
    // If 5 events are announced but only 3 fit in the bytes left, readable is 3: those 3 are still
    // read, and ok becomes false.
    ok = ok && readable == std::max(events, 0);
    for (int32_t i = 0; i < readable; ++i)
    {
        SpwAnimEvent e;
        e.m_Animation = name;
        bool read = LevelReadString(file, e.m_Name);
        read = LevelReadInt32(file, e.m_Chance) && read;
        read = LevelReadInt32(file, e.m_Delay) && read;
        if (!read)
        {
            ok = false;
            break;
        }
        // Events from every block go into one list on the record, in file order, each tagged with
        // its block's name.
        record.m_Events.push_back(std::move(e));
    }
    // A later block of the same name replaces the earlier.
    record.m_Animations[name] = std::move(anim);
    return ok;
}
} // namespace

bool CSpwItem::RegisterLoader()
{
    return CItem::AddLoader("CSpwItem", CSpwItem::Loader, CSpwItem::Creater, CSpwItem::Destroyer, 88);
}

bool CSpwItem::Loader(int file, void** data)
{
    auto* record = new (std::nothrow) SpwItemRecord;
    if (!record)
        return false;
    *data = record;
    bool ok = LevelReadString(file, record->m_Name);
    ok = LevelReadString(file, record->m_SpriteFile) && ok;
    int32_t count = 0;
    ok = LevelReadInt32(file, count) && ok;
    uint8_t interactive = 0;
    ok = LevelReadByte(file, interactive) && ok;
    record->m_bInteractive = interactive == 1;
    ok = LevelReadInt32(file, record->m_Behaviour) && ok;
    // A count cannot announce more blocks than the bytes left hold.
    const int32_t readable = ok ? LevelBoundedCount(file, count, kAnimationBytes) : 0;
    ok = ok && readable == std::max(count, 0);
    // Unlike events, blocks stop at the first one that fails to read.
    for (int32_t i = 0; ok && i < readable; ++i)
        ok = ReadAnimation(file, *record);
    // Read only when everything before it succeeded.
    ok = ok && LevelReadString(file, record->m_DefaultAnimation);
    return ok;
}

void CSpwItem::Destroyer(void* data, CScene*)
{
    auto* record = static_cast<SpwItemRecord*>(data);
    // Tics started by the record's events end with it.
    if (record)
        CRandomAnimScheduler::Get().ForgetEvents(&record->m_Events);
    delete record;
}

std::string CSpwItem::WriteData(const SpwItemData& data)
{
    CLevelWriter out;
    out.String(data.name);
    out.String(data.spriteFile);
    // The count comes from the vector's size, narrowed to int32_t.
    out.Int32(int32_t(data.animations.size()));
    out.Byte(data.interactive);
    out.Int32(data.behaviour);
    for (const SpwItemData::Animation& a : data.animations)
    {
        out.String(a.name);
        // Loader treats only exactly 1 as set, so each value should be 0 or 1 to read back as
        // written.
        for (uint8_t b : {a.isDefault, a.hasStart, a.hasLoop, a.hasEnd})
            out.Byte(b);
        for (int32_t v : {a.startFirst, a.startLast, a.loopFirst, a.loopLast, a.loopCount, a.endFirst, a.endLast})
            out.Int32(v);
        for (uint8_t b : {a.notifyStart, a.notifyLoop, a.notifyEnd})
            out.Byte(b);
        CItemSoundSet::Write(out, a.sounds);
        out.Int32(int32_t(a.events.size()));
        for (const SpwItemData::Event& e : a.events)
        {
            out.String(e.name);
            out.Int32(e.chance);
            out.Int32(e.delay);
        }
    }
    out.String(data.defaultAnimation);
    return out.Bytes();
}

namespace
{
// When this is off, Update makes a focused item let go of the mouse.
bool g_spritesEnabled = true;
}

void CSpwItem::EnableSprites(bool on) { g_spritesEnabled = on; }
bool CSpwItem::IsSpritesEnabled() { return g_spritesEnabled; }
