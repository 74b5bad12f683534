// JPEG picture item (kind 3): the backgrounds of menu pages, the picture of a fixed view and the
// pictures scripts create. The picture is decoded once into a display surface in the display's
// format and copied (stretched by the ratio of the screen to the page's design size) onto the
// target when drawn. With a script and user data it posts "Focus" the first time the mouse is
// over it and "Clic" in every frame the left button is held over it.
#pragma once
#include "display/DirectDrawSurface.h"
#include "scene/Item.h"

#include <cstdint>
#include <string>

class CDirectDrawWindow;

class CJpegItem : public CItem
{
public:
    CJpegItem() : CItem(KIND_JPEG) {}
    ~CJpegItem() override;

    void Release() override;
    void Draw() override;
    void Update(int32_t time) override;
    // Keeps the position and releases the picture before the display goes.
    void PreRefresh() override;
    // Decodes the kept file again into the new display's format.
    void Refresh() override;

    // The item at (x, y) with its picture's own size (the window, width and height are not
    // used). False, with a logged line, when the picture cannot be read.
    virtual bool Create(const char* name, const char* file, CDirectDrawWindow* window, float x, float y, float width,
                        float height);
    virtual bool Create(const char* name, const char* file, CDirectDrawWindow* window, float x, float y);

    // Decodes the picture into the item's surface, converting rows by the width of the display
    // format's green mask (8: 24-to-32, 6: dithered 5-6-5, 5: dithered 5-5-5). A file that is
    // missing or cannot be decoded leaves a 32 x 32 checkerboard and answers false.
    bool LoadPicture(const char* file);
    // Why the last LoadPicture failed, as the words that follow the file's name in a log line
    // ("introuvable", "tronque" ...); empty after one that succeeded.
    const char* GetLoadFailure() const { return m_pLoadFailure; }

    // Draws the picture over the item's box (its SetSize) instead of at its own size: as large as
    // the box lets it, its proportions kept, centred in it. Kept across a display refresh.
    void SetFitToBox(bool fit) { m_bFitToBox = fit; }

    CDirectDrawSurface m_Picture;
    bool m_bWholeScreen = false;
    bool m_bFitToBox = false;
    bool m_bLoaded = false;
    bool m_bFocusSent = false;
    std::string m_File;
    float m_fSavedX = 0.0f, m_fSavedY = 0.0f, m_fSavedWidth = 0.0f, m_fSavedHeight = 0.0f;
    uint32_t m_nPixelWidth = 0, m_nPixelHeight = 0;

private:
    const char* m_pLoadFailure = "";
};
