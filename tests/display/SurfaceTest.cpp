/*
 * Checks how the surface types lay out and lock pixel memory: CSurface::Init and Reset, the
 * CSurfaceLock guard, the mip chain and palette inside a CMemorySurface block, and owned versus
 * borrowed CBufferSurface buffers. CRecordingSurface logs every Lock and Unlock together with the
 * flags it sees at that moment. This lets the tests prove in which order the flag bits are set and
 * cleared around the virtual calls. Pitches here count pixels, not bytes, so a 64-wide R5G6B5
 * level has pitch 64 and rows of 128 bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/Surface.h"

namespace
{
// Two bytes per pixel, which the byte offsets in the layout tests below rely on.
const CPixelFormat k565 = CPixelFormat::FromId(PF_R5G6B5);

// A surface that records its lock calls and the flags it saw at each.
class CRecordingSurface : public CSurface
{
public:
    // Pitch 0 with a single level, so the pitch follows the width.
    CRecordingSurface() { Init(4, 4, k565, 0, 0, 1); }
    void Lock(uint32_t level) override
    {
        calls.push_back("lock");
        // Snapshots are taken inside the call, so a test can tell whether a bit was changed before
        // or after Lock ran.
        flagsAtLock = flags;
        lockedLevel = level;
    }
    void Unlock() override
    {
        calls.push_back("unlock");
        flagsAtUnlock = flags;
    }
    std::vector<std::string> calls;
    // lockedLevel starts at 99, so a later 0 proves that Lock really received level 0.
    uint32_t flagsAtLock = 0, flagsAtUnlock = 0, lockedLevel = 99;
};

uintptr_t Addr(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
} // namespace

TEST(Surface, InitPitchRules)
{
    CRecordingSurface s;
    // With two levels the requested pitch of 100 is not used, and the pitch becomes the width.
    s.Init(64, 32, k565, 100, 0, 2);
    EXPECT_EQ(s.pitch, 64);
    s.Init(64, 32, k565, 0, 0, 1);
    EXPECT_EQ(s.pitch, 64);
    // Only a single level keeps an explicit pitch; the creation flags and level count are stored
    // as given.
    s.Init(64, 32, k565, 100, 0x5, 1);
    EXPECT_EQ(s.pitch, 100);
    EXPECT_EQ(s.flags, 0x5u);
    EXPECT_EQ(s.levelCount, 1u);
    EXPECT_EQ(s.pixels, nullptr);

    // Reset clears pitch and flags but keeps the size and format.
    s.Reset();
    EXPECT_EQ(s.pitch, 0);
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(s.width, 64u);
    EXPECT_EQ(s.height, 32u);
    EXPECT_TRUE(s.format.IsEqual(k565));
}

TEST(Surface, LockWithFlagsMasksOwnerBitAndSetsBitsBeforeLocking)
{
    CRecordingSurface s;
    // The owner bit passed in is dropped, and only the lock bit is set, already before Lock is
    // called.
    s.LockWithFlags(SURFACE_LOCK_WRITE | SURFACE_OWNS_MEMORY, 2);
    EXPECT_EQ(s.flags, SURFACE_LOCK_WRITE);
    EXPECT_EQ(s.flagsAtLock, SURFACE_LOCK_WRITE);
    EXPECT_EQ(s.lockedLevel, 2u);
}

TEST(Surface, LockGuardFollowsProtocol)
{
    CRecordingSurface s;
    // The owner bit and creation bits 0x3 are preset, so the test can check that the guard leaves
    // them untouched.
    s.flags = SURFACE_OWNS_MEMORY | 0x3;
    {
        CSurfaceLock lock(s, SURFACE_LOCK_WRITE);
        EXPECT_TRUE(lock.LockedHere());
        EXPECT_EQ(s.flagsAtLock, SURFACE_OWNS_MEMORY | 0x3 | SURFACE_LOCK_WRITE);
        EXPECT_EQ(s.lockedLevel, 0u);
    }
    // Bits cleared before Unlock, owner bit and creation flags kept.
    EXPECT_EQ(s.flagsAtUnlock, SURFACE_OWNS_MEMORY | 0x3);
    EXPECT_EQ(s.flags, SURFACE_OWNS_MEMORY | 0x3);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"lock", "unlock"}));

    // Already locked (even only for reading): neither locked nor unlocked, even for writing.
    s.calls.clear();
    // Any lock bit already set makes the guard do nothing, so it never unlocks a lock it did not
    // take.
    s.flags |= SURFACE_LOCK_READ;
    {
        CSurfaceLock lock(s, SURFACE_LOCK_WRITE);
        EXPECT_FALSE(lock.LockedHere());
    }
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(s.flags & SURFACE_LOCK_MASK, SURFACE_LOCK_READ);

    // A lock of another kind blocks the guard in the same way.
    s.flags = SURFACE_LOCK_OTHER;
    CSurfaceLock other(s, SURFACE_LOCK_WRITE);
    EXPECT_FALSE(other.LockedHere());
}

TEST(MemorySurface, MipChainLayout)
{
    CMemorySurface s(64, 64, k565, 0, 3);
    // 64x64x2 = 8192, then 32x32x2 = 2048 and 16x16x2 = 512, plus 63 spare bytes so the chain can
    // start on a 64-byte boundary inside the block.
    EXPECT_EQ(s.blockSize, 8192u + 2048u + 512u + 63u);
    EXPECT_EQ(s.flags, SURFACE_OWNS_MEMORY);
    uint8_t* chain = s.GetChainStart();
    EXPECT_EQ(Addr(chain) % 64, 0u);
    EXPECT_GE(chain, s.block);
    EXPECT_LT(chain, s.block + 64);
    EXPECT_EQ(s.pixels, chain);

    // Locking a level swaps width, height, pitch and pixels to that level; Unlock restores level
    // 0.
    s.Lock(1);
    EXPECT_EQ(s.width, 32u);
    EXPECT_EQ(s.height, 32u);
    EXPECT_EQ(s.pitch, 32);
    EXPECT_EQ(s.pixels, chain + 8192);
    s.Unlock();
    s.Lock(2);
    EXPECT_EQ(s.width, 16u);
    EXPECT_EQ(s.pixels, chain + 10240);
    // The last level ends inside the block.
    EXPECT_LE(s.pixels + 16 * 16 * 2, s.block + s.blockSize);
    s.Unlock();
    EXPECT_EQ(s.width, 64u);
    EXPECT_EQ(s.height, 64u);
    EXPECT_EQ(s.pitch, 64);
    EXPECT_EQ(s.pixels, chain);

    // A level past the chain stays inside the block (the last level).
    s.Lock(7);
    EXPECT_EQ(s.pixels, chain + 10240);
    s.Unlock();
}

TEST(MemorySurface, OddSizesAndSingleLevel)
{
    CMemorySurface s(5, 5, k565, 0, 2);
    // Level 0 is 5x5x2 = 50 bytes, and level 1 (2x2) starts right after it.
    EXPECT_EQ(s.blockSize, 50u + 12u + 63u);
    s.Lock(1);
    EXPECT_EQ(s.width, 2u);
    EXPECT_EQ(s.height, 2u);
    EXPECT_EQ(s.pixels, s.GetChainStart() + 50);
    s.Unlock();

    // The default is a single level, so locking level 3 leaves level 0's geometry and pixels.
    CMemorySurface one(8, 8, k565);
    uint8_t* p = one.pixels;
    one.Lock(3);
    EXPECT_EQ(one.pixels, p);
    EXPECT_EQ(one.width, 8u);
    EXPECT_EQ(one.pitch, 8);
    one.Unlock();
    EXPECT_EQ(one.pixels, p);
}

TEST(MemorySurface, BottomUpPitch)
{
    CMemorySurface s(320, 240, k565, -320, 1);
    EXPECT_EQ(s.pitch, -320);
    // With a negative pitch, pixels points at row 239, the last 640-byte row of the block.
    EXPECT_EQ(s.pixels, s.GetChainStart() + 320 * 2 * 239);
    // Row 0 is the last row of the block, the last row the first.
    EXPECT_EQ(s.PixelAddress(0, 239), s.GetChainStart());
    // Pixel (319, 0) is the block's last pixel, so 2 more bytes reach 320 * 2 * 240, the block's
    // end.
    EXPECT_EQ(s.PixelAddress(319, 0) + 2, s.GetChainStart() + 320 * 2 * 240);
}

TEST(MemorySurface, ZeroSizedSurfacesHaveNoPixelsToReach)
{
    CMemorySurface empty(0, 0, k565, -1, 1);
    EXPECT_NE(empty.block, nullptr);
    EXPECT_EQ(empty.pixels, empty.GetChainStart());
    CMemorySurface noLevels(4, 4, k565, 0, 0);
    // Zero levels still reserve at least level 0's 4x4x2 = 32 bytes.
    EXPECT_GE(noLevels.blockSize, 32u);
}

TEST(MemorySurface, PaletteVariantAndRelease)
{
    CMemorySurface s(4, 3, CPixelFormat::FromId(PF_PALETTE8), 16, 1, CPixelFormat::FromId(PF_X8R8G8B8));
    // 16 X8R8G8B8 palette entries take the first 64 bytes, then come the 4x3 one-byte pixels; the
    // palette borrows the block, so it carries no owner bit.
    EXPECT_EQ(s.blockSize, 16u * 4 + 12u);
    EXPECT_EQ(s.palette.pixels, s.block);
    EXPECT_EQ(s.pixels, s.block + 64);
    EXPECT_EQ(s.palette.width, 16u);
    EXPECT_EQ(s.palette.flags & SURFACE_OWNS_MEMORY, 0u);
    EXPECT_EQ(s.pitch, 4);
    EXPECT_EQ(s.flags, SURFACE_OWNS_MEMORY);

    // Initializing again without a palette format drops the palette.
    s.Initialize(8, 8, k565, 0, 2);
    EXPECT_EQ(s.palette.pixels, nullptr);
    EXPECT_EQ(s.levelCount, 2u);
    // Release frees the block and clears pixels and flags, but the size stays.
    s.Release();
    EXPECT_EQ(s.block, nullptr);
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(s.width, 8u);
}

TEST(BufferSurface, OwnedAndBorrowedBuffers)
{
    // A 3x2 R8G8B8 buffer of 18 bytes, owned and with pitch 3.
    CBufferSurface owned(3, 2, CPixelFormat::FromId(PF_R8G8B8));
    EXPECT_EQ(owned.flags, SURFACE_OWNS_MEMORY);
    EXPECT_EQ(owned.pitch, 3);
    // The owned buffer is writable in full (checked by the sanitizer build).
    for (int i = 0; i < 3 * 2 * 3; ++i)
        owned.pixels[i] = uint8_t(i);
    {
        CSurfaceLock lock(owned, SURFACE_LOCK_WRITE);
    }
    // The lock bits are gone, the owner bit stays: Release frees the buffer (no leak under asan).
    EXPECT_EQ(owned.flags, SURFACE_OWNS_MEMORY);
    owned.Release();
    EXPECT_EQ(owned.pixels, nullptr);
    EXPECT_EQ(owned.flags, 0u);

    uint8_t buffer[16] = {};
    // A borrowed buffer carries no owner bit, so Release will not free it.
    CBufferSurface borrowed(2, 2, CPixelFormat::FromId(PF_X8R8G8B8), buffer);
    EXPECT_EQ(borrowed.flags, 0u);
    EXPECT_EQ(borrowed.pixels, buffer);
    // Initializing without a buffer allocates a new one in place of the caller's.
    borrowed.Initialize(4, 1, CPixelFormat::FromId(PF_X8R8G8B8));
    EXPECT_NE(borrowed.pixels, buffer);
    borrowed.Initialize(2, 2, CPixelFormat::FromId(PF_X8R8G8B8), buffer);
    EXPECT_EQ(borrowed.pixels, buffer);
}
