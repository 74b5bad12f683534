// The keeper of saved games, handed to the core by the game at start-up.
//
// Only what the engine core calls is here so far: the thumbnail surfaces and the two
// operations run around a re-creation of the display (saving into and loading from the
// temporary save). Writing and reading saved games come with the save manager itself.
#pragma once
#include <cstdint>
#include <string>

class CDirectDrawSurface;
class CMemorySurface;

class CSaveManager
{
public:
    CSaveManager();
    virtual ~CSaveManager();
    // Saves into a slot (no name: the temporary save). False when nothing was written.
    virtual bool Save(int32_t slot, const char* name, int32_t user);
    // Loads a slot (-1: the temporary save). False when nothing was read.
    virtual bool Load(int32_t slot, int32_t user);
    // Forgets every script variable registered for saving (none are kept yet).
    void ClearVariables() {}

    // Replaces the four thumbnail surfaces by new ones of that size: the shown thumbnail and
    // the capture surface in the screen's pixel format, the file buffer and the kept copy in
    // a8r8g8b8. False when one cannot be created.
    bool CreateThumbnail(int32_t tag, int32_t width, int32_t height);
    // Thumbnail size = screen size x scale, rounded; then CreateThumbnail.
    bool SetThumbnailScale(int32_t tag, float scale);
    // Before the display is re-created: the two display surfaces are released and deleted.
    void ReleaseThumbnail();
    // Afterwards: made again at the thumbnail size, the kept copy converted back into them.
    void RecreateThumbnail();
    void DestroyThumbnails();
    // Copies the present screen (the back buffer) into the capture surface, scaled.
    void CaptureThumbnail();

    int32_t GetThumbnailWidth() const { return m_nThumbnailWidth; }
    int32_t GetThumbnailHeight() const { return m_nThumbnailHeight; }
    CDirectDrawSurface* GetShownThumbnail() const { return m_pShown; }
    CDirectDrawSurface* GetCaptureSurface() const { return m_pCapture; }
    CMemorySurface* GetKeptCopy() const { return m_pKept; }

private:
    bool CreateDisplaySurfaces();

    int32_t m_nThumbnailWidth = 0;
    int32_t m_nThumbnailHeight = 0;
    int32_t m_nTag = 0;
    CDirectDrawSurface* m_pShown = nullptr;
    CDirectDrawSurface* m_pCapture = nullptr;
    CMemorySurface* m_pFileBuffer = nullptr;
    CMemorySurface* m_pKept = nullptr;
    int32_t m_nReduction = 1;
    bool m_bThumbnailLoaded = false;
};
