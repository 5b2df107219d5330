// Fixtures for the picture tests: a world with a device limit, the three sources a picture is
// loaded from, and the writers' output for test pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/PackerFile.h"
#include "core/WorldData.h"
#include "engine/media/3DTextureRaw.h"
#include "platform/win32/WinFile.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/Picture.h"

enum class PictureSourceKind { Memory, Archive, File };

inline const char* SourceName(PictureSourceKind kind)
{
    switch (kind) {
    case PictureSourceKind::Memory:
        return "memory";
    case PictureSourceKind::Archive:
        return "archive";
    default:
        return "file";
    }
}

inline constexpr PictureSourceKind kAllSources[] = {PictureSourceKind::Memory, PictureSourceKind::Archive,
                                                    PictureSourceKind::File};

// Quadrants: top-left red, top-right green, bottom-left blue, bottom-right white; alpha 255,
// 128, 64, 0; grey 0, 85, 170, 255. Grey and alpha are taken from those for 1 and 2 channels.
inline Picture QuadrantPicture(uint32_t width, uint32_t height, uint32_t channels)
{
    return Picture::Make(width, height, channels, [=](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const int q = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
        static const uint8_t kRgba[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 64}, {255, 255, 255, 0}};
        static const uint8_t kGrey[4] = {0, 85, 170, 255};
        if (channels <= 2)
            return c == 0 ? kGrey[q] : kRgba[q][3];
        return kRgba[q][c];
    });
}

inline void Must(bool built, const std::string& error) { EXPECT_TRUE(built) << error; }

class PictureTest : public ::testing::Test {
protected:
    void TearDown() override { m_picture.Release(); }

    // Loads bytes named name from the given source. The archive holds an entry before it and a
    // long one after it, so that a reader running past its entry would find more data.
    RESULT Load(PictureSourceKind kind, const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::u16string wideName(name.begin(), name.end());
        switch (kind) {
        case PictureSourceKind::Memory:
            return m_picture.MakeTextureFromAddress(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                    wideName.c_str());
        case PictureSourceKind::Archive: {
            PakWriter writer;
            writer.Add("before.bin", std::vector<uint8_t>(37, 0xA5));
            writer.Add(name, bytes);
            writer.Add("zafter.bin", std::vector<uint8_t>(300000, 0x5A));
            std::vector<uint8_t> archive;
            std::string error;
            EXPECT_TRUE(writer.Build(archive, error)) << error;
            return LoadFromArchive(archive, wideName);
        }
        default:
            WriteFile(name, bytes);
            return m_picture.LoadTextureFromFile(m_folder.WindowsPath(name).c_str());
        }
    }

    RESULT LoadFromArchive(const std::vector<uint8_t>& archive, const std::u16string& name)
    {
        WriteFile("test.pak", archive);
        PackerFile packer;
        packer.m_pFile = _wfopen(m_folder.WindowsPath("test.pak").c_str(), u"rb");
        EXPECT_NE(packer.m_pFile, nullptr);
        if (!packer.m_pFile)
            return ERR_FAILED;
        RESULT result = LookupEntry(name.c_str(), &packer);
        EXPECT_EQ(result, ERR_OK);
        if (Succeeded(result))
            result = m_picture.LoadTextureFromPacker(&packer);
        fclose(packer.m_pFile);
        return result;
    }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_folder.Path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    void ExpectEmpty()
    {
        EXPECT_EQ(m_picture.m_pPixels, nullptr);
        EXPECT_EQ(m_picture.m_wWidth, 0);
        EXPECT_EQ(m_picture.m_wHeight, 0);
        EXPECT_EQ(m_picture.m_nBpp, 0);
    }

    std::unique_ptr<WorldData> m_world = std::make_unique<WorldData>();
    TempFolder m_folder;
    C3DTextureRaw m_picture{m_world.get()};
};
