#include "tests/ui/screens/ScreenTestWorld.h"

#include <gtest/gtest.h>

#include "core/DefaultSettingsTexts.h"
#include "core/PackerFile.h"
#include "core/WideString.h"

int ScreenTestWorld::s_nLookups = 0;

namespace {

RESULT CountedLookup(const char16_t* name, PackerFile* packer)
{
    ++ScreenTestWorld::s_nLookups;
    return LookupEntry(name, packer);
}

} // namespace

ScreenTestWorld::ScreenTestWorld()
    : m_gameParams(GetGameDefaultsText().m_pData, GetGameDefaultsText().m_nSize)
{
    WorldData* wd = Data();
    wd->m_pWorld = &m_world;
    m_world.m_p3DEngine = &Engine();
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

ScreenTestWorld::~ScreenTestWorld()
{
    // The renderer belongs to the recording world.
    m_world.m_p3DEngine = nullptr;
    if (Data()->m_Packer.m_pFile)
        std::fclose(Data()->m_Packer.m_pFile);
    Data()->m_Packer.m_pFile = nullptr;
}

void ScreenTestWorld::UseArchive(const PakWriter& pak)
{
    std::string error;
    const std::u16string path = m_folder.WindowsPath("main.pak");
    ASSERT_TRUE(pak.WriteFile(path, error)) << error;
    WorldData* wd = Data();
    PackerFile& packer = wd->m_Packer;
    if (packer.m_pFile)
        std::fclose(packer.m_pFile);
    packer.m_pFile = std::fopen((m_folder.Path() / "main.pak").c_str(), "rb");
    ASSERT_NE(packer.m_pFile, nullptr);
    packer.m_dwBaseOffset = 0;
    StrCopyW(packer.m_szPath, MAX_PATH_CHARS, path.c_str());
    wd->m_pfnPackerLookup = &CountedLookup;
    Engine().m_bFakePictures = true;
}
