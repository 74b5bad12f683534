// Random macroblock plans: every kind, partition, orientation and source a frame allows, so that
// a few frames exercise the whole format.
#include "movie/ix/IxWriter.h"

namespace
{
class CRandom
{
public:
    explicit CRandom(uint32_t& seed) : m_Seed(seed) {}
    uint32_t Next()
    {
        m_Seed = m_Seed * 1664525u + 1013904223u;
        return m_Seed >> 8;
    }
    int Below(int n) { return n <= 1 ? 0 : int(Next() % uint32_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }

private:
    uint32_t& m_Seed;
};

// Random coefficients that reach every token: first values across the signed byte, runs of zeros
// of every length, values of +-1 and +-2 in runs, small and large values.
IxQuantisedBlocks RandomCoefficients(CRandom& random, int scale)
{
    IxQuantisedBlocks blocks{};
    for (int b = 0; b < 3; ++b)
    {
        auto& q = blocks[b];
        q[0] = int16_t(b == 0 ? random.Below(256) - 128 : (random.Below(41) - 20) / scale);
        int k = 1 + random.Below(4);
        const int values = random.Below(b == 0 ? 24 : 10);
        for (int i = 0; i < values && k < 64; ++i)
        {
            int v;
            const int kind = random.Below(10);
            if (kind < 4)
                v = random.Chance(50) ? 1 : -1;
            else if (kind < 6)
                v = random.Chance(50) ? 2 : -2;
            else if (kind < 9)
                v = random.Below(17) - 8;
            else
                v = random.Below(256) - 128;
            if (b != 0)
                v /= scale;
            q[size_t(k)] = int16_t(v);
            // Mostly neighbours, sometimes runs of up to 12 zeros.
            k += random.Chance(60) ? 1 : 1 + random.Below(12);
        }
        // Sometimes a value in the last place, so that a block ends without an end token.
        if (random.Chance(10))
            q[63] = int16_t(random.Chance(50) ? 1 : -3);
    }
    return blocks;
}

class CPlanner
{
public:
    CPlanner(const CIxWriter& writer, CRandom& random) : m_Writer(writer), m_Random(random), m_Key(writer.Key()) {}

    IxPlan Block(IxLevel level, IxShape shape, int ox, int oy)
    {
        // The kinds a level allows in this frame kind, as (kind, split) choices.
        struct Choice
        {
            IxPlanKind kind;
            IxSplit split;
        };
        std::vector<Choice> choices;
        auto add = [&](IxPlanKind kind, IxSplit split = IxSplit::Quarters) { choices.push_back(Choice{kind, split}); };
        if (!m_Key)
        {
            add(IxPlanKind::Unchanged);
            add(IxPlanKind::Spiral);
            if (level <= IX_LEVEL_QUARTER)
                add(IxPlanKind::LongVector);
            else
                add(IxPlanKind::ShortVector);
        }
        else if (level <= IX_LEVEL_QUARTER)
            add(IxPlanKind::LongVector);
        else
            add(IxPlanKind::ShortVector);
        switch (level)
        {
        case IX_LEVEL_MACROBLOCK:
            add(IxPlanKind::Transform);
            add(IxPlanKind::Split, IxSplit::Halves8x4);
            add(IxPlanKind::Split, IxSplit::Halves4x8);
            add(IxPlanKind::Split, IxSplit::Quarters);
            break;
        case IX_LEVEL_HALF: add(IxPlanKind::Split, IxSplit::Quarters); break;
        case IX_LEVEL_QUARTER:
            add(IxPlanKind::Split, IxSplit::Strips4x2);
            add(IxPlanKind::Split, IxSplit::Strips2x4);
            add(IxPlanKind::Split, IxSplit::Cells);
            break;
        case IX_LEVEL_STRIP: add(IxPlanKind::Split, IxSplit::Cells); break;
        default: break;
        }
        const Choice choice = choices[size_t(m_Random.Below(int(choices.size())))];
        switch (choice.kind)
        {
        case IxPlanKind::Split:
        {
            IxLevel partLevel;
            IxShape partShape;
            int px[4], py[4], count;
            CIxWriter::SplitParts(choice.split, level, shape, ox, oy, partLevel, partShape, px, py, count);
            std::vector<IxPlan> parts;
            for (int i = 0; i < count; ++i)
                parts.push_back(Block(partLevel, partShape, px[i], py[i]));
            return IxPlan::MakeSplit(choice.split, std::move(parts));
        }
        case IxPlanKind::Transform: return Transform();
        default: return Leaf(choice.kind, shape, ox, oy);
        }
    }

    IxPlan Transform()
    {
        for (int scale = 1; scale <= 64; scale *= 4)
        {
            IxPlan plan = IxPlan::MakeTransform(RandomCoefficients(m_Random, scale));
            if (m_Writer.Fits(plan))
                return plan;
        }
        return IxPlan::MakeTransform(IxQuantisedBlocks{});
    }

private:
    // A leaf whose source lies inside the picture and off its own destination; a few tries, then
    // an unchanged block (which a key frame refuses, so the caller plans the macroblock again).
    IxPlan Leaf(IxPlanKind kind, IxShape shape, int ox, int oy)
    {
        for (int attempt = 0; attempt < 24; ++attempt)
        {
            IxPlan plan;
            const IxOrientation orientation = static_cast<IxOrientation>(m_Random.Below(kIxOrientationCount));
            switch (kind)
            {
            case IxPlanKind::Spiral:
                // Mostly near the centre of the spiral, where sources stay inside.
                plan = IxPlan::MakeSpiral(uint16_t(m_Random.Chance(70) ? m_Random.Below(64) : m_Random.Below(4096)));
                break;
            case IxPlanKind::LongVector:
            {
                const bool newPicture = m_Key || m_Random.Chance(30);
                const int below = shape == IxShape::Block8x8 ? 0 : 4;
                const int vy = newPicture ? m_Random.Below(std::min(128, m_Writer.Y() + below + 1)) : m_Random.Below(128);
                plan = IxPlan::MakeLong(uint8_t(m_Random.Below(256)), uint8_t(vy), orientation, newPicture);
                break;
            }
            case IxPlanKind::ShortVector:
                plan = IxPlan::MakeShort(uint16_t(m_Random.Below(4096)), orientation, m_Random.Chance(40));
                break;
            default: return IxPlan::MakeUnchanged();
            }
            const IxSourceRegion region = m_Writer.SourceOf(plan, shape, ox, oy);
            if (m_Writer.Inside(region) && !m_Writer.Overlaps(region, shape, ox, oy))
                return plan;
        }
        return IxPlan::MakeUnchanged();
    }

    const CIxWriter& m_Writer;
    CRandom& m_Random;
    const bool m_Key;
};
} // namespace

IxPlan IxRandomPlan(const CIxWriter& writer, uint32_t& seed)
{
    CRandom random(seed);
    CPlanner planner(writer, random);
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        IxPlan plan = planner.Block(IX_LEVEL_MACROBLOCK, IxShape::Block8x8, 0, 0);
        if (writer.Fits(plan))
            return plan;
    }
    return writer.Key() ? planner.Transform() : IxPlan::MakeUnchanged();
}
