// The workbench's toolbar as one table: each tool's command, label, help and images (16x16 and
// 32x32, built in), in toolbar order. The toolbar, its images and their count all come from it.
#pragma once

#include <cstddef>

class wxBitmap;

struct ToolSpec {
    int id;  // the menu command the tool sends
    const char* label;
    const char* help;
    const char* const* smallImage;  // XPM
    const char* const* largeImage;  // XPM
    bool separatorBefore;
};

struct ToolList {
    const ToolSpec* first;
    std::size_t count;
    const ToolSpec* begin() const { return first; }
    const ToolSpec* end() const { return first + count; }
    std::size_t size() const { return count; }
};

// The tools, in toolbar order.
ToolList Tools();

wxBitmap ToolBitmap(const ToolSpec& tool, bool large);
