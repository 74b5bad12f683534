// Sound sets: what the panoramas sound like.
//
// A scene sound set is the ambience of a scene or of a decor: named sounds that play on the
// owner's sound manager while the owner is active, each played again at random after a delay
// with a chance, or looped. The sound names are also the sounds' file names. The nested sets of a
// decor and its scenes may name one sound: the ambience registry (one table for the program,
// name -> the sets that activated it, the latest on top) gives such a sound to the set activated
// last, so a scene's set takes a shared sound over from its decor's until it is deactivated.
//
// An item sound set is the sound of one sprite-warp animation: positioned effects that follow
// the sprite warp; now and then one of them, picked at random, plays after a delay with a
// chance, or once each time the animation starts.
//
// Chances are percentages that pass when chance >= rand() % 101, on the program's one random
// generator. Everything runs on the main thread.
#pragma once
#include "math3d/Math3D.h"
#include "sound/library/SoundManager.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CLevelWriter;
class CScene;
class CSoundManagerEx;

// Ambience of a scene or decor. In the level file: int32 count, then per sound: name (stored
// lower-cased, at most 255 characters), volume, pan, pitch, chance (percent), delay (seconds).
class CSceneSoundSet
{
public:
    struct Entry
    {
        std::string name;
        int32_t volume = 0;
        int32_t pan = 0;
        int32_t pitch = 0;
        int32_t chance = 0;
        int32_t delay = 0;
        int32_t last = -1;     // ms, -1 none
        bool created = false;  // the set created the sound in the manager
    };

    CSceneSoundSet() = default;
    // Leaves the ambience registry wherever the set still stands in it.
    virtual ~CSceneSoundSet();
    CSceneSoundSet(const CSceneSoundSet&) = delete;
    CSceneSoundSet& operator=(const CSceneSoundSet&) = delete;

    // Replaces the entries with those of the file; false when the file ends before the set does
    // (the entries read until then are kept).
    bool Load(int file);
    // Takes every sound over in the registry; a sound the manager lacks is created (ambience
    // category, loaded now); the sounds get the entries' volume, panning and pitch.
    void Activate(CSoundManagerEx* manager);
    // Gives every sound back in the registry and destroys the sounds the set created. A set
    // gives back only what it took: a deactivation without its activation changes nothing.
    void Deactivate(CSoundManagerEx* manager);
    // Plays again, after their delay and with their chance, the sounds that this set drives and
    // that do not play (now in engine ms).
    void Refresh(CSoundManagerEx* manager, int32_t now);
    // Whether the set is the latest one that activated the sound name.
    bool Drives(const std::string& name) const;

    const std::map<int32_t, Entry>& GetEntries() const { return m_Entries; }

    // The sets that activated a name, the latest last; empty when none.
    static std::vector<const CSceneSoundSet*> GetRegistryStack(const std::string& name);
    // The number of names in the registry.
    static size_t GetRegistrySize();

private:
    std::map<int32_t, Entry> m_Entries; // by position in the file
};

// The sounds of one sprite-warp animation. In the level file: volume, pitch, chance (int32 each),
// minimum and maximum distance (float each), delay (int32 seconds; -1 once per animation start,
// -2 no delay and never looped), int32 name count, the names.
class CItemSoundSet
{
public:
    // The values as the file holds them.
    struct Data
    {
        int32_t volume = 100;
        int32_t pitch = 0;
        int32_t chance = 100;
        float minDistance = 100.0f;
        float maxDistance = 1000.0f;
        int32_t delay = -1;
        std::vector<std::string> names;
    };

    CItemSoundSet();
    virtual ~CItemSoundSet() = default;

    // Reads the set; false when the record ends before the set does.
    bool Load(int file);
    static void Write(CLevelWriter& out, const Data& data);

    // Enters the names in the scene's sprite-sound names and creates the sounds the manager lacks
    // (positioned effects, loaded now).
    void Attach(CSoundManagerEx* manager, CScene* scene);
    // The 3D parameters: the library's defaults with the set's cone, distances and position 0.
    void InitParams();
    // The per-frame step of the animation (position of the sprite warp, now in engine ms): a
    // playing sound follows the position; else, after the delay and with the chance, a random
    // sound of the set plays there.
    void Update(CSoundManagerEx* manager, const C3DVector& position, int32_t now);
    // Stops every playing sound of the set, then Reset.
    void Stop(CSoundManagerEx* manager, int32_t now);
    // The next update may play at once (re-arms a set that plays once per animation start).
    void Reset() { m_Last = -2; }
    void ResetAndUpdate(CSoundManagerEx* manager, const C3DVector& position, int32_t now);
    // Destroys the sounds of the set whose mark is set (Attach leaves every mark clear).
    void Destroy(CSoundManagerEx* manager);

    Sound3DParams* GetParams() { return &m_Params; }
    bool IsOncePerStart() const { return m_bOncePerStart; }

    std::map<std::string, int32_t> m_Names; // name -> created mark
    Sound3DParams m_Params;
    int32_t m_Volume = 100;
    int32_t m_Pitch = 0;
    int32_t m_Chance = 100;
    float m_MinDistance = 100.0f;
    float m_MaxDistance = 1000.0f;
    int32_t m_Delay = -1;
    int32_t m_Last = -2;
    bool m_bOncePerStart = true;
    bool m_bMayLoop = false;

private:
    // Places the block at the position with the set's distances.
    void PlaceParams(const C3DVector& position);
};
