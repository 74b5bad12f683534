// The polygon and trapezoid routines of the warp family, one template for every family: the
// arithmetic (views/WarpMath.h) is the only difference between them.
//
// The polygon routine draws the vertex list as a fan around vertex 0. Each triangle is sorted
// from top to bottom and split into an upper and a lower part at its middle vertex; its edges
// are stepped line by line at the centre of each line, and each line's span goes to the span
// routine with the triangle's gradients. Half a pixel is added to every vertex, so that line k
// is drawn when a.y < k + 0.5 <= b.y and column c when left x < c + 0.5 <= right x.
//
// Only the headers of the routine files include this.
#pragma once
#include "views/WarpMath.h"
#include "views/WarpState.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace warp
{
// Half a pixel on the position, the texture scales and the reciprocal depth on u and v.
template <class Math>
void PrepareVertex(SoftVertex& vertex, float uScale, float vScale)
{
    using R = typename Math::Real;
    vertex.x = float(R(vertex.x) + R(0.5));
    vertex.y = float(R(vertex.y) + R(0.5));
    vertex.u = float(R(vertex.u) * R(uScale) * R(vertex.rhw));
    vertex.v = float(R(vertex.v) * R(vScale) * R(vertex.rhw));
}

// The edge from a to b within the clip lines; with texture, its w, s and t too. Left empty when
// it covers no line.
template <class Math>
void BuildEdge(WarpEdge& edge, const SoftVertex* a, const SoftVertex* b, bool texture, const WarpRasterizerState& state)
{
    using R = typename Math::Real;
    edge = WarpEdge();
    if (TruncToInt(a->y) == TruncToInt(b->y))
        return;
    if (b->y < a->y)
        std::swap(a, b);
    int32_t first = TruncToInt(a->y);
    const int64_t lastLine = int64_t(state.clipBottom) - 1;
    // An edge that starts within the last clip line still draws it.
    if (first > lastLine)
        return;
    int64_t end = TruncToInt(b->y);
    if (end <= state.clipTop)
        return;
    // An edge that reaches the last clip line is drawn through it.
    if (end >= lastLine)
        end = lastLine + 1;
    first = std::max(first, state.clipTop);

    const R r = Math::Reciprocal(R(b->y) - R(a->y));
    const R dx = (R(b->x) - R(a->x)) * r;
    const R prestep = R(int64_t(first) + 1) - R(a->y);
    edge.first = first;
    edge.end = int32_t(end);
    edge.dx = float(dx);
    edge.x = float(R(a->x) + dx * prestep);
    if (!texture)
        return;
    const R dw = (R(b->rhw) - R(a->rhw)) * r;
    const R ds = (R(b->u) - R(a->u)) * r;
    const R dt = (R(b->v) - R(a->v)) * r;
    edge.dw = float(dw);
    edge.ds = float(ds);
    edge.dt = float(dt);
    edge.w = float(R(a->rhw) + dw * prestep);
    edge.s = float(R(a->u) + ds * prestep);
    edge.t = float(R(a->v) + dt * prestep);
}

// Sorts the triangle, builds its edges, leaves them in the state and calls the trapezoid routine.
template <class Math>
void DrawTriangle(WarpRasterizerState& state, const SoftVertex* a, const SoftVertex* b, const SoftVertex* c)
{
    const SoftVertex* top = a;
    const SoftVertex* middle = b;
    const SoftVertex* bottom = c;
    if (middle->y < top->y)
        std::swap(top, middle);
    if (bottom->y < middle->y)
        std::swap(middle, bottom);
    if (middle->y < top->y)
        std::swap(top, middle);
    if (top->y == middle->y && middle->x < top->x)
        std::swap(top, middle);
    if (middle->y == bottom->y && middle->x < bottom->x)
        std::swap(middle, bottom);

    WarpEdge& longEdge = state.edges[0];
    WarpEdge& upperEdge = state.edges[1];
    WarpEdge& lowerEdge = state.edges[2];
    state.upperLeft = state.upperRight = state.lowerLeft = state.lowerRight = nullptr;
    BuildEdge<Math>(longEdge, top, bottom, true, state);
    if (longEdge.IsEmpty())
        return;
    BuildEdge<Math>(upperEdge, top, middle, true, state);
    if (upperEdge.IsEmpty())
    {
        // A flat top: the long edge and the lower edge, ordered by their x at the first line.
        BuildEdge<Math>(lowerEdge, middle, bottom, true, state);
        if (lowerEdge.IsEmpty())
            return;
        const bool longLeft = longEdge.x <= lowerEdge.x;
        state.upperLeft = longLeft ? &longEdge : &lowerEdge;
        state.upperRight = longLeft ? &lowerEdge : &longEdge;
    }
    else
    {
        const bool upperLeft = upperEdge.dx <= longEdge.dx;
        state.upperLeft = upperLeft ? &upperEdge : &longEdge;
        state.upperRight = upperLeft ? &longEdge : &upperEdge;
        // A middle vertex right of both others makes the lower edge a right edge: no texture.
        const bool rightOnly = middle->x > top->x && middle->x > bottom->x;
        BuildEdge<Math>(lowerEdge, middle, bottom, !rightOnly, state);
        if (!lowerEdge.IsEmpty())
        {
            if (state.upperLeft->end > state.upperRight->end)
            {
                state.lowerLeft = state.upperLeft;
                state.lowerRight = &lowerEdge;
            }
            else
            {
                state.lowerLeft = &lowerEdge;
                state.lowerRight = state.upperRight;
            }
        }
    }
    if (state.trapezoid)
        state.trapezoid();
}

// The polygon routine's work: the fan around vertex 0.
template <class Math>
void DrawPolygon()
{
    WarpRasterizerState& state = GetWarpRasterizerState();
    if (state.cursor < state.vertices || state.cursor > state.vertices + WarpRasterizerState::kVertexCount)
        return;
    const ptrdiff_t count = state.cursor - state.vertices;
    SoftVertex* v = state.vertices;
    PrepareVertex<Math>(v[0], state.uScale, state.vScale);
    PrepareVertex<Math>(v[1], state.uScale, state.vScale);
    for (ptrdiff_t i = 2; i < count; ++i)
    {
        PrepareVertex<Math>(v[i], state.uScale, state.vScale);
        DrawTriangle<Math>(state, &v[0], &v[i - 1], &v[i]);
    }
}

// Calls the span routine for line's span between first and end, cut to the marked blocks of the
// mask's line word when masked.
template <bool kMasked>
void DrawLineSpans(WarpRasterizerState& state, int32_t line, int32_t first, int32_t end)
{
    if constexpr (!kMasked)
    {
        state.spanFirst = first;
        state.spanEnd = end;
        state.span();
    }
    else
    {
        uint64_t word = line >= 0 && line < state.maskLineCount && state.maskLines ? state.maskLines[line] : 0;
        int32_t block = 0;
        while (word)
        {
            const int zeros = __builtin_clzll(word);
            word <<= zeros;
            block += zeros;
            const uint64_t inverted = ~word;
            const int ones = inverted ? __builtin_clzll(inverted) : 64;
            const int64_t runLeft = int64_t(block) << state.maskBlockShift;
            const int64_t runRight = int64_t(block + ones) << state.maskBlockShift;
            const int64_t pieceFirst = std::max<int64_t>(first, runLeft);
            const int64_t pieceEnd = std::min<int64_t>(end, runRight);
            if (pieceFirst < pieceEnd)
            {
                state.spanFirst = int32_t(pieceFirst);
                state.spanEnd = int32_t(pieceEnd);
                state.span();
            }
            block += ones;
            word = ones >= 64 ? 0 : word << ones;
        }
    }
}

// Steps the edges from line to stop, drawing each line's span within the state's band; answers
// the line reached. Lines above the band are stepped over as they would be drawn, so that the
// band's lines get the values the whole polygon gives them.
template <class Math, bool kMasked>
int32_t DrawLines(WarpRasterizerState& state, WarpEdge& left, WarpEdge& right, int32_t line, int32_t stop)
{
    using R = typename Math::Real;
    stop = std::min(stop, state.bandBottom);
    for (; line < stop; ++line)
    {
        const int32_t first = std::max(state.clipLeft, TruncToInt(left.x));
        const int32_t end = std::min(TruncToInt(right.x), state.clipRight);
        if (first < end && line >= state.bandTop)
        {
            state.spanLeft = &left;
            state.spanLine = line;
            DrawLineSpans<kMasked>(state, line, first, end);
        }
        // The depth line follows the target line: both are the span line.
        right.x = float(R(right.x) + R(right.dx));
        left.x = float(R(left.x) + R(left.dx));
        left.w = float(R(left.w) + R(left.dw));
        left.s = float(R(left.s) + R(left.ds));
        left.t = float(R(left.t) + R(left.dt));
    }
    return line;
}

template <class Math, bool kMasked>
void DrawTrapezoid()
{
    using R = typename Math::Real;
    WarpRasterizerState& state = GetWarpRasterizerState();
    WarpEdge* left = state.upperLeft;
    WarpEdge* right = state.upperRight;
    if (!left || !right || !state.span)
        return;
    // The triangle's gradients across a line, from the upper edges: both start at the top vertex
    // (or both end at the bottom one), so the differences of their steps give them.
    const R q = Math::Reciprocal(R(right->dx) - R(left->dx));
    state.dwdx = float((R(right->dw) - R(left->dw)) * q);
    state.dsdx = float((R(right->ds) - R(left->ds)) * q);
    state.dtdx = float((R(right->dt) - R(left->dt)) * q);
    state.dwdx32 = float(R(state.dwdx) * R(32));
    state.dsdx32 = float(R(state.dsdx) * R(32));
    state.dtdx32 = float(R(state.dtdx) * R(32));

    int32_t line = DrawLines<Math, kMasked>(state, *left, *right, left->first, std::min(left->end, right->end));
    WarpEdge* lowerLeft = state.lowerLeft;
    WarpEdge* lowerRight = state.lowerRight;
    if (lowerLeft && lowerRight && lowerLeft->end > line)
        DrawLines<Math, kMasked>(state, *lowerLeft, *lowerRight, line, std::min(lowerLeft->end, lowerRight->end));
}
} // namespace warp
