/*
 * Makes a uniquely named folder under gtest's temporary directory, deletes the whole tree when the
 * object dies and builds names inside it in Windows form.
 */
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/win32/WideChar.h"

TempFolder::TempFolder()
{
    std::string pattern = ::testing::TempDir() + "tarvimond-XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::u16string TempFolder::WindowsPath(const std::string& name) const
{
    std::u16string path = Utf8ToUtf16((m_path / name).string());
    for (auto& c : path)
        if (c == u'/')
            c = u'\\';
    return path;
}
