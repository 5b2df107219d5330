// A fresh folder per test, removed with everything in it when the test ends.
#pragma once

#include <filesystem>
#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // A path inside the folder, in the program's Windows form (UTF-16, backslashes).
    std::u16string WindowsPath(const std::string& name) const;

private:
    std::filesystem::path m_path;
};
