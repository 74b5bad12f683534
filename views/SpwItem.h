// Sprite warps (animated objects of a panorama scene), as far as level files create them.
#pragma once
#include "scene/Item.h"
#include "views/SoundSet.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One named animation of a sprite warp: up to three phases (start, loop, end).
struct SpwAnimation
{
    bool m_bDefault = false;
    bool m_bHasStart = false;
    bool m_bHasLoop = false;
    bool m_bHasEnd = false;
    int32_t m_StartFirst = 0, m_StartLast = 0;
    int32_t m_LoopFirst = 0, m_LoopLast = 0;
    int32_t m_LoopCount = 0; // -1 endless
    int32_t m_EndFirst = 0, m_EndLast = 0;
    bool m_bNotifyStart = false;
    bool m_bNotifyLoop = false;
    bool m_bNotifyEnd = false;
    int32_t m_Phase = 0; // 0 none, 1 start, 2 loop, 3 end
    int32_t m_Frame = 0;
    int32_t m_LoopPasses = 0;
    std::unique_ptr<CItemSoundSet> m_pSoundSet;
};

// A random ambient animation of a sprite warp.
struct SpwAnimEvent
{
    std::string m_Name;
    std::string m_Animation; // the animation whose block carried it
    int32_t m_Chance = 0;    // percent
    int32_t m_Delay = 0;     // ms
    int32_t m_LastStart = -1;
};

// The record of a "CSpwItem" item. In the level file: item name, sprite file, animation count,
// interactive byte, behaviour, the animation blocks, the default animation name. An animation
// block: name, the bytes default, has start, has loop, has end, start first and last, loop first
// and last, loop count, end first and last (int32 each), the bytes notify start, loop and end,
// an item sound set, an event count and per event: name, chance, delay. A flag byte is set only
// when it is exactly 1.
struct SpwItemRecord
{
    std::string m_Name;
    std::string m_SpriteFile;
    std::map<std::string, SpwAnimation> m_Animations;
    std::string m_DefaultAnimation;
    bool m_bInteractive = false;
    int32_t m_Behaviour = 0;
    std::list<SpwAnimEvent> m_Events; // file order, all animations together
};

// What the writer puts in the level file, in file order.
struct SpwItemData
{
    struct Event
    {
        std::string name;
        int32_t chance = 100;
        int32_t delay = 0;
    };
    struct Animation
    {
        std::string name;
        uint8_t isDefault = 0, hasStart = 0, hasLoop = 0, hasEnd = 0;
        int32_t startFirst = 0, startLast = 0, loopFirst = 0, loopLast = 0, loopCount = 0, endFirst = 0,
                endLast = 0;
        uint8_t notifyStart = 0, notifyLoop = 0, notifyEnd = 0;
        CItemSoundSet::Data sounds;
        std::vector<Event> events;
    };
    std::string name;
    std::string spriteFile;
    uint8_t interactive = 0;
    int32_t behaviour = 0;
    std::vector<Animation> animations;
    std::string defaultAnimation;
};

class CSpwItem : public CItem
{
public:
    CSpwItem() : CItem(KIND_SPW) {}

    static bool RegisterLoader();
    static bool Loader(int file, void** data);
    static CItem* Creater(void* data, CScene* scene);
    static void Destroyer(void* data, CScene* scene);
    // Process-wide switch of the sprite warps' hover and click handling (on at start).
    static void EnableSprites(bool on);
    static bool IsSpritesEnabled();
    static std::string WriteData(const SpwItemData& data);
};
