// What the process writes to standard error while a capture lives, kept in a file of the test's.
#pragma once

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "tests/support/FileBytes.h"

class StderrCapture {
public:
    explicit StderrCapture(const std::filesystem::path& file) : m_file(file)
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrCapture() { Stop(); }
    Bytes Stop()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        return ReadFileBytes(m_file);
    }

private:
    std::filesystem::path m_file;
    int m_saved = -1;
};
