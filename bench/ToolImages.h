// The built-in toolbar images: one per tool, in tool order, at 16x16 or 32x32.
#pragma once

class wxBitmap;

wxBitmap LoadToolBitmap(int index, bool large);
