// The base of every item, and the item loader registry through which level files create the
// items of their scenes.
#pragma once
#include <cstdint>
#include <string>

class CItem;
class CScene;
class CSurface;

enum ItemKind : int32_t
{
    KIND_BUTTON = 0,
    KIND_BUTTON2 = 1,
    KIND_FLARE = 2,
    KIND_JPEG = 3,
    KIND_KEYBOARD_RECEIVER = 4,
    KIND_LINK_TEXT = 5,
    KIND_LIST_BOX = 6,
    KIND_SAVE = 7,
    KIND_SCROLL = 8,
    KIND_SLIDER = 9,
    KIND_SPRITE = 10,
    KIND_SPW = 11,
    KIND_TEXT = 12,
    KIND_TGA = 13,
    KIND_VERTICAL_SLIDER = 14,
    KIND_VIDEO = 15,
    KIND_VIEW = 16,
    KIND_WARP = 17,
    KIND_ZONE = 18,
    KIND_FIXEDVIEW = 19,
    KIND_3D = 20,
};

// Item factory functions registered by each item type.
// Loader: reads the type data at the file's position and stores a new record in *data.
using ItemLoader = bool (*)(int file, void** data);
// Creater: builds the live item from the record when the scene builds its items.
using ItemCreater = CItem* (*)(void* data, CScene* scene);
// Destroyer: frees the record.
using ItemDestroyer = void (*)(void* data, CScene* scene);

// What a scene keeps of each item read from a level file.
struct ITEM
{
    std::string m_Name;
    ItemCreater m_Creater = nullptr;
    void* m_pData = nullptr;      // the type's record, made by its Loader, freed by its Destroyer
    int32_t m_DataSize = 0;       // bytes of type data in the file
    std::string m_TypeName;       // the registry key
    CItem* m_pItem = nullptr;     // the created item, owned by the scene
};

class CItem
{
public:
    explicit CItem(ItemKind kind);
    virtual ~CItem();

    virtual bool Init(const char* name, float x, float y, float width, float height);
    virtual void Release();
    virtual void Draw() {}
    virtual void Update(int32_t time);
    virtual bool IsInside(float x, float y);
    virtual void PrepareDraw() {}
    virtual void SetPos(float x, float y);
    virtual void SetSize(float width, float height);
    virtual float GetX() { return m_X; }
    virtual float GetY() { return m_Y; }
    virtual float GetWidth() { return m_Width; }
    virtual float GetHeight() { return m_Height; }
    virtual float GetSizeX() { return GetWidth(); }
    virtual float GetSizeY() { return GetHeight(); }
    virtual void PreRefresh() {}
    virtual void Refresh() {}
    virtual void SetVisible(bool visible) { m_bVisible = visible; }
    virtual void Enable(bool enabled) { m_bEnabled = enabled; }

    void SetScript(int32_t handle) { m_Script = handle; }
    int32_t GetScript() const { return m_Script; }
    void SetNotify(bool on, uintptr_t userData)
    {
        m_bNotify = on;
        m_UserData = userData;
    }
    // Posts an event of the item to its script at the end of the frame; false when notification is off.
    bool NotifyScript(const char* event, uintptr_t data, int32_t value);

    const std::string& GetName() const { return m_Name; }
    ItemKind GetKind() const { return m_Kind; }
    bool IsVisible() const { return m_bVisible; }
    bool IsEnabled() const { return m_bEnabled; }

    static const char* NameOfKind(int32_t kind);

    // The registry.
    static bool AddLoader(const char* typeName, ItemLoader loader, ItemCreater creater, ItemDestroyer destroyer,
                          int32_t recordSize);
    // Reads one item header and runs its type's Loader. Whatever the Loader reads, the file is left
    // at the end of the item's type data.
    static bool Create(int file, ITEM* item);
    static void Destroyer(const char* typeName, void* data, CScene* scene);
    // Whether a type is registered, and whether any is.
    static bool HasLoader(const char* typeName);
    static bool HasLoaders();

    CSurface* m_pTarget = nullptr;
    int32_t m_LastUpdate = -1;
    int32_t m_Elapsed = 0;
    float m_Width = 0.0f, m_Height = 0.0f;
    float m_X = 0.0f, m_Y = 0.0f;
    std::string m_Name;
    float m_Left = 0.0f, m_Right = 0.0f, m_Top = 0.0f, m_Bottom = 0.0f;
    bool m_bVisible = true;
    bool m_bEnabled = true;
    bool m_bNotify = false;
    int32_t m_Script = -1;
    uintptr_t m_UserData = 0;
    int32_t m_DescrId = -1;
    int32_t m_LongDescrId = -1;
    int32_t m_ThirdDescrId = -1;
    const ItemKind m_Kind;

private:
    void SetBounds();
};
