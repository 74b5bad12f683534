// A run written as a list of steps, and the places on the screen where a player clicks, found
// from what is drawn there: a widget's rectangle, or the pixels where a zone or a sprite warp of
// the current scene answers the mouse. Nothing here assumes a screen size: every point is
// computed from the core's screen as it is when the step runs.
#pragma once
#include "E2eDriver.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CWidget;
class CWidgetGroup;

namespace e2e
{
// A point of the screen, in pixels.
struct Point
{
    int x = 0, y = 0;
};

// The core's screen, in pixels.
int ScreenWidth();
int ScreenHeight();

// The middle of a widget on the screen.
Point WidgetPoint(const CWidget* widget);

// The widget whose name begins with the prefix, searched through the group and its inner groups;
// null when there is none.
CWidget* FindWidgetByPrefix(CWidgetGroup* group, const std::string& prefix);

// Where a hit test answers yes: of the points of a grid of step pixels inside the box (left, top,
// right, bottom in pixels, right and bottom excluded) that it accepts, the one nearest their mean
// (so that a ring or an L-shape gives a point on itself). False when it accepts none.
bool HitPoint(const std::function<bool(int, int)>& hit, int left, int top, int right, int bottom, Point& point,
              int step = 8);

// Where the zone or sprite warp of that name of the current scene is drawn and answers the mouse,
// inside the part of the screen where the mouse does not turn the view. False when it is not
// there (not in the scene, hidden, or out of that part of the view).
bool ScenePoint(const char* item, Point& point);

// The scene of that name is on screen and the player has the mouse: the game's page current,
// nothing running over it (no page, transition, movie or dialogue).
bool InPlayerScene(const char* scene);

// The page of the menu object on screen (the in-game menu and its save, load and options pages),
// "" when none shows (a module's page shows in its place, unless the module is held under it).
std::string MenuPageName();

// The engine's message box over the current page: its text while it is shown, "" otherwise.
std::string MessageBoxText();

// A run as a list of steps. Each step is called at every pass of the driver until it answers
// true; the run is done when no step is left. The step number (from 1) is what a failure reports.
class StepList
{
public:
    using Step = std::function<bool()>;
    using Where = std::function<bool(Point&)>;

    void Add(Step step) { m_Steps.push_back(std::move(step)); }
    // A step that acts once.
    void Do(std::function<void()> action);
    // Waits ms on the real clock (and three frames).
    void Wait(uint32_t ms);
    // The last step: asks the game to end, and lasts until it has.
    void EndGame();
    // Waits for the condition, failing the run after ms.
    void Until(const char* what, std::function<bool()> condition, uint32_t ms = HANG_MS);
    // A click of the button as a player makes it: the point is looked for when the click starts
    // (waiting for it as Until does), the mouse goes there, then the press and the release, each
    // 150 ms after the last and never while a transition holds the buttons.
    void Click(const char* what, Where where, int button = 0);
    // Moves the mouse to the point once it is found (waiting for it as Until does).
    void MoveTo(const char* what, Where where);
    // Where the zone or sprite warp of that name of the current scene answers the mouse.
    static Where SceneItem(const char* name);
    // Where the link of that card of a link text item is drawn.
    static Where Link(const char* item, int card);
    // Where the line of a list box is drawn (from 0, the first line of the list).
    static Where ListLine(const char* item, int line);
    // Where a click in a list box's text area lands on no line: below the last line shown, while
    // the text area reaches a few pixels further.
    static Where ListBelowTheLines(const char* item);
    // Where a button of the engine's message box is drawn ("MsgBox_Button1" ...), while it shows.
    static Where MessageBoxButton(const char* name);
    // Turns the view, the mouse at the screen's edge on that side, until the zone is in the still
    // part of the view; then the mouse rests in the middle and the view with it, settleMs.
    void TurnTo(const char* zone, bool right, uint32_t settleMs);
    // Goes through a zone of the current scene to the next one, and lets it settle settleMs.
    void GoThrough(const char* zone, const char* scene, uint32_t settleMs);
    // A click of the right button where the mouse is.
    void RightClick();

    // Runs the current step; true once every step is done.
    bool Drive();
    int* StepNumber() { return &m_nNumber; }
    // The number of the last step: a run that ends while it runs has done all the others.
    int LastStep() const { return int(m_Steps.size()); }
    // Whether a wait started at the current step has lasted ms (and three frames).
    bool Waited(uint32_t ms);

private:
    std::vector<Step> m_Steps;
    size_t m_nNext = 0;
    int m_nNumber = 1;
    Mark m_Mark;
    bool m_bMarked = false;
};
} // namespace e2e
