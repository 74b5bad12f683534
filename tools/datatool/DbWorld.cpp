// The 3D world of a .db file as the engine builds it: db-mesh (the runtime mesh of each .db
// mesh), world-dump (the world with its maps, nodes, cameras and lights) and db-compact (the
// compacted scene, written as version 11).
#include "tools/datatool/Datatool.h"
#include "tools/datatool/WorldNodes.h"

#include "core/Core.h"
#include "core/Log.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXException.h"
#include "display/DirectXLists.h"
#include "platform/files/Reader.h"
#include "platform/system/Debug.h"
#include "platform/window/Window.h"
#include "render3d/direct3d/RenderContext.h"
#include "render3d/direct3d/World3D.h"
#include "resources/FileManager.h"
#include "scene3d/DbScene.h"
#include "scene3d/Mesh.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>

namespace datatool
{
namespace
{
std::string F(float v) { return FloatText(v); }
std::string Hex(uint32_t v) { return HexText(v); }

// Joins the text that show gives for each item with commas and no blanks, so {3,0,7} with
// std::to_string gives "3,0,7"; an empty list gives an empty string.
template <typename List, typename Show> std::string Join(const List& list, Show show)
{
    std::string out;
    for (const auto& v : list)
        out += (out.empty() ? "" : ",") + show(v);
    return out;
}

// Accepts a whole string of decimal digits, or 0x or 0X followed by hex digits, whose value fits
// in 32 bits. "0x1F" gives 31, while "0x", "12ab" and "4294967296" return false and leave value
// untouched.
bool ParseNumber(const std::string& text, uint32_t& value)
{
    if (text.empty())
        return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (hex ? 2 : 0);
    if (!*digits)
        return false;
    char* end = nullptr;
    // Cleared first so that an ERANGE seen below comes from this call only.
    errno = 0;
    const unsigned long long v = std::strtoull(digits, &end, hex ? 16 : 10);
    // The check on the first digit refuses a leading blank or '+', which strtoull would otherwise
    // skip or accept, so " 7" and "+7" are refused.
    if (*end || errno || v > 0xFFFFFFFFull || !std::isxdigit(static_cast<unsigned char>(*digits)))
        return false;
    value = uint32_t(v);
    return true;
}

// The engine's log lines ("Building collision mesh: %s", refused meshes) and its debug output go
// to standard error, beside the report.
void LogToStandardError()
{
    SetLogWithoutCore(true);
    SetDebugOutputToStderr(true);
}

// Reads the scene of a host file; false with the failure printed.
bool ReadScene(const std::string& command, const std::string& path, CDbScene& scene, int& status)
{
    // The FILE is closed by hand after Load on both the success and the exception path; status is
    // written only when false is returned.
    FILE* file = OpenHostFile(path, "rb");
    if (!file)
    {
        status = Fail(command, CannotRead(path));
        return false;
    }
    CFileSource source(file);
    CReader in(source);
    try
    {
        scene.Load(in);
    }
    catch (const Aldane::CException& e)
    {
        std::fclose(file);
        status = Fail(command, path + ": " + e.what());
        return false;
    }
    std::fclose(file);
    return true;
}

// Prints one built mesh as lines of the form "  kind index values". The facespermaterial section
// depends on the build flags that were asked for, while the render-vertex, collision and
// texture-coordinate sections depend on the flags the mesh ended up with. Per-face lists have
// faceCount entries and per-corner lists have indexCount entries.
void PrintMesh(std::ostream& out, const CMesh& m, uint32_t build)
{
    out << "  flags " << Hex(m.flags) << "\n";
    out << "  counts vertices=" << m.positionCount << " faces=" << m.faceCount << " corners=" << m.indexCount
        << " rendervertices=" << m.vertexCount << " rendernormals=" << m.normalCount
        << " materials=" << m.submeshCount << "\n";
    const auto number = [](uint32_t v) { return std::to_string(v); };
    if (build & MESH_BUILD_RENDER)
        out << "  facespermaterial " << Join(m.submeshFaceCounts, number) << "\n";
    // The per-material render-vertex counts and the corner and render-vertex sections below are
    // all keyed on MESH_LIT in the mesh's own flags, not on the build flags.
    const bool renderVertices = (m.flags & MESH_LIT) != 0;
    if (renderVertices)
        out << "  renderverticespermaterial " << Join(m.submeshVertexCounts, number) << "\n";
    for (uint32_t i = 0; i < m.positionCount; ++i)
        out << "  vertex " << i << " " << F(m.positions[i].x) << " " << F(m.positions[i].y) << " "
            << F(m.positions[i].z) << "\n";
    // Walks positionFlags by its own size rather than by positionCount, printing each index whose
    // bit 0 is set.
    for (size_t i = 0; i < m.positionFlags.size(); ++i)
        if (m.positionFlags[i] & 1)
            out << "  mark " << i << "\n";
    // faceIndices holds three corners per face, so face 2 reads entries 6, 7 and 8.
    for (uint32_t f = 0; f < m.faceCount; ++f)
        out << "  face " << f << " " << m.faceIndices[3 * f] << " " << m.faceIndices[3 * f + 1] << " "
            << m.faceIndices[3 * f + 2] << "\n";
    const auto plane = [](const CPlane& p) {
        return F(p.m_Normal.x) + " " + F(p.m_Normal.y) + " " + F(p.m_Normal.z) + " " + F(p.m_D);
    };
    for (uint32_t f = 0; f < m.faceCount; ++f)
        out << "  plane " << f << " " << plane(m.facePlanes[f]) << "\n";
    if (m.flags & MESH_COLLISION_DATA)
    {
        for (uint32_t f = 0; f < m.faceCount; ++f)
            out << "  facematerial " << f << " " << m.faceMaterials[f] << "\n";
        // Edge planes are stored three per face, with face f's k-th plane at 3f+k.
        for (uint32_t f = 0; f < m.faceCount; ++f)
            for (int k = 0; k < 3; ++k)
                out << "  edgeplane " << f << " " << k << " " << plane(m.edgePlanes[3 * f + k]) << "\n";
    }
    if (m.flags & MESH_TEXCOORDS)
        for (uint32_t c = 0; c < m.indexCount; ++c)
            out << "  uv " << c << " " << F(m.texCoords[c].u) << " " << F(m.texCoords[c].v) << "\n";
    if (renderVertices)
    {
        for (uint32_t c = 0; c < m.indexCount; ++c)
            out << "  cornerrv " << c << " " << m.cornerVertices[c] << "\n";
        for (uint32_t c = 0; c < m.indexCount; ++c)
            out << "  cornernormal " << c << " " << m.cornerNormals[c] << "\n";
        for (uint32_t r = 0; r < m.vertexCount; ++r)
            out << "  rv " << r << " " << m.vertexPositions[r] << " " << m.vertexNormalSlots[r] << " "
                << F(m.normals[r].x) << " " << F(m.normals[r].y) << " " << F(m.normals[r].z) << "\n";
    }
    for (int r = 0; r < 3; ++r)
        out << "  boxa " << r << " " << F(m.boundsSoa[r][0]) << " " << F(m.boundsSoa[r][1]) << " "
            << F(m.boundsSoa[r][2]) << " " << F(m.boundsSoa[r][3]) << "\n";
    for (int r = 0; r < 4; ++r)
        out << "  boxb " << r << " " << F(m.boundsAos[r][0]) << " " << F(m.boundsAos[r][1]) << " "
            << F(m.boundsAos[r][2]) << "\n";
    // Positions are packed four to a block. The block count is rounded up and then up to an even
    // number, so 9 positions give 3 blocks and 4 are printed, while 8 give 2. The closing line
    // records how many blocks were printed.
    const size_t vertexBlocks = (m.positionCount + 3) / 4;
    const size_t filledVertexBlocks = vertexBlocks + (vertexBlocks % 2);
    for (size_t j = 0; j < filledVertexBlocks; ++j)
    {
        const CPositionBlock& b = m.positionsSoa[j];
        out << "  vblock " << j;
        for (const float* lane : {b.x, b.y, b.z})
            for (int k = 0; k < 4; ++k)
                out << " " << F(lane[k]);
        out << "\n";
    }
    out << "  vblock " << filledVertexBlocks << " end\n";
    // Face planes are also packed four to a block, rounded up but not to an even count, so 5 faces
    // give 2 blocks.
    const size_t planeBlocks = (m.faceCount + 3) / 4;
    for (size_t j = 0; j < planeBlocks; ++j)
    {
        const CPlaneBlock& b = m.facePlanesSoa[j];
        out << "  pblock " << j;
        for (const float* lane : {b.x, b.y, b.z, b.d})
            for (int k = 0; k < 4; ++k)
                out << " " << F(lane[k]);
        out << "\n";
    }
    out << "  pblock " << planeBlocks << " end\n";
}

// db-mesh FILE [--flags N]: N, decimal or 0x hex through ParseNumber, replaces MESH_BUILD_RENDER
// as the build flags given to BuildMesh for every mesh of the scene.
int DbMesh(const std::vector<std::string>& args)
{
    if (args.empty() || (args.size() != 1 && args.size() != 3))
        return Usage("db-mesh");
    uint32_t build = MESH_BUILD_RENDER;
    if (args.size() == 3)
    {
        if (args[1] != "--flags")
            return Usage("db-mesh");
        if (!ParseNumber(args[2], build))
            return BadOption("db-mesh", "--flags", args[2]);
    }
    CDbScene scene;
    int status = 0;
    if (!ReadScene("db-mesh", args[0], scene, status))
        return status;
    // Set before any mesh is built, so that BuildMesh's log lines go to standard error and not
    // into the report on standard output.
    LogToStandardError();
    std::ostringstream out;
    for (const auto& [name, record] : scene.m_Meshes)
    {
        CMesh mesh;
        std::string reason;
        // A mesh that cannot be built gets a "refused" line with its reason and is skipped; the
        // others still print and the command still returns 0.
        if (!BuildMesh(record, mesh, build, &reason))
        {
            out << "mesh " << name << " refused: " << reason << "\n";
            continue;
        }
        out << "mesh " << name << "\n";
        PrintMesh(out, mesh, build);
    }
    // The report is written in one piece at the end; the status is 1 only when writing standard
    // output fails.
    std::cout << out.str();
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// The engine's view of FILE's folder: a core on the software path with its file manager in
// development mode over a private folder whose data tree is FILE's folder, and DirectDraw over
// a memory back buffer for the texture surfaces.
class WorldHost
{
  public:
    // Tears down the render context first, then the memory back buffer, the core pointer and the
    // test desktop size, and the temporary folder last. It also runs after a failed Open.
    ~WorldHost()
    {
        context.reset();
        GetBackBuffer().Release();
        CCore::SetCore(nullptr);
        SetDesktopSizeForTest(0, 0);
        std::error_code error;
        // root stays empty when Open never ran. The error_code overload keeps a failed delete from
        // throwing out of the destructor, and remove_all removes the CMN/CMN symlink itself
        // without following it into FILE's folder.
        if (!root.empty())
            std::filesystem::remove_all(root, error);
    }

    // Makes a fresh temporary root named datatool-world- plus a random number, holding CMN/CMN as
    // a directory symlink to the data folder, then sets up the core, the file manager and
    // DirectDraw over it. Returns false with error set when the folders or link cannot be made or
    // no DirectDraw driver is found.
    bool Open(const std::string& dataFolder, uint32_t width, uint32_t height, std::string& error)
    {
        std::random_device random;
        root = std::filesystem::temp_directory_path() / ("datatool-world-" + std::to_string(random()));
        std::error_code ec;
        std::filesystem::create_directories(root / "CMN", ec);
        if (!ec)
            std::filesystem::create_directory_symlink(std::filesystem::absolute(dataFolder), root / "CMN" / "CMN", ec);
        if (ec)
            return (error = "cannot prepare a data folder: " + ec.message()), false;

        CCore* core = new CCore();
        CCore::SetCore(core);
        core->SetLog(true);
        LogToStandardError();
        core->SetHardware(false);
        // WorldDump limits both sides to 4096, so these 16-bit casts keep the full value.
        core->SetScreenWidth(uint16_t(width));
        core->SetScreenHeight(uint16_t(height));
        core->SetTextureFormat(CPixelFormat::FromId(PF_R5G6B5));
        core->SetDevMode(true);
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath((root.string() + "/").c_str());
        files->SetDataFolder("");

        SetDesktopSizeForTest(int(width), int(height));
        auto driver = EnumerateDirectDrawDrivers();
        if (driver == GetDriverListEnd())
            return (error = "no DirectDraw driver"), false;
        CDirectDraw::Driver(*driver);
        // The render context is made last, once the core, the file manager and the DirectDraw
        // driver are in place.
        context = std::make_unique<CRenderContext>();
        return true;
    }

    std::filesystem::path root;
    std::unique_ptr<CRenderContext> context;
};

std::string Colour(const CColor& c) { return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a); }

// A null mesh maps to a static "-", so the returned reference outlives the call.
const std::string& MeshName(const CMesh* mesh)
{
    static const std::string none = "-";
    return mesh ? mesh->name : none;
}

// Prints textures and materials first while recording pointer-to-key maps, so that materials name
// their texture and render meshes name their materials by key rather than by address. Collision
// meshes, nodes, cameras, the current camera and lights follow.
void PrintWorld(std::ostream& out, CRenderContext& context, CWorld3D& world)
{
    std::map<const CTexture*, std::string> textureKeys;
    for (auto& [key, texture] : context.m_Textures)
    {
        textureKeys[&texture] = key;
        out << "texture " << key << " picture=" << (texture.m_bPicture ? 1 : 0) << " size="
            << texture.m_Surface.width << "x" << texture.m_Surface.height << "\n";
    }
    std::map<const CRenderMaterial*, std::string> materialKeys;
    for (auto& [key, m] : context.m_Materials)
    {
        materialKeys[&m] = key;
        out << "material " << key << " name=" << m.m_Name << " color1=" << Colour(m.m_Color1)
            << " color2=" << Colour(m.m_Color2) << " color3=" << Colour(m.m_Color3) << " color4=" << Colour(m.m_Color4)
            << " factora=" << F(m.m_fParam1) << " factorb=" << F(m.m_fParam2) << " flags=" << Hex(m.m_nFlags)
            << " alpha=" << m.m_nAlphaByte << " texture=" << (m.m_pTexture ? textureKeys[m.m_pTexture] : "-")
            << "\n";
    }
    for (auto& [key, mesh] : context.m_RenderMeshes)
        out << "rendermesh " << key << " flags=" << Hex(mesh.flags) << " submeshes=" << mesh.submeshCount
            << " materials="
            << Join(mesh.m_Materials, [&](const CRenderMaterial* m) { return m ? materialKeys[m] : std::string("-"); })
            << "\n";
    for (auto& [key, mesh] : context.m_CollisionMeshes)
    {
        // Leaves are counted with an explicit stack rather than recursion. A node with neither
        // child is a leaf and a mesh without a tree counts 0, so a root with two childless
        // children gives 2.
        size_t leaves = 0;
        std::vector<const CCollisionNode*> stack;
        if (mesh.m_pTree)
            stack.push_back(mesh.m_pTree);
        while (!stack.empty())
        {
            const CCollisionNode* n = stack.back();
            stack.pop_back();
            if (!n->m_pBack && !n->m_pFront)
                ++leaves;
            for (const CCollisionNode* child : {n->m_pBack, n->m_pFront})
                if (child)
                    stack.push_back(child);
        }
        out << "collisionmesh " << key << " faces=" << mesh.faceCount << " leaves=" << leaves << "\n";
    }
    PrintNodes(out, "node", world.m_RenderNodes, MeshName);
    PrintNodes(out, "collisionnode", world.m_CollisionNodes, MeshName);
    // Cameras and lights are numbered from 0 in list order, and their position and orientation are
    // taken relative to RootFrame.
    size_t i = 0;
    for (CCamera& camera : world.m_Cameras)
    {
        C3DVector p;
        CQuaternion q;
        camera.m_Frame.GetPosition(p, RootFrame);
        camera.m_Frame.GetOrientation(q, RootFrame);
        out << "camera " << i++ << " " << camera.m_Name << " fov=" << F(camera.m_FieldOfView) << " near="
            << F(camera.m_Near) << " far=" << F(camera.m_Far) << " focal=" << F(camera.m_FocalX) << ","
            << F(camera.m_FocalY) << " centre=" << F(camera.m_CenterX) << "," << F(camera.m_CenterY)
            << " position=" << F(p.x) << "," << F(p.y) << "," << F(p.z) << " orientation=" << F(q.x) << ","
            << F(q.y) << "," << F(q.z) << "," << F(q.w) << "\n";
    }
    out << "current " << world.m_CurrentCamera.m_Name << "\n";
    i = 0;
    for (CLight& light : world.m_Lights)
    {
        C3DVector p;
        CQuaternion q;
        light.m_Frame.GetPosition(p, RootFrame);
        light.m_Frame.GetOrientation(q, RootFrame);
        out << "light " << i++ << " " << light.m_Name << " flags=" << Hex(light.m_nKindFlags)
            << " ambient=" << Colour(light.m_Ambient) << " diffuse=" << Colour(light.m_Diffuse)
            << " specular=" << Colour(light.m_Specular) << " range=" << F(light.m_fRange)
            << " att1=" << F(light.m_fAttenuation1) << " att2=" << F(light.m_fAttenuation2)
            << " cone=" << F(light.m_fConeAngle) << " cosine=" << F(light.m_fConeCosine)
            << " exponent=" << F(light.m_fExponent) << " position=" << F(p.x) << "," << F(p.y) << "," << F(p.z)
            << " orientation=" << F(q.x) << "," << F(q.y) << "," << F(q.z) << "," << F(q.w) << "\n";
    }
}

// world-dump FILE [--size WxH]: the scene is read first only as a check. The engine's CWorld3D
// then loads the file again from FILE's folder through WorldHost, at 640 x 480 unless a size is
// given.
int WorldDump(const std::vector<std::string>& args)
{
    if (args.empty() || (args.size() != 1 && args.size() != 3))
        return Usage("world-dump");
    uint32_t width = 640, height = 480;
    if (args.size() == 3)
    {
        if (args[1] != "--size")
            return Usage("world-dump");
        unsigned w = 0, h = 0;
        char tail = 0;
        // The trailing %c matches only when text follows the height, which makes sscanf return 3,
        // so "800x600" passes and "800x600px" does not; each side must be 1 to 4096.
        if (std::sscanf(args[2].c_str(), "%ux%u%c", &w, &h, &tail) != 2 || w == 0 || h == 0 || w > 4096 || h > 4096)
            return BadOption("world-dump", "--size", args[2]);
        width = w;
        height = h;
    }
    // The file is checked first: one that cannot be read or that the reader refuses gives no report.
    CDbScene scene;
    int status = 0;
    if (!ReadScene("world-dump", args[0], scene, status))
        return status;

    const std::filesystem::path path(args[0]);
    WorldHost host;
    std::string error;
    // A bare file name has no parent path, so the current folder is used.
    if (!host.Open(path.has_parent_path() ? path.parent_path().string() : ".", width, height, error))
        return Fail("world-dump", error);
    // Only the file name is passed, since the host has already put FILE's folder under its data
    // root.
    CWorld3D world(path.filename().string().c_str(), host.context.get());
    try
    {
        // A false Load is reported as an unreadable file and an engine exception by its text; on
        // every return the host's destructor removes the temporary folder.
        if (!world.Load())
            return Fail("world-dump", CannotRead(args[0]));
    }
    catch (const Aldane::CException& e)
    {
        return Fail("world-dump", args[0] + ": " + e.what());
    }
    std::ostringstream out;
    PrintWorld(out, *host.context, world);
    std::cout << out.str();
    std::cout.flush();
    return std::cout ? 0 : 1;
}

// db-compact IN OUT [--plain-keys]: the compacted scene is saved into memory first and OUT is then
// written whole, so OUT is not created when reading or compacting fails.
int DbCompact(const std::vector<std::string>& args)
{
    if (args.size() != 2 && !(args.size() == 3 && args[2] == "--plain-keys"))
        return Usage("db-compact");
    CDbScene scene;
    int status = 0;
    if (!ReadScene("db-compact", args[0], scene, status))
        return status;
    std::string reason;
    if (!scene.Compact(args.size() == 3 ? COMPACT_PLAIN_KEYS : 0, &reason))
        return Fail("db-compact", args[0] + ": " + reason);
    std::ostringstream out(std::ios::binary);
    scene.Save(out);
    const std::string bytes = out.str();
    if (!WriteWholeFile(args[1], bytes.data(), bytes.size()))
        return Fail("db-compact", CannotWrite(args[1]));
    return 0;
}

// Each Register pairs a subcommand name and its usage text with the function that runs it.
Register g_mesh("db-mesh", "FILE.db [--flags N]", DbMesh);
Register g_world("world-dump", "FILE.db [--size WxH]", WorldDump);
Register g_compact("db-compact", "IN OUT [--plain-keys]", DbCompact);
} // namespace
} // namespace datatool
