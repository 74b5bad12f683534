/*
 * Plays scene ambiences and sprite-warp sound effects. Scene sets load their entries, and Activate
 * pushes the set onto a per-name stack in one file-wide registry and creates any sound the manager
 * lacks. Refresh replays only the names whose stack top is this set. Deactivate removes the set's
 * latest push per entry and destroys the sounds it created, and the destructor strips any pushes
 * still left. Item sets load their parameters and names, and Attach creates their sounds. Update
 * then either moves a playing sound or, after the delay and with the chance, plays a random one,
 * while Reset arms an immediate play.
 */
#include "views/SoundSet.h"

#include "platform/system/Random.h"
#include "scene/LevelFile.h"
#include "scene/LevelWriter.h"
#include "scene/Scene.h"
#include "sound/SoundCategory.h"
#include "sound/SoundManager.h"
#include "sound/SoundStartup.h"

#include <algorithm>
#include <cctype>

namespace
{
// The longest sound name: the names pass through a 256-byte buffer.
constexpr size_t MAX_SOUND_NAME = 255;
// The fewest bytes an entry takes in the file: a scene sound (an empty name and five numbers),
// an item sound name (an empty string).
constexpr int64_t SCENE_SOUND_BYTES = 6 * 4;
constexpr int64_t ITEM_SOUND_NAME_BYTES = 4;
// Loop count and loop flag of a sound played without end.
constexpr int32_t ENDLESS_LOOPS = 255;

// The ambience registry: sound name -> the sets that activated it, the latest last.
std::map<std::string, std::vector<const CSceneSoundSet*>>& Registry()
{
    // Built on first use and shared by every scene set. It stores raw pointers, so a set must
    // leave it before it is destroyed.
    static std::map<std::string, std::vector<const CSceneSoundSet*>> registry;
    return registry;
}

// The same rule as the tics: the draw is 0 to 100, and a chance of 100 always passes.
bool ChancePasses(int32_t chance) { return chance >= CrtRand() % 101; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Scene sound sets

CSceneSoundSet::~CSceneSoundSet()
{
    // A set that goes while it still drives sounds leaves the registry with them.
    auto& registry = Registry();
    for (auto it = registry.begin(); it != registry.end();)
    {
        auto& stack = it->second;
        // Removes every occurrence of this set, then drops the name once no set remains, so
        // GetRegistrySize counts only names in use.
        stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
        it = stack.empty() ? registry.erase(it) : std::next(it);
    }
    m_Entries.clear();
}

bool CSceneSoundSet::Load(int file)
{
    m_Entries.clear();
    int32_t count = 0;
    if (!LevelReadInt32(file, count))
        return false;
    // readable can be below count; only readable entries are read, and the check after the loop
    // fails the load.
    int32_t readable = LevelBoundedCount(file, count, SCENE_SOUND_BYTES);
    for (int32_t i = 0; i < readable; ++i)
    {
        Entry e;
        bool ok = LevelReadString(file, e.name);
        // Names are cut to 255 characters and lower-cased, so every registry key and manager name
        // taken from the file is in lower case.
        if (e.name.size() > MAX_SOUND_NAME)
            e.name.resize(MAX_SOUND_NAME);
        for (char& c : e.name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // Each read comes before "&& ok", so it still runs after an earlier failure and keeps the
        // file position in step.
        ok = LevelReadInt32(file, e.volume) && ok;
        ok = LevelReadInt32(file, e.pan) && ok;
        ok = LevelReadInt32(file, e.pitch) && ok;
        ok = LevelReadInt32(file, e.chance) && ok;
        ok = LevelReadInt32(file, e.delay) && ok;
        if (!ok)
            return false;
        // Entries are keyed by their position in the file, and those stored before a failed entry
        // stay.
        m_Entries[i] = e;
    }
    // More entries announced than the file holds: the set ends with the file.
    if (readable < count)
    {
        // The file is left at its end.
        LevelSeek(file, LevelEnd(file));
        return false;
    }
    return true;
}

void CSceneSoundSet::Activate(CSoundManagerEx* manager)
{
    // Without a manager nothing is taken (and the deactivation gives nothing back).
    if (!manager)
        return;
    for (auto& [index, e] : m_Entries)
    {
        // Each entry pushes once, so two entries with one name push twice, and Deactivate removes
        // one push per entry, which keeps the counts balanced.
        Registry()[e.name].push_back(this);
        const char* name = e.name.c_str();
        // created is true only when this set made the sound. A sound that already existed is
        // configured here but never destroyed by this set.
        e.created = !manager->IsSndExist(name) && manager->CreateSound(name, name, SOUND_AMBIENT, false, true);
        if (manager->IsSndExist(name))
        {
            manager->SetSoundVolume(name, static_cast<uint32_t>(e.volume));
            manager->SetSoundPanning(name, e.pan);
            manager->SetSoundPitch(name, e.pitch);
        }
        // Refresh starts each entry's delay from its first call.
        e.last = -1;
    }
}

void CSceneSoundSet::Deactivate(CSoundManagerEx* manager)
{
    if (!manager)
        return;
    auto& registry = Registry();
    for (auto& [index, e] : m_Entries)
    {
        auto found = registry.find(e.name);
        if (found != registry.end())
        {
            // This set's own latest activation of the name goes, wherever it stands.
            auto& stack = found->second;
            // The search runs from the back so the latest push goes. std::next(mine).base() is the
            // forward iterator of that same element.
            auto mine = std::find(stack.rbegin(), stack.rend(), this);
            if (mine != stack.rend())
                stack.erase(std::next(mine).base());
            if (stack.empty())
                registry.erase(found);
        }
        if (e.created)
        {
            manager->DestroySound(e.name.c_str());
            e.created = false;
        }
    }
}

bool CSceneSoundSet::Drives(const std::string& name) const
{
    auto found = Registry().find(name);
    return found != Registry().end() && !found->second.empty() && found->second.back() == this;
}

void CSceneSoundSet::Refresh(CSoundManagerEx* manager, int32_t now)
{
    if (!manager)
        return;
    for (auto& [index, e] : m_Entries)
    {
        const char* name = e.name.c_str();
        // A sound that could not be made has nothing to play.
        if (!Drives(e.name) || !manager->IsSndExist(name) || manager->IsSndPlaying(name))
            continue;
        if (e.last == -1)
            e.last = now;
        // The delay is in seconds and the clock in ms: a delay of 3 waits 3000 ms. The product is
        // taken in 64 bits.
        if (int64_t(now) - e.last < int64_t(e.delay) * 1000)
            continue;
        if (ChancePasses(e.chance))
        {
            // Only chance 100 with delay 0 loops. While the loop plays, IsSndPlaying skips the
            // entry, so it is never restarted on top of itself.
            if (e.chance == 100 && e.delay == 0)
                manager->PlaySound(name, ENDLESS_LOOPS, true);
            else
                manager->PlaySound(name, 1, false);
        }
        // The delay restarts after every attempt, so a failed chance waits a full delay again.
        e.last = -1;
    }
}

std::vector<const CSceneSoundSet*> CSceneSoundSet::GetRegistryStack(const std::string& name)
{
    auto found = Registry().find(name);
    // The stack is returned as a copy.
    return found == Registry().end() ? std::vector<const CSceneSoundSet*>() : found->second;
}

size_t CSceneSoundSet::GetRegistrySize() { return Registry().size(); }

// ---------------------------------------------------------------------------------------------
// Item sound sets

CItemSoundSet::CItemSoundSet() : m_Params{} {}

bool CItemSoundSet::Load(int file)
{
    bool ok = LevelReadInt32(file, m_Volume);
    ok = LevelReadInt32(file, m_Pitch) && ok;
    ok = LevelReadInt32(file, m_Chance) && ok;
    ok = LevelReadFloat(file, m_MinDistance) && ok;
    ok = LevelReadFloat(file, m_MaxDistance) && ok;
    ok = LevelReadInt32(file, m_Delay) && ok;
    m_bOncePerStart = false;
    m_bMayLoop = true;
    // Delay -2 becomes 0 and never loops, and -1 becomes 0 with one play per animation start. Any
    // other value is kept in seconds.
    if (m_Delay == -2)
    {
        m_Delay = 0;
        m_bMayLoop = false;
    }
    else if (m_Delay == -1)
    {
        m_Delay = 0;
        m_bOncePerStart = true;
    }
    int32_t count = 0;
    ok = LevelReadInt32(file, count) && ok;
    // Names are read only when every header value was read.
    int32_t readable = ok ? LevelBoundedCount(file, count, ITEM_SOUND_NAME_BYTES) : 0;
    for (int32_t i = 0; ok && i < readable; ++i)
    {
        std::string name;
        ok = LevelReadString(file, name);
        if (name.size() > MAX_SOUND_NAME)
            name.resize(MAX_SOUND_NAME);
        if (ok)
            m_Names[name] = 0;
    }
    if (ok && readable < count)
    {
        LevelSeek(file, LevelEnd(file));
        ok = false;
    }
    return ok;
}

void CItemSoundSet::Write(CLevelWriter& out, const Data& data)
{
    out.Int32(data.volume);
    out.Int32(data.pitch);
    out.Int32(data.chance);
    out.Float(data.minDistance);
    out.Float(data.maxDistance);
    out.Int32(data.delay);
    // Write stores the delay as given and the count before the names, in the order Load reads
    // them.
    out.Int32(int32_t(data.names.size()));
    for (const std::string& name : data.names)
        out.String(name);
}

void CItemSoundSet::Attach(CSoundManagerEx* manager, CScene* scene)
{
    for (auto& [name, mark] : m_Names)
    {
        if (scene)
            scene->GetSpriteSoundNames()[name] = name;
        if (manager && !manager->IsSndExist(name.c_str()))
            manager->CreateSound(name.c_str(), name.c_str(), SOUND_SFX3D, false, true);
        mark = 0;
    }
}

void CItemSoundSet::InitParams()
{
    CSoundManager& library = GetSoundLibrary();
    library.Init3DParams(&m_Params);
    library.Set3DConeAngles(&m_Params, 0, 0);
    library.Set3DConeOrientation(&m_Params, 0.0f, 0.0f, -m_MaxDistance);
    library.Set3DConeOutsideVolume(&m_Params, 100);
    library.Set3DMaxDistance(&m_Params, m_MaxDistance);
    library.Set3DMinDistance(&m_Params, m_MinDistance);
    library.Set3DPosition(&m_Params, 0.0f, 0.0f, 0.0f);
}

void CItemSoundSet::PlaceParams(const C3DVector& position)
{
    CSoundManager& library = GetSoundLibrary();
    library.Set3DPosition(&m_Params, position.x, position.y, position.z);
    library.Set3DMaxDistance(&m_Params, m_MaxDistance);
    library.Set3DMinDistance(&m_Params, m_MinDistance);
}

void CItemSoundSet::Update(CSoundManagerEx* manager, const C3DVector& position, int32_t now)
{
    if (!manager || m_Names.empty())
        return;
    // A playing sound of the set follows the sprite warp.
    for (auto& [name, mark] : m_Names)
    {
        // The first playing sound is moved and the update ends, so no new sound starts while one
        // of the set plays.
        if (manager->IsSndExist(name.c_str()) && manager->IsSndPlaying(name.c_str()))
        {
            PlaceParams(position);
            manager->Update3DInfo(name.c_str(), &m_Params);
            return;
        }
    }
    if (m_Last == -2)
        m_Last = static_cast<int32_t>(int64_t(now) - int64_t(m_Delay) * 1000 - 1);
    else
    {
        if (m_Last == -1)
            m_Last = now;
        // Once per start: nothing more until the animation starts again (Reset).
        if (m_bOncePerStart)
            return;
    }
    if (int64_t(now) - m_Last < int64_t(m_Delay) * 1000)
        return;
    if (ChancePasses(m_Chance))
    {
        auto picked = m_Names.begin();
        // The pick is by index in the map's name order.
        std::advance(picked, CrtRand() % static_cast<int>(m_Names.size()));
        const char* name = picked->first.c_str();
        PlaceParams(position);
        bool endless = m_Delay == 0 && m_Chance == 100 && !m_bOncePerStart && m_bMayLoop;
        if (manager->IsSndExist(name))
        {
            manager->SetSoundVolume(name, static_cast<uint32_t>(m_Volume));
            manager->SetSoundPitch(name, m_Pitch);
            if (endless)
                manager->PlaySound(name, &m_Params, ENDLESS_LOOPS, true);
            else
                manager->PlaySound(name, &m_Params, 1, false);
        }
    }
    // Whether or not a sound played, the next update restarts the delay from its own time.
    m_Last = -1;
}

void CItemSoundSet::Stop(CSoundManagerEx* manager, int32_t now)
{
    (void)now;
    if (manager)
        for (auto& [name, mark] : m_Names)
            if (manager->IsSndExist(name.c_str()) && manager->IsSndPlaying(name.c_str()))
                manager->StopSound(name.c_str());
    // After Stop, the next Update may play at once.
    Reset();
}

void CItemSoundSet::ResetAndUpdate(CSoundManagerEx* manager, const C3DVector& position, int32_t now)
{
    Reset();
    Update(manager, position, now);
}

void CItemSoundSet::Destroy(CSoundManagerEx* manager)
{
    if (!manager)
        return;
    for (auto& [name, mark] : m_Names)
        if (mark != 0)
            manager->DestroySound(name.c_str());
}
