// The mesh renderer's object: its arrays, their sizing and release.
#include "render3d/direct3d/MeshRenderer.h"

#include "core/Cpu.h"

namespace
{
constexpr size_t kDeferredReserve = 2048;
// Grown works by shifting. Count 3000 against capacity 2048 gives ((3000 >> 11) + 1) << 11 = 4096.
// An exact 4096 still grows to 6144. A count at or under the capacity returns the capacity
// unchanged.
constexpr uint32_t kCapacityStep = 11; // capacities move in multiples of 2048
constexpr uint32_t kLightStep = 8;
constexpr uint32_t kCpuSse = 0x2000000;

// The next multiple of 2048 above the count when it passes the capacity.
uint32_t Grown(uint32_t count, uint32_t capacity)
{
    return count > capacity ? ((count >> kCapacityStep) + 1) << kCapacityStep : capacity;
}

// Swapping with a default-constructed array leaves the member empty; the old contents leave with
// the temporary.
template <typename T> void Release(AlignedArray<T>& array) { AlignedArray<T>().swap(array); }
} // namespace

uint64_t BitExpandTable[256];

// Checked from the widest feature down, so a processor with both SSE and 3DNow! gets the SSE form.
GeometryForm SelectGeometryForm()
{
    const uint32_t features = CpuFeatures;
    if (features & CPU_FEATURE_SSE)
        return GeometryForm::Sse;
    if (features & CPU_FEATURE_3DNOW)
        return GeometryForm::Amd3DNow;
    if (features & CPU_FEATURE_CMOV)
        return GeometryForm::Cmov;
    return GeometryForm::Reference;
}

void FillBitExpandTable()
{
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint64_t entry = 0;
        // Bit b of i becomes byte b of the entry. For example, i = 5 (bits 0 and 2) gives
        // 0x0000000000010001.
        for (uint32_t b = 0; b < 8; ++b)
            entry |= uint64_t((i >> b) & 1) << (8 * b);
        BitExpandTable[i] = entry;
    }
}

CMeshRenderer::CMeshRenderer(uint32_t positions, uint32_t faces, uint32_t lights)
{
    Resize(positions, faces, positions, lights);
    // Without that bit the table keeps the zeros of its static storage.
    if (GetCpuFeatures() & kCpuSse)
        FillBitExpandTable();
    // Reserving up front spares reallocations for the first 2048 deferred vertices, polygons and
    // order entries.
    m_DeferredVertices.reserve(kDeferredReserve);
    m_DeferredPolygons.reserve(kDeferredReserve);
    m_DeferredOrder.reserve(kDeferredReserve);
}

CMeshRenderer::~CMeshRenderer()
{
    m_MaterialCopies.clear();
    std::vector<const CDeferredPolygon*>().swap(m_DeferredOrder);
    std::vector<CDeferredPolygon>().swap(m_DeferredPolygons);
    std::vector<CDeferredVertex>().swap(m_DeferredVertices);
    DestroyArrays();
}

void CMeshRenderer::DestroyArrays()
{
    Release(generatedTexCoords[1]);
    Release(generatedTexCoords[0]);
    Release(specularColors);
    Release(diffuseColors);
    Release(lightRecords);
    std::vector<const CLight*>().swap(m_Lights);
    std::vector<const CRenderMaterial*>().swap(materials);
    Release(cameraNormals);
    Release(faceNormals);
    Release(maskedFaceFlags);
    Release(faceFlags);
    Release(clipCodes);
    Release(screenPositions);
    Release(cameraPositions);
}

void CMeshRenderer::Resize(uint32_t positions, uint32_t faces, uint32_t vertices, uint32_t lights)
{
    // Each group is re-created only when its count differs, so equal counts keep their arrays and
    // contents. The capacities are stored afterwards, because the comparisons need the old values.
    if (positions != positionCapacity)
    {
        RecreateAlignedArray(cameraPositions, positions, CVector4{});
        RecreateAlignedArray(screenPositions, positions, CVector4{});
        RecreateAlignedArray(clipCodes, positions, uint8_t(0));
    }
    if (faces != faceCapacity)
    {
        RecreateAlignedArray(faceFlags, faces, uint8_t(0));
        RecreateAlignedArray(maskedFaceFlags, faces, uint8_t(0));
        RecreateAlignedArray(faceNormals, faces, CVector4{0.0f, 0.0f, 1.0f, 0.0f});
        for (auto& coordinates : generatedTexCoords)
            RecreateAlignedArray(coordinates, 3 * size_t(faces), CTexCoord{});
    }
    if (vertices != vertexCapacity)
    {
        RecreateAlignedArray(diffuseColors, vertices, uint32_t(0));
        RecreateAlignedArray(specularColors, vertices, uint32_t(0));
        RecreateAlignedArray(cameraNormals, vertices, CCameraNormal{});
    }
    if (lights != 0 && lights != lightCapacity)
        RecreateAlignedArray(lightRecords, lights, LightRecord{});
    positionCapacity = positions;
    faceCapacity = faces;
    lightCapacity = lights;
    vertexCapacity = vertices;
}

void CMeshRenderer::Reserve(const CMesh& mesh)
{
    const uint32_t positions = Grown(mesh.positionCount, positionCapacity);
    const uint32_t faces = Grown(mesh.faceCount, faceCapacity);
    // Measured against the position capacity. With positions at 2048 and vertices at 6144, a mesh
    // of 100 vertices gives 2048, so the vertex arrays are re-created smaller.
    const uint32_t vertices = Grown(mesh.vertexCount, positionCapacity);
    if (positions != positionCapacity || faces != faceCapacity || vertices != vertexCapacity)
        Resize(positions, faces, vertices, lightCapacity);
}

void CMeshRenderer::AddLight(const CLight* light)
{
    // With a capacity of 0 the first light raises it to 8, and the ninth raises it to 16. The
    // position, face and vertex arrays keep their sizes because their counts are passed unchanged.
    if (m_Lights.size() >= lightCapacity)
        Resize(positionCapacity, faceCapacity, vertexCapacity, lightCapacity + kLightStep);
    m_Lights.push_back(light);
}

void CMeshRenderer::RemoveLight(const CLight* light)
{
    // A linear search. A light that is not in the list leaves it unchanged, and only the first of
    // any duplicates goes.
    for (auto it = m_Lights.begin(); it != m_Lights.end(); ++it)
        if (*it == light)
        {
            m_Lights.erase(it);
            return;
        }
}

void CMeshRenderer::EndObject()
{
    diffuse = nullptr;
    specular = nullptr;
    texGenKind[0] = texGenKind[1] = 0;
    texSource[0] = texSource[1] = nullptr;
    diffuseMode = RENDER_MODE_NONE;
    fogMode = RENDER_MODE_NONE;
}

void CMeshRenderer::ResetObjectState()
{
    // Clears the caller-set inputs only; the modes and colour pointers are reset by EndObject.
    drawParameter = 0;
    materialOverride = nullptr;
    drawTag = 0;
    submeshMaterials = nullptr;
    faceTags = nullptr;
    objectNumber = 0;
}

void CMeshRenderer::ClearDeferred()
{
    // clear keeps the vectors' capacity for the next frame's polygons.
    m_DeferredVertices.clear();
    m_DeferredPolygons.clear();
    m_MaterialCopies.clear();
}
