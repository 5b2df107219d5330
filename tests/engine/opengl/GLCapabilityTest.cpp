#include <gtest/gtest.h>

#include "engine/opengl/3DEngineGL.h"

namespace {

TEST(GLCapabilityTest, VersionTextsFromOneFourOnGivePointParameters)
{
    struct Case {
        const char* version;
        bool expected;
    };
    const Case cases[] = {
        {"1.4", true},
        {"1.4.0 Vendor", true},
        {"1.3.1", false},
        {"1.2", false},
        {"2.1", true},
        {"3.0.0", true},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true},
        {"abc", false},
        {"1.", false},
        {"", false},
        {nullptr, false},
        {"99999999999999999999.0", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsGLVersion14(c.version), c.expected) << (c.version ? c.version : "(null)");
}

TEST(GLCapabilityTest, MultitextureIsASubstringAnywhereAndNullMeansNone)
{
    EXPECT_TRUE(HasGLMultitexture("GL_ARB_multitexture"));
    EXPECT_TRUE(HasGLMultitexture("GL_EXT_abgr GL_ARB_multitexture GL_ARB_point_sprite"));
    EXPECT_FALSE(HasGLMultitexture("GL_EXT_abgr GL_ARB_point_sprite"));
    EXPECT_FALSE(HasGLMultitexture(""));
    EXPECT_FALSE(HasGLMultitexture(nullptr));
}

} // namespace
