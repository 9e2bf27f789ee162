/*
 * Holds the toolbar as a static table of ToolSpec rows in toolbar order. Each row has a command
 * id, an untranslated label and help text, pointers to built-in XPM data at 16 and 32 pixels, and
 * a separatorBefore flag. Five rows set that flag: Copy, Undo, Find, Match and Start, which marks
 * six groups (file, clipboard, undo, find, S-expression moves, run). Tools hands the table out as
 * a pointer and a count, and ToolBitmap turns one row's image data into a bitmap at the requested
 * size.
 */
#include "bench/ToolImages.h"

#include <iterator>

#include <wx/bitmap.h>
#include <wx/defs.h>

#include "bench/CommandIds.h"

#include "bench/images/document_new_16.xpm"
#include "bench/images/document_new_32.xpm"
#include "bench/images/document_open_16.xpm"
#include "bench/images/document_open_32.xpm"
#include "bench/images/document_save_16.xpm"
#include "bench/images/document_save_32.xpm"
#include "bench/images/document_save_as_16.xpm"
#include "bench/images/document_save_as_32.xpm"
#include "bench/images/edit_clear_16.xpm"
#include "bench/images/edit_clear_32.xpm"
#include "bench/images/edit_copy_16.xpm"
#include "bench/images/edit_copy_32.xpm"
#include "bench/images/edit_cut_16.xpm"
#include "bench/images/edit_cut_32.xpm"
#include "bench/images/edit_find_16.xpm"
#include "bench/images/edit_find_32.xpm"
#include "bench/images/edit_paste_16.xpm"
#include "bench/images/edit_paste_32.xpm"
#include "bench/images/edit_redo_16.xpm"
#include "bench/images/edit_redo_32.xpm"
#include "bench/images/edit_select_all_16.xpm"
#include "bench/images/edit_select_all_32.xpm"
#include "bench/images/edit_undo_16.xpm"
#include "bench/images/edit_undo_32.xpm"
#include "bench/images/go_next_16.xpm"
#include "bench/images/go_next_32.xpm"
#include "bench/images/go_previous_16.xpm"
#include "bench/images/go_previous_32.xpm"
#include "bench/images/go_top_16.xpm"
#include "bench/images/go_top_32.xpm"
#include "bench/images/go_up_16.xpm"
#include "bench/images/go_up_32.xpm"
#include "bench/images/media_playback_start_16.xpm"
#include "bench/images/media_playback_start_32.xpm"
#include "bench/images/media_playback_stop_16.xpm"
#include "bench/images/media_playback_stop_32.xpm"
#include "bench/images/system_search_16.xpm"
#include "bench/images/system_search_32.xpm"

namespace {

// In toolbar order. The labels and help texts are translated when the toolbar is built.
const ToolSpec kTools[] = {
    {wxID_NEW, "New", "New script", document_new_16_xpm, document_new_32_xpm, false},
    {wxID_OPEN, "Open", "Open script", document_open_16_xpm, document_open_32_xpm, false},
    {wxID_SAVE, "Save", "Save script", document_save_16_xpm, document_save_32_xpm, false},
    {wxID_SAVEAS, "Save As", "Save script as...", document_save_as_16_xpm, document_save_as_32_xpm,
     false},
    {wxID_COPY, "Copy", "Copy to clipboard", edit_copy_16_xpm, edit_copy_32_xpm, true},
    {wxID_CUT, "Cut", "Cut to clipboard", edit_cut_16_xpm, edit_cut_32_xpm, false},
    {wxID_PASTE, "Paste", "Paste from clipboard", edit_paste_16_xpm, edit_paste_32_xpm, false},
    {wxID_CLEAR, "Clear", "Clear selection", edit_clear_16_xpm, edit_clear_32_xpm, false},
    {wxID_SELECTALL, "Select All", "Select all text", edit_select_all_16_xpm,
     edit_select_all_32_xpm, false},
    {wxID_UNDO, "Undo", "Undo last change", edit_undo_16_xpm, edit_undo_32_xpm, true},
    {wxID_REDO, "Redo", "Redo previous change", edit_redo_16_xpm, edit_redo_32_xpm, false},
    {wxID_FIND, "Find", "Find text", edit_find_16_xpm, edit_find_32_xpm, true},
    {IDM_MATCHING_PAREN, "Match", "Go to matching paren", system_search_16_xpm,
     system_search_32_xpm, true},
    {IDM_TOP_SEXPR, "Top", "Go to top S-expr", go_top_16_xpm, go_top_32_xpm, false},
    {IDM_HIGHER_SEXPR, "Up", "Go to higher S-expr", go_up_16_xpm, go_up_32_xpm, false},
    {IDM_PREVIOUS_SEXPR, "Previous", "Go to previous S-expr", go_previous_16_xpm,
     go_previous_32_xpm, false},
    {IDM_NEXT_SEXPR, "Next", "Go to next S-expr", go_next_16_xpm, go_next_32_xpm, false},
    {IDM_RUN_GO, "Start", "Start script", media_playback_start_16_xpm, media_playback_start_32_xpm,
     true},
    {IDM_RUN_STOP, "Stop", "Stop script", media_playback_stop_16_xpm, media_playback_stop_32_xpm,
     false},
};

}  // namespace

// The list points into the static array, which lives as long as the program, so callers may keep
// it and iterate it with range-for; nothing is allocated or freed. std::size takes the count from
// the table at compile time (19 rows), so adding a row needs no other change here.
ToolList Tools() {
    return {kTools, std::size(kTools)};
}

// With large true the 32-pixel image is used, otherwise the 16-pixel one. Each call builds a new
// wxBitmap by parsing that row's XPM data.
wxBitmap ToolBitmap(const ToolSpec& tool, bool large) {
    return wxBitmap(large ? tool.largeImage : tool.smallImage);
}
