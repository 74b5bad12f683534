// Widgets: the tree an interface page lays its screen out with. A widget is a named rectangle
// that may carry one item, a hint text and a few flags; a group is a widget with ordered
// children. Positions and sizes of the root are fractions of the screen; a child keeps its own
// as fractions of its parent, and the group turns them into screen fractions only for the time
// of each operation it forwards (Draw, HitTest, Update), so that outside those calls a child's
// fields are always relative.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

class CItem;

// How a group places a child (PlaceChild) and how a widget places its item (GetItemOffset).
enum WidgetAnchor : int32_t
{
    ANCHOR_RELATIVE = 0,
    ANCHOR_CENTRE = 1,
    ANCHOR_CENTRE_X_RELATIVE_Y = 2,
    ANCHOR_BOTTOM_CENTRE = 3,
    ANCHOR_TOP_CENTRE = 4,
    ANCHOR_RELATIVE_X_CENTRE_Y = 5,
    ANCHOR_MIDDLE_LEFT = 6,
    ANCHOR_MIDDLE_RIGHT = 7,
    ANCHOR_LEFT_RELATIVE_Y = 8,
    ANCHOR_RELATIVE_X_TOP = 9,
    ANCHOR_RIGHT_RELATIVE_Y = 10,
    ANCHOR_RELATIVE_X_BOTTOM = 11,
    ANCHOR_BOTTOM_LEFT = 12,
    ANCHOR_BOTTOM_RIGHT = 13,
    ANCHOR_TOP_LEFT = 14,
    ANCHOR_TOP_RIGHT = 15,
    ANCHOR_DEFAULT = 16,
};

// Events a page sends to a widget's OnEvent.
enum WidgetEvent : int32_t
{
    WIDGET_DROP = 0,
    WIDGET_ENTER = 1,
    WIDGET_LEAVE = 2,
    WIDGET_CLIC = 3,
    WIDGET_RELEASE = 4,
};

// Layout kinds of CWidget::SetLayout on a group.
enum WidgetLayout : int32_t
{
    LAYOUT_SAME_HEIGHT = 0,
    LAYOUT_SAME_WIDTH = 1,
    LAYOUT_SAME_SIZE = 2,
    LAYOUT_SPREAD_DOWN = 3,
    LAYOUT_SPREAD_ACROSS = 4,
    LAYOUT_NONE = 7,
    LAYOUT_STACK_DOWN = 8,
};

// Hint ids besides string-table ids.
constexpr int32_t HINT_NONE = -1;
constexpr int32_t HINT_LITERAL = -2;

class CWidget
{
public:
    CWidget(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId, bool sizable,
            bool frame);
    virtual ~CWidget();
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    // Draws the frame outline when asked and the item; false when hidden or without item.
    virtual bool Draw();
    virtual void PreRefresh();
    virtual void Refresh();
    virtual void SetPos(float x, float y);
    virtual void Move(float dx, float dy);
    // Multiplies the size (the item follows); false for a widget that is not sizable.
    virtual bool Scale(float fx, float fy);
    virtual bool SetSize(float w, float h);
    virtual void OnEvent(int32_t code, uintptr_t argument);
    // This widget when the point lies in [x, x + w) x [y, y + h) and it is enabled (visibility
    // is not tested); a group answers its topmost child first.
    virtual CWidget* HitTest(float x, float y);
    virtual void SetVisible(bool visible);
    virtual void ReservedHook() {}
    virtual void Update(uint32_t time);
    virtual void Enable(bool enabled);
    // This widget when its name is the one asked (exact); a group searches its children only.
    virtual CWidget* FindByName(const char* name);
    virtual void SetLayout(int32_t kind);

    // Hint from the string table (HINT_NONE empties it).
    void SetHint(int32_t id);
    // A literal hint; an empty text removes it.
    void SetHintText(const char* text);
    // Where the item goes inside the widget, by the item anchor.
    void GetItemOffset(float& dx, float& dy);

    // Gives the widget an item (owned from then on), placed by the default anchor.
    void AttachItem(CItem* item);
    // Takes the item away without deleting it; the item, or null.
    CItem* DetachItem();
    void DeleteItem();

    float m_X, m_Y, m_W, m_H;
    bool m_bChanged = true;
    int32_t m_nAnchor;
    CItem* m_pItem = nullptr;
    int32_t m_nItemAnchor = ANCHOR_DEFAULT;
    float m_fItemOffsetX = 0.0f, m_fItemOffsetY = 0.0f;
    bool m_bPlaceItem = false;
    std::string m_Name;
    bool m_bVisible = true;
    bool m_bDraggable = false;
    bool m_bGivesItemAway = true;
    std::string m_HintText;
    int32_t m_nHintId = HINT_NONE;
    bool m_bHintPresent = false;
    float m_fPlacedX = 0.0f, m_fPlacedY = 0.0f;
    uint32_t m_nLastUpdate = 0;
    bool m_bFrame;
    bool m_bEnabled = true;
    int32_t m_nLayout = LAYOUT_NONE;
    // The group holding this widget; a widget deleted while held leaves its group first.
    class CWidgetGroup* m_pParent = nullptr;

protected:
    const bool m_bSizable;
};

class CWidgetGroup : public CWidget
{
public:
    CWidgetGroup(const char* name, float x, float y, float w, float h, int32_t anchor, int32_t hintId, bool sizable,
                 bool frame);
    ~CWidgetGroup() override;

    bool Draw() override;
    void PreRefresh() override;
    void Refresh() override;
    void OnEvent(int32_t code, uintptr_t argument) override;
    CWidget* HitTest(float x, float y) override;
    void SetVisible(bool visible) override;
    void Update(uint32_t time) override;
    void Enable(bool enabled) override;
    CWidget* FindByName(const char* name) override;
    void SetLayout(int32_t kind) override;
    // Records the kind and answers whether the children fit in it.
    virtual bool CanLayout(int32_t kind);

    // Takes ownership; a negative width or height of a child carrying an item becomes the
    // item's size relative to the group. Null is ignored.
    void AddChild(CWidget* child, bool atFront);
    // Takes the child out without deleting it.
    void RemoveChild(CWidget* child);
    // The child's screen position by its anchor, stored in its placed position.
    void PlaceChild(CWidget* child);

    std::deque<CWidget*> m_Children;
    float m_fSpacing = 0.0f;

private:
    // Runs the operation on each child (in the order given) in screen fractions, then puts the
    // child's relative position and size back; stops at the first true answer.
    template <typename Operation> bool ForEachPlaced(bool lastFirst, Operation operation);
};
