// Writing a whole buffer to a file descriptor, through short writes and interrupted calls.
#pragma once

#include <cstddef>

// Writes all `size` bytes. False on the first error, with errno telling why (a write that
// makes no progress counts as a full disk).
bool WriteAll(int fd, const void* data, size_t size);
