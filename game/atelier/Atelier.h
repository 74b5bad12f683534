// The workshop screen module: the screen factory makes it by the name "Atelier". It keeps the
// page that was current, puts the workshop page in its place with the in-game text area shown,
// and on release deletes its page and makes the kept page current again.
#pragma once
#include "core/ScriptObject.h"

class CAtelierInterface;
class CInterface;

class CAtelier : public CScriptObject
{
public:
    CAtelier() = default;
    ~CAtelier() override;

    // The module script, then the page over the core's screen size; false when the module script
    // cannot be made.
    bool Init() override;
    // Clears and hides the in-game text area, deletes the page and makes the kept page current.
    void Release() override;
    void Update(int32_t) override {}
    void Draw() override {}
    void Refresh() override {}
    void ReloadPage() override {}
    bool PlayAnimSprite(const char*, const char*, int32_t) override { return false; }
    int32_t StopAnimSprite(const char*) override { return 0; }
    bool PauseAnimSprite(const char*, bool) override { return false; }

    CAtelierInterface* GetPage() const { return m_pPage; }

    CInterface* m_pPreviousPage = nullptr;
    CAtelierInterface* m_pPage = nullptr;
};
