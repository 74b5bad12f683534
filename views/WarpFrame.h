// The polygons of one frame of the warp routines, drawn together.
//
// The cube's software draw records each face's polygon here (a copy of the shared rasterizer
// state as the face's selection and vertex list leave it) and draws them all at the end in one
// pass of the thread pool: each part draws every polygon, in order, on its own band of lines with
// its own copy of the state, so that the pixels are those of the polygons drawn one after the
// other over the whole screen. The number of parts follows the pixels to draw, not only the
// threads (CThreadPool::PartsForPixels): a few lines are drawn by the caller alone.
//
// A frame can also draw some lines only (the panorama keeps the others from its previous frame,
// views/WarpCache.h), tells which lines show a rectangle of a face's picture, and compares itself
// with another frame.
#pragma once
#include "views/WarpState.h"

#include <cstdint>
#include <vector>

struct CScreenRect;

// The lines top to bottom - 1.
struct WarpLines
{
    int32_t top = 0;
    int32_t bottom = 0;
};

// Sorts the ranges and merges those that touch or overlap; empty ones go.
void MergeWarpLines(std::vector<WarpLines>& lines);

class CWarpFrame
{
public:
    void Clear() { m_Polygons.clear(); }
    // Records the shared state's polygon as the polygon of that face (-1 for none): nothing
    // without a polygon routine, or with fewer than three vertices or more than the list holds.
    void Add(int32_t face);
    bool IsEmpty() const { return m_Polygons.empty(); }

    // Whether the other frame draws the same pixels from the same pictures: the same routines,
    // target layout, clip, textures and vertices, polygon for polygon.
    bool SameAs(const CWarpFrame& other) const;

    // Draws every polygon over all its lines; afterwards the shared vertex list is the last
    // polygon's as its routine leaves it.
    void Draw() const;
    // The same on the given lines only.
    void Draw(const std::vector<WarpLines>& lines) const;

    // Adds the lines on which the polygons of that face may show texels of the rectangle of its
    // picture (texel bounds inclusive), widened by margin texels: the lines where a change of
    // those texels can change the screen. Within the clip.
    void AddLinesShowing(int32_t face, const CScreenRect& texels, int32_t margin,
                         std::vector<WarpLines>& lines) const;

private:
    struct Polygon
    {
        int32_t face = -1;
        int32_t count = 0;
        WarpRasterizerState state;
    };

    // The lines a polygon may cover, within its clip.
    static WarpLines Extent(const Polygon& polygon);
    void DrawPieces(const std::vector<WarpLines>& pieces) const;

    std::vector<Polygon> m_Polygons;
};
