// The game world on the demo data: a TextWorld whose archive and loose files are the demo
// builder's, which a test may change before the world is made. The demo is built once in a
// process, as the builder writes it (it is the same on every build), and each world takes a copy.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "minigames/MiniGames.h"
#include "tests/game/world/TextWorld.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/EngineProfile.h"

class DemoWorld : public TextWorld {
public:
    DemoWorld() : m_demo(Built()) { WithoutGameData(); }

    DemoData& Demo() { return m_demo; }
    PakWriter& DemoArchive() { return m_demo.Archive(); }

    CHiddenObjectsWorld& Make() override
    {
        Archive() = m_demo.Archive();
        LooseFiles() = m_demo.LooseFiles();
        // The construction holds mini-games, made as the program makes them.
        CHiddenObjectsWorld& world = TextWorld::Make();
        RegisterMiniGames(world);
        return world;
    }

private:
    static const DemoData& Built()
    {
        static const DemoData built = [] {
            DemoData demo;
            TempFolder work;
            std::string error;
            EXPECT_TRUE(demo.Build(work.Path() / "demodata-work", error)) << error;
            // The virgin profile as the builder ships it, written by the game itself.
            EXPECT_TRUE(WriteDemoWithEngineProfile(demo, work.Path(), error)) << error;
            return demo;
        }();
        return built;
    }

    DemoData m_demo;
};
