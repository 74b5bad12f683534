// .db scene files: db-dump (the text report) and db-build (a .db file from a text description).
//
// Description of a .db file (see DescText.h for the token rules). Every record is one line, its map
// name first; the record's own name field is the map name unless recname= gives another. Fields
// left out keep the values of a fresh record. Lists are comma-separated; vectors, quaternions,
// pairs and planes are flattened (x,y,z / x,y,z,w / u,v / x,y,z,d per element).
//
//   env KEY VALUE
//   mesh NAME second= center=x,y,z axes=9 floats halves=3 floats vertexcount= facecount= cornercount=
//        materials=names vertices=vectors a=u32s facematerials=bytes b=u32s faces=u16s colors=u32s
//        normals=vectors uv1=pairs uv2=pairs uv3=pairs c=u32s d=u16s facespermaterial=u16s
//        frames=names frameslots=bytes cornerrv=u16s rvpermaterial=u16s rvpositions=u16s
//        rvnormals=u16s normaltable=vectors faceplanes=planes edgeplanes=planes
//   node NAME second= mesh= parent= rotation=x,y,z,w position=x,y,z scale= flags= u32s= pairs=
//        names= u16s=
//   material NAME string1= texture= string3= string4= string5= string6= color0= color1= color2=
//        color3= factora= transparency= flags= factorb=
//   animation NAME second= frames=N        (the key lines below belong to the last animation)
//     rkey time= rotation= in= out= word= params=5 floats
//     skey time= scale=x,y,z params=
//     pkey time= position= in= out= params=
//     mkey time= target= positions=vectors params=
//     event time= text=
//     prkey time= rotation=
//     pskey time= value=x,y,z
//     ppkey time= value=x,y,z
//   camera NAME target= orientation= position= fov= near= far= word=
//   light NAME target= orientation= position= ambient= diffuse= specular= (0xAARRGGBB) range=
//        att1= att2= cone= intensity= flags=
#include "tools/datatool/Datatool.h"
#include "tools/datatool/DescText.h"

#include "display/DirectXException.h"
#include "platform/files/Reader.h"
#include "scene3d/DbScene.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace datatool
{
namespace
{
// Reads three floats under key, passing the fallback's x, y and z as the defaults, so a left-out
// field yields the fallback (the origin unless a caller gives another, as skey's scale of 1,1,1
// does).
C3DVector Vector(const DescLine& l, const std::string& key, C3DVector fallback = C3DVector())
{
    std::vector<float> v = l.Floats(key, 3, {fallback.x, fallback.y, fallback.z});
    return C3DVector(v[0], v[1], v[2]);
}

// Same as Vector but with four components in x, y, z, w order, built through Set rather than a
// constructor.
CQuaternion Quaternion(const DescLine& l, const std::string& key, CQuaternion fallback = CQuaternion())
{
    std::vector<float> v = l.Floats(key, 4, {fallback.x, fallback.y, fallback.z, fallback.w});
    return CQuaternion().Set(v[0], v[1], v[2], v[3]);
}

// Every key line kind except event, prkey, pskey and ppkey carries these five floats, all 0 when
// left out.
CDbKeyParams Params(const DescLine& l)
{
    std::vector<float> v = l.Floats("params", 5, {0, 0, 0, 0, 0});
    return CDbKeyParams{v[0], v[1], v[2], v[3], v[4]};
}

// A flat list of floats grouped by n.
template <typename T, size_t N, typename Make>
std::vector<T> Groups(const DescLine& l, const std::string& key, Make make)
{
    // The list is read with no fixed count, and its length must divide evenly into groups; for
    // example, 7 numbers under "faceplanes" (N = 4) are refused, while 8 give two planes.
    std::vector<float> v = l.Floats(key);
    if (v.size() % N)
        l.Error("'" + key + "' needs a multiple of " + std::to_string(N) + " numbers");
    std::vector<T> out;
    for (size_t i = 0; i < v.size(); i += N)
        out.push_back(make(&v[i]));
    return out;
}

std::vector<C3DVector> Vectors(const DescLine& l, const std::string& key)
{
    return Groups<C3DVector, 3>(l, key, [](const float* f) { return C3DVector(f[0], f[1], f[2]); });
}

std::vector<CDbPair> Pairs(const DescLine& l, const std::string& key)
{
    return Groups<CDbPair, 2>(l, key, [](const float* f) { return CDbPair{f[0], f[1]}; });
}

std::vector<CDbPlane> Planes(const DescLine& l, const std::string& key)
{
    return Groups<CDbPlane, 4>(l, key, [](const float* f) { return CDbPlane{f[0], f[1], f[2], f[3]}; });
}

// Narrows a u32 list to T, refusing any value above T's largest; ~T(0) is promoted to int, and the
// cast back gives 255 for uint8_t and 65535 for uint16_t, so 256 under "facematerials" is an
// error.
template <typename T> std::vector<T> Ints(const DescLine& l, const std::string& key)
{
    std::vector<T> out;
    for (uint32_t v : l.U32s(key))
    {
        if (v > T(~T(0)))
            l.Error("'" + key + "' value out of range");
        out.push_back(T(v));
    }
    return out;
}

// Assigns every mesh field from the line, so a second mesh line with the same map name replaces
// the record whole rather than merging into it.
void Mesh(const DescLine& l, CDbMesh& m)
{
    l.Allow({"recname", "second", "center", "axes", "halves", "vertexcount", "facecount", "cornercount",
             "materials", "vertices", "a", "facematerials", "b", "faces", "colors", "normals", "uv1", "uv2",
             "uv3", "c", "d", "facespermaterial", "frames", "frameslots", "cornerrv", "rvpermaterial",
             "rvpositions", "rvnormals", "normaltable", "faceplanes", "edgeplanes"});
    // The record's own name defaults to the map name and differs only when recname= is given.
    m.m_Name = l.Text("recname", l.Name());
    m.m_String2 = l.Text("second");
    m.m_Box.m_Center = Vector(l, "center");
    // With no axes given, the box axes are the identity rows (1,0,0 / 0,1,0 / 0,0,1).
    std::vector<float> axes = l.Floats("axes", 9, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    std::vector<float> halves = l.Floats("halves", 3, {0, 0, 0});
    float sum = 0;
    for (int i = 0; i < 3; ++i)
    {
        m.m_Box.m_Axis[i] = C3DVector(axes[3 * i], axes[3 * i + 1], axes[3 * i + 2]);
        m.m_Box.m_HalfLength[i] = halves[i];
        sum += halves[i] * halves[i];
    }
    // The bounding radius is derived, not read: the length of the half-length vector, so
    // halves=1,2,2 gives a radius of 3.
    m.m_Box.m_Radius = std::sqrt(sum);
    // Vertices and faces are read before the counts because the counts default to their sizes; for
    // example, 12 face indices give facecount 4 and cornercount 12 unless these are stated.
    m.m_Vertices = Vectors(l, "vertices");
    m.m_FaceIndices = Ints<uint16_t>(l, "faces");
    m.m_VertexCount = l.U32("vertexcount", uint32_t(m.m_Vertices.size()));
    m.m_FaceCount = l.U32("facecount", uint32_t(m.m_FaceIndices.size() / 3));
    m.m_CornerCount = l.U32("cornercount", uint32_t(m.m_FaceIndices.size()));
    m.m_MaterialNames = l.Texts("materials");
    m.m_ArrayA = l.U32s("a");
    m.m_FaceMaterials = Ints<uint8_t>(l, "facematerials");
    m.m_ArrayB = l.U32s("b");
    m.m_CornerColors = l.U32s("colors");
    m.m_CornerNormals = Vectors(l, "normals");
    m.m_TexCoords1 = Pairs(l, "uv1");
    m.m_TexCoords2 = Pairs(l, "uv2");
    m.m_TexCoords3 = Pairs(l, "uv3");
    m.m_ArrayC = l.U32s("c");
    m.m_ArrayD = Ints<uint16_t>(l, "d");
    m.m_FacesPerMaterial = Ints<uint16_t>(l, "facespermaterial");
    m.m_FrameNames = l.Texts("frames");
    m.m_FrameSlots = Ints<uint8_t>(l, "frameslots");
    m.m_CornerRenderVertices = Ints<uint16_t>(l, "cornerrv");
    m.m_RenderVerticesPerMaterial = Ints<uint16_t>(l, "rvpermaterial");
    m.m_RenderVertexPositions = Ints<uint16_t>(l, "rvpositions");
    m.m_RenderVertexNormals = Ints<uint16_t>(l, "rvnormals");
    m.m_NormalTable = Vectors(l, "normaltable");
    m.m_FacePlanes = Planes(l, "faceplanes");
    m.m_EdgePlanes = Planes(l, "edgeplanes");
}

// Like Mesh, every field is assigned, so a repeated node name replaces the earlier record.
void Node(const DescLine& l, CDbNode& n)
{
    l.Allow({"recname", "second", "mesh", "parent", "rotation", "position", "scale", "flags", "u32s", "pairs",
             "names", "u16s"});
    n.m_Name = l.Text("recname", l.Name());
    n.m_String2 = l.Text("second");
    n.m_MeshName = l.Text("mesh");
    n.m_ParentName = l.Text("parent");
    n.m_Rotation = Quaternion(l, "rotation");
    n.m_Position = Vector(l, "position");
    // Scale defaults to 1 rather than 0, so a node with no scale= is not collapsed.
    n.m_Scale = l.Float("scale", 1.0f);
    n.m_Flags = l.U32("flags");
    n.m_U32List = l.U32s("u32s");
    n.m_PairList = Pairs(l, "pairs");
    n.m_NameList = l.Texts("names");
    n.m_U16List = Ints<uint16_t>(l, "u16s");
}

void Material(const DescLine& l, CDbMaterial& m)
{
    l.Allow({"recname", "string1", "texture", "string3", "string4", "string5", "string6", "color0", "color1",
             "color2", "color3", "factora", "transparency", "flags", "factorb"});
    m.m_Name = l.Text("recname", l.Name());
    m.m_String1 = l.Text("string1");
    m.m_TextureName = l.Text("texture");
    // The keys string3 to string6 fill m_Strings[0] to m_Strings[3]; string1 and texture are
    // separate fields.
    for (int i = 0; i < 4; ++i)
        m.m_Strings[i] = l.Text("string" + std::to_string(i + 3));
    for (int i = 0; i < 4; ++i)
        m.m_Colors[i] = l.U32("color" + std::to_string(i));
    m.m_FactorA = l.Float("factora");
    m.m_Transparency = l.Float("transparency");
    m.m_Flags = l.U32("flags");
    // factorb defaults to 1, unlike factora and transparency, which default to 0.
    m.m_FactorB = l.Float("factorb", 1.0f);
}

// Appends one key to the given animation, chosen by the line's keyword; BuildScene only calls it
// for the eight key keywords, so the final branch sees only pskey or ppkey.
void AnimationKey(const DescLine& l, CDbAnimation& a)
{
    const std::string& k = l.keyword;
    // The time is read before the branch so every kind shares it; each branch's Allow list still
    // names time.
    uint32_t time = l.U32("time");
    if (k == "rkey")
    {
        l.Allow({"time", "rotation", "in", "out", "word", "params"});
        CDbRotationKey key;
        key.m_Time = time;
        key.m_Rotation = Quaternion(l, "rotation");
        key.m_InTangent = Quaternion(l, "in");
        key.m_OutTangent = Quaternion(l, "out");
        key.m_Word = l.U32("word");
        key.m_Params = Params(l);
        a.m_RotationKeys.push_back(key);
    }
    else if (k == "skey")
    {
        l.Allow({"time", "scale", "params"});
        CDbScaleKey key;
        key.m_Time = time;
        key.m_Scale = Vector(l, "scale", C3DVector(1, 1, 1));
        key.m_Params = Params(l);
        a.m_ScaleKeys.push_back(key);
    }
    else if (k == "pkey")
    {
        l.Allow({"time", "position", "in", "out", "params"});
        CDbPositionKey key;
        key.m_Time = time;
        key.m_Position = Vector(l, "position");
        key.m_InTangent = Vector(l, "in");
        key.m_OutTangent = Vector(l, "out");
        key.m_Params = Params(l);
        a.m_PositionKeys.push_back(key);
    }
    else if (k == "mkey")
    {
        l.Allow({"time", "target", "positions", "params"});
        CDbMorphKey key;
        key.m_Time = time;
        key.m_Target = l.Text("target");
        key.m_Positions = Vectors(l, "positions");
        key.m_Params = Params(l);
        a.m_MorphKeys.push_back(key);
    }
    else if (k == "event")
    {
        l.Allow({"time", "text"});
        a.m_EventKeys.push_back(CDbEventKey{time, l.Text("text")});
    }
    else if (k == "prkey")
    {
        l.Allow({"time", "rotation"});
        a.m_PlainRotationKeys.push_back(CDbPlainRotationKey{time, Quaternion(l, "rotation")});
    }
    else
    {
        // pskey and ppkey share the plain vector key layout and differ only in which list receives
        // the key.
        l.Allow({"time", "value"});
        CDbPlainVectorKey key{time, Vector(l, "value")};
        (k == "pskey" ? a.m_PlainScaleKeys : a.m_PlainPositionKeys).push_back(key);
    }
}

void Camera(const DescLine& l, CDbCamera& c)
{
    l.Allow({"recname", "target", "orientation", "position", "fov", "near", "far", "word"});
    c.m_Name = l.Text("recname", l.Name());
    c.m_TargetName = l.Text("target");
    c.m_Orientation = Quaternion(l, "orientation");
    c.m_Position = Vector(l, "position");
    c.m_FieldOfView = l.Float("fov");
    c.m_Near = l.Float("near");
    c.m_Far = l.Float("far");
    // The camera's word defaults to 1, not 0.
    c.m_Word = l.U32("word", 1);
}

// The ambient, diffuse and specular colours are packed 0xAARRGGBB values, taken as plain u32s.
void Light(const DescLine& l, CDbLight& li)
{
    l.Allow({"recname", "target", "orientation", "position", "ambient", "diffuse", "specular", "range", "att1",
             "att2", "cone", "intensity", "flags"});
    li.m_Name = l.Text("recname", l.Name());
    li.m_TargetName = l.Text("target");
    li.m_Orientation = Quaternion(l, "orientation");
    li.m_Position = Vector(l, "position");
    li.m_Ambient = l.U32("ambient");
    li.m_Diffuse = l.U32("diffuse");
    li.m_Specular = l.U32("specular");
    li.m_Range = l.Float("range");
    li.m_Attenuation1 = l.Float("att1");
    li.m_Attenuation2 = l.Float("att2");
    li.m_ConeAngle = l.Float("cone");
    li.m_Intensity = l.Float("intensity");
    li.m_Flags = l.U32("flags");
}

// Turns the parsed description into a scene one line at a time; records are keyed by map name, and
// key lines attach to the animation most recently opened, so their order in the text matters.
CDbScene BuildScene(const std::string& text)
{
    CDbScene scene;
    // The version is always the current DB_VERSION; the description cannot set it.
    scene.m_Version = DB_VERSION;
    CDbAnimation* animation = nullptr;
    const std::vector<DescLine> lines = ParseDescription(text);
    // An empty or comment-only description is refused outright instead of producing an empty
    // scene.
    if (lines.empty())
        throw DescError("the description is empty");
    for (const DescLine& l : lines)
    {
        const std::string& k = l.keyword;
        if (k == "env")
        {
            // An env line takes no key=value fields, only exactly two bare words: the key and the
            // value. A repeated key keeps the last value.
            l.Allow({});
            if (l.words.size() != 2)
                l.Error("'env' needs a key and a value");
            scene.m_Environment[l.words[0]] = l.words[1];
        }
        else if (k == "mesh")
            Mesh(l, scene.m_Meshes[l.Name()]);
        else if (k == "node")
            Node(l, scene.m_Nodes[l.Name()]);
        else if (k == "material")
            Material(l, scene.m_Materials[l.Name()]);
        else if (k == "animation")
        {
            l.Allow({"recname", "second", "frames"});
            // The pointer stays on this animation until the next animation line. Resetting the
            // record means a repeated animation name starts over empty instead of gathering more
            // keys.
            animation = &scene.m_Animations[l.Name()];
            *animation = CDbAnimation();
            animation->m_Name = l.Text("recname", l.Name());
            animation->m_String2 = l.Text("second");
            animation->m_FrameCount = l.U32("frames");
        }
        else if (k == "rkey" || k == "skey" || k == "pkey" || k == "mkey" || k == "event" || k == "prkey" ||
                 k == "pskey" || k == "ppkey")
        {
            // Key lines before any animation line have nowhere to go and are rejected.
            if (!animation)
                l.Error("'" + k + "' outside an animation");
            AnimationKey(l, *animation);
        }
        else if (k == "camera")
            Camera(l, scene.m_Cameras[l.Name()]);
        else if (k == "light")
            Light(l, scene.m_Lights[l.Name()]);
        else
            l.Error("unknown keyword '" + k + "'");
    }
    return scene;
}

// Loads a .db file with the scene reader and prints the text report on standard output.
int DbDump(const std::vector<std::string>& args)
{
    if (args.size() != 1)
        return Usage("db-dump");
    std::error_code error;
    // A folder is refused before opening it, so the message gives CannotRead's folder reason
    // rather than a later read failure.
    if (std::filesystem::is_directory(args[0], error))
        return Fail("db-dump", CannotRead(args[0]));
    FILE* file = OpenHostFile(args[0], "rb");
    if (!file)
        return Fail("db-dump", CannotRead(args[0]));
    CFileSource source(file);
    CReader in(source);
    CDbScene scene;
    try
    {
        scene.Load(in);
    }
    catch (const Aldane::CException& e)
    {
        // The file is closed on both the failing path and the normal one before anything is
        // printed.
        std::fclose(file);
        return Fail("db-dump", args[0] + ": " + e.what());
    }
    std::fclose(file);
    DumpDbScene(std::cout, scene);
    std::cout.flush();
    // The exit code reflects whether standard output took the whole report, so a failed write to
    // stdout answers 1 even though the load succeeded.
    return std::cout ? 0 : 1;
}

// Parses the description, builds the scene in memory and only then writes the output, so a
// description error leaves any existing output file untouched.
int DbBuild(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage("db-build");
    std::vector<unsigned char> text;
    if (!ReadWholeFile(args[0], text))
        return Fail("db-build", CannotRead(args[0]));
    CDbScene scene;
    try
    {
        scene = BuildScene(std::string(text.begin(), text.end()));
    }
    catch (const DescError& e)
    {
        // Only description errors are turned into a failure message here; the message is prefixed
        // with the description's path.
        return Fail("db-build", args[0] + ": " + e.what());
    }
    // The scene is serialised into a binary string stream first so the output can be written with
    // one whole-file replace.
    std::ostringstream out(std::ios::binary);
    WriteDbScene(out, scene);
    std::string bytes = out.str();
    // WriteWholeFile replaces the file only when complete, so on failure the old output stays as
    // it was.
    if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
        return Fail("db-build", CannotWrite(args[1]));
    return 0;
}

// These static objects register both subcommands when the program starts; the second string is the
// argument list shown by help.
Register g_dump("db-dump", "FILE", DbDump);
Register g_build("db-build", "DESC OUT", DbBuild);
} // namespace
} // namespace datatool
