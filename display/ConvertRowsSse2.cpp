// The SSE2 form of the row kernels: the 16-bit conversions, eight pixels a step.
#include "display/ConvertRows.h"
#include "display/ConvertRowsSse2.h"

#include <cstring>

#include "display/ConvertRowsKernel.h"

RowKernel Sse2RowKernel(RowConversion conversion, bool keyed)
{
    return FormRowKernel<Sse2RowOps>(conversion, keyed);
}
