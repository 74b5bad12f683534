// A text listing of a level as the reader holds it, one line per record, indented two blanks per
// depth:
//   level NAME
//     decor NAME db=DBNAME
//       scene NAME type=T script=SCRIPT volume=V
//         item NAME type=TYPENAME size=N
//         sound NAME volume=V pan=P pitch=Q chance=C delay=D
//       sound ...            (the decor's ambience, after its scenes)
// Decors and scenes come in the order of their names, items in file order, sounds in file order;
// numbers are printed with %g.
#pragma once
#include <ostream>

class CLevel;

void DumpLevel(std::ostream& out, const CLevel& level);
