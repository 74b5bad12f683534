// The warp span's run ends computed side by side in vector lanes against one at a time, for each
// arithmetic (portable, x87 under its rounding mode, 3DNow!), each coordinate form, with and
// without the depth plane, on values from ordinary to the ones a broken frame gives (zero and
// negative depths, huge coordinates, infinities, NaN).
#include "platform/cpu/FloatRounding.h"
#include "views/WarpSpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace warp;

namespace
{
// Makes count values from a linear congruential sequence seeded by seed, so the same seed always
// gives the same list; a seventh of them, on average, are taken from the special values.
template <class Real>
std::vector<Real> Values(uint32_t seed, int count)
{
    const Real specials[] = {Real(0),
                             Real(-0.0),
                             Real(1e-30),
                             Real(-1e-30),
                             Real(2147483648.0),
                             Real(-2147483649.0),
                             Real(2147483520.0),
                             Real(1e12),
                             std::numeric_limits<Real>::infinity(),
                             -std::numeric_limits<Real>::infinity(),
                             std::numeric_limits<Real>::quiet_NaN()};
    std::vector<Real> out;
    for (int i = 0; i < count; ++i)
    {
        // Steps the sequence before each value, and the low 8 bits are dropped, so the first draw
        // already depends on the seed.
        seed = seed * 1103515245u + 12345u;
        const uint32_t r = seed >> 8;
        if (r % 7 == 0)
            out.push_back(specials[(r >> 3) % std::size(specials)]);
        else
            out.push_back(Real(std::ldexp(double(int32_t(r % 2000001) - 1000000) / 1000000.0, int(r % 40) - 10)));
    }
    return out;
}

template <class Math, WarpCoordinates kForm, bool kPlane>
__attribute__((noinline)) bool SameEnds(const RunEndForm<typename Math::Real>& form, uint32_t seed, std::string& where)
{
    using R = typename Math::Real;
    const int count = 33; // odd, so that the last lanes run alone
    // Seeds seed, seed + 1 and seed + 2 give w, s and t different sequences.
    const std::vector<R> w = Values<R>(seed, count), s = Values<R>(seed + 1, count), t = Values<R>(seed + 2, count);
    // Ordinary spans: positive depths, coordinates within a few textures.
    std::vector<R> wp(w), sp(s), tp(t);
    for (int i = 0; i < count; ++i)
    {
        // Depths start at 0.05 and grow, so the ordinary set never has a zero or negative w.
        wp[i] = R(0.05) + R(std::fabs(double(i) * 0.37));
        sp[i] = R(double(i) * 91.3 * 256.0);
        tp[i] = R(double(count - i) * 57.9 * 256.0);
    }
    // Runs the random set first, then the ordinary one; the address of the chosen w vector picks
    // the matching s and t.
    for (const std::vector<R>* set : {&w, static_cast<const std::vector<R>*>(&wp)})
    {
        const std::vector<R>& ws = *set;
        const std::vector<R>& ss = set == &w ? s : sp;
        const std::vector<R>& ts = set == &w ? t : tp;
        std::vector<RunEnd> ends(count);
        RunEndsAt<Math, kForm, kPlane>(ws.data(), ss.data(), ts.data(), count, form, ends.data());
        for (int i = 0; i < count; ++i)
        {
            const RunEnd one = RunEndAt<Math, kForm, kPlane>(ws[i], ss[i], ts[i], form);
            // All three fields must match exactly; the first mismatched lane records its inputs in
            // where and ends the check.
            if (one.u != ends[i].u || one.v != ends[i].v || one.f != ends[i].f)
            {
                where = "lane " + std::to_string(i) + ": w " + std::to_string(double(ws[i])) + " s " +
                        std::to_string(double(ss[i])) + " t " + std::to_string(double(ts[i]));
                return false;
            }
        }
    }
    return true;
}

template <class Math, WarpCoordinates kForm>
void ExpectSameEnds(bool x87)
{
    using R = typename Math::Real;
    RunEndForm<R> form;
    const bool wide = kForm == WarpCoordinates::Fixed15;
    for (int32_t size : {1, 64, 1024})
    {
        // Fixed15 limits are 2^15 per texel instead of 2^8; for example size 64 gives limitU 64 <<
        // 15 - 1 = 2097151, against 16383 for Fixed8.
        form.shiftU = wide ? 6 : 0;
        form.shiftV = wide ? 2 : 0;
        form.limitU = (size << (wide ? 15 : 8)) - 1;
        form.limitV = ((size + 3) << (wide ? 15 : 8)) - 1;
        form.planeU = R(0.0003);
        form.planeV = R(-0.0002);
        form.plane0 = R(0.5);
        for (uint32_t seed = 1; seed < 40; ++seed)
        {
            std::string where;
            bool same;
            {
                // The round-toward-zero mode is held only for x87 and only around both checks; it
                // ends before the assertion runs.
                std::optional<CScopedRoundTowardZero> rounding;
                if (x87)
                    rounding.emplace();
                // The plane case runs only if the case without the plane passed, so where keeps
                // the first failure.
                same = SameEnds<Math, kForm, false>(form, seed, where) && SameEnds<Math, kForm, true>(form, seed, where);
            }
            ASSERT_TRUE(same) << "size " << size << ", seed " << seed << ", " << where;
        }
    }
}
} // namespace

TEST(WarpRunEndsTest, VectorLanesGiveTheRunEndsOfOneAtATime)
{
    ExpectSameEnds<PortableMath, WarpCoordinates::Fixed8>(false);
    ExpectSameEnds<PortableMath, WarpCoordinates::Fixed15>(false);
    ExpectSameEnds<X87Math, WarpCoordinates::Fixed8>(true);
    ExpectSameEnds<X87Math, WarpCoordinates::Fixed15>(true);
    // 3DNow! arithmetic is checked only with the Fixed15 form.
    ExpectSameEnds<K6Math, WarpCoordinates::Fixed15>(false);
}
