// What the program-wide game state (the dialogues and the inventory store) asks of the in-game
// interface page beyond what every page does. The in-game page implements it; the state finds
// the page as the core's main interface (the page the game makes at start-up), so that it never
// depends on the page's class. With no such page the requests do nothing.
#pragma once
#include <cstdint>

class CCombiManager;
class CInterface;

class IInGamePage
{
public:
    virtual ~IInGamePage() = default;
    // Opens the list of subjects to choose from.
    virtual void ShowSubjects() = 0;
    // Plays the dialogue system's current retort (voice and subtitle).
    virtual void PlayCurrentRetort() = 0;
    // The page's script gets the sound event (name, "SoundEvent", n).
    virtual void SoundEvent(const char* name, int32_t n) = 0;
    // The page's script gets the action "StartEffectLegerete".
    virtual void StartEffectLegerete() = 0;
    // The workshop's combination manager, owned by the page; null before the page is built.
    virtual CCombiManager* GetCombiManager() = 0;
    // Shows the string-table text in the timed text line for the duration (ms) in the colour.
    virtual void DisplayTimedTextById(int32_t textId, int32_t duration, const uint32_t& colour) = 0;
};

// The core's main interface page, or null.
CInterface* GetInGameInterface();
// The main interface page as an in-game page; null when there is none or it is a plain page.
IInGamePage* GetInGamePage();
