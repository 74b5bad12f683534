// Oriented-box trees: a tree of oriented boxes over the faces of a mesh, two children to every
// inner node, each leaf holding the 16-bit indices of the faces its box covers. The debug drawing
// shows them (DrawOrientedBoxTree); the engine builds none.
//
// A node owns its children: deleting the root frees the whole tree.
#pragma once
#include "math3d/Primitives.h"

#include <cstdint>
#include <memory>
#include <vector>

struct COrientedBoxNode
{
    COrientedBox m_Box;
    // An inner node has a first child (and usually a second); a node without a first child is a leaf.
    std::unique_ptr<COrientedBoxNode> m_pFirst;
    std::unique_ptr<COrientedBoxNode> m_pSecond;
    std::vector<uint16_t> m_Faces;
};
