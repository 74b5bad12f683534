/*
 * Writes a readable text report of a loaded scene. Each part opens with a dashed separator and a
 * heading; the environment part is always written, the others only when their map holds entries.
 * Entries follow each map's name order. DumpHierarchy turns the nodes' parent names into an
 * indented tree, and ColorBytes prints light colours as four decimal channels.
 */
#include "scene3d/DbScene.h"

#include <set>
#include <utility>

namespace
{
void Separator(std::ostream& out) { out << "\n" << std::string(80, '-') << "\n"; }

// Prints red, green, blue, then alpha as decimals: 0x80FF4010 gives "255 64 16 128".
void ColorBytes(std::ostream& out, uint32_t argb)
{
    out << ((argb >> 16) & 0xFF) << " " << ((argb >> 8) & 0xFF) << " " << (argb & 0xFF) << " " << (argb >> 24);
}

// Only nodes reached from the empty parent name are listed, so a node whose parent is absent, or a
// group whose parents name each other in a loop, is left out.
void DumpHierarchy(std::ostream& out, const std::map<std::string, CDbNode>& nodes)
{
    // Children by parent name, each list in key order.
    std::multimap<std::string, const std::pair<const std::string, CDbNode>*> children;
    // Equal multimap keys keep their insertion order, so inserting in the node map's order keeps
    // each parent's children in name order.
    for (const auto& entry : nodes)
        children.emplace(entry.second.m_ParentName, &entry);

    // Depth first without recursion. A node is not entered again while it is on the path from the
    // root (the root's own name is the empty one), so a node named like one of its ancestors
    // prints once and stops there.
    struct Level
    {
        std::string parent;
        decltype(children)::const_iterator next, end;
    };
    std::vector<Level> stack;
    std::multiset<std::string> path{std::string()};
    auto range = children.equal_range(std::string());
    stack.push_back(Level{std::string(), range.first, range.second});
    while (!stack.empty())
    {
        // The reference must not be used after the push_back below, which may move the vector's
        // elements.
        Level& level = stack.back();
        if (level.next == level.end)
        {
            // Removes one occurrence of this level's parent, so the path holds just the names of
            // the levels still on the stack.
            path.erase(path.find(level.parent));
            stack.pop_back();
            continue;
        }
        const auto& [name, node] = *(level.next++)->second;
        // Children of the root are not indented; each deeper level adds two spaces.
        for (size_t i = 1; i < stack.size(); ++i)
            out << "  ";
        out << name << " : " << node.m_MeshName;
        if (node.m_Flags & 1)
            out << " (s) ";
        out << " : " << node.m_String2 << " " << std::endl;
        // The node is printed even when its name is already on the path; only its subtree is
        // skipped.
        if (path.count(name))
            continue;
        path.insert(name);
        auto sub = children.equal_range(name);
        stack.push_back(Level{name, sub.first, sub.second});
    }
}
} // namespace

std::ostream& DumpDbScene(std::ostream& out, const CDbScene& scene)
{
    Separator(out);
    out << "Environnement :\n\n";
    out << ".db version : " << scene.m_Version << std::endl << std::endl;
    for (const auto& [key, value] : scene.m_Environment)
        out << key << " : " << value << std::endl;

    if (!scene.m_Materials.empty())
    {
        Separator(out);
        out << "Materials :\n\n";
        // Words print in this table's order, not in bit order: flags 0x9 print "tile opacity ".
        static const std::pair<uint32_t, const char*> words[] = {
            {DBMAT_TILE, "tile "},         {DBMAT_CLAMP, "clamp "},
            {DBMAT_MIRROR, "mirror "},     {DBMAT_OPACITY, "opacity "},
            {DBMAT_ADDITIVE, "additive "}, {DBMAT_SUBSTRACTIVE, "substractive "},
            {DBMAT_MIPMAP, "mipmap "},
        };
        for (const auto& [name, material] : scene.m_Materials)
        {
            out << name << " : " << material.m_TextureName << " ";
            for (const auto& [bit, word] : words)
                if (material.m_Flags & bit)
                    out << word;
            out << material.m_Transparency << std::endl;
        }
    }

    if (!scene.m_Meshes.empty())
    {
        Separator(out);
        out << "Meshes :\n\n";
        // The totals are 64-bit so that summing many 32-bit counts does not wrap.
        uint64_t vertices = 0, faces = 0;
        for (const auto& [name, mesh] : scene.m_Meshes)
        {
            out << name << " : " << mesh.m_VertexCount << " vertices, " << mesh.m_FaceCount << " faces" << std::endl;
            vertices += mesh.m_VertexCount;
            faces += mesh.m_FaceCount;
        }
        out << std::endl;
        out << vertices << " vertices, " << faces << " faces" << std::endl;
    }

    if (!scene.m_Nodes.empty())
    {
        Separator(out);
        out << "Hierarchy :\n\n";
        DumpHierarchy(out, scene.m_Nodes);
    }

    if (!scene.m_Animations.empty())
    {
        Separator(out);
        out << "Animations :\n\n";
        for (const auto& [name, a] : scene.m_Animations)
        {
            // The full key arrays are counted when any of them holds keys, otherwise the plain
            // ones. An animation with no full keys and 5, 3 and 1 plain rotation, position and
            // scale keys prints "5 r, 3 p, 1 s".
            bool rich = !a.m_RotationKeys.empty() || !a.m_PositionKeys.empty() || !a.m_ScaleKeys.empty();
            size_t r = rich ? a.m_RotationKeys.size() : a.m_PlainRotationKeys.size();
            size_t p = rich ? a.m_PositionKeys.size() : a.m_PlainPositionKeys.size();
            size_t s = rich ? a.m_ScaleKeys.size() : a.m_PlainScaleKeys.size();
            out << name << " : " << a.m_FrameCount << " frames, " << r << " r, " << p << " p, " << s << " s, "
                << a.m_MorphKeys.size() << " m" << std::endl;
        }
    }

    if (!scene.m_Cameras.empty())
    {
        Separator(out);
        out << "Cameras :\n\n";
        for (const auto& entry : scene.m_Cameras)
            out << entry.first << std::endl;
    }

    if (!scene.m_Lights.empty())
    {
        Separator(out);
        out << "Lights :\n\n";
        for (const auto& [name, light] : scene.m_Lights)
        {
            out << name << " - a : ";
            ColorBytes(out, light.m_Ambient);
            out << " - d : ";
            ColorBytes(out, light.m_Diffuse);
            out << " - s : " << 64 << std::endl;
        }
    }
    return out;
}
