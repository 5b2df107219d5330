/*
 * Owns the WorldData block that the engine modules share, and drives those modules through
 * start-up, frames and shutdown. SetParameters stores the settings readers and opens the archive;
 * Load then creates the modules from their registry entries, reads the engine settings and loads
 * the devices. Between frames OnMessage collects input in the block, and FrameStep ticks the
 * timer, moves, renders, presents and finally clears the events of that frame. Unload releases the
 * modules before the helpers and the registry, and the destructor runs it again before it frees
 * the block.
 */
#include "core/World.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/Format.h"
#include "core/Log.h"
#include "core/MathHelper.h"
#include "core/ModuleRegistry.h"
#include "core/ParameterReader.h"
#include "core/Random.h"
#include "core/TimerFactor.h"
#include "core/WideString.h"
#include "engine/audio/AudioEngine.h"
#include "engine/network/NetworkEngine.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinInput.h"

namespace {

// The world's log lines are kept in the code but not written.
constexpr bool LOG_WORLD = false;

// Wiped, not only emptied: what was typed (a password too) is not kept past its frame.
void ForgetTyped(WorldData* wd)
{
    std::memset(wd->m_awTyped, 0, sizeof(wd->m_awTyped));
    wd->m_nTypedCount = 0;
}

// Maps virtual-key codes to the compact indices of the key arrays in WorldData. Codes that are not
// listed keep 0, so all of them share slot 0.
constexpr std::array<uint8_t, 256> MakeKeyTable()
{
    std::array<uint8_t, 256> t{};
    t[VK_ESCAPE] = 1;
    // F1 to F12 take 2 to 13.
    for (int i = 0; i < 12; ++i)
        t[VK_F1 + i] = static_cast<uint8_t>(2 + i);
    t[VK_TAB] = 14;
    t[VK_CAPITAL] = 15;
    t[VK_SHIFT] = 16;
    t[VK_CONTROL] = 17;
    t[VK_LWIN] = 18;
    t[VK_SPACE] = 20;
    t[VK_RWIN] = 22;
    t[VK_APPS] = 23;
    t[VK_RETURN] = 26;
    t[VK_BACK] = 27;
    t[VK_INSERT] = 28;
    t[VK_DELETE] = 29;
    t[VK_HOME] = 30;
    t[VK_END] = 31;
    t[VK_PRIOR] = 32;
    t[VK_NEXT] = 33;
    t[VK_UP] = 34;
    t[VK_RIGHT] = 35;
    t[VK_DOWN] = 36;
    t[VK_LEFT] = 37;
    t[VK_NUMLOCK] = 38;
    t[VK_DIVIDE] = 39;
    t[VK_MULTIPLY] = 40;
    t[VK_SUBTRACT] = 41;
    t[VK_ADD] = 42;
    t[VK_DECIMAL] = 44;
    // The digit row takes 45 to 54 and the numeric pad 55 to 64, so the two stay distinct keys.
    for (int i = 0; i < 10; ++i) {
        t['0' + i] = static_cast<uint8_t>(45 + i);
        t[VK_NUMPAD0 + i] = static_cast<uint8_t>(55 + i);
    }
    t[VK_OEM_102] = 66;
    t[VK_OEM_6] = 67;
    t[VK_OEM_1] = 68;
    t[VK_OEM_3] = 69;
    t[VK_OEM_5] = 70;
    t[VK_OEM_COMMA] = 71;
    t[VK_OEM_PERIOD] = 72;
    t[VK_OEM_2] = 73;
    t[VK_OEM_8] = 74;
    for (int i = 0; i < 26; ++i)
        t['A' + i] = static_cast<uint8_t>(75 + i);
    return t;
}

constexpr std::array<uint8_t, 256> KEY_TABLE = MakeKeyTable();
// Z has the highest index, 75 + 25 = 100; a key added after it must raise KEY_COUNT too, or the
// build stops here.
static_assert(KEY_TABLE['Z'] == KEY_COUNT - 1);

// floor(side x scale) kept to 16 bits; a scale that makes no size gives 0.
uint16_t ScaledSide(uint16_t side, float scale)
{
    const double v = std::floor(static_cast<double>(static_cast<float>(side) * scale));
    // Written as a negation so that a NaN, which fails every comparison, also gives 0 and never
    // reaches the cast.
    if (!(v > 0.0))
        return 0;
    // Capped first, because converting a floating value that does not fit the integer type is
    // undefined.
    return v >= 65535.0 ? uint16_t{65535} : static_cast<uint16_t>(v);
}

// Used for the log line in Load: 600 by 800 gives 0.75, and a zero width gives 0 instead of a
// division by zero.
float Ratio(uint16_t height, uint16_t width)
{
    return width ? static_cast<float>(height) / static_cast<float>(width) : 0.0f;
}

// ((A x 256 + R) x 256 + G) x 256 + B of four integer keys, in 32-bit unsigned arithmetic.
uint32_t PackColor(int32_t a, int32_t r, int32_t g, int32_t b)
{
    // 255, 212, 221, 238 give 0xFFD4DDEE. Nothing is clamped, so a blue key of 256 would add 1 to
    // green.
    uint32_t c = static_cast<uint32_t>(a);
    c = c * 256u + static_cast<uint32_t>(r);
    c = c * 256u + static_cast<uint32_t>(g);
    return c * 256u + static_cast<uint32_t>(b);
}

// The engine text's getters; without a text every key gives its default.
class EngineKeys {
public:
    explicit EngineKeys(const CParameterReader* reader) : m_pReader(reader) {}

    bool Bool(const char16_t* section, const char16_t* key, bool def) const
    {
        return m_pReader ? m_pReader->GetBool(section, key, def) : def;
    }
    int32_t Int(const char16_t* section, const char16_t* key, int32_t def) const
    {
        return m_pReader ? m_pReader->GetInt(section, key, def) : def;
    }
    float Float(const char16_t* section, const char16_t* key, float def) const
    {
        return m_pReader ? m_pReader->GetFloat(section, key, def) : def;
    }
    // The four keys and their defaults must come in the order alpha, red, green, blue.
    uint32_t Color(const char16_t* section, const char16_t* const (&keys)[4], const int32_t (&defs)[4]) const
    {
        return PackColor(Int(section, keys[0], defs[0]), Int(section, keys[1], defs[1]), Int(section, keys[2], defs[2]),
                         Int(section, keys[3], defs[3]));
    }

private:
    // Borrowed, and null when SetParameters was given no engine text.
    const CParameterReader* m_pReader;
};

// Fills the world's engine settings from the text, each with its own default. Load calls it after
// the modules are created and before any of them is loaded, so that the values are in place by
// then.
void ReadEngineKeys(WorldData* wd)
{
    const EngineKeys keys(wd->m_pEngineParams);

    FogInfo& fog = wd->m_Fog[0];
    fog.m_bEnabled = fog.m_bEnabledAsRead = keys.Bool(u"FOG", u"FOG_ENABLE", true);
    fog.m_fStart = keys.Float(u"FOG", u"FOG_START", 1000.0f);
    fog.m_fEnd = keys.Float(u"FOG", u"FOG_END", 2000.0f);
    fog.m_fDensity = keys.Float(u"FOG", u"FOG_DENSITY", 1.0f);
    fog.m_dwColor =
        keys.Color(u"FOG", {u"FOG_COLOR_A", u"FOG_COLOR_R", u"FOG_COLOR_G", u"FOG_COLOR_B"}, {255, 212, 221, 238});
    // The copy is taken here, so the three fog values set at the end of this function go to
    // m_Fog[0] alone.
    wd->m_Fog[1] = fog;

    wd->m_fViewNear = keys.Float(u"CAMERA", u"VIEW_NEAR_DISTANCE", 1.0f);
    wd->m_fViewFar = keys.Float(u"CAMERA", u"VIEW_FAR_DISTANCE", 20000.0f);
    wd->m_fViewNearScreen = keys.Float(u"CAMERA", u"VIEW_NEAR_DISTANCE_SCREEN", -1000.0f);
    wd->m_fViewFarScreen = keys.Float(u"CAMERA", u"VIEW_FAR_DISTANCE_SCREEN", 1000.0f);
    wd->m_fViewFieldDeg = keys.Float(u"CAMERA", u"VIEW_DEG_FIELD", 45.0f);

    LightInfo& light1 = wd->m_aLights[0];
    light1.m_bEnabled = light1.m_bEnabledAsRead = keys.Bool(u"LIGHT", u"LIGHT_1_ENABLE", true);
    light1.m_nType = keys.Int(u"LIGHT", u"LIGHT_1_TYPE", 1);
    light1.m_afPosition[0] = keys.Float(u"LIGHT", u"LIGHT_1_POS_X", -5000.0f);
    light1.m_afPosition[1] = keys.Float(u"LIGHT", u"LIGHT_1_POS_Y", 0.0f);
    light1.m_afPosition[2] = keys.Float(u"LIGHT", u"LIGHT_1_POS_Z", -2000.0f);
    light1.m_fDiffuse = keys.Float(u"LIGHT", u"LIGHT_1_DIFFUSE", 1.0f);
    light1.m_fSpecular = keys.Float(u"LIGHT", u"LIGHT_1_SPECULAR", 0.6f);
    light1.m_fAmbient = keys.Float(u"LIGHT", u"LIGHT_1_AMBIENT", 0.3f);
    light1.m_fMaterialDiffuse = keys.Float(u"LIGHT", u"MATERIAL_1_DIFFUSE", 1.0f);
    light1.m_fMaterialSpecular = keys.Float(u"LIGHT", u"MATERIAL_1_SPECULAR", 12.0f);
    light1.m_fMaterialAmbient = keys.Float(u"LIGHT", u"MATERIAL_1_AMBIENT", 1.0f);
    // Slots 2 and 3 hold copies of slots 0 and 1, so a light's copy is found two places further
    // on. It must be taken after the last key of the light is read.
    wd->m_aLights[2] = light1;

    LightInfo& light2 = wd->m_aLights[1];
    light2.m_bEnabled = light2.m_bEnabledAsRead = keys.Bool(u"LIGHT", u"LIGHT_2_ENABLE", true);
    light2.m_nType = keys.Int(u"LIGHT", u"LIGHT_2_TYPE", 1);
    light2.m_afPosition[0] = keys.Float(u"LIGHT", u"LIGHT_2_POS_X", -10000.0f);
    light2.m_afPosition[1] = keys.Float(u"LIGHT", u"LIGHT_2_POS_Y", 8000.0f);
    light2.m_afPosition[2] = keys.Float(u"LIGHT", u"LIGHT_2_POS_Z", -10000.0f);
    light2.m_fDiffuse = keys.Float(u"LIGHT", u"LIGHT_2_DIFFUSE", 1.0f);
    light2.m_fSpecular = keys.Float(u"LIGHT", u"LIGHT_2_SPECULAR", 0.6f);
    light2.m_fAmbient = keys.Float(u"LIGHT", u"LIGHT_2_AMBIENT", 0.3f);
    light2.m_fMaterialDiffuse = keys.Float(u"LIGHT", u"MATERIAL_2_DIFFUSE", 1.0f);
    light2.m_fMaterialSpecular = keys.Float(u"LIGHT", u"MATERIAL_2_SPECULAR", 1.0f);
    light2.m_fMaterialAmbient = keys.Float(u"LIGHT", u"MATERIAL_2_AMBIENT", 1.0f);
    wd->m_aLights[3] = light2;

    wd->m_bLighting[0] = wd->m_bLighting[1] = keys.Bool(u"LIGHT", u"LIGHTING_ENABLE", true);
    // The default packs to 0x00969696, as 150 is 0x96.
    wd->m_dwClearColor = keys.Color(u"LIGHT", {u"COLOR_CLEAR_A", u"COLOR_CLEAR_R", u"COLOR_CLEAR_G", u"COLOR_CLEAR_B"},
                                    {0, 150, 150, 150});
    wd->m_dwAmbientColor = keys.Color(
        u"LIGHT", {u"AMBIENT_COLOR_A", u"AMBIENT_COLOR_R", u"AMBIENT_COLOR_G", u"AMBIENT_COLOR_B"}, {0, 127, 127, 127});
    wd->m_bSpecular[0] = wd->m_bSpecular[1] = keys.Bool(u"LIGHT", u"SPECULAR_ENABLE", true);
    wd->m_bAlpha[0] = wd->m_bAlpha[1] = keys.Bool(u"LIGHT", u"ALPHA_ENABLE", true);

    wd->m_bWireframe = keys.Bool(u"WIREFRAME", u"RENDER_WIREFRAME_ENABLE", false);
    wd->m_dwWireframeColor = keys.Color(
        u"WIREFRAME", {u"WIREFRAME_COLOR_A", u"WIREFRAME_COLOR_R", u"WIREFRAME_COLOR_G", u"WIREFRAME_COLOR_B"},
        {0, 0, 150, 0});

    wd->m_bText = keys.Bool(u"TEXT", u"TEXT_ENABLE", false);
    wd->m_dwTextColor =
        keys.Color(u"TEXT", {u"COLOR_TEXT_A", u"COLOR_TEXT_R", u"COLOR_TEXT_G", u"COLOR_TEXT_B"}, {0, 0, 255, 255});

    wd->m_anGamma[0] = keys.Int(u"GAMMA_CORRECTION", u"GAMMA_INITIAL", 128);
    wd->m_anGamma[1] = keys.Int(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_RED", 0);
    wd->m_anGamma[2] = keys.Int(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_GREEN", 0);
    wd->m_anGamma[3] = keys.Int(u"GAMMA_CORRECTION", u"GAMMA_CORRECT_BLUE", 0);

    wd->m_fPointSpriteMinSize = keys.Float(u"POINT_SPRITE", u"MIN_SIZE", 0.0f);
    wd->m_fPointSpriteMaxSize = keys.Float(u"POINT_SPRITE", u"MAX_SIZE", 100.0f);
    wd->m_fPointSpriteAttenuation[0] = keys.Float(u"POINT_SPRITE", u"ATTENUATION_0", 1.0f);
    wd->m_fPointSpriteAttenuation[1] = keys.Float(u"POINT_SPRITE", u"ATTENUATION_1", 0.0f);
    wd->m_fPointSpriteAttenuation[2] = keys.Float(u"POINT_SPRITE", u"ATTENUATION_2", 0.00001f);

    wd->m_bStencilShadow[0] = wd->m_bStencilShadow[1] = keys.Bool(u"STENCIL_SHADOW", u"STENCIL_SHADOW", true);

    // The renderer's fog set-up starts from these.
    fog.m_bTableFog = 1;
    fog.m_nFogMode = 0;
    fog.m_bFogFlag = 1;
    wd->m_bDepthWrite[0] = wd->m_bDepthWrite[1] = 1;
}

// A module goes back through the destroy function of the entry that created it, and DestroyModule
// serves entries that name none.
void DestroyThroughEntry(const ModuleEntry& entry, CWorldObject* module)
{
    if (entry.m_pfnDestroy)
        entry.m_pfnDestroy(module);
    else
        DestroyModule(module);
}

// Creates an optional module when one is selected: 0, or ERR_FAILED when the selected
// implementation made none.
template <class T> RESULT CreateOptionalModule(WorldData* wd, int type, T*& module, const char16_t* failLine)
{
    const ModuleEntry& entry = wd->m_aModules[type];
    // An empty entry means that no such module was chosen: this is success, and the module pointer
    // stays as it was.
    if (!entry.m_pDescriptor)
        return 0;
    // An entry that has a descriptor but no create function counts as a failed creation, not as an
    // absent module.
    module = entry.m_pfnCreate ? static_cast<T*>(entry.m_pfnCreate(wd)) : nullptr;
    if (module)
        return 0;
    Log(wd->m_szLogPath, LOG_WORLD, failLine);
    return ERR_FAILED;
}

// Gives a reference, so that ReleaseModule can clear the pointer in place. Any type other than the
// first three falls to the network slot, so only the four module types may be passed.
void*& DeviceSlot(WorldData* wd, int type)
{
    switch (type) {
    case MODULE_3D:
        return wd->m_p3DDevice;
    case MODULE_AUDIO:
        return wd->m_pAudioDevice;
    case MODULE_INPUT:
        return wd->m_pInputDevice;
    default:
        return wd->m_pNetworkDevice;
    }
}

// Unloads and destroys a module through its entry. The module's device block goes with it, so
// its published pointer is cleared too.
template <class T> void ReleaseModule(WorldData* wd, int type, T*& module)
{
    // Makes a second release of the same module do nothing, which Unload needs when the destructor
    // repeats it.
    if (!module)
        return;
    // Unloaded while the object still exists, then destroyed; type must be the one the module was
    // created with, since it selects both the entry and the device slot.
    module->Unload();
    DestroyThroughEntry(wd->m_aModules[type], module);
    module = nullptr;
    DeviceSlot(wd, type) = nullptr;
}

// A module without its device stays out of the game; the warning is left as the last error.
template <class T> void LoadOptionalModule(WorldData* wd, int type, T*& module, HWND hWnd, const char16_t* text)
{
    // Only a negative result is a failure. The caller is not told of it: start-up goes on, and the
    // module reference, a member of CWorld, is null from then on.
    if (!module || module->Load(hWnd) >= 0)
        return;
    StrCopyW(wd->m_szLastError, MAX_PATH_CHARS, text);
    Log(wd->m_szLogPath, LOG_WORLD, u"# CWorld::Load warning! %s\n", wd->m_szLastError);
    ReleaseModule(wd, type, module);
}

} // namespace

// Codes beyond the table give 0, the same slot as unlisted keys, so the result can always index an
// array of KEY_COUNT entries.
uint8_t KeyIndex(uintptr_t virtualKey) { return virtualKey < KEY_TABLE.size() ? KEY_TABLE[virtualKey] : uint8_t{0}; }

CWorld::CWorld(WorldData* /*unused*/) : CWorldObject(nullptr)
{
    // The base was given null because the block does not exist until here. This object owns it,
    // and the modules receive only the pointer.
    m_pWorldData = new WorldData{};
    m_pWorldData->m_nResourceNameSkip = -1;
    // Load multiplies the virtual size by this scale, so without a resize the real size equals the
    // virtual one.
    m_pWorldData->m_vScale = CVector3(1.0f, 1.0f, 1.0f);
    m_pWorldData->m_dwVersion = 0x30000;
    m_pWorldData->m_pWorld = this;
}

CWorld::~CWorld()
{
    if (!m_pWorldData)
        return;
    // Whatever a missing Unload left behind (a start-up that failed before the world's Load).
    CWorld::Unload();
    // Only after Unload, which still reads the module entries and the archive handle from this
    // block.
    delete m_pWorldData;
    m_pWorldData = nullptr;
}

// Call this before Load, which takes its log path and engine text from here. The readers are
// stored as plain pointers and not deleted by this class, so they must stay alive as long as the
// world uses them.
RESULT CWorld::SetParameters(CParameterReader* engineParams, CParameterReader* gameParams,
                             AddressLookupFunc addressLookup, const char16_t* archivePath, uint32_t archiveBaseOffset,
                             PackerLookupFunc packerLookup, const char16_t* logPath)
{
    WorldData* wd = m_pWorldData;
    wd->m_pEngineParams = engineParams;
    wd->m_pGameParams = gameParams;
    wd->m_pfnAddressLookup = addressLookup;
    wd->m_pfnPackerLookup = packerLookup;
    if (logPath)
        StrCopyW(wd->m_szLogPath, MAX_PATH_CHARS, logPath);
    // Without both a path and a lookup function there is no archive to open. That is no error, and
    // an archive opened by an earlier call stays open.
    if (!archivePath || !packerLookup)
        return 0;

    PackerFile& packer = wd->m_Packer;
    // A repeated call would otherwise lose the handle of the archive that is still open.
    if (packer.m_pFile) {
        std::fclose(packer.m_pFile);
        packer.m_pFile = nullptr;
    }
    packer.m_pFile = _wfopen(archivePath, u"rb");
    StrCopyW(packer.m_szPath, MAX_PATH_CHARS, archivePath);
    packer.m_dwBaseOffset = archiveBaseOffset;
    if (packer.m_pFile)
        return 0;

    Log(wd->m_szLogPath, LOG_WORLD, u"# CWorld::SetParameters failed! (\"%s\")\n", archivePath);
    FormatString(wd->m_szLastError, u"Missing file: %s", archivePath);
    // The path and offset are already stored at this point, but a null m_pFile shows that the
    // archive is not open.
    wd->m_nLastError = ERR_PACKER_OPEN;
    return ERR_PACKER_OPEN;
}

// Runs in a fixed order: sizes, module objects, helpers, settings, then devices. A failing step
// returns at once and leaves what was created so far in the members, for Unload or the destructor
// to release. Two calls need an Unload between them, since the module pointers are overwritten
// without a release.
RESULT CWorld::Load(HWND hWnd, uint16_t virtualWidth, uint16_t virtualHeight, uint8_t colorDepth, bool fullscreen,
                    bool resizable, bool vsync, int32_t orientation, const char16_t* /*dataPath*/,
                    uint32_t /*reserved1*/, uint32_t /*reserved2*/)
{
    WorldData* wd = m_pWorldData;
    const char16_t* logPath = wd->m_szLogPath;

    wd->m_wVirtualWidth = virtualWidth;
    wd->m_wVirtualHeight = virtualHeight;
    // The scale survives from an earlier OnResize: with a scale of 1.5, a virtual width of 800
    // gives a real width of 1200.
    wd->m_wRealWidth = ScaledSide(virtualWidth, wd->m_vScale.x);
    wd->m_wRealHeight = ScaledSide(virtualHeight, wd->m_vScale.y);
    wd->m_bFullscreen = fullscreen;
    wd->m_bResizable = resizable;
    wd->m_bVSync = vsync;
    wd->m_nColorDepth = colorDepth;
    wd->m_nOrientation = orientation;
    wd->m_hWnd = hWnd;
    wd->m_bSwitchingDisplay = 0;
    // FrameStep renders only while this is above 0.
    wd->m_nRenderState = 1;
    Log(logPath, LOG_WORLD,
        u"# Resolutions: virtual (%dx%d:%d [%.02f]) / real (%dx%d [%.02f]) / factor (%.02f x %.02f) / "
        u"resizable=%d / vsync=%d\n",
        wd->m_wVirtualWidth, wd->m_wVirtualHeight, wd->m_nColorDepth, Ratio(wd->m_wVirtualHeight, wd->m_wVirtualWidth),
        wd->m_wRealWidth, wd->m_wRealHeight, Ratio(wd->m_wRealHeight, wd->m_wRealWidth), wd->m_vScale.x, wd->m_vScale.y,
        wd->m_bResizable, wd->m_bVSync);

    const ModuleEntry& entry3D = wd->m_aModules[MODULE_3D];
    // The 3D module is the one that must be there: a missing descriptor or create function ends
    // start-up, where the other modules may simply be absent.
    if (!entry3D.m_pDescriptor || !entry3D.m_pfnCreate) {
        StrCopyW(wd->m_szLastError, MAX_PATH_CHARS, u"The main module is not correctly registered");
        Log(logPath, LOG_WORLD, u"# CWorld::Load failed! %s\n", wd->m_szLastError);
        wd->m_nLastError = ERR_NOT_AVAILABLE;
        return ERR_NOT_AVAILABLE;
    }
    m_p3DEngine = static_cast<C3DEngine*>(entry3D.m_pfnCreate(wd));
    if (!m_p3DEngine) {
        Log(logPath, LOG_WORLD, u"# CWorld::Load failed! Can't install MODULE_3D !!!\n");
        wd->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    // The modules are created in turn and the first failure skips the rest. Creation only makes
    // the objects; their devices are opened further down, once the settings have been read.
    if (CreateOptionalModule(wd, MODULE_AUDIO, m_pAudioEngine,
                             u"# CWorld::Load failed! Can't install MODULE_AUDIO !!!\n") < 0 ||
        CreateOptionalModule(wd, MODULE_INPUT, m_pInputEngine,
                             u"# CWorld::Load failed! Can't install MODULE_INPUT !!!\n") < 0 ||
        CreateOptionalModule(wd, MODULE_NETWORK, m_pNetworkEngine,
                             u"# CWorld::Load failed! Can't install MODULE_NETWORK !!!\n") < 0)
        return ERR_FAILED;

    // The nothrow form returns null, so that running out of memory becomes an error code like the
    // other failures instead of an exception.
    m_pMathHelper = new (std::nothrow) CMathHelper();
    // Also published in the shared block, which makes two pointers to one object; Unload has to
    // clear both.
    wd->m_pMathHelper = m_pMathHelper;
    if (!m_pMathHelper) {
        wd->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    m_pTimerFactor = new (std::nothrow) CTimerFactor(wd);
    wd->m_pTimerFactor = m_pTimerFactor;
    if (!m_pTimerFactor) {
        wd->m_nLastError = ERR_OUT_OF_MEMORY;
        return ERR_OUT_OF_MEMORY;
    }
    // A counter that cannot be read ends start-up, because Tick would have no frequency to divide
    // by.
    if (m_pTimerFactor->Init() < 0) {
        Log(logPath, LOG_WORLD, u"# CWorld::Load failed! m_pTimerFactor failed !!!\n");
        return ERR_FAILED;
    }

    m_pMathHelper->MatrixIdentity(&wd->m_matProjection3D);
    m_pMathHelper->MatrixIdentity(&wd->m_matProjection2D);
    m_pMathHelper->MatrixIdentity(&wd->m_matCamera);
    // The view matrix is the inverse of the camera matrix, so the camera is copied and the copy
    // inverted.
    wd->m_matView3D = wd->m_matCamera;
    m_pMathHelper->MatrixInvert(&wd->m_matView3D);

    ReadEngineKeys(wd);

    // Loaded first, and fatal on failure. The optional modules that follow only leave a warning
    // and are released when they have no device.
    if (m_p3DEngine->Load(hWnd) < 0) {
        Log(logPath, LOG_WORLD, u"# CWorld::Load failed! m_p3DEngine failed !!!\n");
        return ERR_FAILED;
    }
    LoadOptionalModule(wd, MODULE_AUDIO, m_pAudioEngine, hWnd, u"No audio device was found");
    LoadOptionalModule(wd, MODULE_INPUT, m_pInputEngine, hWnd, u"No input device was found");
    LoadOptionalModule(wd, MODULE_NETWORK, m_pNetworkEngine, hWnd, u"No network device was found");

    // Fog, point sprites and lights are set up only after the settings were read and the engine
    // has loaded; a failure in any of them ends start-up.
    if (m_p3DEngine->FogingInit() < 0) {
        Log(logPath, LOG_WORLD, u"# CWorld::Load failed! m_p3DEngine->FogingInit failed !!!\n");
        return ERR_FAILED;
    }
    if (m_p3DEngine->PointSpriteInit() < 0) {
        Log(logPath, LOG_WORLD, u"# CWorld::Load failed! m_p3DEngine->PointSpriteInit failed !!!\n");
        return ERR_FAILED;
    }
    if (m_p3DEngine->LightingInit(-1) < 0) {
        Log(logPath, LOG_WORLD, u"# CWorld::Load failed! m_p3DEngine->LightingInit failed !!!\n");
        return ERR_FAILED;
    }

    C3DView* view = m_p3DEngine->m_pView;
    const EngineKeys keys(wd->m_pEngineParams);
    // The view may be missing, in which case gamma, rotation and viewport are all skipped and Load
    // still succeeds.
    if (view && keys.Bool(u"GAMMA_CORRECTION", u"GAMMA_CORRECTION_ENABLE", false))
        view->ApplyGamma();

    m_pMathHelper->MatrixIdentity(&wd->m_matView2D);
    if (view) {
        view->ResetView();
        view->SetRotation(wd->m_nOrientation);
        view->SetViewport(0, 0, ScaledSide(virtualWidth, wd->m_vScale.x), ScaledSide(virtualHeight, wd->m_vScale.y));
    }

    SeedRandom(wd, 0);
    return 0;
}

// Can be repeated, and can follow a Load that stopped half-way: pointers that were released or
// never set are null and are skipped.
RESULT CWorld::Unload()
{
    WorldData* wd = m_pWorldData;
    // Called first, while every module still exists.
    if (m_fnModulesReleaseProbe)
        m_fnModulesReleaseProbe();
    // The modules go before the timer and the math helper, whose pointers they can reach through
    // the shared block.
    ReleaseModule(wd, MODULE_3D, m_p3DEngine);
    ReleaseModule(wd, MODULE_AUDIO, m_pAudioEngine);
    ReleaseModule(wd, MODULE_INPUT, m_pInputEngine);
    ReleaseModule(wd, MODULE_NETWORK, m_pNetworkEngine);

    if (wd->m_Packer.m_pFile) {
        std::fclose(wd->m_Packer.m_pFile);
        wd->m_Packer.m_pFile = nullptr;
    }
    delete m_pTimerFactor;
    m_pTimerFactor = nullptr;
    // The published copy is cleared as well, so that nothing can follow it to freed memory.
    wd->m_pTimerFactor = nullptr;
    delete m_pMathHelper;
    m_pMathHelper = nullptr;
    wd->m_pMathHelper = nullptr;

    // Has to come after the modules are released, because ReleaseModule looks up their destroy
    // functions in the entries.
    FreeModuleRegistry(wd);
    // What came after the last frame goes too, before the block is freed.
    ForgetTyped(wd);
    return 0;
}

// Turns window messages into input state. Down flags last until the key or button goes up, while
// pressed and released flags are events that FrameStep clears. The result is ERR_FAILED for
// handled messages too, so it does not tell whether a message was used.
RESULT CWorld::OnMessage(const WorldMessage& message)
{
    WorldData* wd = m_pWorldData;
    // The low 16 bits are x and the next 16 are y: 0x00C80064 gives x = 100 and y = 200.
    const auto position = [&message] {
        const auto bits = static_cast<uintptr_t>(message.lParam);
        return CVector2(static_cast<float>(static_cast<uint16_t>(bits)),
                        static_cast<float>(static_cast<uint16_t>(bits >> 16)));
    };
    const auto buttonDown = [&](int button) {
        wd->m_abMouseDown[button] = 1;
        wd->m_abMousePressed[button] = 1;
    };
    const auto buttonUp = [&](int button) {
        // The mouse capture is given up only when neither of the other two buttons is held, so a
        // drag with one button survives the release of another. For button 2 the others are (2 +
        // 1) % 3 = 0 and (2 + 2) % 3 = 1.
        if (!wd->m_abMouseDown[(button + 1) % 3] && !wd->m_abMouseDown[(button + 2) % 3])
            ReleaseCapture();
        // A release counts only after a press seen here; a button that went down elsewhere raises
        // no event.
        if (wd->m_abMouseDown[button])
            wd->m_abMouseReleased[button] = 1;
        wd->m_abMouseDown[button] = 0;
    };

    switch (message.message) {
    case WM_KEYDOWN:
        // Key messages count only while there is no input engine, which is also the case after
        // Load released one that found no device.
        if (!m_pInputEngine) {
            const uint8_t key = KeyIndex(message.wParam);
            wd->m_abKeyDown[key] = 1;
            // Windows repeats this message while a key is held, so the pressed flag can be set
            // again in later frames and the count includes the repeats.
            wd->m_abKeyPressed[key] = 1;
            ++wd->m_nKeyDownCount;
        }
        break;
    case WM_KEYUP:
        if (!m_pInputEngine) {
            const uint8_t key = KeyIndex(message.wParam);
            // As with the mouse, a key that was not seen going down gives no released event,
            // though the count below still rises.
            if (wd->m_abKeyDown[key])
                wd->m_abKeyReleased[key] = 1;
            wd->m_abKeyDown[key] = 0;
            ++wd->m_nKeyUpCount;
        }
        break;
    case WM_CHAR:
        // Once the buffer is full, further characters are dropped until FrameStep empties it. Each
        // entry is one UTF-16 unit, so a character outside the basic plane takes two.
        if (wd->m_nTypedCount < TYPED_CHARS)
            wd->m_awTyped[wd->m_nTypedCount++] = static_cast<char16_t>(message.wParam & 0xFFFF);
        break;
    case WM_MOUSEMOVE:
        wd->m_vMouse = position();
        break;
    case WM_LBUTTONDOWN:
        SetCapture(message.hWnd);
        wd->m_vMouse = position();
        // Only the left button records where it was pressed; the middle and right ones leave both
        // positions alone.
        wd->m_vMouseDown = wd->m_vMouse;
        buttonDown(0);
        break;
    case WM_MBUTTONDOWN:
        SetCapture(message.hWnd);
        buttonDown(1);
        break;
    case WM_RBUTTONDOWN:
        SetCapture(message.hWnd);
        buttonDown(2);
        break;
    case WM_LBUTTONUP:
        buttonUp(0);
        break;
    case WM_MBUTTONUP:
        buttonUp(1);
        break;
    case WM_RBUTTONUP:
        buttonUp(2);
        break;
    default:
        break;
    }
    return ERR_FAILED;
}

// Takes the new client size as the real size and derives the scale from it; the virtual size stays
// fixed.
RESULT CWorld::OnResize(uint16_t realWidth, uint16_t realHeight)
{
    WorldData* wd = m_pWorldData;
    wd->m_wRealWidth = realWidth;
    wd->m_wRealHeight = realHeight;
    // Before Load there is no layout size to divide by, and the scale keeps its 1.0.
    if (wd->m_wVirtualWidth && wd->m_wVirtualHeight) {
        // A virtual 800 x 600 shown at 1200 x 900 gives 1.5 on both axes; sides that change
        // unequally give two different factors.
        wd->m_vScale = CVector3(static_cast<float>(realWidth) / static_cast<float>(wd->m_wVirtualWidth),
                                static_cast<float>(realHeight) / static_cast<float>(wd->m_wVirtualHeight), 1.0f);
    }
    if (m_p3DEngine && m_p3DEngine->m_pView)
        m_p3DEngine->m_pView->SetViewport(0, 0, realWidth, realHeight);
    // A resize turns rendering back on when it was off, as FrameStep asks for a value above 0.
    // Other states are kept.
    if (wd->m_nRenderState == 0)
        wd->m_nRenderState = 2;
    return 0;
}

RESULT CWorld::Move()
{
    if (m_p3DEngine && m_p3DEngine->m_pView)
        m_p3DEngine->m_pView->UpdateView();
    return 0;
}

// Draws nothing itself; StepRender calls it once BeginRender has succeeded.
void CWorld::Render() {}

RESULT CWorld::StepMove()
{
    // Ticks before Move, so that the movement uses the time factor of this frame and not of the
    // last one.
    if (m_pTimerFactor)
        m_pTimerFactor->Tick();
    return Move();
}

RESULT CWorld::StepRender()
{
    if (!m_p3DEngine)
        return ERR_FAILED;
    // A negative result means that the frame was not begun: Render is skipped here, and FrameStep
    // then skips StepPresent.
    const RESULT result = m_p3DEngine->BeginRender();
    if (result >= 0)
        Render();
    return result;
}

RESULT CWorld::StepPresent() { return m_p3DEngine ? m_p3DEngine->EndRender() : ERR_FAILED; }

RESULT CWorld::FrameStep()
{
    WorldData* wd = m_pWorldData;
    // A minimized window neither moves nor draws, but the timer keeps ticking. Otherwise the first
    // frame after restoring would count the whole pause as its length and make everything jump.
    if (wd->m_bIconic) {
        if (m_pTimerFactor)
            m_pTimerFactor->Tick();
        return 0;
    }
    if (StepMove() < 0)
        return ERR_FAILED;
    // Presenting follows only a successful begin, so EndRender is always paired with BeginRender
    // in this loop. A failed render does not fail the frame.
    if (wd->m_nRenderState > 0 && StepRender() >= 0)
        StepPresent();

    // Cleared last, when Move and Render have had their chance to see the events. The down flags
    // are left alone, since a held key or button outlasts the frame.
    std::memset(wd->m_abKeyReleased, 0, sizeof(wd->m_abKeyReleased));
    wd->m_nKeyUpCount = 0;
    std::memset(wd->m_abKeyPressed, 0, sizeof(wd->m_abKeyPressed));
    wd->m_nKeyDownCount = 0;
    ForgetTyped(wd);
    std::memset(wd->m_abMouseReleased, 0, sizeof(wd->m_abMouseReleased));
    std::memset(wd->m_abMousePressed, 0, sizeof(wd->m_abMousePressed));
    return 0;
}
