#include "ui/text/VorelFont.h"

#include <gtest/gtest.h>

TEST(VorelFontTest, ConstructedFontHasNoTables)
{
    CVorelFont font(nullptr);
    EXPECT_EQ(font.m_pGlyphRects, nullptr);
    EXPECT_EQ(font.m_nCullMode, 1);
    EXPECT_EQ(font.m_nMaxChars, 1024u);
}
