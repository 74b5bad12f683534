// A double click is one click. A player who presses a button twice in a row at one place (the
// second press within DOUBLE_CLICK_MS of the first, the pointer within DOUBLE_CLICK_PIXELS of where
// it was) means one click. When the first click changed what the player sees (a scene, a page,
// a box, a load, a movie, a line, a conversation, the object in hand: the core's sight serial
// moved), the second would act on what came, and the click path drops it with its release. A
// control meant to be pressed again and again (a keypad's key, a list's arrow, a list's own double
// click) changes none of these, and hears every press.
//
// The change must be the first click's own: made between the showing of its press and the frame
// after the one that showed its release (a button of a box or a page acts on the release), not by
// anything else in the half second after (a line or a page a script starts): once the release was
// heard, later changes leave the second press to act. Until then, any change counts.
//
// The mouse is read once a frame, so a press is known to have come between two reads: the time
// between two presses is taken at its shortest, from the read that showed the first to the read
// before the one that showed the second. A frame that took long (a scene loading) does not make
// a quick second press look late.
//
// One of these follows one mouse button: the press read last and the click heard before it.
#pragma once
#include <cstdint>

class CDoubleClick
{
public:
    static constexpr uint32_t DOUBLE_CLICK_MS = 500;
    static constexpr int32_t DOUBLE_CLICK_PIXELS = 4;

    // A press of the button read from the mouse at readMs of the clock, the read before at
    // sinceMs, the player's pointer at (x, y).
    void Read(uint32_t sinceMs, uint32_t readMs, int32_t x, int32_t y);
    // Whether the press read last is the second of a double click whose first click changed what
    // the player sees: what the player sees is at serial now.
    bool IsRepeat(uint32_t serial) const;
    // The press read last was heard, what the player saw at serial when it was shown: the next
    // press is measured against it.
    void Heard(uint32_t serial);
    // The release of the press heard last was heard, and what the player sees is at serial: the
    // click has made whatever change it makes.
    void Released(uint32_t serial);

private:
    struct Press
    {
        uint32_t sinceMs = 0, readMs = 0;
        int32_t x = 0, y = 0;
    };
    Press m_Read;
    Press m_Heard;
    uint32_t m_nHeardSerial = 0;
    bool m_bHeard = false;
    // Once the click's release was heard: whether the click changed what the player sees.
    bool m_bReleased = false;
    bool m_bChanged = false;
};
