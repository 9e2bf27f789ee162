#include "host/text/LispString.h"

// Example: a"b\c becomes "a\"b\\c"; newlines and other bytes pass through unchanged.
std::string LispString(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted + "\"";
}
