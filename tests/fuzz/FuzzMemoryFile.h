// An unnamed in-memory file holding an input, for targets that read through a FILE (the archive
// lookup needs a real descriptor for the archive's size).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

inline FILE* OpenAsFile(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("fuzz.pak", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) {
            close(fd);
            return nullptr;
        }
        written += static_cast<size_t>(n);
    }
    FILE* file = (lseek(fd, 0, SEEK_SET) == 0) ? fdopen(fd, "rb") : nullptr;
    if (!file)
        close(fd);
    return file;
}
