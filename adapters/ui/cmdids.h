// The program's resource ids: commands of menus, toolbars, accelerators and
// message maps, and the few icon, dialog and control ids that share their
// numbering. Each id is defined here once; windows name them, never the
// number. The numbers are kept as they are: stored settings, menus of other
// editions and peers sending commands depend on them.
//
// Header-only and Qt-free, so any folder may include it.
#pragma once

// Framework commands.
inline constexpr int ID_FILE_NEW = 57600;
// Framework values match MFC's own, which sit from 57344 up. The program's own numbers here end at
// 33071, so a new command given a number above 57343 could collide with one the framework handles
// itself.
inline constexpr int ID_FILE_SAVE = 57603;
inline constexpr int ID_FILE_SAVE_AS = 57604;
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_EDIT_CLEAR = 57632;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_APP_EXIT = 57665;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;
// This is the id of a child window, not a command: MFC finds a frame's main toolbar by it, so it
// belongs in window look-ups and not in a message map's command entries.
inline constexpr int AFX_IDW_TOOLBAR = 59392;
// The first of a frame's panes; the ones after it count up from here.
inline constexpr int AFX_IDW_PANE_FIRST = 59648;

// Exhibit image view.
inline constexpr int ID_IMAGE_ZOOMOUT = 1431;
inline constexpr int ID_IMAGE_FITTOWIDTH = 1433;
inline constexpr int ID_IMAGE_BESTFIT = 1434;
// A help command sits inside the image numbers, so a range test from 1431 to 1456 meant for the
// image view would also catch 1437.
inline constexpr int ID_HELP_CONTENTS = 1437;
inline constexpr int ID_IMAGE_PREVIOUSPAGE = 1438;
inline constexpr int ID_IMAGE_NEXTPAGE = 1439;
inline constexpr int ID_IMAGE_FIRSTPAGE = 1440;
inline constexpr int ID_IMAGE_LASTPAGE = 1441;
inline constexpr int ID_IMAGE_ROTATEPAGE = 1442;
inline constexpr int ID_IMAGE_ZOOMIN = 1443;
inline constexpr int ID_IMAGE_ROTATELEFT = 1444;
inline constexpr int ID_IMAGE_ROTATERIGHT = 1445;
inline constexpr int ID_IMAGE_ROTATE180 = 1446;
inline constexpr int ID_IMAGE_SELECT = 1447;
inline constexpr int ID_IMAGE_SELECTMODE = 1448;
inline constexpr int ID_IMAGE_ZOOMPERCENT = 1449;
inline constexpr int ID_IMAGE_PAGENUMBER = 1450;
inline constexpr int ID_IMAGE_SELECTZOOM = 1453;
inline constexpr int ID_IMAGE_DOCUMENTPROPERTIES = 1456;

// Windows and tabs.
inline constexpr int ID_WINDOW_CLOSE_ALL = 32771;
// From 32771 up the numbers no longer fit a signed 16-bit integer: 32772 held in a short reads
// back as -32764 and matches nothing here. Keep ids in an int or an unsigned 16-bit word; the
// largest here, 59648, still fits the latter.
inline constexpr int ID_WINDOW_CLOSE_ALL_BUT_THIS = 32772;

// File > Page Setup, Print Preview and Print of a transcript.
inline constexpr int ID_TX_PAGESETUP_FULL = 32790;
inline constexpr int ID_TX_PAGESETUP_CONDENSED = 32791;
inline constexpr int ID_TX_PAGESETUP_WORDINDEX = 32792;
// Cover page and errata lie far from the three kinds above, so page setup cannot be handled as one
// range: 32790 to 33071 would take in save, edit and view commands as well.
inline constexpr int ID_TX_PAGESETUP_COVERPAGE = 33070;
inline constexpr int ID_TX_PAGESETUP_ERRATA = 33071;
inline constexpr int ID_TX_PREVIEW_FULL = 32793;
// No fixed offset leads from one action to another. Full goes from page setup 32790 to preview
// 32793, a step of 3, while condensed goes from 32791 to 32814, a step of 23. Map each kind by
// name.
inline constexpr int ID_TX_PREVIEW_CONDENSED = 32814;
inline constexpr int ID_TX_PREVIEW_WORDINDEX = 32815;
inline constexpr int ID_TX_PREVIEW_COVERPAGE = 33068;
inline constexpr int ID_TX_PREVIEW_ERRATA = 33069;
// Full is numbered above condensed and word index here, so the order of the names is not the order
// of the numbers.
inline constexpr int ID_TX_PRINT_FULL = 32816;
inline constexpr int ID_TX_PRINT_CONDENSED = 32797;
inline constexpr int ID_TX_PRINT_WORDINDEX = 32798;
inline constexpr int ID_TX_PRINT_COVERPAGE = 33062;
inline constexpr int ID_TX_PRINT_ERRATA = 33063;

// File > Page Setup, Print Preview and Print of a document.
inline constexpr int ID_DOC_PREVIEW_FULL = 32975;
// For documents, condensed is full plus one in preview, print and page setup alike, a pattern the
// transcript ids above do not follow.
inline constexpr int ID_DOC_PREVIEW_CONDENSED = 32976;
inline constexpr int ID_DOC_PRINT_FULL = 32977;
inline constexpr int ID_DOC_PRINT_CONDENSED = 32978;
inline constexpr int ID_DOC_PAGESETUP_FULL = 32979;
inline constexpr int ID_DOC_PAGESETUP_CONDENSED = 32980;

// File > Save As.
inline constexpr int ID_SAVE_TX_PARVEX = 33017;
inline constexpr int ID_SAVE_TX_ASCII = 33018;
inline constexpr int ID_SAVE_TX_RTF = 33019;
inline constexpr int ID_SAVE_TX_XML = 33020;
// PTF, SBF and MDB stand outside the run 33017 to 33020 of the other transcript formats, and 33021
// to 33023 are already document formats. The value 33037 is also that of IDC_BROWSE, so the two
// cannot both be case labels in one switch.
inline constexpr int ID_SAVE_TX_PTF = 33037;
inline constexpr int ID_SAVE_TX_SBF = 33058;
inline constexpr int ID_SAVE_TX_MDB = 33059;
inline constexpr int ID_SAVE_DOC_PEX = 33021;
inline constexpr int ID_SAVE_DOC_NATIVE = 33022;
inline constexpr int ID_SAVE_DOC_IMAGE = 33023;
inline constexpr int ID_SAVE_BUNDLE_PARVEX = 32877;
inline constexpr int ID_SAVE_BUNDLE_RARIDUVUV = 32879;
inline constexpr int ID_SAVE_BUNDLE_QEF = 32880;
// The bundle formats run from 32875 to 32880 in a different order than listed, with 32878 given to
// no id here.
inline constexpr int ID_SAVE_BUNDLE_SBF = 32875;
inline constexpr int ID_SAVE_BUNDLE_MDB = 32876;
inline constexpr int ID_BUNDLE_SAVE = 32987;
inline constexpr int ID_BUNDLE_PROPERTIES = 32870;

// File > Open, Add and Update.
inline constexpr int ID_QV_FILE_OPEN = 32869;
inline constexpr int ID_ADD_TX_FROM_FILE = 32887;
inline constexpr int ID_ADD_TX_FROM_MANAGER = 32881;
inline constexpr int ID_ADD_DOC_FROM_FILE = 32885;
inline constexpr int ID_ADD_BUNDLE = 32886;
inline constexpr int ID_ADD_BUNDLE_FROM_QUOVELLA = 33061;
inline constexpr int ID_UPDATE_TX_FROM_MANAGER = 32888;
inline constexpr int ID_UPDATE_TX_FROM_FILE = 32889;

// Edit.
inline constexpr int ID_FIND = 32946;
inline constexpr int ID_FIND_NEXT = 32931;
// Previous comes before next in number, and ID_FIND is not beside them, so code stepping by id
// plus or minus one would go the wrong way.
inline constexpr int ID_FIND_PREVIOUS = 32930;
inline constexpr int ID_EDIT_GOTO = 32844;
inline constexpr int ID_EDIT_PROPERTIES = 32845;

// View.
inline constexpr int ID_VIEW_WORD_INDEX = 33024;
inline constexpr int ID_VIDEO_PLAYER = 33025;
inline constexpr int ID_VIEW_TX_COVERPAGE = 33055;
inline constexpr int ID_VIEW_BUNDLE_COVERPAGE = 32846;
inline constexpr int ID_VIEW_ERRATA_SHEET = 32847;
inline constexpr int ID_VIEW_SIGNATURE = 32848;
inline constexpr int ID_TX_ZOOM_IN = 33026;
inline constexpr int ID_TX_ZOOM_OUT = 33027;
inline constexpr int ID_TX_ZOOM_CUSTOM = 33028;
// The image prefix does not place an id in the 1431 to 1456 block: this one and the actual size
// command below are numbered among the 32771 and later ids.
inline constexpr int ID_IMAGE_ZOOM_CUSTOM = 32982;
inline constexpr int ID_IMAGE_ACTUAL_SIZE = 32860;

// Tools and Help.
inline constexpr int ID_TOOLS_OPTIONS = 32864;
inline constexpr int ID_SCHEDULE_REPORTER = 33030;
inline constexpr int ID_HELP_TOPICS = 33050;
inline constexpr int ID_HELP_ABOUT = 33031;

// Transcript window and its toolbar.
inline constexpr int ID_TX_PROPERTIES = 33047;
inline constexpr int ID_TX_SAVE_AS = 32929;
inline constexpr int ID_TX_PRINT = 32927;
inline constexpr int ID_TX_PRINT_PREVIEW = 32938;
inline constexpr int ID_TX_PLAY_VIDEO = 32921;
inline constexpr int ID_ZOOM_COMBO = 32956;
// Stepping the zoom has its own numbers, apart from ID_TX_ZOOM_IN (33026) and ID_IMAGE_ZOOMIN
// (1443); a handler mapped to one is not reached by the others.
inline constexpr int ID_ZOOM_STEP_IN = 32852;
inline constexpr int ID_ZOOM_STEP_OUT = 32853;
inline constexpr int ID_MEDIASYNC = 32957;
inline constexpr int ID_LINK = 32958;
inline constexpr int ID_TX_LINK_SELECTION = 32962;
inline constexpr int ID_TX_UNLINK = 32963;
inline constexpr int ID_TX_UNLINK_ALL = 32964;

// Document window and its toolbar.
inline constexpr int ID_DOC_PROPERTIES = 33048;
inline constexpr int ID_FIT_HEIGHT = 32932;
inline constexpr int ID_FIT_WIDTH = 32933;
inline constexpr int ID_NATIVE_SIZE = 32934;
inline constexpr int ID_PREVIOUS_PAGE = 32935;
// Distinct from ID_IMAGE_NEXTPAGE (1439), so a window that is to answer both needs an entry for
// each.
inline constexpr int ID_NEXT_PAGE = 32936;
inline constexpr int ID_PAGE_BOX = 32974;

// Navigation tree context menus.
inline constexpr int ID_NAVTREE_OPEN = 32912;
inline constexpr int ID_TX_OPEN = 32955;
inline constexpr int ID_TX_DELETE = 33051;
inline constexpr int ID_TX_RESERVED = 32954;
inline constexpr int ID_DOC_DELETE = 33052;
inline constexpr int ID_LINKEDDOC_OPEN = 32988;
inline constexpr int ID_LINKEDDOC_DELETE = 32894;
inline constexpr int ID_LINKEDDOC_PROPERTIES = 32895;
inline constexpr int ID_LINK_OPEN = 32973;
// Unlinking from this menu is a different command from ID_TX_UNLINK (32963), and the same holds
// for the two unlink-all ids, 32968 and 32964.
inline constexpr int ID_LINK_UNLINK = 32967;
inline constexpr int ID_LINK_UNLINK_ALL = 32968;
inline constexpr int ID_SORT_BY_TITLE = 32909;
// The three sort orders are consecutive, 32909 to 32911, so they can serve as one range, for
// instance as a radio group in a menu. ID_NAVTREE_OPEN follows directly at 32912, which leaves no
// room to add a fourth at the end.
inline constexpr int ID_SORT_BY_DATE = 32910;
inline constexpr int ID_SORT_BY_REVERSE_DATE = 32911;

// Video window and media clips.
inline constexpr int ID_VIDEO_PLAY = 32940;
inline constexpr int ID_VIDEO_PAUSE = 32941;
inline constexpr int ID_VIDEO_STOP = 32942;
inline constexpr int ID_VIDEO_FULLSCREEN = 32944;
inline constexpr int ID_VIDEO_CLOSE = 32945;
inline constexpr int ID_VIDEO_MUTE = 32950;
inline constexpr int ID_VIDEO_POSITION = 33032;
inline constexpr int ID_VIDEO_VOLUME = 33033;
// The three clip commands have the same values as IDC_VIEW, IDC_SIGNATURE_VERIFY and
// IDC_SIGNATURE_CERTIFICATE. A number alone therefore does not tell them apart; the window that
// receives it does.
inline constexpr int ID_CLIP_NEW = 33038;
inline constexpr int ID_CLIP_REMOVE = 33039;
inline constexpr int ID_CLIP_PLAY = 33040;

// Icons.
inline constexpr int IDI_SORT_POPUP = 32939;
// An icon despite its command-like prefix, numbered between stop (32942) and full screen (32944),
// so a range over the video commands would include it.
inline constexpr int ID_VIDEO_UNMUTED_IMAGE = 32943;
inline constexpr int IDI_IMAGE_ZOOMIN = 32983;
inline constexpr int IDI_IMAGE_ZOOMOUT = 32984;
inline constexpr int IDI_IMAGE_ROTATELEFT = 32985;
inline constexpr int IDI_IMAGE_ROTATERIGHT = 32986;

// Dialogs and their controls.
inline constexpr int IDD_DOC_PROPERTIES = 33060;
inline constexpr int IDD_SIG_RECIPIENTS = 33042;
inline constexpr int IDC_SIG_RECIPIENTS_LIST = 33043;
inline constexpr int IDC_SIG_RECIPIENTS_EXPLANATION = 33044;
// Control ids need to be unique just within their own dialog, which is how 33039 can also be
// ID_CLIP_REMOVE. A dialog that forwards its control notifications as commands would set off the
// clip command instead.
inline constexpr int IDC_SIGNATURE_VERIFY = 33039;
inline constexpr int IDC_SIGNATURE_CERTIFICATE = 33040;
inline constexpr int IDC_ARCHIVE_FILE = 33036;
inline constexpr int IDC_BROWSE = 33037;
inline constexpr int IDC_VIEW = 33038;
inline constexpr int IDD_CREATE_CLIP = 3602;
inline constexpr int IDC_CLIP_DESCRIPTION = 33041;
// Both this and the clip dialog's 3602 lie below the 32771 block, while the description field is
// at 33041, so the ids of clip controls form no range.
inline constexpr int IDC_CLIP_LIST = 1025;
