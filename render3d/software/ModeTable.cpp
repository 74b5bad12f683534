// The mode table as data: the names in table order, and per-family rules that give each run of
// records its key, its caps and its routines. Records of one family follow one another in fixed
// groups (texel kind, z test, Linear or FastPerspective, blend), so the caps come from the place
// of a record in its group, never from the spelling of its name (some names are short or say
// more than the record does).
#include "render3d/software/ModeTable.h"

#include "render3d/spans/k6/K6Routines.h"
#include "render3d/spans/pentium/PentiumRoutines.h"
#include "render3d/spans/portable/PortableRoutines.h"
#include "render3d/spans/portable/PortableSpans.h"
#include "render3d/spans/pentium/PentiumSpans.h"
#include "render3d/spans/pentium/DepthShadowRoutines.h"
#include "render3d/spans/k6/DepthShadowK63D.h"
#include "render3d/spans/pentium/Spans32.h"

#include <string>
#include <vector>

namespace raster
{
namespace
{
// Entry i names the record that BuildTable adds i-th, so adding, removing or moving a record means
// moving its name in step. Names repeat: "Zi32b15AsmMMX3" stands at 134, 274 and 413, the
// depth-only records of three families.
const char* const kModeNames[kModeCount] = {
    "wireframe",
    "Zi32b15C",
    "Zi32b32C",
    "Zi32FlatC",
    "FlatC",
    "ShadowFlatC",
    "Texture8Linear1516C",
    "Texture8LinearOpacity1516C",
    "Texture8LinearGouraudmono1516C",
    "Texture8LinearOpacityGouraudmono1516C",
    "Texture8LinearAddTransparency1516C",
    "Texture8LinearSrcSubDestTransparency1516C",
    "Texture8LinearDestSubSrcTransparency1516C",
    "Texture8LinearAddVarTransparency1516C",
    "Texture8LinearSrcSubDestVarTransparency1516C",
    "Texture8LinearDestSubSrcVarTransparency1516C",
    "Texture8LinearVarTransparencyGouraudmono1516C",
    "Texture8LinearVarTransparencyOpacityGouraudmono1516C",
    "Texture8FastPerspective1516C",
    "Texture8FastPerspectiveOpacity1516C",
    "Texture8FastPerspectiveGouraudmono1516C",
    "Texture8FastPerspectiveOpacityGouraudmono1516C",
    "Texture8FastPerspectiveAddTransparency1516C",
    "Texture8FastPerspectiveSrcSubDestTransparency1516C",
    "Texture8FastPerspectiveDestSubSrcTransparency1516C",
    "Texture8FastPerspectiveAddVarTransparency1516C",
    "Texture8FastPerspectiveSrcSubDestVarTransparency1516C",
    "Texture8FastPerspectiveDestSubSrcVarTransparency1516C",
    "Texture8FastPerspectiveVarTransparencyGouraudmono1516C",
    "Texture8FastPerspectiveVarTransparencyOpacityGouraudmono1516C",
    "Zi32Texture8Linear1516C",
    "Zi32Texture8LinearOpacity1516C",
    "Zi32Texture8LinearGouraudmono1516C",
    "Zi32Texture8LinearOpacityGouraudmono1516C",
    "Zi32Texture8LinearAddTransparency1516C",
    "Zi32Texture8LinearSrcSubDestTransparency1516C",
    "Zi32Texture8LinearDestSubSrcTransparency1516C",
    "Zi32Texture8LinearAddVarTransparency1516C",
    "Zi32Texture8LinearSrcSubDestVarTransparency1516C",
    "Zi32Texture8LinearDestSubSrcVarTransparency1516C",
    "Zi32Texture8LinearVarTransparencyGouraudmono1516C",
    "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516C",
    "Zi32Texture8FastPerspective1516C",
    "Zi32Texture8FastPerspectiveOpacity1516C",
    "Zi32Texture8FastPerspectiveGouraudmono1516C",
    "Zi32Texture8FastPerspectiveOpacityGouraudmono1516C",
    "Zi32Texture8FastPerspectiveAddTransparency1516C",
    "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516C",
    "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516C",
    "Zi32Texture8FastPerspectiveAddVarTransparency1516C",
    "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516C",
    "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516C",
    "Zi32Texture8FastPerspectiveVarTransparency1516C",
    "Zi32Texture8FastPerspectiveVarTransparencyOpacity1516C",
    "Texture1516Linear1516C",
    "Texture1516LinearOpacity1516C",
    "Texture1516LinearGouraudmono1516C",
    "Texture1516LinearOpacityGouraudmono1516C",
    "Texture1516LinearAddTransparency1516C",
    "Texture1516LinearSrcSubDestTransparency1516C",
    "Texture1516LinearDestSubSrcTransparency1516C",
    "Texture1516LinearAddVarTransparencyGouraudmono1516C",
    "Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C",
    "Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C",
    "Texture1516LinearVarTransparencyGouraudmono1516C",
    "Texture1516LinearVarTransparencyOpacityGouraudmono1516C",
    "Texture1516FastPerspective1516C",
    "Texture1516FastPerspectiveOpacity1516C",
    "Texture1516FastPerspectiveGouraudmono1516C",
    "Texture1516FastPerspectiveOpacityGouraudmono1516C",
    "Texture1516FastPerspectiveAddTransparency1516C",
    "Texture1516FastPerspectiveSrcSubDestTransparency1516C",
    "Texture1516FastPerspectiveDestSubSrcTransparency1516C",
    "Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C",
    "Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C",
    "Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C",
    "Texture1516FastPerspectiveVarTransparencyGouraudmono1516C",
    "Texture1516FastPerspectiveVarTransparencyOpacityGouraudmono1516C",
    "Zi32Texture1516Linear1516C",
    "Zi32Texture1516LinearOpacity1516C",
    "Zi32Texture1516LinearGouraudmono1516C",
    "Zi32Texture1516LinearOpacityGouraudmono1516C",
    "Zi32Texture1516LinearAddTransparency1516C",
    "Zi32Texture1516LinearSrcSubDestTransparency1516C",
    "Zi32Texture1516LinearDestSubSrcTransparency1516C",
    "Zi32Texture1516LinearAddVarTransparencyGouraudmono1516C",
    "Zi32Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C",
    "Zi32Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C",
    "Zi32Texture1516LinearVarTransparencyGouraudmono1516C",
    "Zi32Texture1516LinearVarTransparencyOpacityGouraudmono1516C",
    "Zi32Texture1516FastPerspective1516C",
    "Zi32Texture1516FastPerspectiveOpacity1516C",
    "Zi32Texture1516FastPerspectiveGouraudmono1516C",
    "Zi32Texture1516FastPerspectiveOpacityGouraudmono1516C",
    "Zi32Texture1516FastPerspectiveAddTransparency1516C",
    "Zi32Texture1516FastPerspectiveSrcSubDestTransparency1516C",
    "Zi32Texture1516FastPerspectiveDestSubSrcTransparency1516C",
    "Zi32Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C",
    "Zi32Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C",
    "Zi32Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C",
    "Zi32Texture1516FastPerspectiveVarTransparencyGouraudmono1516C",
    "Zi32Texture1516FastPerspectiveVarTransparencyOpacityGouraudmono1516C",
    "Texture32Linear32C",
    "Texture32LinearOpacity32C",
    "Texture32LinearGouraudmono32C",
    "Texture32LinearOpacityGouraudmono32C",
    "Texture32FastPerspective32C",
    "Texture32FastPerspectiveOpacity32C",
    "Texture32FastPerspectiveGouraudmono32C",
    "Texture32FastPerspectiveOpacityGouraudmono32C",
    "Zi32Texture32Linear32C",
    "Zi32Texture32LinearOpacity32C",
    "Zi32Texture32LinearGouraudmono32C",
    "Zi32Texture32LinearOpacityGouraudmono32C",
    "Zi32Texture32FastPerspective32C",
    "Zi32Texture32FastPerspectiveOpacity32C",
    "Zi32Texture32FastPerspectiveGouraudmono32C",
    "Zi32Texture32FastPerspectiveOpacityGouraudmono32C",
    "Texture32Linear24C",
    "Texture32LinearOpacity24C",
    "Texture32LinearGouraudmono24C",
    "Texture32LinearOpacityGouraudmono24C",
    "Texture32FastPerspective24C",
    "Texture32FastPerspectiveOpacity24C",
    "Texture32FastPerspectiveGouraudmono24C",
    "Texture32FastPerspectiveOpacityGouraudmono24C",
    "Zi32Texture32Linear24C",
    "Zi32Texture32LinearOpacity24C",
    "Zi32Texture32LinearGouraudmono24C",
    "Zi32Texture32LinearOpacityGouraudmono24C",
    "Zi32Texture32FastPerspective24C",
    "Zi32Texture32FastPerspectiveOpacity24C",
    "Zi32Texture32FastPerspectiveGouraudmono24C",
    "Zi32Texture32FastPerspectiveOpacityGouraudmono24C",
    "Zi32b15AsmMMX3",
    "Zi32b32AsmMMX3",
    "ShadowFlatK63D",
    "Zi32Texture8LinearGouraudmono1516K63D",
    "Zi32Texture8FastPerspectiveGouraudmono1516K63D",
    "Zi32Texture8LinearOpacityGouraudmono1516K63D",
    "Zi32Texture8FastPerspectiveOpacityGouraudmono1516K63D",
    "Zi32Texture8LinearAddTransparency1516K63D",
    "Zi32Texture8FastPerspectiveAddTransparency1516K63D",
    "Zi32Texture8LinearVarTransparencyGouraudmono1516K63D",
    "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516K63D",
    "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516K63D",
    "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156K6",
    "Zi32Texture8Linear1516K63D",
    "Zi32Texture8FastPerspective1516K63D",
    "Zi32Texture8LinearOpacity1516K63D",
    "Zi32Texture8FastPerspectiveOpacity1516K63D",
    "Zi32Texture8LinearAddTransparencyGouraudmono1516K63D",
    "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516K63D",
    "Zi32Texture8LinearSrcSubDestTransparency1516K63D",
    "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516K63D",
    "Zi32Texture8LinearDestSubSrcTransparency1516K63D",
    "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516K63D",
    "Zi32Texture8LinearAddVarTransparency1516K63D",
    "Zi32Texture8FastPerspectiveAddVarTransparency1516K63D",
    "Zi32Texture8LinearSrcSubDestVarTransparency1516K63D",
    "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II",
    "Zi32Texture8LinearDestSubSrcVarTransparency1516K63D",
    "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516II",
    "Texture8LinearAddVarTransparency1516K63D",
    "Texture8FastPerspectiveAddVarTransparency1516K63D",
    "Texture8LinearSrcSubDestVarTransparency1516K63D",
    "Texture8FastPerspectiveSrcSubDestVarTransparency1516K63D",
    "Texture8LinearDestSubSrcVarTransparency1516K63D",
    "Texture8FastPerspectiveDestSubSrcVarTransparency1516K63D",
    "Texture8LinearGouraudmono1516K63D",
    "Texture8FastPerspectiveGouraudmono1516K63D",
    "Texture8LinearGouraudmonoOpacity1516K63D",
    "Texture8FastPerspectiveOpacityGouraudmono1516K63D",
    "Texture8LinearAddTransparency1516K63D",
    "Texture8FastPerspectiveAddTransparency1516K63D",
    "Texture8LinearVarTransparencyGouraudmono1516K63D",
    "Texture8FastPerspectiveVarTransparencyGouraudmono1516K63D",
    "Texture8LinearVarTransparencyOpacityGouraudmono1516K63D",
    "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5K63D",
    "Texture8Linear1516K63D",
    "Texture8FastPerspective1516K63D",
    "Texture8LinearOpacity1516K63D",
    "Texture8FastPerspectiveOpacity1516K63D",
    "Texture8LinearAddTransparencyGouraudmono1516K63D",
    "Texture8FastPerspectiveAddTransparencyGouraudmono1516K63D",
    "Texture8LinearSrcSubDestTransparency1516K63D",
    "Texture8FastPerspectiveSrcSubDestTransparency1516K63D",
    "Texture8LinearDestSubSrcTransparency1516K63D",
    "Texture8FastPerspectiveDestSubSrcTransparency1516K63D",
    "Zi32Texture16LinearGouraudmono1516K63D",
    "Zi32Texture16FastPerspectiveGouraudmono1516K63D",
    "Zi32Texture16LinearOpacityGouraudmono1516K63D",
    "Zi32Texture16FastPerspectiveOpacityGouraudmono1516K63D",
    "Zi32Texture16LinearAddTransparency1516K63D",
    "Zi32Texture16FastPerspectiveAddTransparency1516K63D",
    "Zi32Texture16LinearVarTransparencyGouraudmono1516K63D",
    "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516K63D",
    "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516II",
    "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156K6",
    "Zi32Texture16Linear1516K63D",
    "Zi32Texture16FastPerspective1516K63D",
    "Zi32Texture16LinearOpacity1516K63D",
    "Zi32Texture16FastPerspectiveOpacity1516K63D",
    "Zi32Texture16LinearAddTransparencyGouraudmono1516K63D",
    "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516II",
    "Zi32Texture16LinearSrcSubDestTransparency1516K63D",
    "Zi32Texture16FastPerspectiveSrcSubDestTransparency1516K63D",
    "Zi32Texture16LinearDestSubSrcTransparency1516K63D",
    "Zi32Texture16FastPerspectiveDestSubSrcTransparency1516K63D",
    "Zi32Texture16LinearAddVarTransparency1516K63D",
    "Zi32Texture16FastPerspectiveAddVarTransparency1516K63D",
    "Zi32Texture16LinearSrcSubDestVarTransparency1516K63D",
    "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516K6",
    "Zi32Texture16LinearDestSubSrcVarTransparency1516K63D",
    "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516K6",
    "Texture16LinearAddVarTransparency1516K63D",
    "Texture16FastPerspectiveAddVarTransparency1516K63D",
    "Texture16LinearSrcSubDestVarTransparency1516K63D",
    "Texture16FastPerspectiveSrcSubDestVarTransparency1516K63D",
    "Texture16LinearDestSubSrcVarTransparency1516K63D",
    "Texture16FastPerspectiveDestSubSrcVarTransparency1516K63D",
    "Texture16LinearGouraudmono1516K63D",
    "Texture16FastPerspectiveGouraudmono1516K63D",
    "Texture16LinearGouraudmonoOpacity1516K63D",
    "Texture16FastPerspectiveOpacityGouraudmono1516K63D",
    "Texture16LinearAddTransparency1516K63D",
    "Texture16FastPerspectiveAddTransparency1516K63D",
    "Texture16LinearVarTransparencyGouraudmono1516K63D",
    "Texture16FastPerspectiveVarTransparencyGouraudmono1516K63D",
    "Texture16LinearVarTransparencyOpacityGouraudmono1516K63D",
    "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5K63D",
    "Texture16Linear1516K63D",
    "Texture16FastPerspective1516K63D",
    "Texture16LinearOpacity1516K63D",
    "Texture16FastPerspectiveOpacity1516K63D",
    "Texture16LinearAddTransparencyGouraudmono1516K63D",
    "Texture16FastPerspectiveAddTransparencyGouraudmono1516K63D",
    "Texture16LinearSrcSubDestTransparency1516K63D",
    "Texture16FastPerspectiveSrcSubDestTransparency1516K63D",
    "Texture16LinearDestSubSrcTransparency1516K63D",
    "Texture16FastPerspectiveDestSubSrcTransparency1516K63D",
    "Texture32Linear32AsmK63D",
    "Texture32LinearOpacity32AsmK63D",
    "Texture32LinearGouraudmono32AsmK63D",
    "Texture32LinearOpacityGouraudmono32AsmK63D",
    "Texture32FastPerspective32AsmK63D",
    "Texture32FastPerspectiveOpacity32AsmK63D",
    "Texture32FastPerspectiveGouraudmono32AsmK63D",
    "Texture32FastPerspectiveOpacityGouraudmono32AsmK63D",
    "Zi32Texture32Linear32AsmK63D",
    "Zi32Texture32LinearOpacity32AsmK63D",
    "Zi32Texture32LinearGouraudmono32AsmK63D",
    "Zi32Texture32LinearOpacityGouraudmono32AsmK63D",
    "Zi32Texture32FastPerspective32AsmK63D",
    "Zi32Texture32FastPerspectiveOpacity32AsmK63D",
    "Zi32Texture32FastPerspectiveGouraudmono32AsmK63D",
    "Zi32Texture32FastPerspectiveOpacityGouraudmono32AsmK63D",
    "Texture32Linear24AsmK63D",
    "Texture32LinearOpacity24AsmK63D",
    "Texture32LinearGouraudmono24AsmK63D",
    "Texture32LinearOpacityGouraudmono24AsmK63D",
    "Texture32FastPerspective24AsmK63D",
    "Texture32FastPerspectiveOpacity24AsmK63D",
    "Texture32FastPerspectiveGouraudmono24AsmK63D",
    "Texture32FastPerspectiveOpacityGouraudmono24AsmK63D",
    "Zi32Texture32Linear24AsmK63D",
    "Zi32Texture32LinearOpacity24AsmK63D",
    "Zi32Texture32LinearGouraudmono24AsmK63D",
    "Zi32Texture32LinearOpacityGouraudmono24AsmK63D",
    "Zi32Texture32FastPerspective24AsmK63D",
    "Zi32Texture32FastPerspectiveOpacity24AsmK63D",
    "Zi32Texture32FastPerspectiveGouraudmono24AsmK63D",
    "Zi32Texture32FastPerspectiveOpacityGouraudmono24AsmK63D",
    "ShadowFlatP!!!",
    "Zi32b15AsmMMX3",
    "Zi32b32AsmMMX3",
    "ShadowFlatPII",
    "Zi32Texture8LinearGouraudmono1516II",
    "Zi32Texture8FastPerspectiveGouraudmono1516II",
    "Zi32Texture8LinearOpacityGouraudmono1516II",
    "Zi32Texture8FastPerspectiveOpacityGouraudmono1516II",
    "Zi32Texture8LinearAddTransparency1516II",
    "Zi32Texture8FastPerspectiveAddTransparency1516II",
    "Zi32Texture8LinearVarTransparencyGouraudmono1516II",
    "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516II",
    "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516II",
    "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156II",
    "Zi32Texture8Linear1516II",
    "Zi32Texture8FastPerspective1516II",
    "Zi32Texture8LinearOpacity1516II",
    "Zi32Texture8FastPerspectiveOpacity1516II",
    "Zi32Texture8LinearAddTransparencyGouraudmono1516II",
    "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516II",
    "Zi32Texture8LinearSrcSubDestTransparency1516II",
    "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516II",
    "Zi32Texture8LinearDestSubSrcTransparency1516II",
    "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516II",
    "Zi32Texture8LinearAddVarTransparency1516II",
    "Zi32Texture8FastPerspectiveAddVarTransparency1516II",
    "Zi32Texture8LinearSrcSubDestVarTransparency1516II",
    "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II",
    "Zi32Texture8LinearDestSubSrcVarTransparency1516II",
    "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516II",
    "Texture8LinearAddVarTransparency1516II",
    "Texture8FastPerspectiveAddVarTransparency1516II",
    "Texture8LinearSrcSubDestVarTransparency1516II",
    "Texture8FastPerspectiveSrcSubDestVarTransparency1516II",
    "Texture8LinearDestSubSrcVarTransparency1516II",
    "Texture8FastPerspectiveDestSubSrcVarTransparency1516II",
    "Texture8LinearGouraudmono1516II",
    "Texture8FastPerspectiveGouraudmono1516II",
    "Texture8LinearGouraudmonoOpacity1516II",
    "Texture8FastPerspectiveOpacityGouraudmono1516II",
    "Texture8LinearAddTransparency1516II",
    "Texture8FastPerspectiveAddTransparency1516II",
    "Texture8LinearVarTransparencyGouraudmono1516II",
    "Texture8FastPerspectiveVarTransparencyGouraudmono1516II",
    "Texture8LinearVarTransparencyOpacityGouraudmono1516II",
    "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5II",
    "Texture8Linear1516II",
    "Texture8FastPerspective1516II",
    "Texture8LinearOpacity1516II",
    "Texture8FastPerspectiveOpacity1516II",
    "Texture8LinearAddTransparencyGouraudmono1516II",
    "Texture8FastPerspectiveAddTransparencyGouraudmono1516II",
    "Texture8LinearSrcSubDestTransparency1516II",
    "Texture8FastPerspectiveSrcSubDestTransparency1516II",
    "Texture8LinearDestSubSrcTransparency1516II",
    "Texture8FastPerspectiveDestSubSrcTransparency1516II",
    "Zi32Texture16LinearGouraudmono1516II",
    "Zi32Texture16FastPerspectiveGouraudmono1516II",
    "Zi32Texture16LinearOpacityGouraudmono1516II",
    "Zi32Texture16FastPerspectiveOpacityGouraudmono1516II",
    "Zi32Texture16LinearAddTransparency1516II",
    "Zi32Texture16FastPerspectiveAddTransparency1516II",
    "Zi32Texture16LinearVarTransparencyGouraudmono1516II",
    "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516II",
    "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516II",
    "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156II",
    "Zi32Texture16Linear1516II",
    "Zi32Texture16FastPerspective1516II",
    "Zi32Texture16LinearOpacity1516II",
    "Zi32Texture16FastPerspectiveOpacity1516II",
    "Zi32Texture16LinearAddTransparencyGouraudmono1516II",
    "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516II",
    "Zi32Texture16LinearSrcSubDestTransparency1516II",
    "Zi32Texture16FastPerspectiveSrcSubDestTransparency1516II",
    "Zi32Texture16LinearDestSubSrcTransparency1516II",
    "Zi32Texture16FastPerspectiveDestSubSrcTransparency1516II",
    "Zi32Texture16LinearAddVarTransparency1516II",
    "Zi32Texture16FastPerspectiveAddVarTransparency1516II",
    "Zi32Texture16LinearSrcSubDestVarTransparency1516II",
    "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516II",
    "Zi32Texture16LinearDestSubSrcVarTransparency1516II",
    "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516II",
    "Texture16LinearAddVarTransparency1516II",
    "Texture16FastPerspectiveAddVarTransparency1516II",
    "Texture16LinearSrcSubDestVarTransparency1516II",
    "Texture16FastPerspectiveSrcSubDestVarTransparency1516II",
    "Texture16LinearDestSubSrcVarTransparency1516II",
    "Texture16FastPerspectiveDestSubSrcVarTransparency1516II",
    "Texture16LinearGouraudmono1516II",
    "Texture16FastPerspectiveGouraudmono1516II",
    "Texture16LinearGouraudmonoOpacity1516II",
    "Texture16FastPerspectiveOpacityGouraudmono1516II",
    "Texture16LinearAddTransparency1516II",
    "Texture16FastPerspectiveAddTransparency1516II",
    "Texture16LinearVarTransparencyGouraudmono1516II",
    "Texture16FastPerspectiveVarTransparencyGouraudmono1516II",
    "Texture16LinearVarTransparencyOpacityGouraudmono1516II",
    "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5II",
    "Texture16Linear1516II",
    "Texture16FastPerspective1516II",
    "Texture16LinearOpacity1516II",
    "Texture16FastPerspectiveOpacity1516II",
    "Texture16LinearAddTransparencyGouraudmono1516II",
    "Texture16FastPerspectiveAddTransparencyGouraudmono1516II",
    "Texture16LinearSrcSubDestTransparency1516II",
    "Texture16FastPerspectiveSrcSubDestTransparency1516II",
    "Texture16LinearDestSubSrcTransparency1516II",
    "Texture16FastPerspectiveDestSubSrcTransparency1516II",
    "Texture32Linear32AsmPII",
    "Texture32LinearOpacity32AsmPII",
    "Texture32LinearGouraudmono32AsmPII",
    "Texture32LinearOpacityGouraudmono32AsmPII",
    "Texture32FastPerspective32AsmPII",
    "Texture32FastPerspectiveOpacity32AsmPII",
    "Texture32FastPerspectiveGouraudmono32AsmPII",
    "Texture32FastPerspectiveOpacityGouraudmono32AsmPII",
    "Zi32Texture32Linear32AsmPII",
    "Zi32Texture32LinearOpacity32AsmPII",
    "Zi32Texture32LinearGouraudmono32AsmPII",
    "Zi32Texture32LinearOpacityGouraudmono32AsmPII",
    "Zi32Texture32FastPerspective32AsmPII",
    "Zi32Texture32FastPerspectiveOpacity32AsmPII",
    "Zi32Texture32FastPerspectiveGouraudmono32AsmPII",
    "Zi32Texture32FastPerspectiveOpacityGouraudmono32AsmPII",
    "Texture32Linear24AsmPII",
    "Texture32LinearOpacity24AsmPII",
    "Texture32LinearGouraudmono24AsmPII",
    "Texture32LinearOpacityGouraudmono24AsmPII",
    "Texture32FastPerspective24AsmPII",
    "Texture32FastPerspectiveOpacity24AsmPII",
    "Texture32FastPerspectiveGouraudmono24AsmPII",
    "Texture32FastPerspectiveOpacityGouraudmono24AsmPII",
    "Zi32Texture32Linear24AsmPII",
    "Zi32Texture32LinearOpacity24AsmPII",
    "Zi32Texture32LinearGouraudmono24AsmPII",
    "Zi32Texture32LinearOpacityGouraudmono24AsmPII",
    "Zi32Texture32FastPerspective24AsmPII",
    "Zi32Texture32FastPerspectiveOpacity24AsmPII",
    "Zi32Texture32FastPerspectiveGouraudmono24AsmPII",
    "Zi32Texture32FastPerspectiveOpacityGouraudmono24AsmPII",
    "Zi32b15AsmMMX3",
    "Zi32Texture8LinearGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveGouraudmono1516MX",
    "Zi32Texture8LinearOpacityGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveOpacityGouraudmono1516MX",
    "Zi32Texture8LinearAddTransparency1516MX",
    "Zi32Texture8FastPerspectiveAddTransparency1516MX",
    "Zi32Texture8LinearVarTransparencyGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516MX",
    "Zi32Texture8LinearVarTransparencyOpacityGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156MX",
    "Zi32Texture8Linear1516MX",
    "Zi32Texture8FastPerspective1516MX",
    "Zi32Texture8LinearOpacity1516MX",
    "Zi32Texture8FastPerspectiveOpacity1516MX",
    "Zi32Texture8LinearAddTransparencyGouraudmono1516MX",
    "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516MX",
    "Zi32Texture8LinearSrcSubDestTransparency1516MX",
    "Zi32Texture8FastPerspectiveSrcSubDestTransparency1516MX",
    "Zi32Texture8LinearDestSubSrcTransparency1516MX",
    "Zi32Texture8FastPerspectiveDestSubSrcTransparency1516MX",
    "Zi32Texture8LinearAddVarTransparency1516MX",
    "Zi32Texture8FastPerspectiveAddVarTransparency1516MX",
    "Zi32Texture8LinearSrcSubDestVarTransparency1516MX",
    "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516MX",
    "Zi32Texture8LinearDestSubSrcVarTransparency1516MX",
    "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516MX",
    "Texture8LinearAddVarTransparency1516MX",
    "Texture8FastPerspectiveAddVarTransparency1516MX",
    "Texture8LinearSrcSubDestVarTransparency1516MX",
    "Texture8FastPerspectiveSrcSubDestVarTransparency1516MX",
    "Texture8LinearDestSubSrcVarTransparency1516MX",
    "Texture8FastPerspectiveDestSubSrcVarTransparency1516MX",
    "Texture8LinearGouraudmono1516MX",
    "Texture8FastPerspectiveGouraudmono1516MX",
    "Texture8LinearGouraudmonoOpacity1516MX",
    "Texture8FastPerspectiveOpacityGouraudmono1516MX",
    "Texture8LinearAddTransparency1516MX",
    "Texture8FastPerspectiveAddTransparency1516MX",
    "Texture8LinearVarTransparencyGouraudmono1516MX",
    "Texture8FastPerspectiveVarTransparencyGouraudmono1516MX",
    "Texture8LinearVarTransparencyOpacityGouraudmono1516MX",
    "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5MX",
    "Texture8Linear1516MX",
    "Texture8FastPerspective1516MX",
    "Texture8LinearOpacity1516MX",
    "Texture8FastPerspectiveOpacity1516MX",
    "Texture8LinearAddTransparencyGouraudmono1516MX",
    "Texture8FastPerspectiveAddTransparencyGouraudmono1516MX",
    "Texture8LinearSrcSubDestTransparency1516MX",
    "Texture8FastPerspectiveSrcSubDestTransparency1516MX",
    "Texture8LinearDestSubSrcTransparency1516MX",
    "Texture8FastPerspectiveDestSubSrcTransparency1516MX",
    "Zi32Texture16LinearGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveGouraudmono1516MX",
    "Zi32Texture16LinearOpacityGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveOpacityGouraudmono1516MX",
    "Zi32Texture16LinearAddTransparency1516MX",
    "Zi32Texture16FastPerspectiveAddTransparency1516MX",
    "Zi32Texture16LinearVarTransparencyGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516MX",
    "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156MX",
    "Zi32Texture16Linear1516MX",
    "Zi32Texture16FastPerspective1516MX",
    "Zi32Texture16LinearOpacity1516MX",
    "Zi32Texture16FastPerspectiveOpacity1516MX",
    "Zi32Texture16LinearAddTransparencyGouraudmono1516MX",
    "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516MX",
    "Zi32Texture16LinearSrcSubDestTransparency1516MX",
    "Zi32Texture16FastPerspectiveSrcSubDestTransparency1516MX",
    "Zi32Texture16LinearDestSubSrcTransparency1516MX",
    "Zi32Texture16FastPerspectiveDestSubSrcTransparency1516MX",
    "Zi32Texture16LinearAddVarTransparency1516MX",
    "Zi32Texture16FastPerspectiveAddVarTransparency1516MX",
    "Zi32Texture16LinearSrcSubDestVarTransparency1516MX",
    "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516MX",
    "Zi32Texture16LinearDestSubSrcVarTransparency1516MX",
    "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516MX",
    "Texture16LinearAddVarTransparency1516MX",
    "Texture16FastPerspectiveAddVarTransparency1516MX",
    "Texture16LinearSrcSubDestVarTransparency1516MX",
    "Texture16FastPerspectiveSrcSubDestVarTransparency1516MX",
    "Texture16LinearDestSubSrcVarTransparency1516MX",
    "Texture16FastPerspectiveDestSubSrcVarTransparency1516MX",
    "Texture16LinearGouraudmono1516MX",
    "Texture16FastPerspectiveGouraudmono1516MX",
    "Texture16LinearGouraudmonoOpacity1516MX",
    "Texture16FastPerspectiveOpacityGouraudmono1516MX",
    "Texture16LinearAddTransparency1516MX",
    "Texture16FastPerspectiveAddTransparency1516MX",
    "Texture16LinearVarTransparencyGouraudmono1516MX",
    "Texture16FastPerspectiveVarTransparencyGouraudmono1516MX",
    "Texture16LinearVarTransparencyOpacityGouraudmono1516MX",
    "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5MX",
    "Texture16Linear1516MX",
    "Texture16FastPerspective1516MX",
    "Texture16LinearOpacity1516MX",
    "Texture16FastPerspectiveOpacity1516MX",
    "Texture16LinearAddTransparencyGouraudmono1516MX",
    "Texture16FastPerspectiveAddTransparencyGouraudmono1516MX",
    "Texture16LinearSrcSubDestTransparency1516MX",
    "Texture16FastPerspectiveSrcSubDestTransparency1516MX",
    "Texture16LinearDestSubSrcTransparency1516MX",
    "Texture16FastPerspectiveDestSubSrcTransparency1516MX",
};

// Short names for the blend caps used by the blend tables below; a record's blend is the OR of
// some of them.
constexpr uint32_t OP = CAPS_OPACITY, GM = CAPS_GOURAUD_MONO, ADD = CAPS_ADD_TRANSPARENCY, SSD = CAPS_SRC_SUB_DEST,
                   DSS = CAPS_DEST_SUB_SRC, VAR = CAPS_VAR_TRANSPARENCY;
// Equal to the whole caps of portable record 2. AddMmxRun picks its blend order by CAPS_Z_TEST in
// a group, so this value must keep that bit for the tested groups to get kMmxBlendsZ.
constexpr uint32_t kZi32 = 0x106;           // ZTest, InterpolateW, ZBuffer32
constexpr uint32_t kPerspective = 0x200002; // FastPerspective, InterpolateW
// kTexture32 appears only in the 24- and 32-bit runs; kTexture8 and kTexture16 appear only in the
// 15/16-bit groups.
constexpr uint32_t kTexture8 = 0x8008;
constexpr uint32_t kTexture16 = 0x8;
constexpr uint32_t kTexture32 = 0x4008;
// The whole caps of every shadow record. RoutineName compares whole caps against it, and the
// bindings table repeats it as 0x10117.
constexpr uint32_t kShadowFlat = 0x10117;

// The blends of the portable 15/16-bit run, in its order.
const uint32_t kPortableBlends[] = {0,   OP,        GM,        OP | GM,   ADD,      SSD,
                                    DSS, VAR | ADD, VAR | SSD, VAR | DSS, VAR | GM, VAR | OP | GM};
// The blends of the 15/16-bit runs of the MMX-class families: the z-tested groups in the first
// order, the others in the second; each blend as a Linear record and its FastPerspective twin.
const uint32_t kMmxBlendsZ[] = {GM,       OP | GM, ADD, VAR | GM,  VAR | OP | GM, 0,        OP,
                                ADD | GM, SSD,     DSS, VAR | ADD, VAR | SSD,     VAR | DSS};
// Index b of either table is blend b of a group. The untested groups start with the three
// VarTransparency blends that end the tested list. Both tables hold 13 entries, the count
// AddMmxRun loops over, and only these runs carry ADD | GM.
const uint32_t kMmxBlendsPlain[] = {VAR | ADD,     VAR | SSD, VAR | DSS, GM,       OP | GM, ADD, VAR | GM,
                                    VAR | OP | GM, 0,         OP,        ADD | GM, SSD,     DSS};
// The four kinds of the 24- and 32-bit runs.
const uint32_t kTexels32Blends[] = {0, OP, GM, OP | GM};

// The routine family of a record, kept beside it while the table is built. It chooses the
// routine-name ending, the form of the routine names, the padded name width and the span owner.
enum class Family
{
    Portable,
    K6,
    PentiumII,
    PentiumMmx
};

// Gathers the records in table order. modes and families grow together, so entry i of one belongs
// to entry i of the other.
struct Builder
{
    std::vector<RasterMode> modes;
    std::vector<Family> families;
    std::vector<std::string> paddedNames;

    // Only key and caps are set here. Name, routine names, span owner and routines are filled in
    // later by BuildTable and BindRoutines.
    void Add(Family family, uint32_t key, uint32_t caps)
    {
        RasterMode m;
        m.Key = key;
        m.Caps = caps;
        modes.push_back(m);
        families.push_back(family);
    }

    // A 15/16-bit run of an MMX-class family: four groups of 13 blends, Linear then FastPerspective.
    void AddMmxRun(Family family, uint32_t key)
    {
        // For each texel kind the tested group comes first, the reverse of the portable run's
        // group order.
        const uint32_t groups[] = {kTexture8 | kZi32, kTexture8, kTexture16 | kZi32, kTexture16};
        for (uint32_t group : groups)
        {
            const uint32_t* blends = (group & CAPS_Z_TEST) ? kMmxBlendsZ : kMmxBlendsPlain;
            // 13 blends, each as a Linear record and its FastPerspective twin, make 26 records per
            // group and 104 per run.
            for (int b = 0; b < 13; ++b)
            {
                Add(family, key, group | blends[b]);
                // Only these FastPerspective twins carry CAPS_SPLIT_NARROW; the binders strip it
                // before they compare caps or look up routines.
                Add(family, key, group | blends[b] | kPerspective | CAPS_SPLIT_NARROW);
            }
        }
    }

    // A 24- or 32-bit run: z test, then perspective, then the four kinds.
    void AddTexels32Run(Family family, uint32_t key)
    {
        // 16 records: untested Linear four, untested FastPerspective four, then the same eight
        // with z. For example, the run's sixth record is FastPerspective with Opacity and no z.
        for (uint32_t z : {0u, kZi32})
            for (uint32_t perspective : {0u, kPerspective})
                for (uint32_t blend : kTexels32Blends)
                    Add(family, key, kTexture32 | z | perspective | blend);
    }
};

// The ending of a family's routine names; the portable ending "C" is also its whole textured
// routine name after the kind.
const char* Suffix(Family family)
{
    switch (family)
    {
    case Family::K6:
        return "K63D";
    case Family::PentiumII:
        return "II";
    case Family::PentiumMmx:
        return "MX";
    default:
        return "C";
    }
}

// The name of the polygon or trapezoid routine ("Polygon" or "Trapezoid") of a record.
std::string RoutineName(const char* kind, Family family, const RasterMode& m, int index)
{
    // All portable records share "PolygonC" and "TrapezoidC", and record 0 alone gets
    // "PolygonWireframe", matching what BindRoutines binds to them.
    if (family == Family::Portable)
        return std::string(kind) + (index == 0 ? "Wireframe" : "C");
    const std::string suffix = Suffix(family);
    // Both Pentium-class shadow records get the "II" ending here, so records 273 and 276 share
    // "PolygonShadowFlatII", the routine both bindings use.
    if (m.Caps == kShadowFlat)
        return std::string(kind) + "ShadowFlat" + (family == Family::K6 ? "K63D" : "II");
    // Depth-only records: the Pentium MMX one gets "Zi32b15MX", the others "DepthOnly" plus their
    // ending, matching the names in the bindings table.
    if (!(m.Caps & CAPS_TEXTURED))
        return std::string(kind) + (family == Family::PentiumMmx ? "Zi32b15" : "DepthOnly") + suffix;
    // Textured names record only z test, perspective and Gouraud mono. K6 caps kTexture8 | kZi32 |
    // kPerspective | GM give "PolygonZi32FastPerspectiveGouraudmonoK63D"; the texel kind and the
    // other blends leave the name unchanged.
    std::string name = kind;
    if (m.Caps & CAPS_Z_TEST)
        name += "Zi32";
    name += (m.Caps & CAPS_FAST_PERSPECTIVE) ? "FastPerspective" : "Linear";
    if (m.Caps & CAPS_GOURAUD_MONO)
        name += "Gouraudmono";
    return name + suffix;
}

// The stored width of a name: the 15/16-bit runs of the MMX-class families and their depth-only
// records keep their names in fields of 59 characters, the untested 8-bit texel groups in 58.
size_t PaddedWidth(Family family, const RasterMode& m)
{
    // Every non-portable family counts as MMX-class here, K6 included.
    const bool mmxClass = family != Family::Portable;
    // Only keys whose second byte is 0x06 (0x610, 0x628 and 0x604) qualify; shadow keys and the
    // 24- and 32-bit runs keep their names as written.
    const bool target1516 = (m.Key & 0xFF00) == 0x0600;
    if (!mmxClass || !target1516)
        return 0;
    if ((m.Caps & CAPS_TEXELS8) && !(m.Caps & CAPS_Z_TEST))
        return 58;
    // For example, "Zi32b15AsmMMX3", 14 characters long, gets 45 spaces to reach 59. A name
    // already longer keeps its length, since BuildTable only pads.
    return 59;
}

// The strings own the text that each record's Name, PolygonName and TrapezoidName point at. The
// table is built once and kept for the life of the program, so those pointers stay valid.
struct Table
{
    RasterMode modes[kModeCount];
    std::string names[kModeCount];
    std::string polygonNames[kModeCount];
    std::string trapezoidNames[kModeCount];
};

// The index of the Pentium II record whose span a Pentium MMX record shares: the record of the
// same name stem (the MMX run is the Pentium II run with "Zi32b15AsmMMX3" in front).
constexpr int kFirstMmx = 413;
// The Pentium II 15/16-bit run starts at this index; the Pentium MMX run starts one after
// kFirstMmx, at 414.
constexpr int kFirstPentiumII1516 = 277;
// The Pentium II depth-only record with caps 0x806, whose span the Pentium MMX depth-only record
// 413 shares.
constexpr int kPentiumIIDepth16 = 274;

// The textured records draw with their own family's polygon and trapezoid routines, which hand each
// line to the family's spans: keys 0x604 and 0x628 (16-bit and 8-bit texels) and 0x828 and 0x1028
// (24- and 32-bit targets) with the Pentium MMX and Pentium II routines and the MMX spans, keys
// 0x610, 0x810 and 0x1010 with the K6-2 routines and spans. The three are bound together, since
// each family's spans take their line from its own trapezoid routines' hand-over.
void BindPentiumFamilies(RasterMode* modes)
{
    for (int i = 1; i < kModeCount; ++i)
    {
        RasterMode& m = modes[i];
        const uint32_t key = m.Key;
        // The lookups never see CAPS_SPLIT_NARROW, so a FastPerspective twin finds the same
        // routines as the same caps without it.
        const uint32_t caps = m.Caps & ~CAPS_SPLIT_NARROW;
        if (!(caps & CAPS_TEXTURED))
            continue;
        // The class byte alone decides between the K6 and the Pentium polygon and trapezoid
        // lookups; the Pentium lookups are also given that byte.
        const bool k6 = (key & 0xFF) == CLASS_K6;
        RasterRoutine span = nullptr;
        // The portable keys 0x601, 0x801, 0x1001 and 0x2001 match none of these, so their span
        // stays null and those records are left as they are.
        if (key == 0x828 || key == 0x1028)
            span = MmxSpan32For(caps, key);
        else if ((key == 0x604 || key == 0x628) && !(caps & CAPS_TEXELS32))
            span = MmxSpanFor(caps);
        else if (key == 0x810 || key == 0x1010)
            span = K6Span32For(caps, key);
        else if (key == 0x610 && !(caps & CAPS_TEXELS32))
            span = K6Span16For(caps);
        const RasterRoutine polygon = k6 ? K6PolygonFor(caps) : PentiumPolygonFor(caps, key & 0xFF);
        // The K6 lookups take the caps alone. Both lookups run even when no span was found, and
        // their results are then discarded.
        const RasterRoutine trapezoid = k6 ? K6TrapezoidFor(caps) : PentiumTrapezoidFor(caps, key & 0xFF);
        if (!span || !polygon || !trapezoid)
            continue;
        m.Polygon = polygon;
        m.Trapezoid = trapezoid;
        m.Span = span;
    }
}

// The depth-only and shadow records of the processor families, each with its family's polygon,
// trapezoid and span routines; the Pentium MMX "Zi32b15AsmMMX3" runs its own polygon and
// trapezoid routines with the Pentium II record's span.
void BindDepthAndShadowRecords(RasterMode* modes)
{
    // Matched on the exact key and caps; the records built with 0x806, 0x106 or kShadowFlat never
    // get CAPS_SPLIT_NARROW, so the exact match finds them.
    struct Binding
    {
        uint32_t key, caps;
        RasterRoutine polygon, trapezoid, span;
    };
    // Each key and caps pair appears once. For example, 0x2008 and 0x2020 pick Pentium II shadow
    // records 276 and 273, which get different spans.
    static const Binding kBindings[] = {
        {0x604, 0x806, PolygonZi32b15MX, TrapezoidZi32b15MX, SpanZi32b15AsmMMX3},
        {0x628, 0x806, PolygonDepthOnlyII, TrapezoidDepthOnlyII, SpanZi32b15AsmMMX3},
        {0x628, 0x106, PolygonDepthOnlyII, TrapezoidDepthOnlyII, SpanZi32b32AsmMMX3},
        {0x2008, 0x10117, PolygonShadowFlatII, TrapezoidShadowFlatII, SpanShadowFlatPII},
        {0x2020, 0x10117, PolygonShadowFlatII, TrapezoidShadowFlatII, SpanShadowFlatP3},
        {0x610, 0x806, PolygonDepthOnlyK63D, TrapezoidDepthOnlyK63D, SpanZi32b15K63D},
        {0x610, 0x106, PolygonDepthOnlyK63D, TrapezoidDepthOnlyK63D, SpanZi32b32K63D},
        {0x2010, 0x10117, PolygonShadowFlatK63D, TrapezoidShadowFlatK63D, SpanShadowFlatK63D},
    };
    // Starts at 1, so record 0 keeps its wireframe polygon. This runs last in BindRoutines, so
    // these routines win over earlier bindings.
    for (int i = 1; i < kModeCount; ++i)
    {
        RasterMode& m = modes[i];
        for (const Binding& b : kBindings)
            if (m.Key == b.key && m.Caps == b.caps)
            {
                m.Polygon = b.polygon;
                m.Trapezoid = b.trapezoid;
                m.Span = b.span;
            }
    }
}

// Every record's routines. The portable family's routines are written, each record with the span
// of its caps and target (PortableSpans.h); the routines of the other families come later: until
// then a record runs the portable routines of the same caps (on a target format the portable
// record serves too), or "wireframe" where the portable family has no such record.
void BindRoutines(RasterMode* modes)
{
    // Record 0 gets a polygon routine only.
    modes[0].Polygon = PolygonWireframe;
    for (int i = 1; i < kModeCount; ++i)
    {
        RasterMode& m = modes[i];
        // Records of the portable class bind straight to their own routines.
        if ((m.Key & 0xFF) == CLASS_PORTABLE)
        {
            m.Polygon = PolygonC;
            m.Trapezoid = TrapezoidC;
            m.Span = PortableSpanFor(m.Caps, m.Key);
            // A portable record whose caps and target have no written span gets SpanNotWritten,
            // which does nothing.
            if (!m.Span)
                m.Span = SpanNotWritten;
            continue;
        }
        m.Polygon = PolygonWireframe;
        const uint32_t caps = m.Caps & ~CAPS_SPLIT_NARROW;
        // The search copies routines that the outer loop has already bound, which holds only for
        // records at lower indices; a match found at a higher index would hand over unset
        // routines.
        for (int j = 1; j < kModeCount; ++j)
        {
            const RasterMode& p = modes[j];
            // A match needs equal caps and a shared bit in the second key byte. 0x610 finds 0x601
            // through 0x06 and 0x810 finds 0x801 through 0x08, but 0x810 never matches 0x601. The
            // first such record wins.
            if ((p.Key & 0xFF) == CLASS_PORTABLE && p.Caps == caps && (p.Key & m.Key & 0xFF00) != 0)
            {
                // All three routines are copied, so the record draws exactly as that record does
                // until a family binding replaces them.
                m.Polygon = p.Polygon;
                m.Trapezoid = p.Trapezoid;
                m.Span = p.Span;
                break;
            }
        }
    }
    BindPentiumFamilies(modes);
    BindDepthAndShadowRecords(modes);
}

// Record indices: 0-133 portable, 134-272 K6, 273-412 Pentium II, 413-517 Pentium MMX, 518 in all.
// The loop below reads kModeCount records from the builder, so its count, the names table and
// these runs must agree.
Table* BuildTable()
{
    Builder b;
    const Family P = Family::Portable;
    // The six untextured portable records; the third one's caps, 0x106, is kZi32 alone.
    b.Add(P, 0x601, CAPS_WIREFRAME);
    b.Add(P, 0x601, 0x806);
    b.Add(P, 0x601, 0x106);
    b.Add(P, 0x601, 0x107);
    b.Add(P, 0x601, CAPS_FLAT);
    b.Add(P, 0x2001, kShadowFlat);
    // 96 textured records, indices 6-101: untested 8-bit, tested 8-bit, untested 16-bit, tested
    // 16-bit, each group Linear then FastPerspective, each through the 12 portable blends.
    for (uint32_t group : {kTexture8, kTexture8 | kZi32, kTexture16, kTexture16 | kZi32})
        for (uint32_t perspective : {0u, kPerspective})
            for (uint32_t blend : kPortableBlends)
                b.Add(P, 0x601, group | perspective | blend);
    // The 0x1001 run comes first, at 102-117, then 0x801 at 118-133; the K6 and Pentium II
    // families keep the same order for their two runs.
    b.AddTexels32Run(P, 0x1001);
    b.AddTexels32Run(P, 0x801);

    // K6: depth-only at 134 and 135, shadow at 136, the 15/16-bit run at 137-240, the two
    // 24/32-bit runs at 241-272.
    b.Add(Family::K6, 0x610, 0x806);
    b.Add(Family::K6, 0x610, 0x106);
    b.Add(Family::K6, 0x2010, kShadowFlat);
    b.AddMmxRun(Family::K6, 0x610);
    b.AddTexels32Run(Family::K6, 0x1010);
    b.AddTexels32Run(Family::K6, 0x810);

    // Pentium II: shadow at 273, depth-only at 274 and 275, a second shadow at 276, the 15/16-bit
    // run at 277-380, then the two 24/32-bit runs at 381-412.
    b.Add(Family::PentiumII, 0x2020, kShadowFlat);
    b.Add(Family::PentiumII, 0x628, 0x806);
    b.Add(Family::PentiumII, 0x628, 0x106);
    b.Add(Family::PentiumII, 0x2008, kShadowFlat);
    b.AddMmxRun(Family::PentiumII, 0x628);
    b.AddTexels32Run(Family::PentiumII, 0x1028);
    b.AddTexels32Run(Family::PentiumII, 0x828);

    // Pentium MMX: depth-only at 413 and a run at 414-517, built in the same order as the Pentium
    // II run, which SpanOwner depends on.
    b.Add(Family::PentiumMmx, 0x604, 0x806);
    b.AddMmxRun(Family::PentiumMmx, 0x604);

    Table* t = new Table;
    for (int i = 0; i < kModeCount; ++i)
    {
        // A copy; its name pointers and span owner are set on it before it is stored.
        RasterMode m = b.modes[i];
        const Family family = b.families[i];
        t->names[i] = kModeNames[i];
        // The name is padded before its c_str is taken, since resizing afterwards could move the
        // text and leave Name pointing at freed storage.
        const size_t width = PaddedWidth(family, m);
        if (t->names[i].size() < width)
            t->names[i].resize(width, ' ');
        m.Name = t->names[i].c_str();
        t->polygonNames[i] = RoutineName("Polygon", family, m, i);
        m.PolygonName = t->polygonNames[i].c_str();
        // Record 0 gets no trapezoid name and no span owner here.
        if (i != 0)
        {
            t->trapezoidNames[i] = RoutineName("Trapezoid", family, m, i);
            m.TrapezoidName = t->trapezoidNames[i].c_str();
            // SpanOwner is the record's own index, except in the Pentium MMX family, which names a
            // Pentium II record. Record 413 names 274, and 420
            // (Zi32Texture8LinearVarTransparencyGouraudmono1516MX) names 277 + 6 = 283, the same
            // stem ending in II.
            if (family != Family::PentiumMmx)
                m.SpanOwner = static_cast<int16_t>(i);
            else if (i == kFirstMmx)
                m.SpanOwner = kPentiumIIDepth16;
            else
                m.SpanOwner = static_cast<int16_t>(kFirstPentiumII1516 + (i - kFirstMmx - 1));
        }
        // Stored with no routines yet; BindRoutines binds them once every record's key and caps
        // are in the table, since a record copies from others found there.
        t->modes[i] = m;
    }
    BindRoutines(t->modes);
    return t;
}
} // namespace

// Bound as the span of portable records that have no written span; drawing through it does
// nothing.
void SpanNotWritten() {}

const RasterMode* GetModeTable()
{
    // Built on the first call. A function-local static is initialised once even when first calls
    // overlap, and nothing deletes the table, so the returned array and its name pointers stay
    // valid.
    static const Table* table = BuildTable();
    // kModeCount records, indexed by record number.
    return table->modes;
}
} // namespace raster
