// The colour filter tints the whole picture at the end of a frame: a constant colour is added
// to every pixel of the back buffer, each channel saturating at full intensity; the colour's
// alpha byte has no effect. In software the back buffer is copied into a system-memory
// surface, the colour added there and the result copied back; with Direct3D one screen-sized
// quad is drawn with additive blending through the render context.
#pragma once
#include "display/DirectDrawSurface.h"

#include <cstdint>

class CColorFilter
{
public:
    CColorFilter();
    virtual ~CColorFilter();

    // Releases the surface and takes the colour; in software makes the screen-sized surface
    // and the add tables. True.
    bool SetColor(const uint32_t& colour);
    // Only the colour.
    void SetColorValue(const uint32_t& colour);
    void Release();
    void Draw();

    uint32_t GetColor() const { return m_Color; }

    CDirectDrawSurface m_Surface;
    uint32_t m_Color = 0;

private:
    void DrawSoftware();
    void DrawDirect3D();
    void InitializeSurface();
};

// Fills the add tables for 16-bit pixels: kind 16 for 5:6:5, 15 for 5:5:5; other kinds do
// nothing.
void BuildColorAddTables(int kind);
// Saturating add of the 5-bit amounts (each taken times 8) to 32-bit pixels whose red is in
// byte 2 and blue in byte 0; the fourth byte stays. Pitch in pixels.
void AddColor32(void* pixels, uint32_t red, uint32_t green, uint32_t blue, int32_t width, int32_t height,
                int32_t pitch);
// The add through the tables on 16-bit pixels. Pitch in pixels.
void AddColor16(void* pixels, uint32_t red, uint32_t green, uint32_t blue, int32_t width, int32_t height,
                int32_t pitch);
// One entry of the tables (0 blue, 1 green, 2 red), for tests.
uint32_t GetColorAddEntry(int table, uint32_t amount, uint32_t byte);
