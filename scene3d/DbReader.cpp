/*
 * Decodes a .db scene from a CReader into a CDbScene. Reads are checked through the reader's state
 * or through the result of its array and string calls, and a failure throws Aldane::CException
 * with DB_INVALID_FILE. ReadDbScene reads the header, the environment and then each section in
 * file order through ReadSection, which hands each named entry to a record reader. Mesh, node,
 * material and animation records begin with their own record version, which selects the fields
 * present; camera and light records have one layout. Arrays and strings are built in a temporary
 * and swapped into place only once read whole.
 */
#include "scene3d/DbScene.h"

#include "core/Exception.h"
#include "platform/files/Reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const DB_INVALID_FILE = "Load, invalid .db file";

namespace
{
// Every failed read ends here; it never returns, so callers need no value after it.
[[noreturn]] void Invalid() { throw Aldane::CException(DB_INVALID_FILE); }

// Every read is checked: a file that ends before its records do is invalid.
void Check(const CReader& in)
{
    if (!in.Ok())
        Invalid();
}

uint32_t ReadU32(CReader& in)
{
    uint32_t value = in.U32();
    Check(in);
    return value;
}

float ReadF32(CReader& in)
{
    float value = in.Float();
    Check(in);
    return value;
}

// Does not check the reader itself: ReadVector checks after it, and as an array decoder its result
// is judged by in.Array.
void DecodeVector(CReader& in, C3DVector& v)
{
    v.x = in.Float();
    v.y = in.Float();
    v.z = in.Float();
}

C3DVector ReadVector(CReader& in)
{
    C3DVector v;
    DecodeVector(in, v);
    Check(in);
    return v;
}

CQuaternion ReadQuaternion(CReader& in)
{
    CQuaternion q;
    q.x = in.Float();
    q.y = in.Float();
    q.z = in.Float();
    q.w = in.Float();
    Check(in);
    return q;
}

// An array: count, then count elements of a fixed size decoded one by one. A count larger than
// what is left of the file is refused before anything is allocated for it; the array is replaced
// only once it was read whole.
template <typename T, size_t Size, typename Decode>
void ReadArray(CReader& in, std::vector<T>& values, Decode decode)
{
    uint32_t count = ReadU32(in);
    std::vector<T> result;
    // Size is the number of bytes one element takes in the file, used to weigh count against the
    // rest of the file. It must equal what decode reads, for example 12 for the three floats of
    // DecodeVector.
    if (!in.Array(result, count, Size, decode))
        Invalid();
    values.swap(result);
}

// The key records of an animation; each reader takes the animation's record version.
void ReadKeyParams(CReader& in, CDbKeyParams& p)
{
    p.m_Continuity = in.Float();
    p.m_Bias = in.Float();
    p.m_Tension = in.Float();
    p.m_EaseTo = in.Float();
    p.m_EaseFrom = in.Float();
    Check(in);
}

// Layout: time, rotation, a further quaternion that records before version 9 carry and that is
// read and discarded, the in and out tangents, a word, then the five key parameters.
void ReadDbRotationKey(CReader& in, CDbRotationKey& key, uint32_t rv)
{
    key.m_Time = ReadU32(in);
    key.m_Rotation = ReadQuaternion(in);
    if (rv < 9)
        ReadQuaternion(in);
    key.m_InTangent = ReadQuaternion(in);
    key.m_OutTangent = ReadQuaternion(in);
    key.m_Word = ReadU32(in);
    ReadKeyParams(in, key.m_Params);
}

void ReadDbScaleKey(CReader& in, CDbScaleKey& key, uint32_t rv)
{
    key.m_Time = ReadU32(in);
    key.m_Scale = ReadVector(in);
    // Records before version 9 carry a second vector here, read only to move past it.
    if (rv < 9)
        ReadVector(in);
    ReadKeyParams(in, key.m_Params);
}

void ReadDbPositionKey(CReader& in, CDbPositionKey& key, uint32_t rv)
{
    key.m_Time = ReadU32(in);
    key.m_Position = ReadVector(in);
    if (rv < 9)
        ReadVector(in);
    key.m_InTangent = ReadVector(in);
    key.m_OutTangent = ReadVector(in);
    ReadKeyParams(in, key.m_Params);
}

// The record version is ignored, because a morph key has one layout in every version.
void ReadDbMorphKey(CReader& in, CDbMorphKey& key, uint32_t)
{
    ReadDbString(in, key.m_Target);
    key.m_Time = ReadU32(in);
    ReadDbVec3Array(in, key.m_Positions);
    ReadKeyParams(in, key.m_Params);
}

void ReadDbEventKey(CReader& in, CDbEventKey& key, uint32_t)
{
    key.m_Time = ReadU32(in);
    ReadDbString(in, key.m_Text);
}

// Plain keys are a time and a value only, the same in every version.
void ReadDbPlainRotationKey(CReader& in, CDbPlainRotationKey& key, uint32_t)
{
    key.m_Time = ReadU32(in);
    key.m_Rotation = ReadQuaternion(in);
}

void ReadDbPlainVectorKey(CReader& in, CDbPlainVectorKey& key, uint32_t)
{
    key.m_Time = ReadU32(in);
    key.m_Value = ReadVector(in);
}

// A key array: count, then the keys one by one. Every key takes at least a few bytes of the file,
// so the vector only grows as far as the file holds keys.
template <typename Key, typename ReadKey>
void ReadKeys(CReader& in, std::vector<Key>& keys, uint32_t rv, ReadKey readKey)
{
    uint32_t count = ReadU32(in);
    std::vector<Key> result;
    for (uint32_t i = 0; i < count; ++i)
    {
        result.emplace_back();
        readKey(in, result.back(), rv);
    }
    // The keys replace the vector only after all of them were read, so a throw leaves the vector
    // as it was.
    keys.swap(result);
}

// A section: count, then (name, record) entries read into the map's entry of that name.
template <typename Record, typename ReadRecord>
void ReadSection(CReader& in, std::map<std::string, Record>& map, ReadRecord readRecord)
{
    // A repeated name reads into the same map entry again, so fields that the later record's
    // version does not carry keep the earlier record's values.
    uint32_t count = ReadU32(in);
    std::string name;
    for (uint32_t i = 0; i < count; ++i)
    {
        ReadDbString(in, name);
        readRecord(in, map[name]);
    }
}
} // namespace

void ReadDbString(CReader& in, std::string& text)
{
    uint32_t length = ReadU32(in);
    // The text ends at its first zero within its length.
    std::string bytes;
    // On failure this throws and text keeps its old value.
    if (!in.FixedString(bytes, length))
        Invalid();
    text.swap(bytes);
}

void ReadDbStringArray(CReader& in, std::vector<std::string>& texts)
{
    uint32_t count = ReadU32(in);
    std::vector<std::string> result;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each string is read in place at the back of the growing vector, and the finished vector
        // is then swapped in.
        result.emplace_back();
        ReadDbString(in, result.back());
    }
    texts.swap(result);
}

void ReadDbU8Array(CReader& in, std::vector<uint8_t>& values)
{
    ReadArray<uint8_t, 1>(in, values, [](CReader& r, uint8_t& v) { v = r.U8(); });
}

void ReadDbU16Array(CReader& in, std::vector<uint16_t>& values)
{
    ReadArray<uint16_t, 2>(in, values, [](CReader& r, uint16_t& v) { v = r.U16(); });
}

void ReadDbU32Array(CReader& in, std::vector<uint32_t>& values)
{
    ReadArray<uint32_t, 4>(in, values, [](CReader& r, uint32_t& v) { v = r.U32(); });
}

void ReadDbPairArray(CReader& in, std::vector<CDbPair>& values)
{
    ReadArray<CDbPair, 8>(in, values, [](CReader& r, CDbPair& v) {
        v.u = r.Float();
        v.v = r.Float();
    });
}

void ReadDbVec3Array(CReader& in, std::vector<C3DVector>& values)
{
    ReadArray<C3DVector, 12>(in, values, DecodeVector);
}

void ReadDbPlaneArray(CReader& in, std::vector<CDbPlane>& values)
{
    ReadArray<CDbPlane, 16>(in, values, [](CReader& r, CDbPlane& v) {
        v.x = r.Float();
        v.y = r.Float();
        v.z = r.Float();
        v.d = r.Float();
    });
}

void ReadDbBox(CReader& in, CDbBox& box)
{
    box.m_Min = ReadVector(in);
    box.m_Max = ReadVector(in);
}

// Reads the center, then three interleaved pairs of axis and half-length. The radius is the square
// root of the sum of the squared half-lengths: half-lengths 1, 2 and 2 give 3.
void ReadDbOrientedBox(CReader& in, CDbOrientedBox& box)
{
    box.m_Center = ReadVector(in);
    for (int i = 0; i < 3; ++i)
    {
        box.m_Axis[i] = ReadVector(in);
        box.m_HalfLength[i] = ReadF32(in);
    }
    float sum = 0.0f;
    for (float h : box.m_HalfLength)
        sum += h * h;
    box.m_Radius = std::sqrt(sum);
}

void ReadDbMesh(CReader& in, CDbMesh& mesh)
{
    // The record version selects which arrays follow. Arrays that older versions carry and the
    // scene no longer keeps are read into local vectors and dropped.
    uint32_t rv = ReadU32(in);
    std::vector<C3DVector> faceNormals; // records before version 6 only
    if (rv >= 1)
    {
        std::vector<uint16_t> droppedU16;
        std::vector<C3DVector> droppedVectors;
        ReadDbString(in, mesh.m_Name);
        ReadDbString(in, mesh.m_String2);
        ReadDbOrientedBox(in, mesh.m_Box);
        mesh.m_VertexCount = ReadU32(in);
        mesh.m_FaceCount = ReadU32(in);
        mesh.m_CornerCount = ReadU32(in);
        ReadDbStringArray(in, mesh.m_MaterialNames);
        ReadDbVec3Array(in, mesh.m_Vertices);
        ReadDbU32Array(in, mesh.m_ArrayA);
        // Versions below 8 carry an extra 16-bit array here, read and dropped.
        if (rv < 8)
            ReadDbU16Array(in, droppedU16);
        ReadDbU8Array(in, mesh.m_FaceMaterials);
        // Versions below 6 store one normal per face here; they are kept to build the face planes
        // below.
        if (rv < 6)
            ReadDbVec3Array(in, faceNormals);
        ReadDbU32Array(in, mesh.m_ArrayB);
        ReadDbU16Array(in, mesh.m_FaceIndices);
        ReadDbU32Array(in, mesh.m_CornerColors);
        ReadDbVec3Array(in, mesh.m_CornerNormals);
        ReadDbPairArray(in, mesh.m_TexCoords1);
        ReadDbPairArray(in, mesh.m_TexCoords2);
        ReadDbPairArray(in, mesh.m_TexCoords3);
        ReadDbU32Array(in, mesh.m_ArrayC);
        if (rv < 6)
            ReadDbVec3Array(in, droppedVectors);
    }
    if (rv >= 4)
    {
        ReadDbU16Array(in, mesh.m_ArrayD);
        ReadDbU16Array(in, mesh.m_FacesPerMaterial);
        if (rv < 6)
        {
            std::vector<uint32_t> dropped;
            ReadDbU32Array(in, dropped);
        }
        ReadDbStringArray(in, mesh.m_FrameNames);
        ReadDbU8Array(in, mesh.m_FrameSlots);
        ReadDbU16Array(in, mesh.m_CornerRenderVertices);
        ReadDbU16Array(in, mesh.m_RenderVerticesPerMaterial);
        ReadDbU16Array(in, mesh.m_RenderVertexPositions);
        ReadDbU16Array(in, mesh.m_RenderVertexNormals);
        ReadDbVec3Array(in, mesh.m_NormalTable);
    }
    // Only version 5 carries this further 16-bit array.
    if (rv == 5)
    {
        std::vector<uint16_t> dropped;
        ReadDbU16Array(in, dropped);
    }
    // From version 6 the planes are stored in the file, so none is derived.
    if (rv >= 6)
    {
        ReadDbPlaneArray(in, mesh.m_FacePlanes);
        ReadDbPlaneArray(in, mesh.m_EdgePlanes);
        return;
    }
    // Older records: one plane per face from the stored face normals and the face's first
    // vertex; a face without them keeps the default plane. The count may come from an earlier
    // record of the same name (a record of version 0 reads nothing); a count larger than the
    // file itself is no mesh and is refused before anything is allocated for it.
    size_t faces = mesh.m_FaceCount;
    if (faces > in.Size())
        Invalid();
    // Every face starts with the default plane (0, 0, 1, 0).
    std::vector<CDbPlane> planes(faces);
    for (size_t i = 0; i < faces; ++i)
    {
        // A face needs its normal and its first index; faces take three indices each, so face i
        // starts at index 3 * i.
        if (i >= faceNormals.size() || 3 * i >= mesh.m_FaceIndices.size())
            continue;
        size_t vertex = mesh.m_FaceIndices[3 * i];
        if (vertex >= mesh.m_Vertices.size())
            continue;
        const C3DVector& n = faceNormals[i];
        const C3DVector& v = mesh.m_Vertices[vertex];
        // d is the dot product of the normal with the face's first vertex: normal (0, 0, 1) and
        // vertex (2, 3, 5) give the plane (0, 0, 1, 5).
        planes[i] = CDbPlane{n.x, n.y, n.z, n.x * v.x + n.y * v.y + n.z * v.z};
    }
    mesh.m_FacePlanes.swap(planes);
}

void ReadDbNode(CReader& in, CDbNode& node)
{
    uint32_t rv = ReadU32(in);
    if (rv >= 1)
    {
        ReadDbString(in, node.m_Name);
        ReadDbString(in, node.m_String2);
        ReadDbString(in, node.m_MeshName);
        ReadDbString(in, node.m_ParentName);
        node.m_Rotation = ReadQuaternion(in);
        node.m_Position = ReadVector(in);
        node.m_Scale = ReadF32(in);
    }
    // Flags exist from version 7; an older record resets them to 0 rather than keeping a repeated
    // entry's value.
    node.m_Flags = rv >= 7 ? ReadU32(in) : 0;
    if (rv >= 9)
        ReadDbU32Array(in, node.m_U32List);
    // Version 10 adds the pair, name and 16-bit lists, in this order.
    if (rv >= 10)
    {
        ReadDbPairArray(in, node.m_PairList);
        ReadDbStringArray(in, node.m_NameList);
        ReadDbU16Array(in, node.m_U16List);
    }
}

void ReadDbMaterial(CReader& in, CDbMaterial& material)
{
    uint32_t rv = ReadU32(in);
    if (rv >= 1)
    {
        ReadDbString(in, material.m_Name);
        ReadDbString(in, material.m_String1);
        ReadDbString(in, material.m_TextureName);
        // The four extra strings come first, then the four colours, each read in array order.
        for (std::string& s : material.m_Strings)
            ReadDbString(in, s);
        for (uint32_t& c : material.m_Colors)
            c = ReadU32(in);
        material.m_FactorA = ReadF32(in);
        material.m_Transparency = ReadF32(in);
        material.m_Flags = ReadU32(in);
    }
    // Records before version 4 get 1.0, the same as the field's default.
    material.m_FactorB = rv >= 4 ? ReadF32(in) : 1.0f;
}

void ReadDbAnimation(CReader& in, CDbAnimation& animation)
{
    uint32_t rv = ReadU32(in);
    if (rv >= 1)
    {
        ReadDbString(in, animation.m_Name);
        ReadDbString(in, animation.m_String2);
        animation.m_FrameCount = ReadU32(in);
        // The file order is rotation, scale, position, morph, and each key reader gets rv to pick
        // its layout.
        ReadKeys(in, animation.m_RotationKeys, rv, ReadDbRotationKey);
        ReadKeys(in, animation.m_ScaleKeys, rv, ReadDbScaleKey);
        ReadKeys(in, animation.m_PositionKeys, rv, ReadDbPositionKey);
        ReadKeys(in, animation.m_MorphKeys, rv, ReadDbMorphKey);
    }
    if (rv >= 4)
        ReadKeys(in, animation.m_EventKeys, rv, ReadDbEventKey);
    if (rv >= 11)
    {
        // Version 11 adds the plain keys, read in the order rotation, scale, position.
        ReadKeys(in, animation.m_PlainRotationKeys, rv, ReadDbPlainRotationKey);
        ReadKeys(in, animation.m_PlainScaleKeys, rv, ReadDbPlainVectorKey);
        ReadKeys(in, animation.m_PlainPositionKeys, rv, ReadDbPlainVectorKey);
    }
}

void ReadDbCamera(CReader& in, CDbCamera& camera)
{
    // Cameras and lights carry no record version, so their layout is fixed.
    ReadDbString(in, camera.m_Name);
    ReadDbString(in, camera.m_TargetName);
    camera.m_Orientation = ReadQuaternion(in);
    camera.m_Position = ReadVector(in);
    camera.m_FieldOfView = ReadF32(in);
    camera.m_Near = ReadF32(in);
    camera.m_Far = ReadF32(in);
    camera.m_Word = ReadU32(in);
}

void ReadDbLight(CReader& in, CDbLight& light)
{
    ReadDbString(in, light.m_Name);
    ReadDbString(in, light.m_TargetName);
    light.m_Orientation = ReadQuaternion(in);
    light.m_Position = ReadVector(in);
    light.m_Ambient = ReadU32(in);
    light.m_Diffuse = ReadU32(in);
    light.m_Specular = ReadU32(in);
    light.m_Range = ReadF32(in);
    light.m_Attenuation1 = ReadF32(in);
    light.m_Attenuation2 = ReadF32(in);
    light.m_ConeAngle = ReadF32(in);
    light.m_Intensity = ReadF32(in);
    light.m_Flags = ReadU32(in);
}

void ReadDbAnimations(CReader& in, std::map<std::string, CDbAnimation>& animations)
{
    ReadSection(in, animations, ReadDbAnimation);
}

void ReadDbCameras(CReader& in, std::map<std::string, CDbCamera>& cameras)
{
    ReadSection(in, cameras, ReadDbCamera);
}

void ReadDbLights(CReader& in, std::map<std::string, CDbLight>& lights)
{
    ReadSection(in, lights, ReadDbLight);
}

void ReadDbObsolete(CReader& in)
{
    // The section is read only to move the reader past it; the local map is discarded.
    std::map<std::string, std::vector<uint32_t>> dropped;
    ReadSection(in, dropped, ReadDbU32Array);
}

void ReadDbScene(CReader& in, CDbScene& scene)
{
    // The magic is read but not compared with any value.
    ReadU32(in); // magic
    scene.m_Version = ReadU32(in);
    // Versions above DB_VERSION are refused; at version 0 nothing after the header is read.
    if (scene.m_Version > DB_VERSION)
        Invalid();
    if (scene.m_Version == 0)
        return;
    uint32_t count = ReadU32(in);
    std::string key;
    for (uint32_t i = 0; i < count; ++i)
    {
        // A repeated key overwrites the earlier value.
        ReadDbString(in, key);
        ReadDbString(in, scene.m_Environment[key]);
    }
    // The order of these calls is the file's section order.
    ReadSection(in, scene.m_Meshes, ReadDbMesh);
    ReadSection(in, scene.m_Nodes, ReadDbNode);
    ReadSection(in, scene.m_Materials, ReadDbMaterial);
    ReadDbAnimations(in, scene.m_Animations);
    if (scene.m_Version >= 2)
    {
        ReadDbCameras(in, scene.m_Cameras);
        ReadDbLights(in, scene.m_Lights);
    }
    if (scene.m_Version >= 3 && scene.m_Version <= 8)
        ReadDbObsolete(in);
}

void CDbScene::Clear()
{
    // m_Version is not reset here; ReadDbScene overwrites it.
    m_Environment.clear();
    m_Meshes.clear();
    m_Materials.clear();
    m_Animations.clear();
    m_Nodes.clear();
    m_Cameras.clear();
    m_Lights.clear();
}

void CDbScene::Load(CReader& in)
{
    // Clearing first keeps the entries of an earlier load out of this one, since ReadSection
    // merges records into existing map entries.
    Clear();
    ReadDbScene(in, *this);
}
