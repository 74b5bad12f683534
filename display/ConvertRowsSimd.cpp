// The choice among the forms of the row kernels (ConvertRowsKernel.h compiled by each form's file:
// SSE2 for the 16-bit conversions, SSSE3 for 24-bit sources, AVX2 for all four).
#include "display/ConvertRows.h"

#include "platform/cpu/Simd.h"

namespace
{
struct RowForm
{
    uint32_t needs; // the sets the form is compiled for
    RowKernel (*kernel)(RowConversion conversion, bool keyed);
};

// Best first.
const RowForm kForms[] = {
    {SIMD_AVX2, Avx2RowKernel},
    {SIMD_SSSE3, Ssse3RowKernel},
    {SIMD_SSE2, Sse2RowKernel},
};
} // namespace

RowKernel PickRowKernel(RowConversion conversion, bool keyed, uint32_t simdFeatures)
{
    for (const RowForm& form : kForms)
        if ((simdFeatures & form.needs) == form.needs)
            if (RowKernel kernel = form.kernel(conversion, keyed))
                return kernel;
    return nullptr;
}
