// The software draw path: one object through the geometry stage, then the vertex-format
// variant of its flags, submesh by submesh, with each submesh's material set up once on the
// rasterizer.
#include "render3d/direct3d/SoftwarePath.h"

#include "core/Scheduler.h"
#include "render3d/software/SoftRasterizer.h"

using namespace softpath;

namespace
{
// Mesh flag bits: a deformed mesh adds kDeformedFlags to the transform flags, and a lit mesh goes
// through the colour stage.
constexpr uint32_t kMeshDeformed = 0x10;
constexpr uint32_t kMeshLit = 0x20;
constexpr uint32_t kDeformedFlags = 0x1080000;
// Only the top twelve bits of the caller's request reach the flags.
constexpr uint32_t kRequestMask = 0xFFF00000;
// Clears bits 0x00C00000 when the context has no lights.
constexpr uint32_t kNoLighting = 0xFF3FFFFF;
// With this bit, a lit mesh with neither computed nor given colours reads diffuseColors.
constexpr uint32_t kDefaultColors = 0x10000000;

// Requests of the material set-up.
constexpr uint32_t kRequestTextured = 0x20000A;
constexpr uint32_t kRequestTextured8 = 0x20800A;
constexpr uint32_t kRequestOpacity = 0x400000;
constexpr uint32_t kRequestZ = 0x6;
constexpr uint32_t kKeyBlack = 0xFF000000;

// The submesh's material as the variants keep it set up: unlocked on every way out.
class MaterialBinding
{
public:
    explicit MaterialBinding(CMeshRenderer& renderer) : m_Renderer(renderer) {}
    ~MaterialBinding() { Release(); }
    MaterialBinding(const MaterialBinding&) = delete;
    MaterialBinding& operator=(const MaterialBinding&) = delete;

    // Releases the previous binding before setting up the new one, so at most one material's
    // surfaces are locked through this object at a time; returns the set-up's answer.
    int Bind(const CRenderMaterial* material, uint32_t tag)
    {
        Release();
        m_pMaterial = material;
        m_nTag = tag;
        m_nAnswer = m_Renderer.SetupSoftwareMaterial(material, tag, m_Renderer.drawParameter);
        return m_nAnswer;
    }
    void Release()
    {
        // Only a SOFT_DRAW_NOW answer can have locked surfaces, because a deferred material
        // returns before any lock. Clearing the answer makes a second Release, such as the
        // destructor's after an explicit one, do nothing.
        if (m_nAnswer == SOFT_DRAW_NOW)
            UnlockMaterialSurfaces(*m_Renderer.m_pRasterizer, m_pMaterial, m_nTag);
        m_nAnswer = 0;
    }

private:
    CMeshRenderer& m_Renderer;
    const CRenderMaterial* m_pMaterial = nullptr;
    uint32_t m_nTag = 0;
    int m_nAnswer = 0;
};
} // namespace

// Undoes the locks of SetupSoftwareMaterial and of the deferred draw: the texture, and for a
// paletted texture its palette as well, are unlocked and detached from the rasterizer. The tag is
// not read.
void UnlockMaterialSurfaces(CSoftRasterizer& rasterizer, const CRenderMaterial* material, uint32_t)
{
    CSurface* texture = TextureSurface(material);
    if (!texture)
        return;
    // Only the bits in kKeepUnlocked stay on the surface before it is unlocked.
    texture->flags &= kKeepUnlocked;
    texture->Unlock();
    rasterizer.SetTexture(nullptr);
    if (IsPaletted(*texture))
    {
        CSurface& palette = material->m_pTexture->m_Surface.palette;
        palette.flags &= kKeepUnlocked;
        palette.Unlock();
        rasterizer.SetPalette(nullptr);
    }
}

// Sets the rasterizer up for a material's immediate faces and answers SOFT_DRAW_NOW, or answers
// SOFT_DEFER without touching the rasterizer for colour materials that are neither additive nor
// subtractive. The last two arguments are not read.
int CMeshRenderer::SetupSoftwareMaterial(const CRenderMaterial* material, uint32_t, uint32_t)
{
    CSoftRasterizer& rasterizer = *m_pRasterizer;
    const CSoftSettings& settings = *m_pSoftSettings;
    if (!material)
    {
        // Without a material, faces are drawn flat white.
        rasterizer.SetColor(0xFFFFFFFF);
        rasterizer.Select(raster::CAPS_FLAT);
        return SOFT_DRAW_NOW;
    }
    const uint32_t flags = material->m_nFlags;
    // These faces are sorted with the other translucent ones at the end of the frame, so nothing
    // is bound for them here.
    if ((flags & MATERIAL_COLOR) && !(flags & (MATERIAL_ADDITIVE | MATERIAL_SUBTRACTIVE)))
        return SOFT_DEFER;
    rasterizer.SetColor(ColorToArgb(material->Color()));

    CSurface* texture = TextureSurface(material);
    if (!texture)
    {
        rasterizer.Select(settings.m_bSoftGouraud ? raster::CAPS_GOURAUD_MONO : raster::CAPS_FLAT);
        return SOFT_DRAW_NOW;
    }
    const uint32_t levels = texture->levelCount ? texture->levelCount : 1;
    // Clamped as in the deferred draw: two levels and a setting of 5 select level 1.
    const uint32_t level = settings.m_nSoftTextureLevel < levels ? settings.m_nSoftTextureLevel : levels - 1;
    texture->LockWithFlags(SURFACE_LOCK_READ, level);
    rasterizer.SetTexture(texture);

    uint32_t request;
    if (IsPaletted(*texture))
    {
        CSurface& palette = material->m_pTexture->m_Surface.palette;
        palette.LockWithFlags(SURFACE_LOCK_WRITE, 0);
        rasterizer.SetPalette(&palette);
        request = kRequestTextured8;
        if (flags & MATERIAL_OPACITY)
        {
            rasterizer.SetColorKeyIndex(0);
            request |= kRequestOpacity;
        }
    }
    else
    {
        request = kRequestTextured;
        if (flags & MATERIAL_OPACITY)
        {
            rasterizer.SetColorKey(kKeyBlack);
            request |= kRequestOpacity;
        }
    }
    if (settings.m_bSoftZBuffer)
        request |= kRequestZ;
    // This is reached only when the additive or subtractive bit is also set, because other colour
    // materials were deferred above.
    if (flags & MATERIAL_COLOR)
    {
        request |= raster::CAPS_VAR_TRANSPARENCY;
        const CColor& f = material->BlendFactors();
        rasterizer.SetBlendFactors(f.r, f.g, f.b, f.a);
    }
    // Additive takes precedence over subtractive, and Gouraud shading is requested only when
    // neither bit is set.
    if (flags & MATERIAL_ADDITIVE)
        request |= raster::CAPS_ADD_TRANSPARENCY;
    else if (flags & MATERIAL_SUBTRACTIVE)
        request |= raster::CAPS_DEST_SUB_SRC;
    else if (settings.m_bSoftGouraud)
        request |= raster::CAPS_GOURAUD_MONO;
    rasterizer.Select(request);
    return SOFT_DRAW_NOW;
}

// Draws one object: transform, per-submesh material list, texture coordinates and lighting, then
// the face variant chosen by the component bits that remain. The per-object inputs are reset at
// the end whether or not anything was drawn.
void CMeshRenderer::DrawSoftware(CCamera& camera, CFrame& frame, const CRenderMesh& mesh, uint32_t request,
                                 uint32_t parameter)
{
    // Stored before the early return, so the set-up and the deferred records see this object's
    // parameter.
    drawParameter = parameter;
    // A render context that was never initialised has no rasterizer to draw with.
    if (!m_pRasterizer)
        return;
    // Camera mode bits 1 and 2 move to bits 9 and 10: a mode of 6 gives 0x600.
    uint32_t flags = ((mesh.flags & kMeshDeformed) ? kDeformedFlags : 0) | ((camera.m_Mode & 6) << 8) |
                     (request & kRequestMask);
    if (m_Lights.empty())
        flags &= kNoLighting;

    Transform(camera, frame, mesh, flags);
    // When clipAnd holds any plane bit, no face is drawn, but EndObject and the resets still run.
    if (!(clipAnd & CLIPCODE_PLANES))
    {
        materials.clear();
        const CRenderMaterial* overrideCopy = nullptr;
        for (uint32_t s = 0; s < mesh.submeshCount; ++s)
        {
            // Order of choice: the override for every submesh, then the per-submesh array, then
            // the mesh's own list, then null.
            const CRenderMaterial* material = materialOverride;
            if (!material)
                material = submeshMaterials              ? submeshMaterials[s]
                           : s < mesh.m_Materials.size() ? mesh.m_Materials[s]
                                                         : nullptr;
            if (material && (material->m_nFlags & MATERIAL_OBJECT_COPY))
            {
                // The copies live until the next frame begins: deferred polygons point to them.
                if (materialOverride && overrideCopy)
                    material = overrideCopy;
                else
                {
                    // With an override, one copy serves every submesh of this object.
                    m_MaterialCopies.push_back(*material);
                    material = &m_MaterialCopies.back();
                    if (materialOverride)
                        overrideCopy = material;
                }
            }
            materials.push_back(material);
        }
        // A null entry follows the submeshes' materials.
        materials.push_back(nullptr);

        flags |= GenerateTexCoords(camera, frame, mesh, flags);
        if (mesh.flags & kMeshLit)
        {
            if (diffuseMode != RENDER_MODE_NONE)
            {
                flags |= GetDiffuseFlag(camera, frame, mesh, flags);
                diffuse = diffuseColors.data();
            }
            if (flags & RENDER_DIFFUSE)
            {
                const double start = GetClockSeconds();
                PrepareLights(camera, frame, mesh, flags);
                // Specular is computed before diffuse, and both are timed into lightingTime.
                if (flags & RENDER_SPECULAR)
                {
                    specular = ComputeSpecular(camera, frame, mesh, flags);
                    flags |= RENDER_SPECULAR_COLORS;
                }
                diffuse = ComputeDiffuse(camera, frame, mesh, flags);
                lightingTime += GetClockSeconds() - start;
                flags |= RENDER_DIFFUSE_COLORS;
            }
            else if (diffuse)
                flags |= RENDER_DIFFUSE_COLORS;
            else if (flags & kDefaultColors)
            {
                flags |= RENDER_DIFFUSE_COLORS;
                diffuse = diffuseColors.data();
            }
            if (fogMode != RENDER_MODE_NONE)
                flags |= ComputeFog(camera, frame, mesh, flags);
        }
        // A set of colours or coordinates that is not there cannot be read.
        if (!diffuse || mesh.cornerVertices.size() < 3 * size_t(mesh.faceCount))
            flags &= ~uint32_t(RENDER_DIFFUSE_COLORS);
        if (!specular)
            flags &= ~uint32_t(RENDER_SPECULAR_COLORS);
        if (!texCoords[0])
            flags &= ~uint32_t(RENDER_TEXTURE0 | RENDER_TEXTURE1);
        else if (!texCoords[1])
            flags &= ~uint32_t(RENDER_TEXTURE1);

        StageTime& draw = stageTimes[STAGE_DRAW];
        draw.start = GetClockSeconds();
        // Only the bits in SOFT_VARIANT_MASK choose the template variant, after the bits whose
        // data is absent were cleared.
        DrawSoftwareVariant(flags & SOFT_VARIANT_MASK, camera, mesh);
        draw.total += GetClockSeconds() - draw.start;
        drawParameter = 0;
    }
    EndObject();
    // The override, tag, per-submesh materials and face tags apply to one object only.
    materialOverride = nullptr;
    drawTag = 0;
    submeshMaterials = nullptr;
    faceTags = nullptr;
}

// Keys outside SOFTPATH_FOR_EACH_KEY fall back to variant 0.
void CMeshRenderer::DrawSoftwareVariant(uint32_t key, CCamera& camera, const CRenderMesh& mesh)
{
    switch (key)
    {
#define SOFTPATH_RUN(k)                                                                                              \
    case k:                                                                                                          \
        DrawSoftwareFaces<k>(camera, mesh);                                                                          \
        return;
        SOFTPATH_FOR_EACH_KEY(SOFTPATH_RUN)
#undef SOFTPATH_RUN
    default:
        DrawSoftwareFaces<0>(camera, mesh);
        return;
    }
}

// Walks the faces submesh by submesh, keeping drawFaceFlags, drawFaceIndices, drawCornerVertices
// and texCoords on the current face; ClipFace, DeferFace and DeferClippedFace read the face
// through them.
template <uint32_t Key>
void CMeshRenderer::DrawSoftwareFaces(CCamera& camera, const CRenderMesh& mesh)
{
    using Traits = KeyTraits<Key>;
    raster::RasterState& state = raster::g_RasterState;
    CSoftRasterizer& rasterizer = *m_pRasterizer;

    drawFaceFlags = activeFaceFlags;
    drawFaceIndices = mesh.faceIndices.data();
    drawCornerVertices = mesh.cornerVertices.data();
    // texCoords is advanced in place, so its starting pointers are kept here and restored at the
    // end.
    const CTexCoord* const firstCoordinates[2] = {texCoords[0], texCoords[1]};
    MaterialBinding binding(*this);

    // The submeshes' face counts come from the file: the walk stops at the mesh's last face.
    uint32_t facesLeft = mesh.faceCount;
    // Example: a faceCount of 12 with 30 indices limits the walk to 10 faces.
    if (mesh.faceIndices.size() < 3 * size_t(facesLeft))
        facesLeft = uint32_t(mesh.faceIndices.size() / 3);
    const uint32_t* tags = faceTags;
    for (uint32_t s = 0; s < mesh.submeshCount && facesLeft; ++s)
    {
        const CRenderMaterial* material = s < materials.size() ? materials[s] : nullptr;
        // A submesh beyond the face-count list has no faces.
        uint32_t count = s < mesh.submeshFaceCounts.size() ? mesh.submeshFaceCounts[s] : 0;
        if (count > facesLeft)
            count = facesLeft;
        facesLeft -= count;
        // With face tags, the first face's tag binds the material; without them, drawTag holds for
        // the whole object.
        uint32_t tag = tags ? *tags : drawTag;
        // A submesh with no faces binds nothing.
        int answer = count ? binding.Bind(material, tag) : 0;
        for (uint32_t f = 0; f < count; ++f)
        {
            if (tags)
            {
                // A tag change inside a submesh rebinds the same material under the new tag.
                if (*tags != tag)
                {
                    tag = *tags;
                    answer = binding.Bind(material, tag);
                }
                ++tags;
            }
            ++facesVisited;
            const uint8_t code = *drawFaceFlags;
            if (!(code & FACE_SKIPPED))
            {
                const bool clipped = (code & (CLIPCODE_NEAR | CLIPCODE_FAR)) != 0;
                bool finite = true;
                for (int k = 0; k < 3; ++k)
                {
                    const uint16_t p = drawFaceIndices[k];
                    const CVector4& c = cameraPositions[p];
                    // A near-out corner needs only finite camera coordinates; a far-out or inside
                    // corner needs a finite screen position as well.
                    if (clipped)
                        finite = finite && std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z) &&
                                 ((clipCodes[p] & CLIPCODE_NEAR) || IsFinite(screenPositions[p]));
                    else
                        finite = finite && IsFinite(screenPositions[p]);
                }
                if (finite)
                {
                    // Counted as drawn whether the face is drawn now, clipped or stored for later.
                    ++facesDrawn;
                    if (answer == SOFT_DEFER)
                    {
                        if (clipped)
                            DeferClippedFace<Key>(camera, material, tag);
                        else
                            DeferFace<Key>(material, tag);
                    }
                    else if (clipped)
                        ClipFace<Key>(camera);
                    else
                    {
                        // Unclipped faces go straight to the rasterizer corner by corner, with
                        // each corner's colour set before its position is pushed.
                        state.VertexCursor = state.VertexBuffer;
                        for (int k = 0; k < 3; ++k)
                        {
                            if constexpr (Traits::kTex0)
                            {
                                state.VertexCursor->U = texCoords[0][k].u;
                                state.VertexCursor->V = texCoords[0][k].v;
                            }
                            if constexpr (Traits::kDiffuse)
                            {
                                float terms[3];
                                ColorTerms(diffuse[drawCornerVertices[k]], terms);
                                rasterizer.SetVertexColor(terms);
                            }
                            rasterizer.PushVertex(&screenPositions[drawFaceIndices[k]].x);
                        }
                        rasterizer.DrawPolygon();
                    }
                }
            }
            ++drawFaceFlags;
            drawFaceIndices += 3;
            // drawCornerVertices comes from a vector's data() and can be null when that vector is
            // empty.
            if (drawCornerVertices)
                drawCornerVertices += 3;
            if constexpr (Traits::kTex0)
                texCoords[0] += 3;
            if constexpr (Traits::kTex1)
                texCoords[1] += 3;
        }
        // Unlocking after each submesh leaves no texture locked between submeshes; the destructor
        // covers any other way out.
        binding.Release();
    }
    texCoords[0] = firstCoordinates[0];
    texCoords[1] = firstCoordinates[1];
}

#define SOFTPATH_INSTANTIATE(k) template void CMeshRenderer::DrawSoftwareFaces<k>(CCamera&, const CRenderMesh&);
SOFTPATH_FOR_EACH_KEY(SOFTPATH_INSTANTIATE)
#undef SOFTPATH_INSTANTIATE
