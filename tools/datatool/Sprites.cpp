// datatool spr-build, spw-build and spr-info: sprite sheets and sprite warps from PNG pictures,
// and what a sprite file holds (platform/spr/README.md gives both formats and the description
// that spw-build reads).
#include "platform/spr/SprFormat.h"
#include "platform/spr/SprWriter.h"
#include "tools/datatool/Datatool.h"
#include "tools/datatool/SpriteArt.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace datatool
{
namespace
{
// "X,Y" as two 16-bit signed numbers.
bool ParseOffset(const std::string& text, int16_t& x, int16_t& y)
{
    // Implements spr-build, spw-build and spr-info, and registers sheet and warp fuzz seeds.
    // spr-build reads each picture with ReadSpritePicture, gives it a fixed or centred offset and
    // passes the frames to spr::WriteSheet. spw-build parses a text description into
    // WarpFrameSource frames, cutting rectangles out of pictures where asked, and hands them to
    // spr::WriteWarp. Both writers return an empty byte vector on failure, with the cause in why.
    // spr-info picks sheet or warp by its magic number and has spr::CheckFile accept the file
    // before it reads the header and frame tables at fixed offsets.
    int a = 0, b = 0;
    char comma = 0, extra = 0;
    // Exactly three conversions are needed: "5,-6" passes, "5,6x" converts four and "5;6" fails
    // the comma test.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &comma, &b, &extra) != 3 || comma != ',')
        return false;
    // A number outside -32768..32767, such as "40000,0", is refused rather than wrapped.
    if (a < INT16_MIN || a > INT16_MAX || b < INT16_MIN || b > INT16_MAX)
        return false;
    x = int16_t(a);
    y = int16_t(b);
    return true;
}

int SprBuild(const std::vector<std::string>& args)
{
    const std::string command = "spr-build";
    std::vector<std::string> pictures;
    int16_t offsetX = 0, offsetY = 0;
    bool centre = false;
    // args[0] is the output, so scanning starts at 1; options may sit among the pictures, a later
    // --offset replaces an earlier one, and --centre overrides any offset.
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (args[i] == "--centre")
            centre = true;
        else if (args[i] == "--offset")
        {
            if (i + 1 >= args.size())
                return Usage(command);
            if (!ParseOffset(args[i + 1], offsetX, offsetY))
                return BadOption(command, "--offset", args[i + 1]);
            ++i;
        }
        else
            pictures.push_back(args[i]);
    }
    // A lone output path with no pictures also ends here.
    if (args.empty() || pictures.empty())
        return Usage(command);
    std::vector<spr::SheetFrameSource> frames(pictures.size());
    for (size_t f = 0; f < pictures.size(); ++f)
    {
        std::string why;
        if (!ReadSpritePicture(pictures[f], frames[f].picture, why))
            return Fail(command, why);
        // Centred: each frame drawn around its point, as the pages' sprite items and buttons are.
        frames[f].offsetX = centre ? int16_t(-(frames[f].picture.width / 2)) : offsetX;
        frames[f].offsetY = centre ? int16_t(-(frames[f].picture.height / 2)) : offsetY;
    }
    std::string why;
    const std::vector<uint8_t> bytes = spr::WriteSheet(frames, &why);
    if (bytes.empty())
        return Fail(command, why);
    if (!WriteWholeFile(args[0], bytes.data(), bytes.size()))
        return Fail(command, CannotWrite(args[0]));
    return 0;
}

// Lets an error path store its cause and return false in a single statement.
bool Refuse(std::string& why, const std::string& cause)
{
    why = cause;
    return false;
}

std::string FolderOf(const std::string& path)
{
    // The folder keeps its trailing slash so a picture name can be appended directly;
    // "a/b/desc.txt" gives "a/b/", and a bare name gives "", leaving pictures relative to the
    // working directory.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The description: "face-size N", then per frame a "frame" line followed by its "part" lines:
// "part FACE PICTURE X Y" places the whole picture at (X, Y) of the face; "part FACE PICTURE X Y
// W H" takes the rectangle (X, Y, W, H) of a face-sized picture. Pictures are relative to the
// description's folder; "#" starts a comment.
bool ReadWarpDescription(const std::string& path, uint32_t& faceSize, std::vector<spr::WarpFrameSource>& frames,
                         std::string& why)
{
    std::vector<unsigned char> text;
    if (!ReadWholeFile(path, text))
    {
        why = CannotRead(path);
        return false;
    }
    std::istringstream in(std::string(text.begin(), text.end()));
    const std::string folder = FolderOf(path);
    faceSize = 0;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        // Stripping the comment before splitting means a "#" anywhere ends the line, even inside a
        // word.
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        if (word == "face-size")
        {
            // face-size may repeat and the last one wins; if it never appears, 0 goes to
            // WriteWarp.
            if (!(words >> faceSize))
                return Refuse(why, where + "face-size needs a number");
        }
        else if (word == "frame")
            frames.emplace_back();
        else if (word == "part")
        {
            if (frames.empty())
                return Refuse(why, where + "a part before the first frame");
            spr::WarpPartSource part;
            std::string picture;
            if (!(words >> part.face >> picture >> part.x >> part.y))
                return Refuse(why, where + "part FACE PICTURE X Y [W H]");
            int32_t width = 0, height = 0;
            // W and H are optional together: a lone W, or a non-numeric word after Y, leaves
            // rectangle false and the whole picture is placed.
            const bool rectangle = static_cast<bool>(words >> width >> height);
            spr::Picture source;
            // A name starting with "/" is used as it stands; ReadSpritePicture fills why with the
            // path and cause, and the line prefix is then added.
            if (!ReadSpritePicture(picture.front() == '/' ? picture : folder + picture, source, why))
                return Refuse(why, where + why);
            if (!rectangle)
                part.picture = std::move(source);
            else
            {
                // In the rectangle form X and Y serve both as the cut origin in the picture and as
                // its place on the face; with a 512-wide picture, X 500 and W 16 reach 516 and are
                // refused.
                if (width < 1 || height < 1 || part.x < 0 || part.y < 0 || part.x + width > source.width ||
                    part.y + height > source.height)
                    return Refuse(why, where + "the rectangle does not lie inside " + picture);
                part.picture.width = width;
                part.picture.height = height;
                // Rows are copied top to bottom, left to right, giving the row-major order the
                // pixel vector uses.
                for (int32_t y = 0; y < height; ++y)
                    for (int32_t x = 0; x < width; ++x)
                        part.picture.pixels.push_back(source.At(part.x + x, part.y + y));
            }
            frames.back().parts.push_back(std::move(part));
        }
        else
            return Refuse(why, where + "unknown word '" + word + "'");
    }
    return true;
}

int SpwBuild(const std::vector<std::string>& args)
{
    const std::string command = "spw-build";
    if (args.size() != 2)
        return Usage(command);
    uint32_t faceSize = 0;
    std::vector<spr::WarpFrameSource> frames;
    std::string why;
    if (!ReadWarpDescription(args[0], faceSize, frames, why))
        return Fail(command, why);
    const std::vector<uint8_t> bytes = spr::WriteWarp(faceSize, frames, &why);
    if (bytes.empty())
        return Fail(command, args[0] + ": " + why);
    if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
        return Fail(command, CannotWrite(args[1]));
    return 0;
}

int SprInfo(const std::vector<std::string>& args)
{
    const std::string command = "spr-info";
    if (args.size() != 1)
        return Usage(command);
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail(command, CannotRead(args[0]));
    // Anything too short or without the warp magic is checked as a sheet, so CheckFile reports why
    // it is not one.
    const bool warp = bytes.size() >= 4 && spr::U32(bytes.data()) == spr::MAGIC_WARP;
    std::string why;
    if (!spr::CheckFile(bytes.data(), bytes.size(), warp ? spr::FileKind::Warp : spr::FileKind::Sheet, &why))
        return Fail(command, args[0] + ": " + why);
    const uint8_t* b = bytes.data();
    const uint32_t count = spr::U32(b + spr::HEADER_FRAME_COUNT);
    if (!warp)
    {
        std::printf("sheet: %u frames\n", count);
        for (uint32_t f = 0; f < count; ++f)
        {
            // Frame entries follow the fixed-size header at a fixed stride, a layout that
            // CheckFile has already accepted.
            const uint8_t* e = b + spr::HEADER_SIZE + f * spr::SHEET_FRAME_SIZE;
            std::printf("frame %u: %u x %u, offset %d,%d%s\n", f, spr::U16(e + spr::FRAME_WIDTH),
                        spr::U16(e + spr::FRAME_HEIGHT), spr::I16(e + spr::FRAME_OFFSET_X),
                        spr::I16(e + spr::FRAME_OFFSET_Y),
                        (spr::U32(e + spr::FRAME_FLAGS) & spr::FRAME_FLAG_BLENDED) ? ", blended" : "");
        }
        return 0;
    }
    std::printf("warp: %u frames, face size %u\n", count, spr::U32(b + spr::HEADER_FACE_SIZE));
    for (uint32_t f = 0; f < count; ++f)
    {
        const uint8_t* e = b + spr::HEADER_SIZE + f * spr::WARP_FRAME_SIZE;
        // The part table is found by an offset from the start of the file, not from this entry.
        const uint32_t parts = spr::U32(e + spr::WARP_FRAME_PARTS), table = spr::U32(e + spr::WARP_FRAME_PART_TABLE);
        std::printf("frame %u: %u parts\n", f, parts);
        for (uint32_t p = 0; p < parts; ++p)
        {
            const uint8_t* part = b + table + p * spr::PART_SIZE;
            std::printf("  face %u: %u,%u %u x %u\n", part[spr::PART_FACE], spr::U16(part + spr::PART_X),
                        spr::U16(part + spr::PART_Y), spr::U16(part + spr::PART_WIDTH),
                        spr::U16(part + spr::PART_HEIGHT));
        }
    }
    return 0;
}

// Fuzz seeds: the fan's frames and a cursor as sheets; the fan over the seam of two faces, an
// empty frame and a frame on a third face as a sprite warp.
Seeds SheetSeeds()
{
    std::vector<spr::SheetFrameSource> fan(2), cursor(1);
    fan[0].picture = DrawSpriteArt("fan", 0);
    fan[1].picture = DrawSpriteArt("fan", 1);
    // Only X is set to minus half the 64-pixel width, so the fan is centred horizontally and hangs
    // from Y 0; the cursor keeps offset 0,0.
    fan[0].offsetX = fan[1].offsetX = -32;
    cursor[0].picture = DrawSpriteArt("go", 0);
    return {{"fan.spr", spr::WriteSheet(fan)}, {"go.spr", spr::WriteSheet(cursor)}};
}

Seeds WarpSeeds()
{
    std::vector<spr::WarpFrameSource> frames(3);
    const spr::Picture fan = DrawSpriteArt("fan", 0);
    // 448 plus the fan's 64 pixels reaches 512, the face size given to WriteWarp, so the part ends
    // on the face's edge.
    frames[0].parts.push_back({0, 448, 20, fan});
    spr::Picture cut;
    cut.width = 16;
    cut.height = 40;
    for (int32_t y = 0; y < cut.height; ++y)
        for (int32_t x = 0; x < cut.width; ++x)
            cut.pixels.push_back(fan.At(x, 20 + y));
    // The cut is the fan's left 16 columns, rows 20 to 59, placed on face 4; frames[1] gets no
    // parts and stays empty.
    frames[0].parts.push_back({4, 0, 20, cut});
    // Face 5 carries the third face's part.
    frames[2].parts.push_back({5, 100, 100, DrawSpriteArt("fan", 1)});
    return {{"fan.spw", spr::WriteWarp(512, frames)}};
}

const RegisterSeeds kSheetSeeds("spr", SheetSeeds);
const RegisterSeeds kWarpSeeds("spw", WarpSeeds);

const Register kSprBuild("spr-build", "OUT.spr FRAME.png... [--offset X,Y | --centre]", SprBuild);
const Register kSpwBuild("spw-build", "DESC OUT.spw", SpwBuild);
const Register kSprInfo("spr-info", "FILE", SprInfo);
} // namespace
} // namespace datatool
