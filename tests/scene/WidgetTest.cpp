// The widget tree: placement of children by anchor, the relative-to-screen conversion around
// forwarded operations, hit tests, names, hints, layouts and item placement.
#include "scene/Item.h"
#include "scene/Widget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// An item of a given kind and size that records where it was asked to be.
class SizedItem : public CItem
{
public:
    SizedItem(ItemKind kind, float w, float h) : CItem(kind)
    {
        Init("Thing", 0.0f, 0.0f, w, h);
    }
};

// A widget that records its screen rectangle while an operation runs on it.
class Probe : public CWidget
{
public:
    Probe(const char* name, float x, float y, float w, float h, int32_t anchor, bool sizable = true)
        : CWidget(name, x, y, w, h, anchor, HINT_NONE, sizable, false)
    {
    }
    void Update(uint32_t time) override
    {
        seen = {m_X, m_Y, m_W, m_H};
        CWidget::Update(time);
    }
    std::vector<float> seen;
};

CWidgetGroup* Group(float x, float y, float w, float h)
{
    return new CWidgetGroup("Group", x, y, w, h, ANCHOR_RELATIVE, HINT_NONE, true, false);
}

TEST(Widget, ChildrenArePlacedByTheirAnchor)
{
    // Parent (0.2, 0.2, 0.4 x 0.4), child (0.1, 0.25, 0.5 x 0.5): centre 0.3, right/bottom 0.4,
    // relative x 0.24, relative y 0.3, parent's own corner 0.2.
    struct Case
    {
        int32_t anchor;
        float x, y;
    } cases[] = {
        {0, 0.24f, 0.3f}, {1, 0.3f, 0.3f},  {2, 0.3f, 0.3f},  {3, 0.3f, 0.4f},   {4, 0.3f, 0.2f},  {5, 0.24f, 0.3f},
        {6, 0.2f, 0.3f},  {7, 0.4f, 0.3f},  {8, 0.2f, 0.3f},  {9, 0.24f, 0.2f},  {10, 0.4f, 0.3f}, {11, 0.24f, 0.4f},
        {12, 0.2f, 0.4f}, {13, 0.4f, 0.4f}, {14, 0.2f, 0.2f}, {15, 0.4f, 0.2f},  {16, 0.3f, 0.3f}, {17, 0.1f, 0.25f},
        {-1, 0.1f, 0.25f},
    };
    for (const Case& c : cases)
    {
        CWidgetGroup parent("P", 0.2f, 0.2f, 0.4f, 0.4f, ANCHOR_RELATIVE, HINT_NONE, true, false);
        CWidget* child = new CWidget("C", 0.1f, 0.25f, 0.5f, 0.5f, c.anchor, HINT_NONE, true, false);
        parent.AddChild(child, false);
        EXPECT_NEAR(child->m_fPlacedX, c.x, 1e-6f) << c.anchor;
        EXPECT_NEAR(child->m_fPlacedY, c.y, 1e-6f) << c.anchor;
    }
}

TEST(Widget, ForwardedOperationsSeeScreenFractionsAndLeaveRelativeValues)
{
    CWidgetGroup root("Root", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    CWidgetGroup* group = Group(0.2f, 0.2f, 0.4f, 0.4f);
    Probe* sizable = new Probe("S", 0.0f, 0.0f, 0.5f, 0.5f, ANCHOR_CENTRE);
    Probe* fixed = new Probe("F", 0.0f, 0.0f, 0.5f, 0.5f, ANCHOR_CENTRE, false);
    group->AddChild(sizable, false);
    group->AddChild(fixed, false);
    root.AddChild(group, false);
    root.Update(10);
    ASSERT_EQ(sizable->seen.size(), 4u);
    // Centred in the group: (0.2 + 0.5 * 0.4 * 0.5) = 0.3, and 0.2 x 0.2 on the screen.
    EXPECT_NEAR(sizable->seen[0], 0.3f, 1e-6f);
    EXPECT_NEAR(sizable->seen[1], 0.3f, 1e-6f);
    EXPECT_NEAR(sizable->seen[2], 0.2f, 1e-6f);
    EXPECT_NEAR(sizable->seen[3], 0.2f, 1e-6f);
    // A widget that cannot be sized keeps its own size.
    EXPECT_NEAR(fixed->seen[2], 0.5f, 1e-6f);
    // Afterwards every child is back to its relative values.
    EXPECT_EQ(sizable->m_X, 0.0f);
    EXPECT_EQ(sizable->m_W, 0.5f);
    EXPECT_EQ(group->m_X, 0.2f);
    EXPECT_EQ(sizable->m_nLastUpdate, 10u);
}

TEST(Widget, HitTestsFindTheTopmostEnabledWidget)
{
    CWidgetGroup root("Root", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    CWidget* under = new CWidget("Under", 0.1f, 0.1f, 0.4f, 0.4f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    CWidget* over = new CWidget("Over", 0.3f, 0.3f, 0.4f, 0.4f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    CWidgetGroup* panel = Group(0.6f, 0.6f, 0.4f, 0.4f);
    CWidget* inPanel = new CWidget("InPanel", 0.5f, 0.5f, 0.5f, 0.5f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    panel->AddChild(inPanel, false);
    root.AddChild(under, false);
    root.AddChild(over, false);
    root.AddChild(panel, false);

    struct Case
    {
        float x, y;
        const char* expected;
    } cases[] = {
        {0.15f, 0.15f, "Under"}, {0.35f, 0.35f, "Over"},    // the last added is on top
        {0.55f, 0.55f, "Over"},  {0.9f, 0.9f, "InPanel"},   // inside the panel's child (0.8 .. 1.0)
        {0.65f, 0.65f, "Group"}, {0.05f, 0.95f, "Root"},    // a group answers itself when no child does
        {0.5f, 0.1f, "Root"},    {1.0f, 0.5f, "none"},      // right edge excluded
    };
    for (const Case& c : cases)
    {
        CWidget* found = root.HitTest(c.x, c.y);
        EXPECT_EQ(found ? found->m_Name : "none", c.expected) << c.x << "," << c.y;
    }
    // Hidden widgets are still found, disabled ones are not.
    over->SetVisible(false);
    EXPECT_EQ(root.HitTest(0.35f, 0.35f), over);
    over->Enable(false);
    EXPECT_EQ(root.HitTest(0.35f, 0.35f), under);
    // A disabled group hides its children from the test.
    panel->Enable(false);
    EXPECT_FALSE(inPanel->m_bEnabled);
    EXPECT_EQ(root.HitTest(0.9f, 0.9f)->m_Name, "Root");
}

TEST(Widget, NamesAreFoundDepthFirstAndAGroupNeverAnswersItself)
{
    CWidgetGroup root("Root", 0.0f, 0.0f, 1.0f, 1.0f, ANCHOR_RELATIVE, HINT_NONE, true, false);
    CWidgetGroup* a = new CWidgetGroup("A", 0, 0, 1, 1, 0, HINT_NONE, true, false);
    CWidget* deep = new CWidget("Twin", 0, 0, 1, 1, 0, HINT_NONE, true, false);
    a->AddChild(deep, false);
    root.AddChild(a, false);
    root.AddChild(new CWidget("Twin", 0, 0, 1, 1, 0, HINT_NONE, true, false), false);
    EXPECT_EQ(root.FindByName("Root"), nullptr);
    EXPECT_EQ(root.FindByName("A"), nullptr); // a group, even a child one, is never found by name
    EXPECT_EQ(root.FindByName("Twin"), deep);
    EXPECT_EQ(root.FindByName("twin"), nullptr);
    root.RemoveChild(a);
    EXPECT_NE(root.FindByName("Twin"), deep);
    delete a; // removed children are not deleted by the group
}

TEST(Widget, HintsAndSizing)
{
    CWidget w("W", 0, 0, 0.5f, 0.5f, 0, HINT_NONE, true, false);
    w.SetHintText("x");
    EXPECT_EQ(w.m_nHintId, HINT_LITERAL);
    EXPECT_TRUE(w.m_bHintPresent);
    w.SetHintText("");
    EXPECT_EQ(w.m_nHintId, HINT_NONE);
    EXPECT_FALSE(w.m_bHintPresent);
    EXPECT_TRUE(w.m_HintText.empty());

    // The item follows every change of size; a fixed widget refuses.
    SizedItem* item = new SizedItem(KIND_TEXT, 0.1f, 0.1f);
    w.AttachItem(item);
    EXPECT_TRUE(w.Scale(0.5f, 2.0f));
    EXPECT_FLOAT_EQ(item->GetWidth(), 0.25f);
    EXPECT_FLOAT_EQ(item->GetHeight(), 1.0f);
    w.m_bChanged = false;
    EXPECT_TRUE(w.Scale(1.0f, 1.0f));
    EXPECT_FALSE(w.m_bChanged);
    CWidget fixed("F", 0, 0, 0.5f, 0.5f, 0, HINT_NONE, false, false);
    EXPECT_FALSE(fixed.Scale(2.0f, 2.0f));
    EXPECT_FALSE(fixed.SetSize(0.1f, 0.1f));
    EXPECT_EQ(fixed.m_W, 0.5f);

    // A child added with a negative size takes its item's size relative to the group.
    CWidgetGroup group("G", 0, 0, 0.5f, 0.25f, 0, HINT_NONE, true, false);
    CWidget* child = new CWidget("C", 0, 0, -1.0f, 0.3f, 0, HINT_NONE, true, false);
    child->AttachItem(new SizedItem(KIND_TEXT, 0.1f, 0.1f));
    group.AddChild(child, false);
    EXPECT_FLOAT_EQ(child->m_W, 0.2f);
    EXPECT_FLOAT_EQ(child->m_H, 0.3f);
}

TEST(Widget, LayoutsArrangeChildren)
{
    auto make = [](std::vector<std::pair<float, float>> sizes) {
        CWidgetGroup* g = Group(0, 0, 1, 1);
        for (auto& s : sizes)
            g->AddChild(new CWidget("C", 0.05f, 0.05f, s.first, s.second, 0, HINT_NONE, true, false), false);
        return g;
    };
    auto ys = [](CWidgetGroup* g) {
        std::vector<float> v;
        for (CWidget* c : g->m_Children)
            v.push_back(c->m_Y);
        return v;
    };
    {
        CWidgetGroup* g = make({{0.1f, 0.2f}, {0.2f, 0.3f}, {0.3f, 0.1f}});
        EXPECT_TRUE(g->CanLayout(LAYOUT_SPREAD_DOWN));
        g->SetLayout(LAYOUT_SPREAD_DOWN);
        const std::vector<float> y = ys(g);
        EXPECT_NEAR(y[0], 0.1f, 1e-6f);
        EXPECT_NEAR(y[1], 0.4f, 1e-6f);
        EXPECT_NEAR(y[2], 0.8f, 1e-6f);
        EXPECT_EQ(g->m_Children[0]->m_X, 0.05f); // x kept
        g->SetLayout(LAYOUT_SPREAD_ACROSS);
        EXPECT_NEAR(g->m_Children[0]->m_X, 0.1f, 1e-6f);
        EXPECT_NEAR(g->m_Children[1]->m_X, 0.3f, 1e-6f);
        EXPECT_NEAR(g->m_Children[2]->m_X, 0.6f, 1e-6f);
        g->SetLayout(LAYOUT_SAME_SIZE);
        for (CWidget* c : g->m_Children)
            EXPECT_TRUE(c->m_W == 0.3f && c->m_H == 0.3f);
        EXPECT_EQ(g->m_nLayout, LAYOUT_SAME_SIZE);
        delete g;
    }
    {
        // Heights summing to 1 exactly: allowed but nothing moves; above 1: refused.
        CWidgetGroup* g = make({{0.1f, 0.5f}, {0.1f, 0.5f}});
        EXPECT_TRUE(g->CanLayout(LAYOUT_SPREAD_DOWN));
        g->SetLayout(LAYOUT_SPREAD_DOWN);
        EXPECT_EQ(ys(g), (std::vector<float>{0.05f, 0.05f}));
        g->m_fSpacing = 0.1f;
        EXPECT_FALSE(g->CanLayout(LAYOUT_STACK_DOWN));
        delete g;
    }
    {
        CWidgetGroup* g = make({{0.1f, 0.2f}, {0.1f, 0.3f}});
        g->m_fSpacing = 0.05f;
        g->SetLayout(LAYOUT_STACK_DOWN);
        EXPECT_NEAR(ys(g)[1], 0.25f, 1e-6f);
        g->SetLayout(LAYOUT_SAME_HEIGHT);
        EXPECT_EQ(g->m_Children[0]->m_H, 0.3f);
        EXPECT_EQ(g->m_Children[0]->m_W, 0.1f);
        delete g;
    }
}

TEST(Widget, ItemsArePlacedInsideByTheItemAnchor)
{
    // Widget 0.4 x 0.2, item 0.1 x 0.1; buttons and sprites are drawn around their point.
    struct Case
    {
        int32_t anchor;
        ItemKind kind;
        float dx, dy;
    } cases[] = {
        {0, KIND_TEXT, 0.03f, 0.02f},   {1, KIND_TEXT, 0.15f, 0.05f},   {1, KIND_SPRITE, 0.15f, 0.05f},
        {9, KIND_TEXT, 0.15f, 0.0f},    {9, KIND_BUTTON, 0.1f, 0.0f},   {10, KIND_TEXT, 0.3f, 0.0f},
        {10, KIND_SPRITE, 0.25f, 0.0f}, {11, KIND_TEXT, 0.03f, 0.1f},   {11, KIND_SPRITE, 0.2f, 0.15f},
        {16, KIND_TEXT, 0.15f, 0.05f},  {16, KIND_BUTTON, 0.2f, 0.1f},  {5, KIND_SPRITE, 0.2f, 0.1f},
    };
    for (const Case& c : cases)
    {
        CWidget w("W", 0.0f, 0.0f, 0.4f, 0.2f, 0, HINT_NONE, true, false);
        w.AttachItem(new SizedItem(c.kind, 0.1f, 0.1f));
        w.m_nItemAnchor = c.anchor;
        w.m_fItemOffsetX = 0.03f;
        w.m_fItemOffsetY = 0.02f;
        float dx, dy;
        w.GetItemOffset(dx, dy);
        EXPECT_NEAR(dx, c.dx, 1e-6f) << c.anchor << " kind " << c.kind;
        EXPECT_NEAR(dy, c.dy, 1e-6f) << c.anchor << " kind " << c.kind;
    }
    // A negative offset becomes 0.
    CWidget small("S", 0.0f, 0.0f, 0.05f, 0.05f, 0, HINT_NONE, true, false);
    small.AttachItem(new SizedItem(KIND_TEXT, 0.1f, 0.1f));
    small.m_nItemAnchor = 1;
    float dx, dy;
    small.GetItemOffset(dx, dy);
    EXPECT_EQ(dx, 0.0f);
    EXPECT_EQ(dy, 0.0f);
}
} // namespace
