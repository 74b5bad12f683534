// Random ambient animations ("tics"): while a sprite warp loops an endless animation, each event
// of that animation may, after its delay and with its chance, make a sprite warp of the same
// group play a short animation, after which that sprite warp returns to what the source was
// playing. The one scheduler keeps the tics in progress; the sprite warps' clock calls it.
//
// Names: the group of a sprite warp is the first two characters of its sprite file's base name,
// its letter the fourth. An event name is the letter of the sprite warp that plays the tic, one
// ignored character, then the animation to play. A tic is kept under group + letter + animation.
//
// A tic keeps the event that started it, which lives in the source sprite warp's level record:
// when the record goes (its level or scene drops its items' records), the tics of its events go
// with it, so that no later end of a tic writes into the freed record.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>

class CSpwItem;
struct SpwAnimEvent;

class CRandomAnimScheduler
{
public:
    static CRandomAnimScheduler& Get();

    // May start a tic from the item's current animation at engine time now (ms); true when one
    // started.
    bool StartTic(CSpwItem* item, int32_t now);
    // Ends the tic the item plays (its former animation current again); true when it did.
    bool EndTic(CSpwItem* item, int32_t now);
    // Whether the item must not update this frame.
    bool IsHeld(const CSpwItem* item) const;
    // Drops the tics started by events of that list (a record being freed).
    void ForgetEvents(const std::list<SpwAnimEvent>* events);
    // Drops every tic.
    void Clear() { m_Tics.clear(); }
    size_t GetTicCount() const { return m_Tics.size(); }

private:
    struct Tic
    {
        SpwAnimEvent* event = nullptr;
        const std::list<SpwAnimEvent>* events = nullptr; // the list the event lives in
        std::string returnAnimation;
    };
    // group + letter + current animation of the item; false without a current animation.
    static bool KeyOf(const CSpwItem* item, std::string& key);

    std::map<std::string, Tic> m_Tics;
};
