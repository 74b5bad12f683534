// The mode table: its runs, names, caps, routine bindings and class index.
#include "support/Raster.h"

#include "render3d/software/ModeTable.h"
#include "render3d/software/SoftRasterizer.h"
#include "render3d/spans/k6/DepthShadowK63D.h"
#include "render3d/spans/k6/K6Routines.h"
#include "render3d/spans/pentium/DepthShadowRoutines.h"
#include "render3d/spans/pentium/PentiumRoutines.h"
#include "render3d/spans/pentium/PentiumSpans.h"
#include "render3d/spans/pentium/Spans32.h"
#include "render3d/spans/portable/PortableRoutines.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <iterator>

#include <string>

using namespace raster;

namespace
{
// Removes trailing blanks only, so padded names compare equal to their unpadded spellings; leading
// blanks stay, and a name of only blanks becomes empty.
std::string Trimmed(const char* name)
{
    std::string s = name;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
} // namespace

// The table is split into back-to-back runs of records that share one key; the list below must
// cover every index from 0 to the end with no gap or overlap.
TEST(RasterModeTable, RunsHaveTheirKeys)
{
    // first and last are inclusive indices into the table.
    struct Run
    {
        int first, last;
        uint32_t key;
    } runs[] = {
        {0, 4, 0x601},      {5, 5, 0x2001},     {6, 101, 0x601},    {102, 117, 0x1001}, {118, 133, 0x801},
        {134, 135, 0x610},  {136, 136, 0x2010}, {137, 240, 0x610},  {241, 256, 0x1010}, {257, 272, 0x810},
        {273, 273, 0x2020}, {274, 275, 0x628},  {276, 276, 0x2008}, {277, 380, 0x628},  {381, 396, 0x1028},
        {397, 412, 0x828},  {413, 517, 0x604},
    };
    const RasterMode* table = GetModeTable();
    int next = 0;
    for (const Run& run : runs)
    {
        // Each run must start right after the previous one: after {0, 4} next is 5, so the second
        // run has to begin at 5, or the test stops here.
        ASSERT_EQ(run.first, next);
        for (int i = run.first; i <= run.last; ++i)
            EXPECT_EQ(table[i].Key, run.key) << i;
        next = run.last + 1;
    }
    // After the last run {413, 517} next is 518, which must equal kModeCount, so no record lies
    // beyond the listed runs.
    EXPECT_EQ(next, kModeCount);
}

// Records of every run with their caps as the routine families list them, odd names included.
TEST(RasterModeTable, RecordsCarryTheirFamiliesCaps)
{
    // index is a table position, name the expected trimmed name, caps the exact caps word of that
    // record.
    struct Row
    {
        int index;
        const char* name;
        uint32_t caps;
    } rows[] = {
        {0, "wireframe", 0x40000},
        {1, "Zi32b15C", 0x806},
        {3, "Zi32FlatC", 0x107},
        {4, "FlatC", 0x1},
        {5, "ShadowFlatC", 0x10117},
        {6, "Texture8Linear1516C", 0x8008},
        {52, "Zi32Texture8FastPerspectiveVarTransparency1516C", 0x1030810E},
        {53, "Zi32Texture8FastPerspectiveVarTransparencyOpacity1516C", 0x1070810E},
        {61, "Texture1516LinearAddVarTransparencyGouraudmono1516C", 0x12000008},
        {73, "Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C", 0x1220000A},
        {101, "Zi32Texture1516FastPerspectiveVarTransparencyOpacityGouraudmono1516C", 0x1070010E},
        {106, "Texture32FastPerspective32C", 0x20400A},
        {133, "Zi32Texture32FastPerspectiveOpacityGouraudmono24C", 0x70410E},
        {134, "Zi32b15AsmMMX3", 0x806},
        {135, "Zi32b32AsmMMX3", 0x106},
        {136, "ShadowFlatK63D", 0x10117},
        {137, "Zi32Texture8LinearGouraudmono1516K63D", 0x10810E},
        {146, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156K6", 0x5070810E},
        {160, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II", 0x5420810E},
        {171, "Texture8LinearGouraudmonoOpacity1516K63D", 0x508008},
        {178, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5K63D", 0x5070800A},
        {198, "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156K6", 0x5070010E},
        {204, "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516II", 0x4230010E},
        {240, "Texture16FastPerspectiveDestSubSrcTransparency1516K63D", 0x4820000A},
        {256, "Zi32Texture32FastPerspectiveOpacityGouraudmono32AsmK63D", 0x70410E},
        {273, "ShadowFlatP!!!", 0x10117},
        {276, "ShadowFlatPII", 0x10117},
        {278, "Zi32Texture8FastPerspectiveGouraudmono1516II", 0x4030810E},
        {372, "Texture16FastPerspective1516II", 0x4020000A},
        {381, "Texture32Linear32AsmPII", 0x4008},
        {412, "Zi32Texture32FastPerspectiveOpacityGouraudmono24AsmPII", 0x70410E},
        {413, "Zi32b15AsmMMX3", 0x806},
        {477, "Zi32Texture16FastPerspective1516MX", 0x4020010E},
        {517, "Texture16FastPerspectiveDestSubSrcTransparency1516MX", 0x4820000A},
    };
    const RasterMode* table = GetModeTable();
    for (const Row& row : rows)
    {
        // Names are compared after trimming because some families pad them with blanks.
        EXPECT_EQ(Trimmed(table[row.index].Name), row.name) << row.index;
        EXPECT_EQ(table[row.index].Caps, row.caps) << row.index << " " << row.name;
    }
}

// The 15/16-bit names of the MMX-class families and their depth-only records stand in fields of
// 59 characters (the untested 8-bit texel groups in 58); the others have no blanks.
TEST(RasterModeTable, NamesArePaddedInTheMmxClassFamilies)
{
    const RasterMode* table = GetModeTable();
    for (int i = 0; i < kModeCount; ++i)
    {
        const RasterMode& m = table[i];
        // The length is taken on the untrimmed name, so any padding counts.
        const size_t length = std::string(m.Name).size();
        // The key's low byte is the processor class and its second byte the target. Key 0x610
        // falls in the padded group, while 0x1010 and every portable-class key do not.
        const bool mmxClass = (m.Key & 0xFF) != CLASS_PORTABLE && (m.Key & 0xFF00) == 0x0600;
        // Outside the group, trimming must not shorten the name, so it has no trailing blanks.
        if (!mmxClass)
            EXPECT_EQ(Trimmed(m.Name).size(), length) << i;
        else if ((m.Caps & CAPS_TEXELS8) && !(m.Caps & CAPS_Z_TEST))
            EXPECT_EQ(length, 58u) << i;
        else
            EXPECT_EQ(length, 59u) << i;
    }
}

// Every SplitNarrow record directly follows its Linear twin: the same key, its caps without
// SplitNarrow and FastPerspective (and without InterpolateW unless z-tested).
TEST(RasterModeTable, SplitNarrowRecordsFollowTheirLinearTwins)
{
    const RasterMode* table = GetModeTable();
    int count = 0;
    for (int i = 0; i < kModeCount; ++i)
    {
        const RasterMode& m = table[i];
        if (!(m.Caps & CAPS_SPLIT_NARROW))
            continue;
        ++count;
        // Record 0 may never carry SplitNarrow, since it has no predecessor to be its twin.
        ASSERT_GT(i, 0);
        const RasterMode& twin = table[i - 1];
        // The twin's expected caps are derived from this record's caps by clearing SplitNarrow and
        // FastPerspective, and also InterpolateW when the record has no z test.
        uint32_t linear = m.Caps & ~(CAPS_SPLIT_NARROW | CAPS_FAST_PERSPECTIVE);
        if (!(m.Caps & CAPS_Z_TEST))
            linear &= ~CAPS_INTERPOLATE_W;
        EXPECT_EQ(twin.Key, m.Key) << i;
        EXPECT_EQ(twin.Caps, linear) << i;
        EXPECT_TRUE(m.Caps & CAPS_FAST_PERSPECTIVE) << i;
        // SplitNarrow records exist only in the processor classes, never in the portable one.
        EXPECT_NE(m.Key & 0xFF, CLASS_PORTABLE) << i;
    }
    // The table holds exactly 156 SplitNarrow records.
    EXPECT_EQ(count, 156);
}

// No two records of one processor class and target serve the same caps: the selection can reach
// every record.
TEST(RasterModeTable, CapsAreUniqueWithinEachClassAndTarget)
{
    const RasterMode* table = GetModeTable();
    // Every pair of records is checked once, with i below j.
    for (int i = 0; i < kModeCount; ++i)
        for (int j = i + 1; j < kModeCount; ++j)
        {
            // SplitNarrow is ignored, so a SplitNarrow record clashes with any record whose other
            // caps match.
            const bool sameCaps = (table[i].Caps & ~CAPS_SPLIT_NARROW) == (table[j].Caps & ~CAPS_SPLIT_NARROW);
            // Keys overlap when their class bytes share a bit and their target bytes share a bit.
            // For 0x610 and 0x810 the classes share 0x10, but the targets 0x06 and 0x08 share
            // none, so they are not shared.
            const bool shared = (table[i].Key & table[j].Key & 0xFF) && (table[i].Key & table[j].Key & 0xFF00);
            EXPECT_FALSE(sameCaps && shared) << i << " and " << j;
        }
}

// Routine names as the families give them; the Pentium MMX records share the span of the
// Pentium II record of the same stem; every record has a polygon routine that runs.
TEST(RasterModeTable, RecordsNameAndBindTheirRoutines)
{
    struct Row
    {
        int index;
        const char* polygon;
        const char* trapezoid;
        // spanOwner is the index of the record whose span this record uses, or -1 for the
        // wireframe record.
        int spanOwner;
    } rows[] = {
        {0, "PolygonWireframe", nullptr, -1},
        {6, "PolygonC", "TrapezoidC", 6},
        {134, "PolygonDepthOnlyK63D", "TrapezoidDepthOnlyK63D", 134},
        {136, "PolygonShadowFlatK63D", "TrapezoidShadowFlatK63D", 136},
        {138, "PolygonZi32FastPerspectiveGouraudmonoK63D", "TrapezoidZi32FastPerspectiveGouraudmonoK63D", 138},
        {241, "PolygonLinearK63D", "TrapezoidLinearK63D", 241},
        {273, "PolygonShadowFlatII", "TrapezoidShadowFlatII", 273},
        {274, "PolygonDepthOnlyII", "TrapezoidDepthOnlyII", 274},
        {303, "PolygonLinearII", "TrapezoidLinearII", 303},
        {340, "PolygonZi32FastPerspectiveII", "TrapezoidZi32FastPerspectiveII", 340},
        {413, "PolygonZi32b15MX", "TrapezoidZi32b15MX", 274},
        {415, "PolygonZi32FastPerspectiveGouraudmonoMX", "TrapezoidZi32FastPerspectiveGouraudmonoMX", 278},
        {517, "PolygonFastPerspectiveMX", "TrapezoidFastPerspectiveMX", 380},
    };
    const RasterMode* table = GetModeTable();
    for (const Row& row : rows)
    {
        const RasterMode& m = table[row.index];
        EXPECT_STREQ(m.PolygonName, row.polygon) << row.index;
        // A null expected trapezoid means the record's TrapezoidName must itself be null.
        if (row.trapezoid)
            EXPECT_STREQ(m.TrapezoidName, row.trapezoid) << row.index;
        else
            EXPECT_EQ(m.TrapezoidName, nullptr);
        EXPECT_EQ(m.SpanOwner, row.spanOwner) << row.index;
    }
    // From 414 on, a record's name minus its last two characters must match its span owner's name
    // cut the same way. Record 517, "Texture16FastPerspectiveDestSubSrcTransparency1516MX", loses
    // "MX", so record 380 must have the same stem.
    for (int i = 414; i < kModeCount; ++i)
        EXPECT_EQ(
            Trimmed(table[i].Name).substr(0, Trimmed(table[i].Name).size() - 2),
            Trimmed(table[table[i].SpanOwner].Name).substr(0, Trimmed(table[table[i].SpanOwner].Name).size() - 2))
            << i;

    // Every record draws with its own family's routines: the depth-only and shadow records with
    // theirs (the Pentium MMX depth-only record shares the Pentium II record's span), the textured
    // records of the Pentium MMX and Pentium II/III classes with those families' polygon and
    // trapezoid routines and MMX spans, the K6-2 ones with the K6-2 routines and spans. No record of
    // a processor class keeps a portable routine; "wireframe" is record 0 alone.
    struct Bound
    {
        int index;
        // Exact polygon, trapezoid and span routines for the records the family lookups are not
        // asked about.
        RasterRoutine polygon, trapezoid, span;
    };
    const Bound bound[] = {
        {134, PolygonDepthOnlyK63D, TrapezoidDepthOnlyK63D, SpanZi32b15K63D},
        {135, PolygonDepthOnlyK63D, TrapezoidDepthOnlyK63D, SpanZi32b32K63D},
        {136, PolygonShadowFlatK63D, TrapezoidShadowFlatK63D, SpanShadowFlatK63D},
        {273, PolygonShadowFlatII, TrapezoidShadowFlatII, SpanShadowFlatP3},
        {274, PolygonDepthOnlyII, TrapezoidDepthOnlyII, SpanZi32b15AsmMMX3},
        {275, PolygonDepthOnlyII, TrapezoidDepthOnlyII, SpanZi32b32AsmMMX3},
        {276, PolygonShadowFlatII, TrapezoidShadowFlatII, SpanShadowFlatPII},
        {413, PolygonZi32b15MX, TrapezoidZi32b15MX, SpanZi32b15AsmMMX3},
    };
    for (const Bound& b : bound)
    {
        EXPECT_EQ(table[b.index].Polygon, b.polygon) << b.index;
        EXPECT_EQ(table[b.index].Trapezoid, b.trapezoid) << b.index;
        EXPECT_EQ(table[b.index].Span, b.span) << b.index;
    }
    // Collects the spans of all portable-class records except record 0. No processor-class record
    // may reuse any of them.
    std::set<RasterRoutine> portableSpans;
    for (int i = 1; i < kModeCount; ++i)
        if ((table[i].Key & 0xFF) == CLASS_PORTABLE)
            portableSpans.insert(table[i].Span);
    int pentium = 0, k6 = 0;
    // Record 0 alone uses PolygonWireframe; the loop below checks that no later record does.
    EXPECT_EQ(table[0].Polygon, PolygonWireframe);
    for (int i = 1; i < kModeCount; ++i)
    {
        const RasterMode& m = table[i];
        // ASSERT stops at the first null routine, before any comparison uses it.
        ASSERT_NE(m.Polygon, nullptr) << i;
        ASSERT_NE(m.Trapezoid, nullptr) << i;
        ASSERT_NE(m.Span, nullptr) << i;
        EXPECT_NE(m.Polygon, PolygonWireframe) << i;
        if ((m.Key & 0xFF) == CLASS_PORTABLE)
        {
            EXPECT_EQ(m.Polygon, PolygonC) << i;
            EXPECT_EQ(m.Trapezoid, TrapezoidC) << i;
            continue;
        }
        EXPECT_NE(m.Polygon, PolygonC) << i;
        EXPECT_NE(m.Trapezoid, TrapezoidC) << i;
        EXPECT_EQ(portableSpans.count(m.Span), 0u) << i;
        // Records listed in bound have already had all three routines matched exactly, so only the
        // common checks above apply to them.
        if (std::any_of(std::begin(bound), std::end(bound), [&](const Bound& b) { return b.index == i; }))
            continue;
        // The family lookups are asked with SplitNarrow cleared.
        const uint32_t caps = m.Caps & ~CAPS_SPLIT_NARROW;
        // Every remaining processor-class record must be textured.
        ASSERT_TRUE(caps & CAPS_TEXTURED) << i;
        if ((m.Key & 0xFF) == CLASS_K6)
        {
            EXPECT_EQ(m.Polygon, K6PolygonFor(caps)) << i;
            EXPECT_EQ(m.Trapezoid, K6TrapezoidFor(caps)) << i;
            // Key 0x610 takes the 16-bit K6 span lookup; keys 0x810 and 0x1010 take the 32-bit
            // one, which is also given the key.
            EXPECT_EQ(m.Span, m.Key == 0x610 ? K6Span16For(caps) : K6Span32For(caps, m.Key)) << i;
            ++k6;
            continue;
        }
        EXPECT_EQ(m.Polygon, PentiumPolygonFor(caps, m.Key & 0xFF)) << i;
        EXPECT_EQ(m.Trapezoid, PentiumTrapezoidFor(caps, m.Key & 0xFF)) << i;
        // Keys 0x828 and 0x1028 take the 32-bit span lookup with the key; keys 0x604 and 0x628
        // take MmxSpanFor.
        EXPECT_EQ(m.Span, (m.Key == 0x828 || m.Key == 0x1028) ? MmxSpan32For(caps, m.Key) : MmxSpanFor(caps)) << i;
        ++pentium;
    }
    // 104 textured records in each of keys 0x604 and 0x628, 16 in each of 0x828 and 0x1028; 104 in
    // key 0x610 and 16 in each of 0x810 and 0x1010.
    EXPECT_EQ(pentium, 240);
    EXPECT_EQ(k6, 136);
}

TEST(RasterModeTable, ClassIndexHoldsTheFirstRecordOfEachClass)
{
    // The class index is read from the global state once a rasterizer has been constructed.
    CSoftRasterizer r;
    const RasterState& s = g_RasterState;
    const RasterMode* table = GetModeTable();
    // ModeIndex has one pointer for each of the 256 class-byte values.
    for (int b = 0; b < 256; ++b)
    {
        // A byte that begins no run, mixed bit values such as 0x18 included, must point at the
        // table's end.
        int expected = kModeCount;
        switch (b)
        {
        case 0x01:
            expected = 0;
            break;
        case 0x10:
            expected = 134;
            break;
        case 0x20:
            expected = 273;
            break;
        case 0x28:
            expected = 274;
            break;
        case 0x08:
            // Byte 0x08 first appears in key 0x2008 at 276, before the 0x828 and 0x1028 runs.
            expected = 276;
            break;
        case 0x04:
            expected = 413;
            break;
        default:
            break;
        }
        // The pointer difference gives the record index that the index entry refers to.
        EXPECT_EQ(s.ModeIndex[b] - table, expected) << std::hex << b;
    }
}
