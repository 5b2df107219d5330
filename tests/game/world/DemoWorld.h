// The game world on the demo data: a TextWorld whose archive and loose files are the demo
// builder's, which a test may change before the world is made.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/game/world/TextWorld.h"
#include "tools/demodata/DemoData.h"

class DemoWorld : public TextWorld {
public:
    DemoWorld()
    {
        std::string error;
        EXPECT_TRUE(m_demo.Build(m_work.Path() / "demodata-work", error)) << error;
        WithoutGameData();
    }

    DemoData& Demo() { return m_demo; }
    PakWriter& DemoArchive() { return m_demo.Archive(); }

    CHiddenObjectsWorld& Make() override
    {
        Archive() = m_demo.Archive();
        LooseFiles() = m_demo.LooseFiles();
        return TextWorld::Make();
    }

private:
    TempFolder m_work;
    DemoData m_demo;
};
