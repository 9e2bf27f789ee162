#include "ToolImages.h"

#include <wx/bitmap.h>

#include "images/document_new_16.xpm"
#include "images/document_new_32.xpm"
#include "images/document_open_16.xpm"
#include "images/document_open_32.xpm"
#include "images/document_save_16.xpm"
#include "images/document_save_32.xpm"
#include "images/document_save_as_16.xpm"
#include "images/document_save_as_32.xpm"
#include "images/edit_copy_16.xpm"
#include "images/edit_copy_32.xpm"
#include "images/edit_cut_16.xpm"
#include "images/edit_cut_32.xpm"
#include "images/edit_paste_16.xpm"
#include "images/edit_paste_32.xpm"
#include "images/edit_clear_16.xpm"
#include "images/edit_clear_32.xpm"
#include "images/edit_select_all_16.xpm"
#include "images/edit_select_all_32.xpm"
#include "images/edit_undo_16.xpm"
#include "images/edit_undo_32.xpm"
#include "images/edit_redo_16.xpm"
#include "images/edit_redo_32.xpm"
#include "images/edit_find_16.xpm"
#include "images/edit_find_32.xpm"
#include "images/system_search_16.xpm"
#include "images/system_search_32.xpm"
#include "images/go_top_16.xpm"
#include "images/go_top_32.xpm"
#include "images/go_up_16.xpm"
#include "images/go_up_32.xpm"
#include "images/go_previous_16.xpm"
#include "images/go_previous_32.xpm"
#include "images/go_next_16.xpm"
#include "images/go_next_32.xpm"
#include "images/media_playback_start_16.xpm"
#include "images/media_playback_start_32.xpm"
#include "images/media_playback_stop_16.xpm"
#include "images/media_playback_stop_32.xpm"

namespace {
// In the order of the tools on the toolbar.
const char* const* const kSmall[] = {
    document_new_16_xpm,
    document_open_16_xpm,
    document_save_16_xpm,
    document_save_as_16_xpm,
    edit_copy_16_xpm,
    edit_cut_16_xpm,
    edit_paste_16_xpm,
    edit_clear_16_xpm,
    edit_select_all_16_xpm,
    edit_undo_16_xpm,
    edit_redo_16_xpm,
    edit_find_16_xpm,
    system_search_16_xpm,
    go_top_16_xpm,
    go_up_16_xpm,
    go_previous_16_xpm,
    go_next_16_xpm,
    media_playback_start_16_xpm,
    media_playback_stop_16_xpm,
};
const char* const* const kLarge[] = {
    document_new_32_xpm,
    document_open_32_xpm,
    document_save_32_xpm,
    document_save_as_32_xpm,
    edit_copy_32_xpm,
    edit_cut_32_xpm,
    edit_paste_32_xpm,
    edit_clear_32_xpm,
    edit_select_all_32_xpm,
    edit_undo_32_xpm,
    edit_redo_32_xpm,
    edit_find_32_xpm,
    system_search_32_xpm,
    go_top_32_xpm,
    go_up_32_xpm,
    go_previous_32_xpm,
    go_next_32_xpm,
    media_playback_start_32_xpm,
    media_playback_stop_32_xpm,
};
}  // namespace

wxBitmap LoadToolBitmap(int index, bool large) {
    constexpr int count = sizeof(kSmall) / sizeof(kSmall[0]);
    if (index < 0 || index >= count) {
        return wxNullBitmap;
    }
    return wxBitmap(large ? kLarge[index] : kSmall[index]);
}
