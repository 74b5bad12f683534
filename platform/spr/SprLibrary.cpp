// The sprite library's calls: set-up, loading a block through the file callbacks, the frame
// queries and the drawing entry points over the span walk of SprDraw.cpp.
//
// A block is the file's bytes as they are on disk. A load reads the header, then exactly the
// bytes the header announces (never more than the file holds, so never more than the caller's
// block of the file's size), makes sure nothing follows, checks the whole file (SprCheck.cpp)
// and marks the header's state word loaded; a failed load clears that word. Every later call
// looks at the magic and that word before it reads anything else, and at the frame index as a
// signed number.
#include "platform/spr/Spr.h"

#include "platform/spr/SprDraw.h"
#include "platform/spr/SprFormat.h"

#include <algorithm>

using namespace spr;

namespace
{
// Process-wide state: Spr_Init sets initialised and screen, Spr_FileFonction sets the three
// callbacks and user, and Spr_Release puts every field back to these defaults. Load needs both
// set-up calls; the drawing calls check initialised, but the queries do not.
struct Library
{
    bool initialised = false;
    ScreenLayout screen;
    SprOpenCallback open = nullptr;
    SprReadCallback read = nullptr;
    SprCloseCallback close = nullptr;
    void* user = nullptr;
};

Library& Lib()
{
    // A function-local static, built on the first call, so every entry point shares one instance.
    static Library library;
    return library;
}

// The loaded block of the kind (either kind when any), or null.
const uint8_t* Loaded(const void* block, const FileKind* kind)
{
    // The block must hold at least a header, since the magic and state word are read without a
    // size. A null kind accepts either magic, so the calls that pass null also take a warp. A
    // block is answered only when its state word has STATE_LOADED, which only a successful Load
    // writes.
    const uint8_t* p = static_cast<const uint8_t*>(block);
    if (!p)
        return nullptr;
    const uint32_t magic = U32(p + HEADER_MAGIC);
    const bool known = kind ? magic == (*kind == FileKind::Sheet ? MAGIC_SHEET : MAGIC_WARP)
                            : magic == MAGIC_SHEET || magic == MAGIC_WARP;
    return known && (U32(p + HEADER_STATE) & STATE_LOADED) ? p : nullptr;
}

const uint8_t* LoadedSheet(const void* block)
{
    const FileKind kind = FileKind::Sheet;
    return Loaded(block, &kind);
}

const uint8_t* LoadedWarp(const void* block)
{
    const FileKind kind = FileKind::Warp;
    return Loaded(block, &kind);
}

bool ValidFrame(const uint8_t* block, int32_t frame)
{
    // The signed test comes first, so frame -1 is refused here instead of being reinterpreted as
    // 0xFFFFFFFF.
    return frame >= 0 && uint32_t(frame) < U32(block + HEADER_FRAME_COUNT);
}

// A sheet's frame: its image and its drawing offset.
struct SheetFrame
{
    Image image;
    int32_t offsetX = 0, offsetY = 0;
};

SheetFrame FrameOf(const uint8_t* block, int32_t frame)
{
    // The entry lies right after the header: frame 2 is at 32 + 2 * 24 = 80. The caller must have
    // passed ValidFrame, since nothing here is bounds-checked.
    const uint8_t* e = block + HEADER_SIZE + uint32_t(frame) * SHEET_FRAME_SIZE;
    SheetFrame f;
    f.image.base = block;
    // Width and height are zero-extended from u16, while the offsets are sign-extended through
    // I16, so an offset of 0xFFFF reads as -1.
    f.image.width = U16(e + FRAME_WIDTH);
    f.image.height = U16(e + FRAME_HEIGHT);
    f.image.rows = U32(e + FRAME_ROWS);
    f.offsetX = I16(e + FRAME_OFFSET_X);
    f.offsetY = I16(e + FRAME_OFFSET_Y);
    return f;
}

// A warp frame's part on a face: its image and its place on the face; false when the frame has
// nothing on that face.
bool PartOf(const uint8_t* block, int32_t frame, int32_t face, Image& image, int32_t& x, int32_t& y)
{
    const uint8_t* e = block + HEADER_SIZE + uint32_t(frame) * WARP_FRAME_SIZE;
    const uint32_t parts = U32(e + WARP_FRAME_PARTS), table = U32(e + WARP_FRAME_PART_TABLE);
    // A linear scan of the frame's part table where the first part naming the face wins. A frame
    // with 0 parts, or a negative or out-of-range face, finds nothing and answers false.
    for (uint32_t p = 0; p < parts; ++p)
    {
        const uint8_t* part = block + table + p * PART_SIZE;
        if (int32_t(part[PART_FACE]) != face)
            continue;
        image.base = block;
        image.width = U16(part + PART_WIDTH);
        image.height = U16(part + PART_HEIGHT);
        image.rows = U32(part + PART_ROWS);
        // The part's place on the face is unsigned.
        x = U16(part + PART_X);
        y = U16(part + PART_Y);
        return true;
    }
    return false;
}

// The target's clip is copied as it stands; the zone queries and the texture path use it
// unclamped.
ClipRect ClipOf(const SprTarget& t) { return {t.clipTop, t.clipBottom, t.clipLeft, t.clipRight}; }

// A drawing target has no pixels before its first one.
ClipRect DrawingClip(const SprTarget& t)
{
    ClipRect c = ClipOf(t);
    // Only top and left are raised to 0; bottom and right are passed on unchanged.
    c.top = std::max<int64_t>(c.top, 0);
    c.left = std::max<int64_t>(c.left, 0);
    return c;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647 and -3000000000 becomes INT32_MIN.
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The rectangle (left, top, width, height) cut to the clip; an empty one keeps its corner.
void ZoneOf(int64_t left, int64_t top, int64_t width, int64_t height, const ClipRect& clip, SprZone& zone)
{
    // Intersection in 64 bits, so left + width cannot overflow. For example, left -10, width 30
    // and clip 0 to 100 give l = 0 and r = 20, so the zone is 20 wide. When the rectangle misses
    // the clip, the zone keeps the unclipped corner with size 0.
    const int64_t l = std::max(left, clip.left), t = std::max(top, clip.top);
    const int64_t r = std::min(left + width, clip.right), b = std::min(top + height, clip.bottom);
    if (l >= r || t >= b)
    {
        zone = {Clamp32(left), Clamp32(top), 0, 0};
        return;
    }
    zone = {Clamp32(l), Clamp32(t), Clamp32(r - l), Clamp32(b - t)};
}

PixelKind TextureKind(const uint8_t* block, bool& chosen)
{
    const uint32_t state = U32(block + HEADER_STATE);
    // The choice is made only once Spr_TexturePal16 or Spr_TexturePal32 has set a bit. Texture32
    // wins the test, and ChooseTexture never leaves both bits set.
    chosen = (state & STATE_TEXTURE_MASK) != 0;
    return (state & STATE_TEXTURE32) ? PixelKind::Texture32 : PixelKind::Texture16;
}

// Into a locked texture: texel (0, 0) is the clip's corner; the whole clip is written.
int32_t DrawTexture(const uint8_t* block, const Image& image, const SprTarget* target, int64_t left, int64_t top)
{
    bool chosen = false;
    const PixelKind kind = TextureKind(block, chosen);
    // With no texture chosen, nothing is written to the target.
    if (!chosen)
        return SPR_ERR_NO_TEXTURE;
    const ClipRect clip = ClipOf(*target);
    // The whole clip is cleared first, so texels the image does not cover end up cleared. The
    // image is then drawn at full scale 32 with the clip's corner as the destination origin.
    ClearRect(kind, target->pixels, target->pitch, clip);
    DrawImage(image, kind, Lib().screen, target->pixels, target->pitch, clip, left, top, clip.left, clip.top, 32);
    return SPR_OK;
}

int32_t DrawSheet(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame, uint32_t scale)
{
    // Checks run in this order: the block is loaded, then the frame is valid, then the arguments.
    // A bad frame therefore reports SPR_ERR_FRAME even when the target is null.
    const uint8_t* block = LoadedSheet(sheet);
    if (!block)
        return SPR_ERR_NOT_LOADED;
    if (!ValidFrame(block, frame))
        return SPR_ERR_FRAME;
    if (!target || !target->pixels || !Lib().initialised)
        return SPR_ERR_ARGUMENT;
    const SheetFrame f = FrameOf(block, frame);
    // The position is summed in 64 bits so that x plus the offset cannot overflow before clipping.
    // The clip passed here is DrawingClip, not the raw one.
    DrawImage(f.image, ScreenPixelKind(Lib().screen), Lib().screen, target->pixels, target->pitch,
              DrawingClip(*target), int64_t(x) + f.offsetX, int64_t(y) + f.offsetY, 0, 0, scale);
    return SPR_OK;
}

int32_t SheetZone(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame, SprZone* zone)
{
    const uint8_t* block = LoadedSheet(sheet);
    if (!block)
        return SPR_ERR_NOT_LOADED;
    if (!ValidFrame(block, frame))
        return SPR_ERR_FRAME;
    // The library does not have to be initialised, and target pixels are not needed, since only
    // the clip is read.
    if (!target || !zone)
        return SPR_ERR_ARGUMENT;
    const SheetFrame f = FrameOf(block, frame);
    ZoneOf(int64_t(x) + f.offsetX, int64_t(y) + f.offsetY, f.image.width, f.image.height, ClipOf(*target), *zone);
    return SPR_OK;
}

int32_t WarpZone(const void* warp, const SprTarget* target, int32_t frame, int32_t face, SprZone* zone)
{
    const uint8_t* block = LoadedWarp(warp);
    if (!block)
        return SPR_ERR_NOT_LOADED;
    if (!ValidFrame(block, frame))
        return SPR_ERR_FRAME;
    if (!target || !zone)
        return SPR_ERR_ARGUMENT;
    Image image;
    int32_t px = 0, py = 0;
    // A frame with nothing on that face gives an empty zone at 0,0 and still answers SPR_OK.
    if (!PartOf(block, frame, face, image, px, py))
    {
        *zone = {0, 0, 0, 0};
        return SPR_OK;
    }
    // The zone is in face coordinates, taken from the part's own place.
    ZoneOf(px, py, image.width, image.height, ClipOf(*target), *zone);
    return SPR_OK;
}

int32_t Load(const char* path, void* blockMemory, FileKind kind)
{
    Library& lib = Lib();
    // Both set-up calls are required: Spr_Init and Spr_FileFonction.
    if (!lib.initialised || !lib.open || !lib.read || !lib.close)
        return SPR_ERR_NOT_READY;
    if (!path || !blockMemory)
        return SPR_ERR_ARGUMENT;
    uint8_t* block = static_cast<uint8_t*>(blockMemory);
    const intptr_t handle = lib.open(path, lib.user);
    if (!handle)
        return SPR_ERR_OPEN;
    int32_t result = SPR_OK;
    // The header is read first into the caller's block, which must have room for the whole file.
    const uint32_t head = lib.read(handle, block, HEADER_SIZE, lib.user);
    uint32_t size = 0;
    if (head < HEADER_SIZE)
        result = SPR_ERR_FORMAT;
    else
    {
        size = U32(block + HEADER_FILE_SIZE);
        const uint32_t magic = U32(block + HEADER_MAGIC);
        // A file size below the header size is refused before any further read, so size -
        // HEADER_SIZE below cannot wrap.
        if (magic != (kind == FileKind::Sheet ? MAGIC_SHEET : MAGIC_WARP) || size < HEADER_SIZE)
            result = SPR_ERR_FORMAT;
        // A count of 0 would ask the callback for the rest of the file: ask only for what the
        // header announces, which the file (and so the block) holds when the file is sound.
        else if (size > HEADER_SIZE && lib.read(handle, block + HEADER_SIZE, size - HEADER_SIZE, lib.user) !=
                                           size - HEADER_SIZE)
            result = SPR_ERR_READ;
        else if (uint8_t extra = 0; lib.read(handle, &extra, 1, lib.user) != 0)
            result = SPR_ERR_FORMAT; // longer than its header says
        else if (!CheckFile(block, size, kind))
            result = SPR_ERR_FORMAT;
    }
    // The handle is always closed once open succeeded, whatever the result.
    lib.close(handle, lib.user);
    // The state word is written only when the read header reached it, which needs 28 bytes. It is
    // then set to loaded, or to 0 on any failure, which drops an earlier texture choice either
    // way.
    if (head >= HEADER_STATE + 4)
        PutU32(block + HEADER_STATE, result == SPR_OK ? STATE_LOADED : 0u);
    return result;
}
} // namespace

// ---- Set-up.

int32_t Spr_Init(int32_t version, const uint8_t* descriptor, int32_t flags)
{
    (void)flags;
    // Only the exact library version is accepted. The flags are ignored.
    if (version != SPR_LIBRARY_VERSION)
        return SPR_ERR_VERSION;
    // The descriptor is read as 7 bytes: a layout byte from 0 to 2, then a shift and a loss for
    // each of the three channels.
    if (!descriptor || descriptor[0] > 2)
        return SPR_ERR_ARGUMENT;
    ScreenLayout screen;
    screen.layout = descriptor[0];
    const uint32_t pixelBits = screen.layout == 2 ? 32 : 16;
    for (int i = 0; i < 3; ++i)
    {
        screen.shift[i] = descriptor[1 + 2 * i];
        screen.loss[i] = descriptor[2 + 2 * i];
        // A channel keeps 8 - loss bits starting at its shift, and these must fit in the pixel.
        // With layout 0, shift 11 and loss 3 give 11 + 5 = 16, which fits, but shift 12 is
        // refused. When a channel fails, the library state is left unchanged.
        if (screen.loss[i] > 8 || screen.shift[i] + (8u - screen.loss[i]) > pixelBits)
            return SPR_ERR_ARGUMENT;
    }
    Library& lib = Lib();
    // A second Spr_Init replaces the screen layout but keeps the callbacks.
    lib.screen = screen;
    lib.initialised = true;
    return SPR_OK;
}

int32_t Spr_FileFonction(SprOpenCallback open, SprReadCallback read, SprCloseCallback close, void* user)
{
    // All three callbacks are required. The user pointer is passed back to each of them unchanged
    // and may be null.
    if (!open || !read || !close)
        return SPR_ERR_ARGUMENT;
    Library& lib = Lib();
    lib.open = open;
    lib.read = read;
    lib.close = close;
    lib.user = user;
    return SPR_OK;
}

int32_t Spr_Release()
{
    // After a release, blocks that were already loaded keep their loaded state, so the queries
    // still answer for them. Drawing and Load fail until set-up is done again.
    Lib() = Library();
    return SPR_OK;
}

// ---- Sheets.

int32_t Spr_Load(const char* path, void* sheet) { return Load(path, sheet, FileKind::Sheet); }

int32_t Spr_GetNb(const void* sheet)
{
    const uint8_t* block = Loaded(sheet, nullptr);
    // Either kind is accepted, and a block that is not loaded counts as 0 frames, not as an error.
    return block ? int32_t(U32(block + HEADER_FRAME_COUNT)) : 0;
}

static int32_t ChooseTexture(void* sheet, uint32_t bits)
{
    if (!Loaded(sheet, nullptr))
        return SPR_ERR_NOT_LOADED;
    uint8_t* block = static_cast<uint8_t*>(sheet);
    // Only the texture bits change, so STATE_LOADED stays set. Choosing one pixel kind clears the
    // other. This accepts a warp block as well.
    PutU32(block + HEADER_STATE, (U32(block + HEADER_STATE) & ~STATE_TEXTURE_MASK) | bits);
    return SPR_OK;
}

int32_t Spr_TexturePal16(void* sheet) { return ChooseTexture(sheet, STATE_TEXTURE16); }
int32_t Spr_TexturePal32(void* sheet) { return ChooseTexture(sheet, STATE_TEXTURE32); }

// values must have room for four ints: width, height, offset x and offset y.
int32_t Spr_Gett(const void* sheet, int32_t frame, int32_t* values)
{
    const uint8_t* block = LoadedSheet(sheet);
    if (!block)
        return SPR_ERR_NOT_LOADED;
    if (!ValidFrame(block, frame))
        return SPR_ERR_FRAME;
    if (!values)
        return SPR_ERR_ARGUMENT;
    const SheetFrame f = FrameOf(block, frame);
    values[0] = f.image.width;
    values[1] = f.image.height;
    values[2] = f.offsetX;
    values[3] = f.offsetY;
    return SPR_OK;
}

int32_t Spr_Getz(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame, SprZone* zone)
{
    return SheetZone(sheet, target, x, y, frame, zone);
}

int32_t Spr_zonetexture(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame,
                        SprZone* zone)
{
    return SheetZone(sheet, target, x, y, frame, zone);
}

int32_t Spr_Aff(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame)
{
    // Scale 32 is the full, unfaded draw.
    return DrawSheet(sheet, target, x, y, frame, 32);
}

int32_t Spr_AffTrs(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame, int32_t level)
{
    // Levels 0 to 30 map to scales 1 to 31, so this path never reaches the 32 of Spr_Aff.
    if (level < 0 || level > 30)
        return SPR_ERR_ARGUMENT;
    return DrawSheet(sheet, target, x, y, frame, uint32_t(level) + 1);
}

int32_t Spr_AffTexture(const void* sheet, const SprTarget* target, int32_t x, int32_t y, int32_t frame)
{
    const uint8_t* block = LoadedSheet(sheet);
    if (!block)
        return SPR_ERR_NOT_LOADED;
    if (!ValidFrame(block, frame))
        return SPR_ERR_FRAME;
    // Unlike DrawSheet, this does not check that Spr_Init has run.
    if (!target || !target->pixels)
        return SPR_ERR_ARGUMENT;
    const SheetFrame f = FrameOf(block, frame);
    return DrawTexture(block, f.image, target, int64_t(x) + f.offsetX, int64_t(y) + f.offsetY);
}

int32_t Spr_Collision(const void* sheet, int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t frame)
{
    const uint8_t* block = LoadedSheet(sheet);
    // Every failure answers 0 (no hit), never an error code.
    if (!block || !ValidFrame(block, frame))
        return 0;
    const SheetFrame f = FrameOf(block, frame);
    // The point is made relative to the frame's top-left pixel in 64 bits. For example, x 105, x0
    // 100 and offset -3 give px = 105 - 100 + 3 = 8.
    const int64_t px = int64_t(x) - x0 - f.offsetX, py = int64_t(y) - y0 - f.offsetY;
    return PixelAlpha(f.image, px, py) != 0 ? 1 : 0;
}

int32_t Spr_Modoff(void* sheet, int32_t x, int32_t y, int32_t frame)
{
    const uint8_t* block = LoadedSheet(sheet);
    if (!block)
        return SPR_ERR_NOT_LOADED;
    if (!ValidFrame(block, frame))
        return SPR_ERR_FRAME;
    // Offsets are stored as i16, so values outside -32768 to 32767 are refused instead of being
    // truncated.
    if (x < INT16_MIN || x > INT16_MAX || y < INT16_MIN || y > INT16_MAX)
        return SPR_ERR_ARGUMENT;
    // The frame entry in the caller's block is changed in place, and every later draw, zone and
    // collision of that frame sees the new offset.
    uint8_t* e = static_cast<uint8_t*>(sheet) + HEADER_SIZE + uint32_t(frame) * SHEET_FRAME_SIZE;
    PutU16(e + FRAME_OFFSET_X, uint16_t(int16_t(x)));
    PutU16(e + FRAME_OFFSET_Y, uint16_t(int16_t(y)));
    return SPR_OK;
}

// ---- Sprite warps.

int32_t Spw_Load(const char* path, void* warp) { return Load(path, warp, FileKind::Warp); }

int32_t Spw_Aff(const void* warp, const SprTarget* target, int32_t frame, int32_t face)
{
    const uint8_t* block = LoadedWarp(warp);
    if (!block)
        return SPR_ERR_NOT_LOADED;
    if (!ValidFrame(block, frame))
        return SPR_ERR_FRAME;
    if (!target || !target->pixels || !Lib().initialised)
        return SPR_ERR_ARGUMENT;
    Image image;
    int32_t px = 0, py = 0;
    // A frame with nothing on that face draws nothing and still answers SPR_OK. The part is drawn
    // at its face place, with no extra position.
    if (PartOf(block, frame, face, image, px, py))
        DrawImage(image, ScreenPixelKind(Lib().screen), Lib().screen, target->pixels, target->pitch,
                  DrawingClip(*target), px, py, 0, 0, 32);
    return SPR_OK;
}

int32_t Spw_Getz(const void* warp, const SprTarget* target, int32_t frame, int32_t face, SprZone* zone)
{
    return WarpZone(warp, target, frame, face, zone);
}

int32_t Spw_zonetexture(const void* warp, const SprTarget* target, int32_t frame, int32_t face, SprZone* zone)
{
    return WarpZone(warp, target, frame, face, zone);
}

int32_t Spw_AffTexture(const void* warp, const SprTarget* target, int32_t x, int32_t y, int32_t frame, int32_t face)
{
    const uint8_t* block = LoadedWarp(warp);
    if (!block)
        return SPR_ERR_NOT_LOADED;
    if (!ValidFrame(block, frame))
        return SPR_ERR_FRAME;
    if (!target || !target->pixels)
        return SPR_ERR_ARGUMENT;
    Image image;
    int32_t px = 0, py = 0;
    // With no part on the face, the target's clip is still cleared when a texture kind is chosen,
    // so the texture comes out empty rather than stale.
    if (!PartOf(block, frame, face, image, px, py))
    {
        bool chosen = false;
        const PixelKind kind = TextureKind(block, chosen);
        if (!chosen)
            return SPR_ERR_NO_TEXTURE;
        ClearRect(kind, target->pixels, target->pitch, ClipOf(*target));
        return SPR_OK;
    }
    // Here the caller's x and y are added to the part's face place, unlike Spw_Aff.
    return DrawTexture(block, image, target, int64_t(x) + px, int64_t(y) + py);
}

int32_t Spw_Collision(const void* warp, int32_t x, int32_t y, int32_t frame, int32_t face)
{
    const uint8_t* block = LoadedWarp(warp);
    // A negative face is refused early. PartOf would also never match it.
    if (!block || !ValidFrame(block, frame) || face < 0)
        return 0;
    Image image;
    int32_t px = 0, py = 0;
    if (!PartOf(block, frame, face, image, px, py))
        return 0;
    return PixelAlpha(image, int64_t(x) - px, int64_t(y) - py) != 0 ? 1 : 0;
}

// Nothing is held to flush, so this always succeeds.
int32_t Spw_FlushComp() { return SPR_OK; }
