// The pixel routines of the movie player, shared with the picture items, the panorama loader, the
// Direct3D render context and the screen faders: row copies that convert decoded pictures into
// the screen's pixel format (16-bit targets with a 4 x 4 ordered dither), the zooms that enlarge
// a 640-pixel-wide picture to 800 or 1024 pixels, the mask merge of the player's "AL" chunks,
// the blends by the source's own alpha, and the copy of a frame into a surface rectangle.
//
// Pixel layouts (little-endian): 32-bit 0xAARRGGBB (bytes B, G, R, A); 24-bit bytes B, G, R,
// rows packed; 5-6-5 red 15-11, green 10-5, blue 4-0; 5-5-5 red 14-10, green 9-5, blue 4-0.
//
// Row copies take (source, destination, width in pixels, rows, destination pitch in pixels):
// source rows are packed, destination rows are pitch pixels apart, and every pixel of the width
// is converted. The copies marked bottom-up write the first source row to the last destination
// row when the pitch is negative, |pitch| apart, moving upwards; the others step by the pitch as
// it is. None clips.
//
// Each row copy exists as portable code and in vector forms with the same results, written once
// over each form's operations (PixelRowsKernel.h): SSE2, and SSSE3, whose byte shuffle widens the
// 24-bit pixels. The forms are chosen at run time from the vector sets the processor has
// (GetSimdFeatures; SelectPixelRows reads them again, so that tests can limit the sets and choose
// again).
#pragma once
#include <cstddef>
#include <cstdint>

// 32-bit to 32-bit with alpha forced to 0xFF; bottom-up.
void BlitRows32(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);
// 16-bit plain copy; bottom-up.
void BlitRows16(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);
// 32-bit to dithered 5-5-5 and 5-6-5.
void BlitRows32To555(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);
void BlitRows32To565(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);
// 5-6-5 to 32-bit: r = R5 << 3, g = G6 << 2, b = B5 << 3, the low bits and alpha 0.
void BlitRows565To32(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);
// 24-bit to 32-bit with alpha 0xFF; bottom-up.
void BlitRows24To32(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);
// 24-bit to dithered 5-5-5 (dither columns x mod 4) and 5-6-5 (dither columns x mod 2).
void BlitRows24To555(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);
void BlitRows24To565(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);

// The names under which the panorama loader calls its three converters: each is the row copy
// above, not a second implementation.
inline void BlitRowsTo32(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch)
{
    BlitRows24To32(source, destination, width, rows, pitch);
}
inline void BlitRowsDither16(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch)
{
    BlitRows24To565(source, destination, width, rows, pitch);
}
inline void BlitRows32To565Alt(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch)
{
    BlitRows24To555(source, destination, width, rows, pitch);
}

// The dither offsets (blue, green, red) of table row r, column c, and the reduction of one pixel
// of 8-bit channels: each channel plus its offset (at most 255), minus 3 (at least 0), then cut
// to 5 (or 6) bits. The dither row of row y of a copy of R rows is (R - y) mod 4.
struct DitherOffsets
{
    uint8_t blue, green, red;
};
const DitherOffsets& GetDitherOffsets(int32_t row, int32_t column);
uint16_t DitherTo555(uint32_t blue, uint32_t green, uint32_t red, int32_t row, int32_t column);
uint16_t DitherTo565(uint32_t blue, uint32_t green, uint32_t red, int32_t row, int32_t column);

// Zooms of a packed 640-pixel-wide source: 4 source pixels (and rows) give 5 for 800, 5 give 8
// for 1024, channel by channel with truncation; rows / 4 (or rows / 5) groups of rows are done.
// (source, destination, source rows, destination pitch in pixels).
void ZoomTo800_555(const void* source, void* destination, int32_t rows, int32_t pitch);
void ZoomTo800_565(const void* source, void* destination, int32_t rows, int32_t pitch);
void ZoomTo1024_555(const void* source, void* destination, int32_t rows, int32_t pitch);
void ZoomTo1024_565(const void* source, void* destination, int32_t rows, int32_t pitch);
void ZoomTo800_32(const void* source, void* destination, int32_t rows, int32_t pitch);
void ZoomTo1024_32(const void* source, void* destination, int32_t rows, int32_t pitch);
// 24-bit sources, converted to 5-6-5 (channels cut) or 32-bit (alpha 0xFF) before the zoom.
void ZoomTo800_24To565(const void* source, void* destination, int32_t rows, int32_t pitch);
void ZoomTo800_24To32(const void* source, void* destination, int32_t rows, int32_t pitch);

// The mask of a movie frame: (count - 1, level) byte pairs over the frame's pixels row by row;
// level 0 keeps the destination pixel, 31 takes the picture's, levels between blend by
// level / 31 (levels above 31 count as 31). Runs stop at the mask's end and the frame's end.
// The picture is packed; destination rows are pitch pixels apart.
void MergeMask555(const uint8_t* mask, size_t maskSize, const void* picture, void* destination, int32_t width,
                  int32_t height, int32_t pitch);
void MergeMask565(const uint8_t* mask, size_t maskSize, const void* picture, void* destination, int32_t width,
                  int32_t height, int32_t pitch);
void MergeMask32(const uint8_t* mask, size_t maskSize, const void* picture, void* destination, int32_t width,
                 int32_t height, int32_t pitch);

// Blends by the source's own alpha: d = d + (s - d) x alpha / 256 per colour channel (rounded
// down); a 32-bit destination keeps its alpha, a 5-6-5 destination is blended in 8-bit channels
// (R5 << 3, G6 << 2, B5 << 3) and cut back.
void AlphaBlend32(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);
void AlphaBlend32To565(const void* source, void* destination, int32_t width, int32_t rows, int32_t pitch);

// Copies a packed frame of 2 or 4 bytes per pixel into a surface's pixels at (x, y), clipped to
// the frame and the surface first. False when nothing is left to copy.
bool CopyFrameToSurface(const void* frame, int32_t frameWidth, int32_t frameHeight, int32_t bytesPerPixel,
                        void* surface, int32_t surfaceWidth, int32_t surfaceHeight, int32_t surfacePitch, int32_t x,
                        int32_t y);

// The forms of the row copies: one row converter per copy, (source row, destination row, pixel
// count, first pixel's column, dither row).
using PixelRowKernel = void (*)(const uint8_t* source, uint8_t* destination, int32_t count, int32_t column,
                                int32_t ditherRow);
struct PixelRowForms
{
    const char* name;
    PixelRowKernel rows32, rows16, rows32To555, rows32To565, rows565To32, rows24To32, rows24To555, rows24To565;
};
const PixelRowForms& GetPortablePixelRows();
// The SSE2 forms (PixelRowsSse2.cpp), and the SSSE3 ones (PixelRowsSsse3.cpp: the 24-bit pixels
// widened by a byte shuffle).
const PixelRowForms* GetSse2PixelRows();
const PixelRowForms* GetSsse3PixelRows();
// Chooses the forms from the processor's features now; answers the chosen ones.
const PixelRowForms& SelectPixelRows();
const PixelRowForms& GetPixelRows();
