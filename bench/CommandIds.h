// The workbench's own command and control identifiers. They are fixed numbers: menus,
// tools and the two text controls carry them.
#pragma once

enum {
    IDM_AUTO_LOAD_LAST = 20000,
    IDM_AUTO_WRAP = 20001,
    IDM_SELECT_FONT = 20002,
    IDM_SPLIT_VERTICAL = 20003,
    IDM_SPLIT_HORIZONTAL = 20004,
    IDM_SHOW_SCRIPT = 20005,
    IDM_SHOW_OUTPUT = 20006,
    IDM_SMALL_ICONS = 20007,
    IDM_LARGE_ICONS = 20008,
    IDM_MATCHING_PAREN = 20009,
    IDM_TOP_SEXPR = 20010,
    IDM_HIGHER_SEXPR = 20011,
    IDM_PREVIOUS_SEXPR = 20012,
    IDM_NEXT_SEXPR = 20013,
    IDM_RUN_GO = 20014,
    IDM_RUN_STOP = 20015,
    IDC_SCRIPT_TEXT = 20016,
    IDC_OUTPUT_TEXT = 20017,
    IDM_NEXT_ERROR = 20018,
    IDM_PREVIOUS_ERROR = 20019,
    IDM_FILE_RELOAD = 20020,  // the Reload button of the notice line
    // ---- plots ----
    IDM_SHOW_PLOTS = 20030,
};

// ---- evaluating one piece of the script (run/RunEvaluate.cpp) ----
enum {
    IDM_RUN_EVALUATE = 20220,
    IDM_SHOW_VALUE = 20221,
};

// ---- help while writing (help/, bench/StatusBar.cpp): a range of their own ----
enum {
    IDM_GO_TO_LINE = 20100,
    IDM_HELP_REFERENCE = 20101,
    IDM_COMPLETE_NAME = 20102,
    IDC_COMPLETION_LIST = 20103,
    IDC_COMPLETION_PAUSE = 20104,
    IDC_DEFINITIONS_PAUSE = 20105,
    IDC_REFERENCE_WAIT = 20106,
};

// ---- indentation (bench/IndentCommands.cpp): a range of their own ----
enum {
    IDM_REINDENT = 20200,
    IDM_REINDENT_ALL = 20201,
    IDM_AUTO_INDENT = 20202,
};

// ---- everyday editing: comment lines, replace, recent scripts ----
enum {
    IDM_COMMENT_LINES = 20210,
    IDM_OPEN_RECENT = 20211,  // the File menu's submenu item
};
