/*
 * Serialises a scene of .db records to an output stream as a flat run of 32-bit words, 16-bit and
 * 8-bit values, floats as raw bit patterns, and counted strings. WriteDbScene writes a header of
 * 0xFF and DB_VERSION, then seven sections in a fixed order. Each section is a count followed by
 * name and record pairs, and each array inside a record is its element count followed by its
 * elements. Mesh, node, material and animation records open with their own DB_VERSION word.
 * Nothing marks field boundaries, so a reader must take the fields in exactly the order written
 * here.
 */
#include "scene3d/DbScene.h"
#include "platform/system/ByteOrder.h"

#include <cstring>

namespace
{
// The value goes out as the four bytes StoreLE32 leaves in the buffer, so the file's byte order
// does not follow the host's.
void WriteU32(std::ostream& out, uint32_t value)
{
    unsigned char b[4];
    StoreLE32(b, value);
    out.write(reinterpret_cast<const char*>(b), 4);
}

// Low byte first, the same order as the 32-bit words: 0x1234 gives the bytes 0x34, 0x12.
void WriteU16(std::ostream& out, uint16_t value)
{
    const char b[2] = {char(value), char(value >> 8)};
    out.write(b, 2);
}

void WriteU8(std::ostream& out, uint8_t value) { out.put(char(value)); }

// The float's bit pattern is copied into an integer and written as one, so NaNs and signed zeros
// go out unchanged; 1.0f becomes the word 0x3F800000.
void WriteF32(std::ostream& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteU32(out, bits);
}

void WriteVector(std::ostream& out, const C3DVector& v)
{
    WriteF32(out, v.x);
    WriteF32(out, v.y);
    WriteF32(out, v.z);
}

// x, y, z, then w: 16 bytes.
void WriteQuaternion(std::ostream& out, const CQuaternion& q)
{
    WriteF32(out, q.x);
    WriteF32(out, q.y);
    WriteF32(out, q.z);
    WriteF32(out, q.w);
}

void WriteString(std::ostream& out, const std::string& text)
{
    // The text up to its first NUL, as the reader would give it back, then the terminator.
    size_t length = std::strlen(text.c_str());
    // The count includes the terminator: "abc" gives the count 4 and the bytes 'a', 'b', 'c', 0,
    // and an empty string gives the count 1 and a single zero byte.
    WriteU32(out, uint32_t(length + 1));
    out.write(text.c_str(), static_cast<std::streamsize>(length + 1));
}

void WritePair(std::ostream& out, const CDbPair& p)
{
    WriteF32(out, p.u);
    WriteF32(out, p.v);
}

void WritePlane(std::ostream& out, const CDbPlane& p)
{
    WriteF32(out, p.x);
    WriteF32(out, p.y);
    WriteF32(out, p.z);
    WriteF32(out, p.d);
}

// The count is narrowed to 32 bits and comes first, then each element through writeOne; an empty
// vector writes only the word 0.
template <typename T, typename WriteOne>
void WriteArray(std::ostream& out, const std::vector<T>& values, WriteOne writeOne)
{
    WriteU32(out, uint32_t(values.size()));
    for (const T& v : values)
        writeOne(out, v);
}

// Each typed writer fixes its element writer, so every array type has the same count-then-elements
// layout.
void WriteStrings(std::ostream& out, const std::vector<std::string>& v) { WriteArray(out, v, WriteString); }
void WriteU8s(std::ostream& out, const std::vector<uint8_t>& v) { WriteArray(out, v, WriteU8); }
void WriteU16s(std::ostream& out, const std::vector<uint16_t>& v) { WriteArray(out, v, WriteU16); }
void WriteU32s(std::ostream& out, const std::vector<uint32_t>& v) { WriteArray(out, v, WriteU32); }
void WritePairs(std::ostream& out, const std::vector<CDbPair>& v) { WriteArray(out, v, WritePair); }
void WriteVectors(std::ostream& out, const std::vector<C3DVector>& v) { WriteArray(out, v, WriteVector); }
void WritePlanes(std::ostream& out, const std::vector<CDbPlane>& v) { WriteArray(out, v, WritePlane); }

void WriteKeyParams(std::ostream& out, const CDbKeyParams& p)
{
    WriteF32(out, p.m_Continuity);
    WriteF32(out, p.m_Bias);
    WriteF32(out, p.m_Tension);
    WriteF32(out, p.m_EaseTo);
    WriteF32(out, p.m_EaseFrom);
}

// 60 bytes: the centre, then for each axis its direction followed by its half length, interleaved
// rather than three axes and then three lengths.
void WriteOrientedBox(std::ostream& out, const CDbOrientedBox& box)
{
    WriteVector(out, box.m_Center);
    for (int i = 0; i < 3; ++i)
    {
        WriteVector(out, box.m_Axis[i]);
        WriteF32(out, box.m_HalfLength[i]);
    }
}

// The vertex, face and corner counts are written as plain fields, apart from the counts each array
// carries, so the file can hold counts that differ from its array lengths.
void WriteMesh(std::ostream& out, const CDbMesh& m)
{
    WriteU32(out, DB_VERSION);
    WriteString(out, m.m_Name);
    WriteString(out, m.m_String2);
    WriteOrientedBox(out, m.m_Box);
    WriteU32(out, m.m_VertexCount);
    WriteU32(out, m.m_FaceCount);
    WriteU32(out, m.m_CornerCount);
    WriteStrings(out, m.m_MaterialNames);
    WriteVectors(out, m.m_Vertices);
    WriteU32s(out, m.m_ArrayA);
    WriteU8s(out, m.m_FaceMaterials);
    WriteU32s(out, m.m_ArrayB);
    WriteU16s(out, m.m_FaceIndices);
    WriteU32s(out, m.m_CornerColors);
    WriteVectors(out, m.m_CornerNormals);
    WritePairs(out, m.m_TexCoords1);
    WritePairs(out, m.m_TexCoords2);
    WritePairs(out, m.m_TexCoords3);
    WriteU32s(out, m.m_ArrayC);
    WriteU16s(out, m.m_ArrayD);
    WriteU16s(out, m.m_FacesPerMaterial);
    WriteStrings(out, m.m_FrameNames);
    WriteU8s(out, m.m_FrameSlots);
    WriteU16s(out, m.m_CornerRenderVertices);
    WriteU16s(out, m.m_RenderVerticesPerMaterial);
    WriteU16s(out, m.m_RenderVertexPositions);
    WriteU16s(out, m.m_RenderVertexNormals);
    WriteVectors(out, m.m_NormalTable);
    WritePlanes(out, m.m_FacePlanes);
    WritePlanes(out, m.m_EdgePlanes);
}

void WriteNode(std::ostream& out, const CDbNode& n)
{
    WriteU32(out, DB_VERSION);
    WriteString(out, n.m_Name);
    WriteString(out, n.m_String2);
    WriteString(out, n.m_MeshName);
    WriteString(out, n.m_ParentName);
    WriteQuaternion(out, n.m_Rotation);
    WriteVector(out, n.m_Position);
    WriteF32(out, n.m_Scale);
    WriteU32(out, n.m_Flags);
    WriteU32s(out, n.m_U32List);
    WritePairs(out, n.m_PairList);
    WriteStrings(out, n.m_NameList);
    WriteU16s(out, n.m_U16List);
}

void WriteMaterial(std::ostream& out, const CDbMaterial& m)
{
    WriteU32(out, DB_VERSION);
    WriteString(out, m.m_Name);
    WriteString(out, m.m_String1);
    WriteString(out, m.m_TextureName);
    // m_Strings and m_Colors go out element by element with no count, so a reader has to know
    // their lengths beforehand.
    for (const std::string& s : m.m_Strings)
        WriteString(out, s);
    for (uint32_t c : m.m_Colors)
        WriteU32(out, c);
    WriteF32(out, m.m_FactorA);
    WriteF32(out, m.m_Transparency);
    WriteU32(out, m.m_Flags);
    WriteF32(out, m.m_FactorB);
}

void WriteAnimation(std::ostream& out, const CDbAnimation& a)
{
    WriteU32(out, DB_VERSION);
    WriteString(out, a.m_Name);
    WriteString(out, a.m_String2);
    WriteU32(out, a.m_FrameCount);
    // Eight key arrays follow the frame count, each with its own count, and each keeps its vector
    // order.
    WriteArray(out, a.m_RotationKeys, [](std::ostream& o, const CDbRotationKey& k) {
        WriteU32(o, k.m_Time);
        WriteQuaternion(o, k.m_Rotation);
        WriteQuaternion(o, k.m_InTangent);
        WriteQuaternion(o, k.m_OutTangent);
        WriteU32(o, k.m_Word);
        WriteKeyParams(o, k.m_Params);
    });
    WriteArray(out, a.m_ScaleKeys, [](std::ostream& o, const CDbScaleKey& k) {
        WriteU32(o, k.m_Time);
        WriteVector(o, k.m_Scale);
        WriteKeyParams(o, k.m_Params);
    });
    WriteArray(out, a.m_PositionKeys, [](std::ostream& o, const CDbPositionKey& k) {
        WriteU32(o, k.m_Time);
        WriteVector(o, k.m_Position);
        WriteVector(o, k.m_InTangent);
        WriteVector(o, k.m_OutTangent);
        WriteKeyParams(o, k.m_Params);
    });
    WriteArray(out, a.m_MorphKeys, [](std::ostream& o, const CDbMorphKey& k) {
        // Morph keys put their target name before the time, unlike the other key kinds.
        WriteString(o, k.m_Target);
        WriteU32(o, k.m_Time);
        WriteVectors(o, k.m_Positions);
        WriteKeyParams(o, k.m_Params);
    });
    WriteArray(out, a.m_EventKeys, [](std::ostream& o, const CDbEventKey& k) {
        WriteU32(o, k.m_Time);
        WriteString(o, k.m_Text);
    });
    WriteArray(out, a.m_PlainRotationKeys, [](std::ostream& o, const CDbPlainRotationKey& k) {
        WriteU32(o, k.m_Time);
        WriteQuaternion(o, k.m_Rotation);
    });
    // One writer serves both plain scale and plain position keys, since each is a time and one
    // vector.
    auto plainVector = [](std::ostream& o, const CDbPlainVectorKey& k) {
        WriteU32(o, k.m_Time);
        WriteVector(o, k.m_Value);
    };
    WriteArray(out, a.m_PlainScaleKeys, plainVector);
    WriteArray(out, a.m_PlainPositionKeys, plainVector);
}

// Camera and light records open with their name and have no version word, unlike the four record
// kinds above.
void WriteCamera(std::ostream& out, const CDbCamera& c)
{
    WriteString(out, c.m_Name);
    WriteString(out, c.m_TargetName);
    WriteQuaternion(out, c.m_Orientation);
    WriteVector(out, c.m_Position);
    WriteF32(out, c.m_FieldOfView);
    WriteF32(out, c.m_Near);
    WriteF32(out, c.m_Far);
    WriteU32(out, c.m_Word);
}

void WriteLight(std::ostream& out, const CDbLight& l)
{
    WriteString(out, l.m_Name);
    WriteString(out, l.m_TargetName);
    WriteQuaternion(out, l.m_Orientation);
    WriteVector(out, l.m_Position);
    WriteU32(out, l.m_Ambient);
    WriteU32(out, l.m_Diffuse);
    WriteU32(out, l.m_Specular);
    WriteF32(out, l.m_Range);
    WriteF32(out, l.m_Attenuation1);
    WriteF32(out, l.m_Attenuation2);
    WriteF32(out, l.m_ConeAngle);
    WriteF32(out, l.m_Intensity);
    WriteU32(out, l.m_Flags);
}

// std::map iterates in ascending key order, so records come out sorted by name whatever their
// insertion order. The key is written ahead of each record, so a record's own name field can
// repeat it.
template <typename Record, typename WriteRecord>
void WriteSection(std::ostream& out, const std::map<std::string, Record>& map, WriteRecord writeRecord)
{
    WriteU32(out, uint32_t(map.size()));
    for (const auto& [name, record] : map)
    {
        WriteString(out, name);
        writeRecord(out, record);
    }
}
} // namespace

// The minimum corner, then the maximum corner: 24 bytes with no count or version.
void WriteDbBox(std::ostream& out, const CDbBox& box)
{
    WriteVector(out, box.m_Min);
    WriteVector(out, box.m_Max);
}

// All seven sections are written in this order, an empty one as a single zero count.
void WriteDbScene(std::ostream& out, const CDbScene& scene)
{
    WriteU32(out, 0xFF);
    WriteU32(out, DB_VERSION);
    // Environment entries are pairs of counted strings: the key, then its value.
    WriteSection(out, scene.m_Environment, WriteString);
    WriteSection(out, scene.m_Meshes, WriteMesh);
    WriteSection(out, scene.m_Nodes, WriteNode);
    WriteSection(out, scene.m_Materials, WriteMaterial);
    WriteSection(out, scene.m_Animations, WriteAnimation);
    WriteSection(out, scene.m_Cameras, WriteCamera);
    WriteSection(out, scene.m_Lights, WriteLight);
}
