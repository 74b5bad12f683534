// The node lines of world-dump: one line per node of a world's render or collision node list,
// with the name of the node whose frame is its parent ("-" for the world's root).
//
// The parents are found through one map from frame to node built per list, so that a list of
// any length (a chain of 200,000 nodes among them) is printed in time linear in its length.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <list>
#include <string>

class CMesh;
class CRenderNode;

namespace datatool
{
// "%.9g" of a 32-bit float, as every number of the world's report.
std::string FloatText(float v);
// "0x" and eight upper-case hexadecimal digits.
std::string HexText(uint32_t v);

// Prints "KIND I NAME parent=... mesh=... flags=... position=... orientation=... scale=...
// world=..." for each node in list order, I from 0; meshName names a node's mesh ("-" for
// none).
void PrintNodes(std::ostream& out, const char* kind, const std::list<CRenderNode>& nodes,
                const std::string& (*meshName)(const CMesh*));
} // namespace datatool
