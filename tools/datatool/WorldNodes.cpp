// The node lines of world-dump (see WorldNodes.h).
#include "tools/datatool/WorldNodes.h"

#include "math3d/Frame.h"
#include "render3d/direct3d/World3D.h"

#include <cstdio>
#include <ostream>
#include <unordered_map>

namespace datatool
{
// Turns a node list into report lines: FloatText and HexText give each number one fixed spelling,
// and PrintNodes makes two passes over the list, first mapping each node's frame to its name, then
// writing one line per node with its parent's name looked up in that map.
std::string FloatText(float v)
{
    char text[32];
    // Nine significant digits are enough for the text to read back as the same float.
    std::snprintf(text, sizeof text, "%.9g", double(v));
    return text;
}

std::string HexText(uint32_t v)
{
    char text[16];
    // Zero-padded to eight digits, so 0x1A prints as 0x0000001A.
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

void PrintNodes(std::ostream& out, const char* kind, const std::list<CRenderNode>& nodes,
                const std::string& (*meshName)(const CMesh*))
{
    // The first node of the list that owns a frame names it.
    std::unordered_map<const CFrame*, const std::string*> owners;
    owners.reserve(nodes.size());
    for (const CRenderNode& node : nodes)
        owners.emplace(&node.m_Frame, &node.m_Name);
    // A parent frame outside this list prints as this "-"; it is static so the reference taken
    // below stays valid.
    static const std::string root = "-";
    size_t i = 0;
    for (const CRenderNode& node : nodes)
    {
        const auto owner = owners.find(node.m_Frame.GetParent());
        const std::string& parent = owner == owners.end() ? root : *owner->second;
        // GetPosition is called on a non-const frame, hence the cast; the other values printed are
        // local to the parent.
        CFrame& frame = const_cast<CFrame&>(node.m_Frame);
        C3DVector world;
        frame.GetPosition(world, RootFrame);
        const CQuaternion& q = frame.m_LocalOrientation;
        const C3DVector& p = frame.m_LocalPosition;
        out << kind << " " << i++ << " " << node.m_Name << " parent=" << parent << " mesh=" << meshName(node.m_pMesh)
            << " flags=" << HexText(node.m_nFlags) << " position=" << FloatText(p.x) << "," << FloatText(p.y) << ","
            << FloatText(p.z) << " orientation=" << FloatText(q.x) << "," << FloatText(q.y) << "," << FloatText(q.z)
            << "," << FloatText(q.w) << " scale=" << FloatText(frame.m_LocalScale) << " world=" << FloatText(world.x)
            << "," << FloatText(world.y) << "," << FloatText(world.z) << "\n";
    }
}
} // namespace datatool
