// The resource auto-load helpers: one call per kind of resource named by a settings key (or by
// a name), loaded from a memory block of the application's address callback, from the main
// archive or from a file under the data folder. A failure is logged (these lines are always
// written) and leaves "Missing file: %s" as the world's last error text; the caller decides
// whether it is fatal. Beside them, the small helpers of the main font: the charset pages and
// their per-language loading, the size written into a texture name, the draw callback of text
// containers and the symbol remapping of program-made texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/WorldData.h"

class C3DObject;
class C3DTexture;
class CParameterReader;
class CVorelFont;
class CVorelFontCharset;

// Any other value makes a helper do nothing and succeed (the texture-returning one returns null).
enum AutoLoadMode : int32_t {
    eMakeTextureFromAddress = 1, // the application's address callback; this program installs none
    eLoadTextureFromPacker = 2,  // an entry of the main archive: what every caller of the game uses
    eLoadTextureFromFile = 4,    // a path under the data folder
};

// Resource names and paths are at most this many units with the terminator.
inline constexpr size_t AUTOLOAD_NAME_CHARS = 260;

// A texture made by the renderer's loader of the mode; null on failure.
C3DTexture* AutoLoadTextureFromParamEx(AutoLoadMode mode, uint32_t kind, uint32_t textureFlags,
                                       const CParameterReader* params, const char16_t* section, const char16_t* key,
                                       const char16_t* def, WorldData* worldData);
// Loads into an existing texture.
RESULT AutoLoadTextureFromParam(AutoLoadMode mode, C3DTexture* texture, const CParameterReader* params,
                                const char16_t* section, const char16_t* key, const char16_t* def,
                                WorldData* worldData);
// The texture of every group of a mesh.
RESULT AutoLoad3DObjectTextureFromParam(AutoLoadMode mode, C3DObject* object, uint32_t kind, uint32_t textureFlags,
                                        int32_t stage, const CParameterReader* params, const char16_t* section,
                                        const char16_t* key, const char16_t* def, WorldData* worldData);
// The texture of one group of a mesh.
RESULT AutoLoad3DObjectOneTextureFromParam(AutoLoadMode mode, C3DObject* object, uint32_t kind, uint32_t textureFlags,
                                           int32_t group, int32_t stage, const CParameterReader* params,
                                           const char16_t* section, const char16_t* key, const char16_t* def,
                                           WorldData* worldData);
// A TrueType font rasterised at the pixel size.
RESULT AutoLoadFontTTFFromParam(AutoLoadMode mode, CVorelFont* font, uint8_t pixelSize, uint8_t spacing,
                                const CParameterReader* params, const char16_t* section, const char16_t* key,
                                const char16_t* def, WorldData* worldData);
// A glyph font: its picture, then its table, each named by its own key.
RESULT AutoLoadFontGlyphFromParam(AutoLoadMode mode, CVorelFont* font, const CParameterReader* params,
                                  const char16_t* textureSection, const char16_t* textureKey,
                                  const char16_t* textureDef, const char16_t* tableSection, const char16_t* tableKey,
                                  const char16_t* tableDef, WorldData* worldData);
// Whether the named resource exists; neither logs nor sets an error text.
RESULT AutoCheckFileFromParam(AutoLoadMode mode, const CParameterReader* params, const char16_t* section,
                              const char16_t* key, const char16_t* def, WorldData* worldData);
// Loads a named resource into an existing texture; in file mode the name is joined to the data
// folder, and the error text carries the bare name.
RESULT AutoLoadTexture(AutoLoadMode mode, C3DTexture* texture, const char16_t* name, WorldData* worldData);

// Hands the page textures to a charset font, which owns them from then on.
RESULT LoadFontCharsetTextures(CVorelFontCharset* font, C3DTexture** textures, int32_t count, WorldData* worldData);
// Keeps loaded only the page textures a language of this charset mask needs: the others give
// up their device data, and needed ones that gave it up are read again from the archive that
// supplied the pages (GameData m_pCharsetPagesPacker), else from the main archive. Stops at the
// first page that fails.
RESULT UpdateFontCharsetTextures(CVorelFontCharset* font, uint32_t languageMask, WorldData* worldData);

// The size written in a texture name before its extension ("button.64x32.png" gives 64 x 32):
// between the last two dots of the name's last path segment, exactly ASCII digits, 'x' and
// digits, each side 1 to 65535. -1 x -1 when there is none or it is not of that form.
void GetTextureSizeFromName(const char16_t* name, int32_t* width, int32_t* height);

// The draw callback of text containers, whose user value is the world data: draws with the
// game state's font. 0, or ERR_FAILED when there is no font.
RESULT DrawTextCallback(const CVector3* position, uint32_t argb, const float scale[2], uint16_t flags,
                        const char16_t* text, uintptr_t userValue);

// Maps a program-made text in place into the main font's codes through the game state's symbol
// table; characters above 256 stay as they are.
void RemapTextSymbols(char16_t* text, const WorldData* worldData);
