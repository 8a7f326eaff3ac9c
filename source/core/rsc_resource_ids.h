// Named resource ids and ranges, read by the code and by the build-time resource
// checker, which verifies that every resource listed in rsc_required exists and that
// the texts declaring argument kinds match their formats.
#pragma once

#include <cstdint>

#include "tv_types.h"

// String lists.
constexpr int16_t RSC_LIST_ERROR_ACTIONS = 162;      // 1 save, 2 open
constexpr int16_t RSC_LIST_ERROR_MGR = 150;          // entry 1: the missing-text format
constexpr int16_t RSC_LIST_FORMAT_NAMES = 412, RSC_FILE_KIND_ICON_BASE = 300;  // files: names of the built-in formats that are no file kind; small icon 300 + kind
constexpr int16_t RSC_LIST_FILE_KIND_NAMES = 410, RSC_LIST_FILE_KIND_EXTENSIONS = 411, RSC_FILE_KIND_FREF_BASE = 400, RSC_PROGRAM_BUNDLE = 128, RSC_TEXT_RECENT_PLACES = 15160, RSC_TEXT_FURTHER_PLACE = 15161, RSC_TEXT_COMPUTER = 15162, RSC_TEXT_PROGRAM_FOLDER = 15163;  // files: kind names and extensions (by kind), 'FREF' 400 + kind, 'BNDL', folder names

constexpr int16_t RSC_LIST_DOCUMENT_NAMES = 710;  // 0 untitled base, 1 Save As prompt
constexpr int32_t RSC_TEXT_PREFERENCES_FILE = 15043, RSC_TEXT_RESUME_FILE = 15044, RSC_TEXT_READ_ONLY_TITLE = 15099, RSC_TEXT_READ_ONLY_SAVE = 15101, RSC_TEXT_TEMPLATES_FOLDER = 15151, RSC_TEXT_PREFERENCES_DAMAGED = 15091, RSC_TEXT_PREFERENCES_FILE_DAMAGED = 15088, RSC_TEXT_RESUME_FILE_DAMAGED = 15089, RSC_TEXT_SETTINGS_FOLDER_NOT_WRITABLE = 15090;  // documents
constexpr int16_t RSC_LIST_UNITS_NAMES = 2360;  // 0 the factor 1.0, 1 any other
constexpr int16_t RSC_DIALOG_PREFERENCES = 2350, RSC_DIALOG_FILTER_OPTIONS = 2360, RSC_LIST_EXPORT_GROUP_TITLES = 2060;  // format dialogs: templates; export group titles (0 picture size, 1 frames)
constexpr int16_t RSC_DIALOG_EXPORT = 2500, RSC_ALERT_EXPORT_FRAME_RANGE = 254;  // the export dialog; its frame-range alert (^0 the field, ^1 and ^2 the bounds), with its item list of the same id
constexpr int16_t RSC_TEXT_PREFERENCE_PAGE_UNITS = 18000, RSC_TEXT_PREFERENCE_PAGE_WINDOWS = 18001, RSC_TEXT_PREFERENCE_PAGE_GENERAL = 18002, RSC_TEXT_PREFERENCE_PAGE_JOINT_NAMES = 18003;  // documents: preference page names
constexpr int16_t RSC_PREFERENCE_PAGE_UNITS = 2351, RSC_PREFERENCE_PAGE_WINDOWS = 2352, RSC_PREFERENCE_PAGE_GENERAL = 2353, RSC_PREFERENCE_PAGE_JOINT_NAMES = 2354;  // documents: each page's icon and option-panel template
constexpr int16_t RSC_ICON_RECENT_PLACES = 426;  // documents: the recent places' icon where the system has none

// The shell: command names (5400 + command), the menus and their extended items
// ('MENU' and 'xmnu' 199 + menu number), the start-up file's name, the default
// palette-menu files (entries 4 and 5), the icon file of command 281.
constexpr int32_t RSC_COMMAND_NAME_BASE = 5400;
constexpr int16_t RSC_MENU_BASE = 199;
constexpr int32_t RSC_TEXT_STARTUP_FILE = 15105;
constexpr int16_t RSC_LIST_DEFAULT_FILES = 1510;
// The menus: the error list (1: no free menu number) and the first item of a
// document's submenu in the Window menu.
constexpr int16_t RSC_LIST_MENU_ERRORS = 200, RSC_LIST_MENU_ERRORS_INDEX_NO_FREE_NUMBER = 1;
constexpr int32_t RSC_TEXT_MENU_KIND_IN_NEW_WINDOW = 18007, RSC_TEXT_MENU_ABOUT = 18010, RSC_TEXT_MENU_DOCUMENTS = 18011;  // menus: a window kind opened in a new window, About, and the Open list's documents entry (%s a name)
constexpr int32_t RSC_TEXT_WINDOW_MENU_DOCUMENT_ALL = 17045;
// File commands and application dialogs: the program's name, the template dance's file
// name (in the templates folder 15151), the file browser's title, the refusal of a
// library outside the plug-ins folder, the Open dialog's choice of files (0 formats the
// program's name).
constexpr int32_t RSC_TEXT_APPLICATION_NAME = 18009, RSC_TEXT_TEMPLATE_DANCE = 15152, RSC_TEXT_FILE_BROWSER_TITLE = 17000, RSC_TEXT_PLUGIN_OUTSIDE_FOLDER = 15294;
// A file that could not be opened: its name, the format it looks like and the reason its
// reader gave; the same without a format.
constexpr int32_t RSC_TEXT_OPEN_FAILED = 15298, RSC_TEXT_OPEN_FAILED_UNKNOWN_FORMAT = 15299;
constexpr int16_t RSC_LIST_OPEN_MENU = 5833;

// Drawing: the application palette 'pltt', the pen patterns 'PAT#', the watch cursor 'CURS'.
constexpr int16_t RSC_PALETTE_APPLICATION = 0, RSC_PATTERN_LIST_PEN = 950, RSC_CURSOR_WATCH = 4;

// Texts.
constexpr int16_t RSC_TEXT_ERROR_FALLBACK = 15035;   // used with any arguments: no conversions
// Record images that cannot be read or written.
constexpr int16_t RSC_TEXT_RECORD_IMAGE_BEYOND_END = 15240, RSC_TEXT_RECORD_IMAGE_DAMAGED = 15241, RSC_TEXT_RECORD_IMAGE_ELEMENT_KIND = 15242, RSC_TEXT_RECORD_IMAGE_TOO_DEEP = 15243, RSC_TEXT_RECORD_IMAGE_CHILDREN = 15244, RSC_TEXT_RECORD_IMAGE_DEAD_KIND = 15245, RSC_TEXT_RECORD_IMAGE_SHARED_CYCLE = 15246;
constexpr int16_t RSC_TEXT_VERSION_TOO_OLD = 15093, RSC_TEXT_VERSION_WARNING = 15094;  // records: a document's version record (its message, the version)
constexpr int16_t RSC_TEXT_PART_OBJECT_DAMAGED = 15260, RSC_TEXT_SKIN_MESH_FACE_DAMAGED = 15261;  // skeleton: part objects and skin meshes that cannot be used (the face)
constexpr int32_t RSC_TEXT_GROUP_NAME_BASE = 15001, RSC_TEXT_FIGURES_FOLDER = 15030, RSC_TEXT_REFERENCE_FIGURE_FILE = 15031, RSC_TEXT_SKELETON_INFO_FILE = 15032, RSC_TEXT_NO_FIGURE = 15033, RSC_TEXT_USER_FIGURES_FOLDER_UNWRITABLE = 15034, RSC_TEXT_FIGURE_FILE_DAMAGED = 15037, RSC_TEXT_DANCE_PLAYING_NOT_RECORDED = 15036;
constexpr int32_t RSC_TEXT_FILTER_IMPORT_WORD = 15106, RSC_TEXT_FILTER_EXPORT_WORD = 15107;  // filters: the words after a filter's name in the import and export lists
constexpr int16_t RSC_LIST_SWIVEL = 3310;  // Swivel 3D models: 0 the blank-in-name alert (the name), 1-9 errors, 10-15 progress texts
constexpr int32_t RSC_TEXT_IMAGE_SIZE_DAMAGED = 15291, RSC_TEXT_IMAGE_UNREADABLE = 15292, RSC_TEXT_SKELETON_INFO_FORMAT_NAME = 15293;  // model files: an image that cannot be a figure (its name; the reason), the skeleton-info format's name
constexpr int32_t RSC_TEXT_IMAGE_FILE_NOT_WRITTEN = 16653;  // an image file that could not be written (its path; the reason)
constexpr int16_t RSC_LIST_DEFAULT_SELECTIONS = 3110;  // figures: the default joint selections' names; joint group names 15001 + group, the figures folder and its files, start-up and damaged-file messages
constexpr int32_t RSC_TEXT_DANCE_FILE_DAMAGED = 15280, RSC_TEXT_DANCE_VERSION_CREATED = 15097, RSC_TEXT_DANCE_VERSION_SAVED = 15096, RSC_TEXT_DANCE_VERSION_OLDEST_READER = 15095, RSC_TEXT_DANCE_WINDOW_TITLE_RECORDING = 15092;  // dances: a damaged dance file; the messages kept with a dance's version records (made by, last saved by, needs at least); a window's title while it is recorded
constexpr int32_t RSC_TEXT_STANCE_PALETTE_FILE_DAMAGED = 15281;  // stance palettes: a damaged palette file
constexpr int32_t RSC_TEXT_PALETTE_MENU_FILE_DAMAGED = 15282, RSC_TEXT_EXAMPLES_FOLDER = 15102, RSC_TEXT_TUTORIALS_FOLDER = 15103, RSC_TEXT_PALETTE_MENU_CLOSE = 17027;  // palette menus: a damaged palette-menu file; the folders beside the program made into menus; the Close item (the menu's name)
constexpr int16_t RSC_LIST_PALETTE_MENU_ITEMS = 1410;  // palette menus: Add, Remove, Close of the menu of a document kind (1410 + kind); 1410/3 the divider
constexpr int32_t RSC_TEXT_DANCER_FIGURE_FILE_MISSING = 15283, RSC_TEXT_DANCER_FIGURE_UNFIT = 15284;  // dancers: a figure file that cannot be found (its name, the dancer's name); no figure fits the keys (the dancer's name)
constexpr int32_t RSC_TEXT_COPY_NOTE_FIRST = 17041, RSC_TEXT_COPY_NOTE_LAST = 17042;  // dance edits: the notes at the first and last frame of a copied range (%s where it was copied from)
constexpr int32_t RSC_TEXT_SOUNDTRACKS_FOLDER = 15150, RSC_TEXT_SOUNDTRACK_NOT_PLAYED = 15296, RSC_TEXT_NO_AUDIO_DEVICE = 15297;  // playback: the soundtracks folder beside the program; a soundtrack that cannot be played (its name, the reason); no audio device
constexpr int16_t RSC_TEXT_WALK_HEIGHT_INVALID = 15270, RSC_TEXT_WALK_GAIT_VALUE_INVALID = 15271, RSC_TEXT_WALK_PARAMETER_VALUE_INVALID = 15272, RSC_TEXT_WALK_PARAMETER_ORDER_INVALID = 15273;  // walk generator: refused heights, gait values, parameter values and orders
constexpr int32_t RSC_TEXT_API_FACES_REFUSED = 15520, RSC_TEXT_API_SHAPE_TOO_LARGE = 15521, RSC_TEXT_API_AXIS_REFUSED = 15522, RSC_TEXT_API_JOINTS_TOO_MANY = 15523, RSC_TEXT_API_PARENT_REFUSED = 15524;  // plug-in API: faces refused for a corner outside their points or a face without corners; a shape with more points than a part object holds; an axis outside 0..2 (the axis); a skeleton that already has 32,767 joints; a joint linked under itself or a descendant
constexpr int32_t RSC_TEXT_TEXTURE_FOLDER = 17011, RSC_TEXT_PIXMAP_SIZE_DAMAGED = 15360, RSC_TEXT_PIXMAP_ROW_BYTES_SHORT = 15361, RSC_TEXT_PIXMAP_FILE_NAME_REFUSED = 15362;  // pixmaps: the texture folder beside the program; a stored picture dropped for a size that does not match its pixels; pixels offered with rows shorter than the picture's; a remembered picture file name that is not a plain name (the name)
constexpr int16_t RSC_LIST_WALK_PARAMETER_NAMES = 3610, RSC_LIST_WALK_PARAMETER_UNITS = 3611;  // walk generator: the six parameter names; units names of time, velocity (a format with the length units name) and step frequency
constexpr int16_t RSC_LIST_WALK_STATUS = 3460;  // walk generator: the status window's action names (walking, start step, stop step) and its title
constexpr int16_t RSC_LIST_WINDOW_KIND_HIDE_SHOW = 761; constexpr int32_t RSC_TEXT_WINDOW_KIND_NAME_BASE = 15045, RSC_WINDOW_KIND_COUNT = 42;  // view windows: hide/show texts of a kind (0 while hidden, 1 while shown, %s the kind name); kind names 15045 + kind
constexpr int16_t RSC_ALERT_VALUE_TOO_LARGE = 250, RSC_ALERT_VALUE_TOO_SMALL = 251, RSC_ALERT_NOT_A_NUMBER = 252, RSC_ALERT_NOT_A_WHOLE_NUMBER = 253;  // dialogs: alerts of the validated number fields (^0 the field name, ^1 the limit), each with its item list of the same id
constexpr int16_t RSC_ICON_POPUP_ARROW = 2200; constexpr int32_t RSC_TEXT_PROGRAM_NAME = 2210;  // dialogs: the pop-up arrow ('SICN'); the program's name as notifications show it ('STR ')
constexpr int16_t RSC_TEXT_SIMPLE_VIEW_NAME_BASE = 18020;  // views: the names of the simple 3D views 0-5 and of a free rotation (6) ('STR ' 18020 + view)
constexpr int32_t RSC_HELP_STRING_BASE = 20000, RSC_HELP_STRING_CHILD_BASE = 20004, RSC_HELP_STRING_KIND_BLOCK = 200;  // views: help texts ('STR '), 200 ids per view kind: the root's four (name, description, disabled reason, topic), then four per child in child order

struct rsc_required_type {
    uint32_t type;
    int16_t id;
    int16_t min_entries;   // string lists: at least this many entries
};

// Error classes' expert lists; the user list of each is the next id.
inline constexpr int16_t rsc_error_class_lists[] = {300, 450, 500, 150, 350, 400, 550,
                                                    250, 950, 700, 850, 750, 800, 2700};

inline constexpr rsc_required_type rsc_required[] = {
    {fourcc("STR#"), 300, 131}, {fourcc("STR#"), 301, 34},
    {fourcc("STR#"), 450, 1},   {fourcc("STR#"), 451, 1},
    {fourcc("STR#"), 500, 1},   {fourcc("STR#"), 501, 1},
    {fourcc("STR#"), 150, 5},   {fourcc("STR#"), 151, 5},
    {fourcc("STR#"), 350, 1},   {fourcc("STR#"), 351, 1},
    {fourcc("STR#"), 400, 5},   {fourcc("STR#"), 401, 5},
    {fourcc("STR#"), 550, 2},   {fourcc("STR#"), 551, 1},
    {fourcc("STR#"), 250, 2},   {fourcc("STR#"), 251, 1},
    {fourcc("STR#"), 950, 1},   {fourcc("STR#"), 951, 1},
    {fourcc("STR#"), 700, 7},   {fourcc("STR#"), 701, 7},
    {fourcc("STR#"), 850, 5},   {fourcc("STR#"), 851, 2},
    {fourcc("STR#"), 750, 3},   {fourcc("STR#"), 751, 2},
    {fourcc("STR#"), 800, 5},   {fourcc("STR#"), 801, 1},
    {fourcc("STR#"), 2700, 2},  {fourcc("STR#"), 2701, 2},
    {fourcc("STR#"), 162, 3},
    {fourcc("STR#"), 412, 12},
    {fourcc("STR#"), 410, 21}, {fourcc("STR#"), 411, 21}, {fourcc("STR "), 15160, 0}, {fourcc("STR "), 15161, 0}, {fourcc("STR "), 15162, 0}, {fourcc("STR "), 15163, 0},
    {fourcc("STR#"), 710, 2}, {fourcc("STR "), 15043, 0}, {fourcc("STR "), 15044, 0}, {fourcc("STR "), 15099, 0}, {fourcc("STR "), 15101, 0}, {fourcc("STR "), 15151, 0}, {fourcc("STR "), 15091, 0}, {fourcc("STR "), RSC_TEXT_PREFERENCES_FILE_DAMAGED, 0}, {fourcc("STR "), RSC_TEXT_RESUME_FILE_DAMAGED, 0}, {fourcc("STR "), RSC_TEXT_SETTINGS_FOLDER_NOT_WRITABLE, 0}, {fourcc("STR#"), 2360, 2}, {fourcc("DITL"), RSC_DIALOG_PREFERENCES, 0}, {fourcc("DITL"), RSC_DIALOG_FILTER_OPTIONS, 0}, {fourcc("STR#"), RSC_LIST_EXPORT_GROUP_TITLES, 2}, {fourcc("DITL"), RSC_DIALOG_EXPORT, 0}, {fourcc("ALRT"), RSC_ALERT_EXPORT_FRAME_RANGE, 0}, {fourcc("DITL"), RSC_ALERT_EXPORT_FRAME_RANGE, 0}, {fourcc("DITL"), RSC_PREFERENCE_PAGE_UNITS, 0}, {fourcc("DITL"), RSC_PREFERENCE_PAGE_WINDOWS, 0}, {fourcc("DITL"), RSC_PREFERENCE_PAGE_GENERAL, 0}, {fourcc("DITL"), RSC_PREFERENCE_PAGE_JOINT_NAMES, 0}, {fourcc("STR "), RSC_COMMAND_NAME_BASE + 111, 0}, {fourcc("DITL"), 4100, 0}, {fourcc("STR "), 17029, 0}, {fourcc("STR "), 17030, 0}, {fourcc("STR "), 17031, 0}, {fourcc("STR "), RSC_COMMAND_NAME_BASE + 210, 0},
    {fourcc("STR "), RSC_TEXT_PREFERENCE_PAGE_UNITS, 0}, {fourcc("STR "), RSC_TEXT_PREFERENCE_PAGE_WINDOWS, 0}, {fourcc("STR "), RSC_TEXT_PREFERENCE_PAGE_GENERAL, 0}, {fourcc("STR "), RSC_TEXT_PREFERENCE_PAGE_JOINT_NAMES, 0},
    {fourcc("STR "), RSC_TEXT_ERROR_FALLBACK, 0},
    {fourcc("pltt"), RSC_PALETTE_APPLICATION, 0}, {fourcc("PAT#"), RSC_PATTERN_LIST_PEN, 0}, {fourcc("CURS"), RSC_CURSOR_WATCH, 0},
    {fourcc("STR "), RSC_TEXT_RECORD_IMAGE_BEYOND_END, 0}, {fourcc("STR "), RSC_TEXT_RECORD_IMAGE_DAMAGED, 0}, {fourcc("STR "), RSC_TEXT_RECORD_IMAGE_ELEMENT_KIND, 0}, {fourcc("STR "), RSC_TEXT_RECORD_IMAGE_TOO_DEEP, 0}, {fourcc("STR "), RSC_TEXT_RECORD_IMAGE_CHILDREN, 0}, {fourcc("STR "), RSC_TEXT_RECORD_IMAGE_DEAD_KIND, 0}, {fourcc("STR "), RSC_TEXT_RECORD_IMAGE_SHARED_CYCLE, 0},
    {fourcc("STR "), RSC_TEXT_VERSION_TOO_OLD, 0}, {fourcc("STR "), RSC_TEXT_VERSION_WARNING, 0},
    {fourcc("MENU"), RSC_MENU_BASE + 1, 2}, {fourcc("MENU"), RSC_MENU_BASE + 2, 23}, {fourcc("MENU"), RSC_MENU_BASE + 3, 28}, {fourcc("MENU"), RSC_MENU_BASE + 7, 24},
    {fourcc("STR "), RSC_TEXT_MENU_KIND_IN_NEW_WINDOW, 0}, {fourcc("STR "), RSC_TEXT_MENU_ABOUT, 0}, {fourcc("STR "), RSC_TEXT_MENU_DOCUMENTS, 0}, {fourcc("STR#"), RSC_LIST_MENU_ERRORS, 2}, {fourcc("STR "), RSC_COMMAND_NAME_BASE + 11, 0}, {fourcc("STR "), RSC_COMMAND_NAME_BASE + 12, 0},
    {fourcc("STR "), RSC_TEXT_FIGURES_FOLDER, 0}, {fourcc("STR "), RSC_TEXT_REFERENCE_FIGURE_FILE, 0}, {fourcc("STR "), RSC_TEXT_SKELETON_INFO_FILE, 0}, {fourcc("STR "), RSC_TEXT_NO_FIGURE, 0}, {fourcc("STR "), RSC_TEXT_USER_FIGURES_FOLDER_UNWRITABLE, 0}, {fourcc("STR "), RSC_TEXT_FIGURE_FILE_DAMAGED, 0}, {fourcc("STR "), RSC_TEXT_DANCE_PLAYING_NOT_RECORDED, 0}, {fourcc("STR#"), RSC_LIST_DEFAULT_SELECTIONS, 8},
    {fourcc("STR "), RSC_TEXT_PART_OBJECT_DAMAGED, 0}, {fourcc("STR "), RSC_TEXT_SKIN_MESH_FACE_DAMAGED, 0},
    {fourcc("STR "), RSC_TEXT_FILTER_IMPORT_WORD, 0}, {fourcc("STR "), RSC_TEXT_FILTER_EXPORT_WORD, 0}, {fourcc("STR#"), RSC_LIST_SWIVEL, 16}, {fourcc("STR "), RSC_TEXT_IMAGE_SIZE_DAMAGED, 0}, {fourcc("STR "), RSC_TEXT_IMAGE_UNREADABLE, 0}, {fourcc("STR "), RSC_TEXT_IMAGE_FILE_NOT_WRITTEN, 0}, {fourcc("STR "), RSC_TEXT_SKELETON_INFO_FORMAT_NAME, 0},
    {fourcc("STR "), RSC_TEXT_COPY_NOTE_FIRST, 0}, {fourcc("STR "), RSC_TEXT_COPY_NOTE_LAST, 0},
    {fourcc("STR "), RSC_TEXT_WALK_HEIGHT_INVALID, 0}, {fourcc("STR "), RSC_TEXT_WALK_GAIT_VALUE_INVALID, 0}, {fourcc("STR "), RSC_TEXT_WALK_PARAMETER_VALUE_INVALID, 0}, {fourcc("STR "), RSC_TEXT_WALK_PARAMETER_ORDER_INVALID, 0},
    {fourcc("STR "), RSC_TEXT_SOUNDTRACKS_FOLDER, 0}, {fourcc("STR "), RSC_TEXT_SOUNDTRACK_NOT_PLAYED, 0}, {fourcc("STR "), RSC_TEXT_NO_AUDIO_DEVICE, 0},
    {fourcc("STR "), RSC_TEXT_API_FACES_REFUSED, 0}, {fourcc("STR "), RSC_TEXT_API_SHAPE_TOO_LARGE, 0}, {fourcc("STR "), RSC_TEXT_API_AXIS_REFUSED, 0}, {fourcc("STR "), RSC_TEXT_API_JOINTS_TOO_MANY, 0}, {fourcc("STR "), RSC_TEXT_API_PARENT_REFUSED, 0},
    {fourcc("STR "), RSC_TEXT_TEXTURE_FOLDER, 0}, {fourcc("STR "), RSC_TEXT_PIXMAP_SIZE_DAMAGED, 0}, {fourcc("STR "), RSC_TEXT_PIXMAP_ROW_BYTES_SHORT, 0}, {fourcc("STR "), RSC_TEXT_PIXMAP_FILE_NAME_REFUSED, 0},
    {fourcc("STR#"), RSC_LIST_WALK_PARAMETER_NAMES, 6}, {fourcc("STR#"), RSC_LIST_WALK_PARAMETER_UNITS, 6}, {fourcc("STR#"), RSC_LIST_WALK_STATUS, 4}, {fourcc("STR#"), 3750, 3},
    {fourcc("ALRT"), RSC_ALERT_VALUE_TOO_LARGE, 0}, {fourcc("ALRT"), RSC_ALERT_VALUE_TOO_SMALL, 0}, {fourcc("ALRT"), RSC_ALERT_NOT_A_NUMBER, 0}, {fourcc("ALRT"), RSC_ALERT_NOT_A_WHOLE_NUMBER, 0},
    {fourcc("DITL"), RSC_ALERT_VALUE_TOO_LARGE, 0}, {fourcc("DITL"), RSC_ALERT_VALUE_TOO_SMALL, 0}, {fourcc("DITL"), RSC_ALERT_NOT_A_NUMBER, 0}, {fourcc("DITL"), RSC_ALERT_NOT_A_WHOLE_NUMBER, 0},
    {fourcc("SICN"), RSC_ICON_POPUP_ARROW, 0}, {fourcc("STR "), RSC_TEXT_PROGRAM_NAME, 0},
    {fourcc("STR "), RSC_TEXT_APPLICATION_NAME, 0}, {fourcc("STR "), RSC_TEXT_TEMPLATE_DANCE, 0}, {fourcc("STR "), RSC_TEXT_FILE_BROWSER_TITLE, 0}, {fourcc("STR "), RSC_TEXT_PLUGIN_OUTSIDE_FOLDER, 0}, {fourcc("STR "), RSC_TEXT_OPEN_FAILED, 0}, {fourcc("STR "), RSC_TEXT_OPEN_FAILED_UNKNOWN_FORMAT, 0}, {fourcc("STR#"), RSC_LIST_OPEN_MENU, 9},
    {fourcc("ALRT"), 602, 0}, {fourcc("ALRT"), 603, 0}, {fourcc("ALRT"), 606, 0}, {fourcc("ALRT"), 610, 0}, {fourcc("ALRT"), 611, 0}, {fourcc("ALRT"), 617, 0}, {fourcc("ALRT"), 618, 0}, {fourcc("ALRT"), 620, 0},
    {fourcc("DLOG"), 601, 0}, {fourcc("DLOG"), 605, 0}, {fourcc("DLOG"), 608, 0}, {fourcc("DLOG"), 613, 0}, {fourcc("DLOG"), 614, 0}, {fourcc("DLOG"), 615, 0}, {fourcc("DLOG"), 619, 0}, {fourcc("DLOG"), 631, 0}, {fourcc("DITL"), 1350, 0},
    {fourcc("STR#"), 1260, 6}, {fourcc("STR#"), 610, 1},
    {fourcc("STR "), RSC_TEXT_PALETTE_MENU_FILE_DAMAGED, 0}, {fourcc("STR "), RSC_TEXT_EXAMPLES_FOLDER, 0}, {fourcc("STR "), RSC_TEXT_TUTORIALS_FOLDER, 0}, {fourcc("STR "), RSC_TEXT_PALETTE_MENU_CLOSE, 0}, {fourcc("STR#"), RSC_LIST_PALETTE_MENU_ITEMS, 4}, {fourcc("STR#"), RSC_LIST_PALETTE_MENU_ITEMS + 1, 3},
    {fourcc("DLOG"), 3300, 0}, {fourcc("DITL"), 3300, 0}, {fourcc("DLOG"), 3253, 0}, {fourcc("DITL"), 3253, 0}, {fourcc("STR "), 17026, 0}, {fourcc("STR#"), 3260, 1},
    {fourcc("STR#"), 2960, 14}, {fourcc("STR#"), 2961, 8}, {fourcc("STR#"), 2950, 18}, {fourcc("ALRT"), 2950, 0}, {fourcc("DITL"), 2950, 0},  // command scripts
    {fourcc("STR#"), RSC_LIST_WINDOW_KIND_HIDE_SHOW, 2}, {fourcc("STR "), RSC_TEXT_WINDOW_KIND_NAME_BASE, 0}, {fourcc("STR "), RSC_TEXT_WINDOW_KIND_NAME_BASE + RSC_WINDOW_KIND_COUNT - 1, 0},
    {fourcc("ALRT"), 4551, 0}, {fourcc("DITL"), 4551, 0},
};
