// What the window layer does beside SDL when its display is an X server (within platform/window).
//
// A program whose display is lost ends at once (EndProcessAtOnce), with a message on standard
// error and in its log and the code DISPLAY_LOST_EXIT_CODE, touching neither the display nor its
// teardown: the X server went away (the X library's connection error, which would otherwise run
// the exit handlers against the dead connection and wait for it for ever), or another program
// destroyed one of its windows (its X errors on that window, or the window's destruction event).
// Other X errors are written on standard error and the program goes on.
//
// The pointer: SDL's relative mode (the exclusive mouse) reports the motion of relative devices
// only, and takes an absolute pointer's places (a remote desktop's pointer sent through the X test
// extension) for motion. A move of the pointer that no relative motion made (an absolute pointer,
// or a warp by another program) is handed to PlacePointer, in the order of the system's events.
#pragma once

struct SDL_Window;
union SDL_Event;

// The exit code of a program whose display is lost: 1, as the X library's own end gave.
constexpr int DISPLAY_LOST_EXIT_CODE = 1;

// Installs the X library's error handlers and the watch of the system's events, once SDL's video
// subsystem has started (again); nothing when its driver is not the X one.
void WatchXDisplay();
// A window of the program, just made: losing it ends the program.
void WatchXWindow(SDL_Window* window);
// A window the program is about to destroy itself.
void ForgetXWindow(SDL_Window* window);
// Handles an event the X watch queued among SDL's (a place for the mouse), in the order of the
// system's events; any other event is left alone.
void HandleQueuedXEvent(const SDL_Event& event);

// Given by the window layer: an absolute pointer placed the pointer at (x, y) of the window's
// pixels, moving it by (dx, dy) of them.
void PlacePointer(SDL_Window* window, double x, double y, double dx, double dy);
