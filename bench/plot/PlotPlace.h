// Where the Plot window opens: beside the workbench where the screen has room, worked out on
// rectangles alone.
#pragma once

#include <wx/gdicmn.h>

// The place beside `bench` on `screen` (both in screen coordinates) for a window of `wanted`
// size, `gap` pixels away: on the side with the most room (right, left, below, above on a
// tie), the window made smaller to fit but not below `least`. An empty rectangle when no side
// has room for `least`.
wxRect PlaceBeside(const wxRect& bench, const wxRect& screen, const wxSize& wanted,
                   const wxSize& least, int gap);
