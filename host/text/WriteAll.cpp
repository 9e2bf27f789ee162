/*
 * Writes a whole buffer to a descriptor: it loops over short writes, retries calls interrupted by
 * a signal, and fails with errno ENOSPC on a write of zero bytes.
 */
#include "host/text/WriteAll.h"

#include <cerrno>

#include <unistd.h>

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, p, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        p += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}
