// The signs of the moon folk's alphabet as the sample draws them: one picture per ideogram number
// (0 to 21), the same in the ideogram book and on the puzzles' buttons, so that a sign learned in
// the book is found again by its picture. The signs the sample's story gives a meaning to are
// pictures of it (a bowl for "food", a sun for "light", waves for "water" ...); the others are
// patterns of strokes around a dot, one pattern per number.
#pragma once
#include <functional>

namespace datatool
{
// The two tones a sign is painted in: its ink, and the inside of its filled shapes (the button's
// face on the puzzles, a warm colour in the book).
enum class SignTone
{
    Ink,
    Inside,
};

// Fills the points (x, y) of the picture for which inside answers true, in the tone.
using SignPainter = std::function<void(const std::function<bool(double x, double y)>& inside, SignTone tone)>;

// Paints ideogram number in the square of side size centred on (cx, cy); a number outside 0 to
// 21 paints nothing.
void PaintIdeogram(int number, double cx, double cy, double size, const SignPainter& paint);
} // namespace datatool
