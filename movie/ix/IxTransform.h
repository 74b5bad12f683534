// The IX codec's integer inverse transform: the AAN flow graph with its multipliers replaced by
// 3/2, 30/16, 17/16 and 40/16, in 32-bit arithmetic, no descaling (a block dequantised by the
// codec's tables comes out as 16 times the samples).
#pragma once
#include <cstdint>

#include "movie/ix/IxTypes.h"

// Transforms a block (natural order) in place. A block whose only stored value is the first
// (row mask 1, column mask 1) becomes 64 copies of it. Otherwise, with the masks compared as
// signed bytes, the columns are transformed first when rowMask >= columnMask and the rows first
// when it is smaller; the two orders round differently.
using IxTransformRoutine = void (*)(int32_t* block, uint8_t rowMask, uint8_t columnMask);

void IxInverseTransform(int32_t* block, uint8_t rowMask, uint8_t columnMask);
void IxInverseTransformSse2(int32_t* block, uint8_t rowMask, uint8_t columnMask);

IxTransformRoutine IxTransformFor(IxVariant variant);
