/*
 * Lends a WorldData the state a screen reads, and takes it back: the constructor points the world
 * at members of this object, the destructor clears those pointers. UseArchive writes a pack to the
 * temporary folder, opens it as the world's packer and installs a lookup that counts. The count is
 * static and starts at zero with each new state.
 */
#include "tests/ui/screens/ScreenTestWorld.h"

#include <gtest/gtest.h>

#include "core/DefaultSettingsTexts.h"
#include "core/PackerFile.h"
#include "core/WideString.h"

int ScreenGameState::s_nLookups = 0;

namespace {

RESULT CountedLookup(const char16_t* name, PackerFile* packer)
{
    ++ScreenGameState::s_nLookups;
    return LookupEntry(name, packer);
}

} // namespace

ScreenGameState::ScreenGameState(WorldData* worldData)
    : m_pWorldData(worldData), m_gameParams(GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize)
{
    WorldData* wd = m_pWorldData;
    wd->m_pGameParams = &m_gameParams;
    wd->m_pGameData = &m_game;
    wd->m_dTimeFactor = 1.0;
    CMathHelper& math = *wd->m_pMathHelper;
    math.MatrixIdentity(&m_game.m_mtxScene);
    math.MatrixIdentity(&m_game.m_mtxFit);
    math.MatrixIdentity(&m_game.m_mtxFitOffset);
    StrCopyW(m_game.m_wszRawFolder, MAX_PATH_CHARS, u"_raw.full.Win32/");
    s_nLookups = 0;
}

ScreenGameState::~ScreenGameState()
{
    PackerFile& packer = m_pWorldData->m_Packer;
    if (packer.m_pFile)
        std::fclose(packer.m_pFile);
    packer.m_pFile = nullptr;
    // The world can outlive this object, so it must not keep pointers to members that are about to
    // go.
    m_pWorldData->m_pGameParams = nullptr;
    m_pWorldData->m_pGameData = nullptr;
}

void ScreenGameState::UseArchive(const PakWriter& pak)
{
    std::string error;
    const std::u16string path = m_folder.WindowsPath("main.pak");
    ASSERT_TRUE(pak.WriteFile(path, error)) << error;
    PackerFile& packer = m_pWorldData->m_Packer;
    // A second call replaces the handle of the first, which would otherwise stay open.
    if (packer.m_pFile)
        std::fclose(packer.m_pFile);
    packer.m_pFile = std::fopen((m_folder.Path() / "main.pak").c_str(), "rb");
    ASSERT_NE(packer.m_pFile, nullptr);
    packer.m_dwBaseOffset = 0;
    StrCopyW(packer.m_szPath, MAX_PATH_CHARS, path.c_str());
    m_pWorldData->m_pfnPackerLookup = &CountedLookup;
}

void ScreenTestWorld::UseArchive(const PakWriter& pak)
{
    m_state.UseArchive(pak);
    Engine().m_bFakePictures = true;
}
