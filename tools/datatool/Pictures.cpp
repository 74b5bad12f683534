// Pictures: JP6 panoramas and TGA pictures, read through the engine's own loaders and written by
// its writers.
//
//   jp6-info FILE            "jp6 VERSION WIDTH HEIGHT" (version in hex, 0x20001), then six lines
//                            "face J STORED": the file's record (for version 0x10000 the offset
//                            entry) that the loader puts at cube face J
//   jp6-face FILE J OUT.ppm  cube face J decoded through the engine's JPEG stream, as a binary PPM
//                            (sized from the face's own picture, at most as large as a panorama's)
//   jp6-build OUT.jp6 FACE0 ... FACE5
//                            a version-0x20001 panorama whose cube face J is FACEJ (PNG or PPM
//                            pictures, encoded as JPEG, or JPEG files stored as they are), faces
//                            of at most 1024 pixels a side, as a panorama takes them
//   tga-decode FILE OUT.pam  the picture as the engine's TGA decoder reads it, as RGBA PAM
//   tga-build IN.png OUT.tga [--rle] [--depth 16|24|32]
//                            a true-colour TGA, top row first, raw or run-length encoded
#include "tools/datatool/Datatool.h"
#include "tools/datatool/Images.h"

#include "display/Surface.h"
#include "display/TgaDecoder.h"
#include "platform/files/Reader.h"
#include "platform/jpeg/Jpeg.h"
#include "views/JP6Loader.h"
#include "views/WarpItem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace datatool
{
namespace
{
const char kLoaderVersion[] = "v2.00.00";

// The file record that holds cube face j in a written file: the loader's arrangement reversed.
const int kRecordOfCubeFace[JP6_FACE_COUNT] = {2, 0, 5, 1, 3, 4};

// An open host file as a source.
struct HostFile
{
    FILE* file = nullptr;
    std::unique_ptr<CFileSource> source;
    explicit HostFile(const std::string& path)
    {
        file = OpenHostFile(path, "rb");
        if (file)
            source = std::make_unique<CFileSource>(file);
    }
    ~HostFile()
    {
        if (file)
            std::fclose(file);
    }
};

bool OpenPanorama(const std::string& command, const std::string& path, HostFile& host, CJP6Loader& loader, int& status)
{
    std::error_code error;
    if (!host.file || std::filesystem::is_directory(path, error))
    {
        status = Fail(command, CannotRead(path));
        return false;
    }
    if (!loader.Init(kLoaderVersion) || !loader.Open(*host.source))
    {
        status = Fail(command, path + ": not a JP6 panorama (bad magic, version or header)");
        return false;
    }
    return true;
}

int Jp6Info(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage("jp6-info");
    HostFile host(args[0]);
    CJP6Loader loader;
    int status = 0;
    if (!OpenPanorama("jp6-info", args[0], host, loader, status))
        return status;
    std::printf("jp6 0x%x %u %u\n", loader.GetVersion(), unsigned(loader.GetWidth()), unsigned(loader.GetHeight()));
    for (int32_t j = 0; j < JP6_FACE_COUNT; ++j)
        std::printf("face %d %d\n", j, loader.GetStoredIndex(j));
    return 0;
}

// The size of a face from its own JPEG picture (a version-0x10000 header carries none; the
// others must agree with it), read before any face buffer is made.
bool FaceSize(HostFile& host, const CJP6Loader& loader, int32_t face, uint32_t& width, uint32_t& height)
{
    const JP6FaceRecord& record = loader.GetRecord(face);
    const uint64_t fileSize = host.source->Size();
    if (record.offset > fileSize || record.size > fileSize - record.offset || record.size == 0)
        return false;
    std::vector<unsigned char> bytes(record.size);
    if (!host.source->ReadAt(record.offset, bytes.data(), bytes.size()))
        return false;
    size_t start = 0, size = bytes.size();
    if (loader.GetVersion() == JP6_VERSION_2_CHUNKS)
    {
        // The face's first chunk, "JPG\0" and its length, holds the picture.
        if (size < 8 || std::memcmp(bytes.data(), "JPG", 4) != 0)
            return false;
        const uint32_t value = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 |
                               uint32_t(bytes[7]) << 24;
        if (value < 4 || value - 4 > size - 8)
            return false;
        start = 8;
        size = value - 4;
    }
    JpegProperties properties;
    bool ok = JpegInit(&properties) == JPEG_OK;
    properties.jpegBuffer = bytes.data() + start;
    properties.jpegSize = uint32_t(size);
    ok = ok && JpegRead(&properties, JPEG_READ_PARAMS_FROM_BUFFER) == JPEG_OK;
    width = uint32_t(properties.jpegWidth);
    height = uint32_t(properties.jpegHeight);
    JpegFree(&properties);
    return ok;
}

int Jp6Face(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return Usage("jp6-face");
    char* end = nullptr;
    const long face = std::strtol(args[1].c_str(), &end, 10);
    if (args[1].empty() || *end || face < 0 || face >= JP6_FACE_COUNT)
        return Usage("jp6-face");
    HostFile host(args[0]);
    CJP6Loader loader;
    int status = 0;
    if (!OpenPanorama("jp6-face", args[0], host, loader, status))
        return status;
    const bool sized = loader.GetVersion() != JP6_VERSION_1;
    if (sized && (loader.GetWidth() == 0 || loader.GetHeight() == 0))
        return Fail("jp6-face", args[0] + ": the panorama's faces have no size");
    uint32_t width = 0, height = 0;
    if (!FaceSize(host, loader, int32_t(face), width, height))
        return Fail("jp6-face", args[0] + ": face " + args[1] + " is not a readable JPEG picture");
    if (sized && (width != loader.GetWidth() || height != loader.GetHeight()))
        return Fail("jp6-face", args[0] + ": face " + args[1] + " is " + std::to_string(width) + " x " +
                                    std::to_string(height) + ", not the header's " +
                                    std::to_string(loader.GetWidth()) + " x " + std::to_string(loader.GetHeight()));
    if (width == 0 || height == 0)
        return Fail("jp6-face", args[0] + ": face " + args[1] + " has no size");
    if (width > PANORAMA_MAX_FACE_SIZE || height > PANORAMA_MAX_FACE_SIZE)
        return Fail("jp6-face", args[0] + ": face " + args[1] + " is " + std::to_string(width) + " x " +
                                    std::to_string(height) + ", larger than a panorama's faces (at most " +
                                    std::to_string(PANORAMA_MAX_FACE_SIZE) + ")");
    for (long j = 0; j < face; ++j)
        loader.SkipFace();
    CMemorySurface picture(width, height, CPixelFormat::FromId(PF_R8G8B8));
    CSurfaceLock lock(picture, SURFACE_LOCK_WRITE);
    if (!picture.pixels || !loader.ReadFace(picture))
        return Fail("jp6-face", args[0] + ": face " + args[1] +
                                    " cannot be read or decoded whole, or its size is not the header's");
    Image image;
    image.width = width;
    image.height = height;
    image.channels = 3;
    image.pixels.resize(size_t(width) * height * 3);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t* row = picture.PixelAddress(0, int32_t(y));
        uint8_t* out = &image.pixels[size_t(y) * width * 3];
        for (uint32_t x = 0; x < width; ++x)
        {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    }
    const std::vector<uint8_t> ppm = EncodePpm(image);
    if (!WriteWholeFile(args[2], ppm.data(), ppm.size()))
        return Fail("jp6-face", CannotWrite(args[2]));
    return 0;
}

// A face as JPEG bytes with its size: a JPEG file as it is, another picture encoded. A face
// larger than a panorama's faces is refused from its header, before its pixels are read or
// encoded.
bool FaceJpeg(const std::string& path, std::vector<unsigned char>& jpeg, uint32_t& width, uint32_t& height,
              std::string& error)
{
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path, bytes))
    {
        error = CannotRead(path);
        return false;
    }
    if (IsJpeg(bytes))
    {
        JpegProperties properties;
        bool ok = JpegInit(&properties) == JPEG_OK;
        properties.jpegBuffer = bytes.data();
        properties.jpegSize = uint32_t(bytes.size());
        ok = ok && JpegRead(&properties, JPEG_READ_PARAMS_FROM_BUFFER) == JPEG_OK;
        width = uint32_t(properties.jpegWidth);
        height = uint32_t(properties.jpegHeight);
        JpegFree(&properties);
        if (!ok)
            error = path + ": not a JPEG picture the decoder reads";
        else if (IsOverSide(width, height, PANORAMA_MAX_FACE_SIZE, error))
        {
            error = path + ": " + error;
            ok = false;
        }
        jpeg = std::move(bytes);
        return ok;
    }
    Image image;
    if (!ReadImage(path, 3, image, error, PANORAMA_MAX_FACE_SIZE))
        return false;
    width = image.width;
    height = image.height;
    if (!JpegEncode(image.pixels.data(), int32_t(width), int32_t(height), int32_t(width * 3), JPEG_COLOR_RGB, 92, jpeg))
    {
        error = path + ": cannot be encoded as JPEG";
        return false;
    }
    return true;
}

int Jp6Build(const std::vector<std::string>& args)
{
    if (args.size() != 1 + JP6_FACE_COUNT)
        return Usage("jp6-build");
    std::vector<unsigned char> faces[JP6_FACE_COUNT];
    uint32_t width = 0, height = 0;
    for (int j = 0; j < JP6_FACE_COUNT; ++j)
    {
        uint32_t w = 0, h = 0;
        std::string error;
        if (!FaceJpeg(args[1 + j], faces[j], w, h, error))
            return Fail("jp6-build", error);
        if (j == 0)
        {
            width = w;
            height = h;
        }
        else if (w != width || h != height)
            return Fail("jp6-build", args[1 + j] + ": its size differs from the first face's");
        if (w == 0 || h == 0)
            return Fail("jp6-build", args[1 + j] + ": a face has no pixels");
    }
    // The writer takes the face size from a 24-bit picture; no pixel of it is read.
    uint8_t unused[3] = {};
    CBufferSurface picture(width, height, CPixelFormat::FromId(PF_R8G8B8), unused);
    std::vector<unsigned char> bytes;
    CJP6Loader writer;
    bool ok = writer.Init(kLoaderVersion) && writer.Create(&bytes, picture);
    for (int k = 0; ok && k < JP6_FACE_COUNT; ++k)
    {
        int cubeFace = 0;
        while (kRecordOfCubeFace[cubeFace] != k)
            ++cubeFace;
        ok = writer.AddChunk(JP6_FACE_JPEG, faces[cubeFace].data(), int32_t(faces[cubeFace].size()));
    }
    ok = ok && writer.Finish();
    writer.Close();
    if (!ok)
        return Fail("jp6-build", "the panorama could not be written");
    if (!WriteWholeFile(args[0], bytes.data(), bytes.size()))
        return Fail("jp6-build", CannotWrite(args[0]));
    return 0;
}

int TgaDecode(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage("tga-decode");
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(args[0], bytes))
        return Fail("tga-decode", CannotRead(args[0]));
    CReader in(bytes.data(), bytes.size());
    Image image;
    image.channels = 4;
    std::string reason;
    if (!TgaDecoder::DecodeToRgba(in, image.width, image.height, image.pixels, &reason))
        return Fail("tga-decode", args[0] + ": " + reason);
    const std::vector<uint8_t> pam = EncodePam(image);
    if (!WriteWholeFile(args[1], pam.data(), pam.size()))
        return Fail("tga-decode", CannotWrite(args[1]));
    return 0;
}

int TgaBuild(const std::vector<std::string>& args)
{
    std::vector<std::string> files;
    bool rle = false;
    int depth = 32;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--rle")
            rle = true;
        else if (args[i] == "--depth" && i + 1 < args.size())
        {
            const std::string& value = args[++i];
            if (value != "16" && value != "24" && value != "32")
                return BadOption("tga-build", "--depth", value);
            depth = std::atoi(value.c_str());
        }
        else if (args[i].rfind("--", 0) == 0)
            return Usage("tga-build");
        else
            files.push_back(args[i]);
    }
    if (files.size() != 2)
        return Usage("tga-build");
    Image image;
    std::string error;
    if (!ReadImage(files[0], 4, image, error))
        return Fail("tga-build", error);
    if (image.width > 0xFFFF || image.height > 0xFFFF)
        return Fail("tga-build", files[0] + ": a TGA picture is at most 65535 pixels wide and high");
    TgaPicture picture;
    picture.imageType = rle ? TGA_TRUE_COLOR_RLE : TGA_TRUE_COLOR;
    picture.pixelDepth = uint8_t(depth);
    picture.descriptor = uint8_t(TGA_TOP_ROW_FIRST | (depth == 32 ? 8 : depth == 16 ? 1 : 0));
    picture.width = uint16_t(image.width);
    picture.height = uint16_t(image.height);
    for (size_t i = 0; i < image.pixels.size(); i += 4)
    {
        const uint8_t r = image.pixels[i], g = image.pixels[i + 1], b = image.pixels[i + 2], a = image.pixels[i + 3];
        if (depth == 16)
        {
            const uint16_t word = uint16_t((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3);
            picture.pixels.push_back(uint8_t(word));
            picture.pixels.push_back(uint8_t(word >> 8));
            continue;
        }
        picture.pixels.insert(picture.pixels.end(), {b, g, r});
        if (depth == 32)
            picture.pixels.push_back(a);
    }
    std::vector<uint8_t> bytes;
    if (!TgaEncoder::Encode(picture, bytes))
        return Fail("tga-build", "the picture could not be encoded");
    if (!WriteWholeFile(files[1], bytes.data(), bytes.size()))
        return Fail("tga-build", CannotWrite(files[1]));
    return 0;
}

Register jp6Info("jp6-info", "FILE   version, face size and the file record of each cube face", Jp6Info);
Register jp6Face("jp6-face", "FILE J OUT.ppm   cube face J (0 to 5) decoded, as a binary PPM", Jp6Face);
Register jp6Build("jp6-build", "OUT.jp6 FACE0 FACE1 FACE2 FACE3 FACE4 FACE5   a version-0x20001 panorama (PNG, PPM or JPEG faces)",
                  Jp6Build);
Register tgaDecode("tga-decode",
                   "FILE OUT.pam   the decoded picture as RGBA PAM (channels widened with zero low bits, alpha 255 "
                   "where the picture has none, colour-map indices past the map transparent black)",
                   TgaDecode);
Register tgaBuild("tga-build", "IN.png OUT.tga [--rle] [--depth 16|24|32]   a true-colour TGA, top row first", TgaBuild);
} // namespace
} // namespace datatool
