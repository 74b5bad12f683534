// The .db scene file: its records in memory, its reader, its writer and its text report.
//
// A .db file is little-endian: a 32-bit magic, a version (0 to 11), then the sections
// environment, meshes, hierarchy nodes, materials, animations and, from version 2, cameras and
// lights (versions 3 to 8 carry one more, obsolete, section that is read and dropped). Each
// section is a count followed by (name, record) entries; the scene keeps each kind in a map by
// name. The writer always writes version 11.
#pragma once
#include "scene3d/DbCamera.h"
#include "math3d/Math3D.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

class CFileManager;
class CReader;

// Texture coordinate pair.
struct CDbPair
{
    float u = 0.0f, v = 0.0f;
};

// Plane: normal and distance; the default plane is (0, 0, 1, 0).
struct CDbPlane
{
    float x = 0.0f, y = 0.0f, z = 1.0f, d = 0.0f;
};

struct CDbBox
{
    C3DVector m_Min;
    C3DVector m_Max;
};

// Oriented box. The radius is not stored in the file: it is computed on reading.
struct CDbOrientedBox
{
    C3DVector m_Center;
    float m_Radius = 0.0f;
    C3DVector m_Axis[3];
    float m_HalfLength[3] = {0.0f, 0.0f, 0.0f};
};

struct CDbMesh
{
    std::string m_Name;
    std::string m_String2;
    CDbOrientedBox m_Box;
    uint32_t m_VertexCount = 0;
    uint32_t m_FaceCount = 0;
    uint32_t m_CornerCount = 0;
    std::vector<std::string> m_MaterialNames;
    std::vector<C3DVector> m_Vertices;
    std::vector<uint32_t> m_ArrayA;
    std::vector<uint8_t> m_FaceMaterials;
    std::vector<uint32_t> m_ArrayB;
    std::vector<uint16_t> m_FaceIndices;
    std::vector<uint32_t> m_CornerColors;
    std::vector<C3DVector> m_CornerNormals;
    std::vector<CDbPair> m_TexCoords1;
    std::vector<CDbPair> m_TexCoords2;
    std::vector<CDbPair> m_TexCoords3;
    std::vector<uint32_t> m_ArrayC;
    std::vector<uint16_t> m_ArrayD;
    std::vector<uint16_t> m_FacesPerMaterial;
    std::vector<std::string> m_FrameNames;
    std::vector<uint8_t> m_FrameSlots;
    std::vector<uint16_t> m_CornerRenderVertices;
    std::vector<uint16_t> m_RenderVerticesPerMaterial;
    std::vector<uint16_t> m_RenderVertexPositions;
    std::vector<uint16_t> m_RenderVertexNormals;
    std::vector<C3DVector> m_NormalTable;
    std::vector<CDbPlane> m_FacePlanes;
    std::vector<CDbPlane> m_EdgePlanes;
};

struct CDbNode
{
    std::string m_Name;
    std::string m_String2;
    std::string m_MeshName;
    std::string m_ParentName;
    CQuaternion m_Rotation; // identity
    C3DVector m_Position;
    float m_Scale = 1.0f;
    uint32_t m_Flags = 0; // bit 0: printed " (s) " by the report
    std::vector<uint32_t> m_U32List;
    std::vector<CDbPair> m_PairList;
    std::vector<std::string> m_NameList;
    std::vector<uint16_t> m_U16List;
};

// Material flag bits.
enum : uint32_t
{
    DBMAT_OPACITY = 0x1,
    DBMAT_ADDITIVE = 0x2,
    DBMAT_SUBSTRACTIVE = 0x4,
    DBMAT_TILE = 0x8,
    DBMAT_CLAMP = 0x10,
    DBMAT_MIRROR = 0x20,
    DBMAT_MIPMAP = 0x40000,
};

struct CDbMaterial
{
    std::string m_Name;
    std::string m_String1;
    std::string m_TextureName;
    std::string m_Strings[4]; // strings 3 to 6
    uint32_t m_Colors[4] = {0, 0, 0, 0};
    float m_FactorA = 0.0f;
    float m_Transparency = 0.0f;
    uint32_t m_Flags = 0;
    float m_FactorB = 1.0f;
};

// Continuity, bias, tension, ease to, ease from.
struct CDbKeyParams
{
    float m_Continuity = 0.0f;
    float m_Bias = 0.0f;
    float m_Tension = 0.0f;
    float m_EaseTo = 0.0f;
    float m_EaseFrom = 0.0f;
};

struct CDbRotationKey
{
    uint32_t m_Time = 0;
    CQuaternion m_Rotation;
    CQuaternion m_InTangent;
    CQuaternion m_OutTangent;
    uint32_t m_Word = 0;
    CDbKeyParams m_Params;
};

struct CDbScaleKey
{
    uint32_t m_Time = 0;
    C3DVector m_Scale;
    CDbKeyParams m_Params;
};

struct CDbPositionKey
{
    uint32_t m_Time = 0;
    C3DVector m_Position;
    C3DVector m_InTangent;
    C3DVector m_OutTangent;
    CDbKeyParams m_Params;
};

struct CDbMorphKey
{
    std::string m_Target;
    uint32_t m_Time = 0;
    std::vector<C3DVector> m_Positions;
    CDbKeyParams m_Params;
};

struct CDbEventKey
{
    uint32_t m_Time = 0;
    std::string m_Text;
};

struct CDbPlainRotationKey
{
    uint32_t m_Time = 0;
    CQuaternion m_Rotation;
};

struct CDbPlainVectorKey
{
    uint32_t m_Time = 0;
    C3DVector m_Value;
};

struct CDbAnimation
{
    std::string m_Name;
    std::string m_String2;
    uint32_t m_FrameCount = 0;
    std::vector<CDbRotationKey> m_RotationKeys;
    std::vector<CDbScaleKey> m_ScaleKeys;
    std::vector<CDbPositionKey> m_PositionKeys;
    std::vector<CDbMorphKey> m_MorphKeys;
    std::vector<CDbEventKey> m_EventKeys;
    std::vector<CDbPlainRotationKey> m_PlainRotationKeys;
    std::vector<CDbPlainVectorKey> m_PlainScaleKeys;
    std::vector<CDbPlainVectorKey> m_PlainPositionKeys;
};

struct CDbLight
{
    std::string m_Name;
    std::string m_TargetName;
    CQuaternion m_Orientation;
    C3DVector m_Position;
    uint32_t m_Ambient = 0;  // 0xAARRGGBB
    uint32_t m_Diffuse = 0;
    uint32_t m_Specular = 0;
    float m_Range = 0.0f;
    float m_Attenuation1 = 0.0f;
    float m_Attenuation2 = 0.0f;
    float m_ConeAngle = 0.0f; // radians
    float m_Intensity = 0.0f;
    uint32_t m_Flags = 0;
};

class CDbScene
{
public:
    // Clears the maps, then reads the scene from the reader. Throws Aldane::CException ("Load, invalid .db file")
    // for a version above 11 and for a file that ends before its records do; the scene may then
    // be partly filled.
    void Load(CReader& in);
    // Empties the seven maps; the version is kept.
    void Clear();
    // Prepares the scene for saving in the version 11 form: each mesh gets its faces per
    // material and render-vertex tables, loses what readers derive again (planes, face
    // materials, corner normals) and its unreferenced vertices; each animation gets its key
    // tangents and, with COMPACT_PLAIN_KEYS, plain keys only. False, with the scene unchanged
    // and the cause in reason, when a mesh names vertices, normals or material slots outside its
    // arrays.
    bool Compact(uint32_t options, std::string* reason = nullptr);
    // Writes the scene (version 11).
    void Save(std::ostream& out) const;

    uint32_t m_Version = 0;
    std::map<std::string, std::string> m_Environment;
    std::map<std::string, CDbMesh> m_Meshes;
    std::map<std::string, CDbNode> m_Nodes;
    std::map<std::string, CDbMaterial> m_Materials;
    std::map<std::string, CDbAnimation> m_Animations;
    std::map<std::string, CDbCamera> m_Cameras;
    std::map<std::string, CDbLight> m_Lights;
};

// Compact options.
constexpr uint32_t COMPACT_PLAIN_KEYS = 0x1;

// The steps of the compaction, per record. CompactDbMesh expects a mesh that CheckDbMeshCompaction
// accepts (an empty text).
std::string CheckDbMeshCompaction(const CDbMesh& mesh);
void CompactDbMesh(CDbMesh& mesh);
void StripDbMesh(CDbMesh& mesh);
void ComputeDbKeyTangents(CDbAnimation& animation);
void ConvertDbKeysToPlain(CDbAnimation& animation);

// The highest version the reader knows and the one the writer writes.
constexpr uint32_t DB_VERSION = 11;
// The text of the exception of a bad file.
extern const char* const DB_INVALID_FILE;

// Reading. Each reader replaces the value it is given; a short read throws as CDbScene::Load.
void ReadDbScene(CReader& in, CDbScene& scene);
void ReadDbMesh(CReader& in, CDbMesh& mesh);
void ReadDbNode(CReader& in, CDbNode& node);
void ReadDbMaterial(CReader& in, CDbMaterial& material);
void ReadDbAnimation(CReader& in, CDbAnimation& animation);
void ReadDbCamera(CReader& in, CDbCamera& camera);
void ReadDbLight(CReader& in, CDbLight& light);
void ReadDbAnimations(CReader& in, std::map<std::string, CDbAnimation>& animations);
void ReadDbCameras(CReader& in, std::map<std::string, CDbCamera>& cameras);
void ReadDbLights(CReader& in, std::map<std::string, CDbLight>& lights);
void ReadDbObsolete(CReader& in);

void ReadDbString(CReader& in, std::string& text);
void ReadDbStringArray(CReader& in, std::vector<std::string>& texts);
void ReadDbU8Array(CReader& in, std::vector<uint8_t>& values);
void ReadDbU16Array(CReader& in, std::vector<uint16_t>& values);
void ReadDbU32Array(CReader& in, std::vector<uint32_t>& values);
void ReadDbPairArray(CReader& in, std::vector<CDbPair>& values);
void ReadDbVec3Array(CReader& in, std::vector<C3DVector>& values);
void ReadDbPlaneArray(CReader& in, std::vector<CDbPlane>& values);
void ReadDbBox(CReader& in, CDbBox& box);
void ReadDbOrientedBox(CReader& in, CDbOrientedBox& box);

// Writing, always at version 11.
void WriteDbScene(std::ostream& out, const CDbScene& scene);
void WriteDbBox(std::ostream& out, const CDbBox& box);

// The readable report of a scene.
std::ostream& DumpDbScene(std::ostream& out, const CDbScene& scene);


// Loads the data file "db\" + name + ".db" through the file manager (without one, from the host's
// files) into the scene: false when the file cannot be opened (the scene is then untouched). A bad
// file throws as CDbScene::Load.
bool LoadDbFile(CFileManager* files, const char* name, CDbScene& scene);
