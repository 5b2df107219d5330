// The renderer-independent mesh layer between C3DObject and the renderers' mesh classes: the end
// of a fill with its vertex normals, and the binding of textures through the texture cache.
//
// Texture references follow the entries: each entry a loader fills holds one reference of its
// own (a loader that fills several groups takes one per group), the plain setters bind without
// one, and a release gives back only what the entry holds. A texture therefore stays alive while
// any holder still has it, whatever order meshes are destroyed in.
#pragma once

#include "engine/render/3DObject.h"

class C3DObjectPrivate : public C3DObject {
public:
    using C3DObject::C3DObject;
    ~C3DObjectPrivate() override = default;

    void SetTexture(C3DTexture* texture, int32_t stage) override;
    void SetGroupTexture(C3DTexture* texture, int32_t group, int32_t stage) override;
    // Formats with normals compute the pending normals once (smooth before flat) and clear both
    // bits; the screen and point formats leave them.
    RESULT Finalize(bool buildState) override;
    void ComputeFlatNormals() override;
    void ComputeSmoothNormals() override;

    // Loaders: no source (address or size 0, empty path) unbinds; a texture the cache cannot
    // produce gives ERR_FAILED and leaves the bindings. A group outside the mesh, or a stage
    // other than 0 and 1, is refused before anything is loaded.
    RESULT MakeTextureFromAddress(uint32_t kind, uint32_t textureFlags, const void* address, uint32_t size,
                                  int32_t stage, const char16_t* name) override;
    RESULT MakeOneTextureFromAddress(uint32_t kind, uint32_t textureFlags, const void* address, uint32_t size,
                                     int32_t group, int32_t stage, const char16_t* name) override;
    RESULT LoadTextureFromPacker(uint32_t kind, uint32_t textureFlags, PackerFile* packerEntry, int32_t stage) override;
    RESULT LoadOneTextureFromPacker(uint32_t kind, uint32_t textureFlags, PackerFile* packerEntry, int32_t group,
                                    int32_t stage) override;
    RESULT LoadTextureFromFile(uint32_t kind, uint32_t textureFlags, const char16_t* path, int32_t stage) override;
    RESULT LoadOneTextureFromFile(uint32_t kind, uint32_t textureFlags, const char16_t* path, int32_t group,
                                  int32_t stage) override;
    RESULT SaveTextureToFile(const char16_t* path) override;
    C3DTexture* GetGroupTexture(int32_t group, int32_t stage) override;
    RESULT ReleaseTextures(int32_t stage) override;
    RESULT ReleaseGroupTexture(int32_t group, int32_t stage) override;

private:
    // group -1: every group. The texture carries the one reference the cache took.
    RESULT Bind(C3DTexture* texture, int32_t group, int32_t stage);
    bool CanBind(int32_t group, int32_t stage) const;
    template <class Load> RESULT LoadAndBind(bool hasSource, int32_t group, int32_t stage, Load load);
};
