/*
 * Builds a run as a list of steps, each a callable that returns true when it is done. Each Drive
 * call runs the current step once and moves on only when that step returns true, so a step is
 * retried on later calls. Waited keeps a single time mark, set on a step's first call and cleared
 * when Drive moves on, so each step's timeout counts from when that step first ran. Where
 * callbacks work out their screen point when the step runs, from item geometry given in fractions
 * of the screen. The names they capture are stored as pointers and must outlive the steps.
 */
#include "E2eSteps.h"
#include "E2eGame.h"

#include "core/Core.h"
#include "platform/input/InputEvents.h"
#include "scene/Interface.h"
#include "scene/LstBoxItem.h"
#include "scene/MsgBox.h"
#include "scene/Page.h"
#include "scene/Scene.h"
#include "scene/Screen.h"
#include "scene/TxtItem.h"
#include "scene/Widget.h"
#include "views/SpwItem.h"
#include "views/WarpItem.h"
#include "views/ZoneItem.h"

#include <algorithm>
#include <cstdio>

namespace e2e
{
namespace
{
template <typename T>
T* NamedItem(const char* name)
{
    CCore* core = CCore::PeekCore();
    // An item of another type gives null, as does a missing one.
    return core ? dynamic_cast<T*>(core->FindItem(name)) : nullptr;
}

// The message box's widget group while the current page shows it.
CWidgetGroup* ShownMessageBox()
{
    CCore* core = CCore::PeekCore();
    CInterface* page = core ? core->GetCurrentInterface() : nullptr;
    CWidgetGroup* box = CMsgBox::GetBox();
    // Both the page's flag and the box's own visibility must hold.
    return page && page->IsMessageBoxShown() && box && box->m_bVisible ? box : nullptr;
}
} // namespace

std::string MenuPageName()
{
    CCore* core = CCore::PeekCore();
    CScreen* menu = core ? core->GetDialog() : nullptr;
    CPage* page = menu ? menu->GetCurrentPage() : nullptr;
    // A module's page is shown in place of the menu, unless it is held under it.
    if (!core || !core->IsDialogMode() || !page || !page->IsOpen() ||
        (core->GetOpenPage() && !core->IsPageSuspended()))
        return "";
    // The menu page's name; an empty result means no menu page is on top.
    return page->GetName();
}

std::string MessageBoxText()
{
    CWidgetGroup* box = ShownMessageBox();
    // Empty when no box is shown or its text widget holds no CTxtItem.
    CWidget* text = box ? FindWidget(box, "MsgBox_Txt") : nullptr;
    auto* item = text ? dynamic_cast<CTxtItem*>(text->m_pItem) : nullptr;
    return item ? item->GetText() : "";
}

StepList::Where StepList::Link(const char* item, int card)
{
    return [item, card](Point& point) {
        auto* link = NamedItem<CLinkTextItem>(item);
        if (!link)
            return false;
        for (const LinkRecord& record : link->m_Links)
            if (record.cardIndex == card)
            {
                // The item's origin is rounded to the nearest pixel, and then the middle of the
                // link's rectangle is added. With X = 0.25 on 1024 pixels and left/right 10 and
                // 50, x is 256 + 30 = 286.
                point = {int(link->GetX() * float(ScreenWidth()) + 0.5f) + (record.left + record.right) / 2,
                         int(link->GetY() * float(ScreenHeight()) + 0.5f) + (record.top + record.bottom) / 2};
                return true;
            }
        return false;
    };
}

StepList::Where StepList::ListLine(const char* item, int line)
{
    return [item, line](Point& point) {
        auto* list = NamedItem<CLstBoxItem>(item);
        // A line past the list's count gives no point, and MoveTo keeps retrying.
        if (!list || line >= list->GetCount())
            return false;
        const float lineHeight = list->m_fLineHeight * float(ScreenHeight());
        point = {int((list->m_fTextLeft + 0.05f) * float(ScreenWidth())),
                 int(list->m_fTextTop * float(ScreenHeight()) +
                     (float(line - list->GetFirstVisible()) + 0.5f) * lineHeight)};
        return true;
    };
}

StepList::Where StepList::ListBelowTheLines(const char* item)
{
    return [item](Point& point) {
        auto* list = NamedItem<CLstBoxItem>(item);
        if (!list)
            return false;
        // Counts the lines actually drawn, from zero up to the visible limit. The line height is
        // truncated to whole pixels before it is multiplied.
        const int shown = std::max(0, std::min(list->GetCount() - list->GetFirstVisible(), list->GetVisibleLines()));
        const int top = int(list->m_fTextTop * float(ScreenHeight())) +
                        shown * int(list->m_fLineHeight * float(ScreenHeight()));
        const int bottom = int(list->m_fTextBottom * float(ScreenHeight()));
        // Less than 6 pixels between the last line and the text's bottom leaves no room to click.
        if (bottom - top < 6)
            return false;
        point = {int((list->m_fTextLeft + 0.05f) * float(ScreenWidth())), (top + bottom) / 2};
        return true;
    };
}

StepList::Where StepList::MessageBoxButton(const char* name)
{
    return [name](Point& point) {
        CWidgetGroup* box = ShownMessageBox();
        CWidget* button = box ? FindWidget(box, name) : nullptr;
        if (!button)
            return false;
        // ClickPoint writes the button's own click point.
        ClickPoint(button, point.x, point.y);
        return true;
    };
}

int ScreenWidth()
{
    CCore* core = CCore::PeekCore();
    return core ? core->GetScreenWidth() : 0;
}

int ScreenHeight()
{
    CCore* core = CCore::PeekCore();
    return core ? core->GetScreenHeight() : 0;
}

Point WidgetPoint(const CWidget* widget)
{
    // The middle of the widget's rectangle, whose size and place are fractions of the screen.
    return {int((widget->m_X + widget->m_W * 0.5f) * float(ScreenWidth())),
            int((widget->m_Y + widget->m_H * 0.5f) * float(ScreenHeight()))};
}

CWidget* FindWidgetByPrefix(CWidgetGroup* group, const std::string& prefix)
{
    if (!group)
        return nullptr;
    for (CWidget* child : group->m_Children)
    {
        // Depth-first in child order: a group is matched by its own name before its children are
        // searched.
        if (child->m_Name.compare(0, prefix.size(), prefix) == 0)
            return child;
        if (auto* inner = dynamic_cast<CWidgetGroup*>(child))
            if (CWidget* found = FindWidgetByPrefix(inner, prefix))
                return found;
    }
    return nullptr;
}

bool HitPoint(const std::function<bool(int, int)>& hit, int left, int top, int right, int bottom, Point& point,
              int step)
{
    // Samples a grid every step pixels, starting half a step in from the left and top.
    std::vector<Point> hits;
    for (int y = top + step / 2; y < bottom; y += step)
        for (int x = left + step / 2; x < right; x += step)
            if (hit(x, y))
                hits.push_back({x, y});
    if (hits.empty())
        return false;
    double mx = 0, my = 0;
    for (const Point& p : hits)
        mx += p.x, my += p.y;
    mx /= double(hits.size());
    my /= double(hits.size());
    // Returns the hit nearest the mean of all hits rather than the mean itself, which can fall
    // outside a ring or a concave shape.
    point = *std::min_element(hits.begin(), hits.end(), [&](const Point& a, const Point& b) {
        return (a.x - mx) * (a.x - mx) + (a.y - my) * (a.y - my) < (b.x - mx) * (b.x - mx) + (b.y - my) * (b.y - my);
    });
    return true;
}

bool ScenePoint(const char* name, Point& point)
{
    CCore* core = CCore::PeekCore();
    CScene* scene = core ? core->PeekCurScene() : nullptr;
    CItem* item = scene ? scene->FindItem(name) : nullptr;
    if (!item || !item->IsVisible())
        return false;
    std::function<bool(int, int)> hit;
    // Only zones and sprites can be hit-tested; other items give no point.
    if (auto* zone = dynamic_cast<CZoneItem*>(item))
        hit = [zone](int x, int y) { return zone->HitTest(x, y); };
    else if (auto* sprite = dynamic_cast<CSpwItem*>(item))
        hit = [sprite](int x, int y) { return sprite->HitTest(x, y); };
    else
        return false;
    // On a panorama the mouse turns the view outside its still part; a fixed view keeps still.
    float still[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    if (scene->FindItem("Pano"))
        CWarpItem::GetCameraDeadScreen(still);
    const float w = float(ScreenWidth()), h = float(ScreenHeight());
    // The search stays 4 pixels inside the still area, or inside the whole screen in a fixed view.
    const int margin = 4;
    return HitPoint(hit, int(still[0] * w) + margin, int(still[2] * h) + margin, int(still[1] * w) - margin,
                    int(still[3] * h) - margin, point);
}

// ---------------------------------------------------------------------------------------------

void StepList::Do(std::function<void()> action)
{
    // Always finishes on its first call.
    Add([action] {
        action();
        return true;
    });
}

void StepList::Wait(uint32_t ms)
{
    // Finishes once ms has passed since the step first ran.
    Add([this, ms] { return Waited(ms); });
}

void StepList::EndGame()
{
    // Calls ExitGame only once and never finishes, so Drive keeps returning false from here on.
    Add([asked = false]() mutable {
        if (!asked)
            RunOrFail("ExitGame()");
        asked = true;
        return false;
    });
}

void StepList::Until(const char* what, std::function<bool()> condition, uint32_t ms)
{
    Add([this, what, condition, ms] {
        // The condition is tested before the time, so a condition met on the last call still
        // counts.
        if (condition())
            return true;
        if (Waited(ms))
            Fail(std::string("waited too long for ") + what);
        return false;
    });
}

void StepList::MoveTo(const char* what, Where where)
{
    Add([this, what, where] {
        Point point;
        if (!where(point))
        {
            // Retries until the point can be found, failing after HANG_MS.
            if (Waited(HANG_MS))
                Fail(std::string("waited too long for ") + what);
            return false;
        }
        MoveMouseTo(point.x, point.y);
        return true;
    });
}

void StepList::Click(const char* what, Where where, int button)
{
    // Moves, then waits 150 ms and until no transition runs before the press and again before the
    // release, then waits another 150 ms.
    MoveTo(what, where);
    auto idle = [] {
        CCore* core = CCore::PeekCore();
        return core && !core->IsTransitionRunning();
    };
    Add([this, idle] { return Waited(150) && idle(); });
    Do([button] { InjectMouseButton(button, true); });
    Add([this, idle] { return Waited(150) && idle(); });
    Do([button] { InjectMouseButton(button, false); });
    Wait(150);
}

bool StepList::Waited(uint32_t ms)
{
    // The mark is set on the step's first call, and Drive clears it when the step finishes.
    if (!m_bMarked)
    {
        m_Mark.Set();
        m_bMarked = true;
    }
    return m_Mark.Waited(ms);
}

bool StepList::Drive()
{
    // An empty or finished list reports done without running anything.
    if (m_nNext >= m_Steps.size())
        return true;
    if (m_Steps[m_nNext]())
    {
        ++m_nNext;
        // m_nNumber counts the steps finished.
        ++m_nNumber;
        m_bMarked = false;
    }
    return m_nNext >= m_Steps.size();
}
bool InPlayerScene(const char* scene)
{
    CCore* core = CCore::PeekCore();
    const char* name = core && core->IsCurLevel() ? core->GetCurSceneName() : nullptr;
    // True only while the named level shows its main page, with no open page, transition, zone
    // transition, video or dialog.
    return name && std::string(name) == scene && core->GetCurrentInterface() == core->GetMainInterface() &&
           !core->GetOpenPage() && !core->IsTransitionRunning() && !core->IsZoneTransition() &&
           !core->IsVideoPlaying() && !core->IsDialogMode();
}

StepList::Where StepList::SceneItem(const char* name)
{
    return [name](Point& point) { return ScenePoint(name, point); };
}

void StepList::TurnTo(const char* zone, bool right, uint32_t settleMs)
{
    Add([this, zone, right] {
        Point point;
        // Once the zone can be hit inside the still area, the mouse moves back to the screen's
        // middle.
        if (ScenePoint(zone, point))
        {
            MoveMouseTo(ScreenWidth() / 2, ScreenHeight() / 2);
            return true;
        }
        // Otherwise the mouse is held at the left or right edge to turn the view, failing after
        // HANG_MS.
        MoveMouseTo(right ? ScreenWidth() - 1 : 0, ScreenHeight() / 2);
        if (Waited(HANG_MS))
            Fail(std::string("the view never showed ") + zone);
        return false;
    });
    Wait(settleMs);
}

void StepList::GoThrough(const char* zone, const char* scene, uint32_t settleMs)
{
    Click(zone, SceneItem(zone));
    // The target scene's name must match and the player must have control again.
    Until(scene, [scene] { return InPlayerScene(scene); });
    Wait(settleMs);
}

void StepList::RightClick()
{
    // Presses and releases button 1 where the mouse already is, 150 ms apart.
    Do([] { InjectMouseButton(1, true); });
    Wait(150);
    Do([] { InjectMouseButton(1, false); });
    Wait(150);
}
} // namespace e2e
