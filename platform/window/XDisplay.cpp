#include "platform/window/XDisplay.h"

#include "platform/input/InputEvents.h"
#include "platform/system/Process.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

namespace
{
const char* const CONNECTION_LOST = "display lost: the connection to the X server broke; the program ends";
const char* const WINDOW_LOST = "display lost: the program's window was destroyed from outside; the program ends";

// The program's X windows, read by the error handlers on any thread without a lock.
constexpr int WATCHED_WINDOWS = 16;
struct WatchedWindow
{
    std::atomic<unsigned long> id{0};
    std::atomic<SDL_Window*> window{nullptr};
};
WatchedWindow g_watched[WATCHED_WINDOWS];

// The major opcode of the X input extension's events; -1 while unknown, 0 without the extension
// (SDL's relative mode then warps the pointer back to the window's middle, and the pointer's moves
// tell nothing).
std::atomic<int> g_inputOpcode{-1};

// The pointer as the system's events tell it, followed on the thread that pumps them (SDL's
// event filter runs there).
struct PointerTrack
{
    // SDL's relative motion pushed since the last X event: what SDL made of that event.
    int sdlX = 0, sdlY = 0;
    // The last raw (device) motion not yet matched with the move it made: its moment and device,
    // its values when both axes came, and the motion SDL made of it.
    bool rawPending = false;
    Time rawTime = 0;
    int rawSource = 0;
    bool rawBothAxes = false;
    double rawX = 0, rawY = 0;
    int rawSdlX = 0, rawSdlY = 0;
    // Where the pointer was last seen over one of the program's windows.
    bool known = false;
    Window window = 0;
    double x = 0, y = 0;
    // Where the pointer came into one of the program's windows from outside, until its next move.
    bool entered = false;
    Window enteredWindow = 0;
    double enteredX = 0, enteredY = 0;
} g_pointer;

// A place for the mouse, handed to the pump in the order of SDL's events: a queued event of
// g_placementEvent carries its number.
struct Placement
{
    Uint32 number;
    SDL_Window* window;
    double x, y, dx, dy;
    // The motion SDL made of the move, taken back.
    int cancelX, cancelY;
};
std::deque<Placement> g_placements;
Uint32 g_placementEvent = 0;
Uint32 g_placementNumber = 0;

bool IsWatched(unsigned long id)
{
    if (id == 0)
        return false;
    for (const WatchedWindow& w : g_watched)
        if (w.id.load() == id)
            return true;
    return false;
}

SDL_Window* WatchedWindowOf(unsigned long id)
{
    if (id == 0)
        return nullptr;
    for (const WatchedWindow& w : g_watched)
        if (w.id.load() == id)
            return w.window.load();
    return nullptr;
}

bool XWindowOf(SDL_Window* window, SDL_SysWMinfo& info)
{
    SDL_VERSION(&info.version);
    return window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

// A request on one of the program's windows that fails because the window is gone means another
// program destroyed it; any other error is said and the program goes on.
int OnXError(Display* display, XErrorEvent* error)
{
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && IsWatched(error->resourceid))
        EndProcessAtOnce(DISPLAY_LOST_EXIT_CODE, WINDOW_LOST);
    char text[160] = "";
    XGetErrorText(display, error->error_code, text, sizeof(text));
    std::fprintf(stderr, "X error (%s) on request %d.%d, resource 0x%lx: ignored\n", text, error->request_code,
                 error->minor_code, error->resourceid);
    return 0;
}

// The connection is gone: nothing may use it again, and the X library ends the process when this
// returns.
int OnXConnectionLost(Display*) { EndProcessAtOnce(DISPLAY_LOST_EXIT_CODE, CONNECTION_LOST); }

void RawMotion(const XIRawEvent& raw, int sdlX, int sdlY)
{
    PointerTrack& p = g_pointer;
    // The same motion may come more than once.
    if (!p.rawPending || p.rawTime != raw.time || p.rawSource != raw.sourceid)
    {
        p.rawPending = true;
        p.rawTime = raw.time;
        p.rawSource = raw.sourceid;
        p.rawSdlX = p.rawSdlY = 0;
    }
    p.rawSdlX += sdlX;
    p.rawSdlY += sdlY;
    // The values are packed: one for each axis the mask holds.
    const bool hasX = raw.valuators.mask_len > 0 && XIMaskIsSet(raw.valuators.mask, 0);
    const bool hasY = raw.valuators.mask_len > 0 && XIMaskIsSet(raw.valuators.mask, 1);
    p.rawBothAxes = hasX && hasY;
    if (p.rawBothAxes)
    {
        p.rawX = raw.valuators.values[0];
        p.rawY = raw.valuators.values[1];
    }
}

// A move of the pointer over one of the program's windows, to (x, y) of its pixels (rootX, rootY
// on the screen). While the mouse is relative (SDL's relative mode reports device motion only):
// - a move made by a device's relative motion at the same moment is SDL's to report;
// - a move whose device gave the place itself (an absolute pointer sent through the X test
//   extension, as remote desktops do) places the mouse, and the motion SDL made of those values
//   is taken back;
// - a move no device motion made (a warp: another program or tool putting the pointer somewhere,
//   also onto the window's outermost pixels, where a warp beyond the window lands while the grab
//   holds the pointer) places the mouse, unless it is the grab of the relative mode pulling a
//   pointer that was outside onto the window's border: the pointer came in at that very place
//   just before, and the cursor keeps its place.
void PointerMoved(Window over, Time time, int source, double rootX, double rootY, double x, double y)
{
    PointerTrack& p = g_pointer;
    const bool fromDevice = p.rawPending && p.rawTime == time && (source < 0 || p.rawSource == source);
    const bool placedByDevice =
        fromDevice && p.rawBothAxes && std::fabs(p.rawX - rootX) < 0.5 && std::fabs(p.rawY - rootY) < 0.5;
    p.rawPending = false;
    const bool whereItCameIn = p.entered && p.enteredWindow == over && std::fabs(p.enteredX - x) < 0.5 &&
                               std::fabs(p.enteredY - y) < 0.5;
    p.entered = false;
    SDL_Window* window = WatchedWindowOf(over);
    if (!window)
    {
        p.known = false;
        return;
    }
    const bool seen = p.known && p.window == over;
    const double dx = seen ? x - p.x : 0.0, dy = seen ? y - p.y : 0.0;
    p.known = true;
    p.window = over;
    p.x = x;
    p.y = y;
    if (!SDL_GetRelativeMouseMode() || SDL_GetHintBoolean(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, SDL_FALSE) ||
        g_placementEvent == 0)
        return;
    if (fromDevice && !placedByDevice)
        return;
    if (!fromDevice)
    {
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        if (whereItCameIn && (x <= 0.0 || y <= 0.0 || x >= width - 1 || y >= height - 1))
            return;
    }
    Placement placement{++g_placementNumber, window, x, y, dx, dy, 0, 0};
    if (placedByDevice)
        placement.cancelX = -p.rawSdlX, placement.cancelY = -p.rawSdlY;
    g_placements.push_back(placement);
    SDL_Event event{};
    event.type = g_placementEvent;
    event.user.code = static_cast<Sint32>(placement.number);
    SDL_PushEvent(&event);
}

// The pointer crossed into one of the program's windows (not from a window inside it), at (x, y)
// of its pixels.
void PointerEntered(const XCrossingEvent& crossing)
{
    if (crossing.mode != NotifyNormal || crossing.detail == NotifyInferior || !IsWatched(crossing.window))
        return;
    PointerTrack& p = g_pointer;
    p.entered = true;
    p.enteredWindow = crossing.window;
    p.enteredX = crossing.x;
    p.enteredY = crossing.y;
}

void OnInputExtensionEvent(const XGenericEventCookie& cookie, int sdlX, int sdlY)
{
    if (!cookie.data)
        return;
    if (cookie.evtype == XI_RawMotion)
        RawMotion(*static_cast<const XIRawEvent*>(cookie.data), sdlX, sdlY);
    else if (cookie.evtype == XI_Motion)
    {
        const auto* move = static_cast<const XIDeviceEvent*>(cookie.data);
        // A touch's emulated pointer is SDL's to report.
        if (!(move->flags & XIPointerEmulated))
            PointerMoved(move->event, move->time, move->sourceid, move->root_x, move->root_y, move->event_x,
                         move->event_y);
    }
}

// Sees every X event as SDL takes it in (the input extension's data is there only then), and
// keeps none of them in SDL's queue; counts the relative motion SDL makes of them.
int FilterSystemEvent(void*, SDL_Event* event)
{
    if (event->type == SDL_MOUSEMOTION && SDL_GetRelativeMouseMode())
    {
        g_pointer.sdlX += event->motion.xrel;
        g_pointer.sdlY += event->motion.yrel;
    }
    if (event->type != SDL_SYSWMEVENT)
        return 1;
    const int sdlX = g_pointer.sdlX, sdlY = g_pointer.sdlY;
    g_pointer.sdlX = g_pointer.sdlY = 0;
    const SDL_SysWMmsg* message = event->syswm.msg;
    if (!message || message->subsystem != SDL_SYSWM_X11)
        return 0;
    const XEvent& x = message->msg.x11.event;
    if (x.type == DestroyNotify && IsWatched(x.xdestroywindow.window))
        EndProcessAtOnce(DISPLAY_LOST_EXIT_CODE, WINDOW_LOST);
    else if (x.type == EnterNotify)
        PointerEntered(x.xcrossing);
    else if (x.type == MotionNotify && g_inputOpcode.load() > 0)
        PointerMoved(x.xmotion.window, x.xmotion.time, -1, x.xmotion.x_root, x.xmotion.y_root, x.xmotion.x,
                     x.xmotion.y);
    else if (x.type == GenericEvent && x.xcookie.extension == g_inputOpcode.load())
        OnInputExtensionEvent(x.xcookie, sdlX, sdlY);
    return 0;
}
} // namespace

void WatchXDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    // Set after SDL's own (which would end the process from an exit handler); SDL's passing
    // handlers, set around a few requests, give these back.
    XSetErrorHandler(&OnXError);
    XSetIOErrorHandler(&OnXConnectionLost);
    g_inputOpcode = -1;
    g_pointer = PointerTrack();
    g_placements.clear();
    if (g_placementEvent == 0)
    {
        const Uint32 type = SDL_RegisterEvents(1);
        g_placementEvent = type == Uint32(-1) ? 0 : type;
    }
    SDL_SetEventFilter(&FilterSystemEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void WatchXWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    if (!XWindowOf(window, info))
        return;
    if (g_inputOpcode.load() < 0)
    {
        int opcode = 0, event = 0, error = 0;
        g_inputOpcode = XQueryExtension(info.info.x11.display, "XInputExtension", &opcode, &event, &error) ? opcode : 0;
    }
    for (WatchedWindow& w : g_watched)
        if (w.id.load() == 0)
        {
            w.window = window;
            w.id = info.info.x11.window;
            return;
        }
}

void ForgetXWindow(SDL_Window* window)
{
    for (WatchedWindow& w : g_watched)
        if (window && w.window.load() == window)
        {
            w.id = 0;
            w.window = nullptr;
        }
}

void HandleQueuedXEvent(const SDL_Event& event)
{
    if (g_placementEvent == 0 || event.type != g_placementEvent)
        return;
    // Places whose events were dropped unread (the numbers before this one's, wrapping) go with
    // them.
    const Uint32 number = static_cast<Uint32>(event.user.code);
    while (!g_placements.empty() && static_cast<Sint32>(number - g_placements.front().number) > 0)
        g_placements.pop_front();
    if (g_placements.empty() || g_placements.front().number != number)
        return;
    const Placement placement = g_placements.front();
    g_placements.pop_front();
    if (placement.cancelX || placement.cancelY)
        InjectMouseMotion(placement.cancelX, placement.cancelY);
    PlacePointer(placement.window, placement.x, placement.y, placement.dx, placement.dy);
}
