// The resource id table keeps the numbers the program's menus, stored
// settings and other editions use: each name against its number, written
// out here on purpose.
#include "adapters/ui/cmdids.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct IdCase {
    const char* name;
    int value;     // the table's constant
    int expected;  // the number the program has always used
    bool command;  // false for icons, dialogs, controls and window ids
};

const IdCase kIds[] = {
        {"ID_FILE_NEW", ID_FILE_NEW, 57600, true},
        {"ID_FILE_SAVE", ID_FILE_SAVE, 57603, true},
        {"ID_FILE_SAVE_AS", ID_FILE_SAVE_AS, 57604, true},
        {"ID_FILE_PRINT_SETUP", ID_FILE_PRINT_SETUP, 57606, true},
        {"ID_FILE_PRINT", ID_FILE_PRINT, 57607, true},
        {"ID_FILE_PRINT_PREVIEW", ID_FILE_PRINT_PREVIEW, 57609, true},
        {"ID_EDIT_CLEAR", ID_EDIT_CLEAR, 57632, true},
        {"ID_EDIT_COPY", ID_EDIT_COPY, 57634, true},
        {"ID_EDIT_CUT", ID_EDIT_CUT, 57635, true},
        {"ID_EDIT_PASTE", ID_EDIT_PASTE, 57637, true},
        {"ID_EDIT_UNDO", ID_EDIT_UNDO, 57643, true},
        {"ID_APP_EXIT", ID_APP_EXIT, 57665, true},
        {"ID_HELP", ID_HELP, 57670, true},
        {"ID_NEXT_PANE", ID_NEXT_PANE, 57680, true},
        {"ID_PREV_PANE", ID_PREV_PANE, 57681, true},
        {"AFX_IDW_TOOLBAR", AFX_IDW_TOOLBAR, 59392, false},
        {"AFX_IDW_PANE_FIRST", AFX_IDW_PANE_FIRST, 59648, false},
        {"AFX_IDW_PANE_FIRST + 1", AFX_IDW_PANE_FIRST + 1, 59649, false},
        {"ID_IMAGE_ZOOMOUT", ID_IMAGE_ZOOMOUT, 1431, true},
        {"ID_IMAGE_FITTOWIDTH", ID_IMAGE_FITTOWIDTH, 1433, true},
        {"ID_IMAGE_BESTFIT", ID_IMAGE_BESTFIT, 1434, true},
        {"ID_HELP_CONTENTS", ID_HELP_CONTENTS, 1437, true},
        {"ID_IMAGE_PREVIOUSPAGE", ID_IMAGE_PREVIOUSPAGE, 1438, true},
        {"ID_IMAGE_NEXTPAGE", ID_IMAGE_NEXTPAGE, 1439, true},
        {"ID_IMAGE_FIRSTPAGE", ID_IMAGE_FIRSTPAGE, 1440, true},
        {"ID_IMAGE_LASTPAGE", ID_IMAGE_LASTPAGE, 1441, true},
        {"ID_IMAGE_ROTATEPAGE", ID_IMAGE_ROTATEPAGE, 1442, true},
        {"ID_IMAGE_ZOOMIN", ID_IMAGE_ZOOMIN, 1443, true},
        {"ID_IMAGE_ROTATELEFT", ID_IMAGE_ROTATELEFT, 1444, true},
        {"ID_IMAGE_ROTATERIGHT", ID_IMAGE_ROTATERIGHT, 1445, true},
        {"ID_IMAGE_ROTATE180", ID_IMAGE_ROTATE180, 1446, true},
        {"ID_IMAGE_SELECT", ID_IMAGE_SELECT, 1447, true},
        {"ID_IMAGE_SELECTMODE", ID_IMAGE_SELECTMODE, 1448, true},
        {"ID_IMAGE_ZOOMPERCENT", ID_IMAGE_ZOOMPERCENT, 1449, true},
        {"ID_IMAGE_PAGENUMBER", ID_IMAGE_PAGENUMBER, 1450, true},
        {"ID_IMAGE_SELECTZOOM", ID_IMAGE_SELECTZOOM, 1453, true},
        {"ID_IMAGE_DOCUMENTPROPERTIES", ID_IMAGE_DOCUMENTPROPERTIES, 1456, true},
        {"ID_WINDOW_CLOSE_ALL", ID_WINDOW_CLOSE_ALL, 32771, true},
        {"ID_WINDOW_CLOSE_ALL_BUT_THIS", ID_WINDOW_CLOSE_ALL_BUT_THIS, 32772, true},
        {"ID_TX_PAGESETUP_FULL", ID_TX_PAGESETUP_FULL, 32790, true},
        {"ID_TX_PAGESETUP_CONDENSED", ID_TX_PAGESETUP_CONDENSED, 32791, true},
        {"ID_TX_PAGESETUP_WORDINDEX", ID_TX_PAGESETUP_WORDINDEX, 32792, true},
        {"ID_TX_PAGESETUP_COVERPAGE", ID_TX_PAGESETUP_COVERPAGE, 33070, true},
        {"ID_TX_PAGESETUP_ERRATA", ID_TX_PAGESETUP_ERRATA, 33071, true},
        {"ID_TX_PREVIEW_FULL", ID_TX_PREVIEW_FULL, 32793, true},
        {"ID_TX_PREVIEW_CONDENSED", ID_TX_PREVIEW_CONDENSED, 32814, true},
        {"ID_TX_PREVIEW_WORDINDEX", ID_TX_PREVIEW_WORDINDEX, 32815, true},
        {"ID_TX_PREVIEW_COVERPAGE", ID_TX_PREVIEW_COVERPAGE, 33068, true},
        {"ID_TX_PREVIEW_ERRATA", ID_TX_PREVIEW_ERRATA, 33069, true},
        {"ID_TX_PRINT_FULL", ID_TX_PRINT_FULL, 32816, true},
        {"ID_TX_PRINT_CONDENSED", ID_TX_PRINT_CONDENSED, 32797, true},
        {"ID_TX_PRINT_WORDINDEX", ID_TX_PRINT_WORDINDEX, 32798, true},
        {"ID_TX_PRINT_COVERPAGE", ID_TX_PRINT_COVERPAGE, 33062, true},
        {"ID_TX_PRINT_ERRATA", ID_TX_PRINT_ERRATA, 33063, true},
        {"ID_DOC_PREVIEW_FULL", ID_DOC_PREVIEW_FULL, 32975, true},
        {"ID_DOC_PREVIEW_CONDENSED", ID_DOC_PREVIEW_CONDENSED, 32976, true},
        {"ID_DOC_PRINT_FULL", ID_DOC_PRINT_FULL, 32977, true},
        {"ID_DOC_PRINT_CONDENSED", ID_DOC_PRINT_CONDENSED, 32978, true},
        {"ID_DOC_PAGESETUP_FULL", ID_DOC_PAGESETUP_FULL, 32979, true},
        {"ID_DOC_PAGESETUP_CONDENSED", ID_DOC_PAGESETUP_CONDENSED, 32980, true},
        {"ID_SAVE_TX_PARVEX", ID_SAVE_TX_PARVEX, 33017, true},
        {"ID_SAVE_TX_ASCII", ID_SAVE_TX_ASCII, 33018, true},
        {"ID_SAVE_TX_RTF", ID_SAVE_TX_RTF, 33019, true},
        {"ID_SAVE_TX_XML", ID_SAVE_TX_XML, 33020, true},
        {"ID_SAVE_TX_PTF", ID_SAVE_TX_PTF, 33037, true},
        {"ID_SAVE_TX_SBF", ID_SAVE_TX_SBF, 33058, true},
        {"ID_SAVE_TX_MDB", ID_SAVE_TX_MDB, 33059, true},
        {"ID_SAVE_DOC_PEX", ID_SAVE_DOC_PEX, 33021, true},
        {"ID_SAVE_DOC_NATIVE", ID_SAVE_DOC_NATIVE, 33022, true},
        {"ID_SAVE_DOC_IMAGE", ID_SAVE_DOC_IMAGE, 33023, true},
        {"ID_SAVE_BUNDLE_PARVEX", ID_SAVE_BUNDLE_PARVEX, 32877, true},
        {"ID_SAVE_BUNDLE_RARIDUVUV", ID_SAVE_BUNDLE_RARIDUVUV, 32879, true},
        {"ID_SAVE_BUNDLE_QEF", ID_SAVE_BUNDLE_QEF, 32880, true},
        {"ID_SAVE_BUNDLE_SBF", ID_SAVE_BUNDLE_SBF, 32875, true},
        {"ID_SAVE_BUNDLE_MDB", ID_SAVE_BUNDLE_MDB, 32876, true},
        {"ID_BUNDLE_SAVE", ID_BUNDLE_SAVE, 32987, true},
        {"ID_BUNDLE_PROPERTIES", ID_BUNDLE_PROPERTIES, 32870, true},
        {"ID_QV_FILE_OPEN", ID_QV_FILE_OPEN, 32869, true},
        {"ID_ADD_TX_FROM_FILE", ID_ADD_TX_FROM_FILE, 32887, true},
        {"ID_ADD_TX_FROM_MANAGER", ID_ADD_TX_FROM_MANAGER, 32881, true},
        {"ID_ADD_DOC_FROM_FILE", ID_ADD_DOC_FROM_FILE, 32885, true},
        {"ID_ADD_BUNDLE", ID_ADD_BUNDLE, 32886, true},
        {"ID_ADD_BUNDLE_FROM_QUOVELLA", ID_ADD_BUNDLE_FROM_QUOVELLA, 33061, true},
        {"ID_UPDATE_TX_FROM_MANAGER", ID_UPDATE_TX_FROM_MANAGER, 32888, true},
        {"ID_UPDATE_TX_FROM_FILE", ID_UPDATE_TX_FROM_FILE, 32889, true},
        {"ID_FIND", ID_FIND, 32946, true},
        {"ID_FIND_NEXT", ID_FIND_NEXT, 32931, true},
        {"ID_FIND_PREVIOUS", ID_FIND_PREVIOUS, 32930, true},
        {"ID_EDIT_GOTO", ID_EDIT_GOTO, 32844, true},
        {"ID_EDIT_PROPERTIES", ID_EDIT_PROPERTIES, 32845, true},
        {"ID_VIEW_WORD_INDEX", ID_VIEW_WORD_INDEX, 33024, true},
        {"ID_VIDEO_PLAYER", ID_VIDEO_PLAYER, 33025, true},
        {"ID_VIEW_TX_COVERPAGE", ID_VIEW_TX_COVERPAGE, 33055, true},
        {"ID_VIEW_BUNDLE_COVERPAGE", ID_VIEW_BUNDLE_COVERPAGE, 32846, true},
        {"ID_VIEW_ERRATA_SHEET", ID_VIEW_ERRATA_SHEET, 32847, true},
        {"ID_VIEW_SIGNATURE", ID_VIEW_SIGNATURE, 32848, true},
        {"ID_TX_ZOOM_IN", ID_TX_ZOOM_IN, 33026, true},
        {"ID_TX_ZOOM_OUT", ID_TX_ZOOM_OUT, 33027, true},
        {"ID_TX_ZOOM_CUSTOM", ID_TX_ZOOM_CUSTOM, 33028, true},
        {"ID_IMAGE_ZOOM_CUSTOM", ID_IMAGE_ZOOM_CUSTOM, 32982, true},
        {"ID_IMAGE_ACTUAL_SIZE", ID_IMAGE_ACTUAL_SIZE, 32860, true},
        {"ID_TOOLS_OPTIONS", ID_TOOLS_OPTIONS, 32864, true},
        {"ID_SCHEDULE_REPORTER", ID_SCHEDULE_REPORTER, 33030, true},
        {"ID_HELP_TOPICS", ID_HELP_TOPICS, 33050, true},
        {"ID_HELP_ABOUT", ID_HELP_ABOUT, 33031, true},
        {"ID_TX_PROPERTIES", ID_TX_PROPERTIES, 33047, true},
        {"ID_TX_SAVE_AS", ID_TX_SAVE_AS, 32929, true},
        {"ID_TX_PRINT", ID_TX_PRINT, 32927, true},
        {"ID_TX_PRINT_PREVIEW", ID_TX_PRINT_PREVIEW, 32938, true},
        {"ID_TX_PLAY_VIDEO", ID_TX_PLAY_VIDEO, 32921, true},
        {"ID_ZOOM_COMBO", ID_ZOOM_COMBO, 32956, true},
        {"ID_ZOOM_STEP_IN", ID_ZOOM_STEP_IN, 32852, true},
        {"ID_ZOOM_STEP_OUT", ID_ZOOM_STEP_OUT, 32853, true},
        {"ID_MEDIASYNC", ID_MEDIASYNC, 32957, true},
        {"ID_LINK", ID_LINK, 32958, true},
        {"ID_TX_LINK_SELECTION", ID_TX_LINK_SELECTION, 32962, true},
        {"ID_TX_UNLINK", ID_TX_UNLINK, 32963, true},
        {"ID_TX_UNLINK_ALL", ID_TX_UNLINK_ALL, 32964, true},
        {"ID_DOC_PROPERTIES", ID_DOC_PROPERTIES, 33048, true},
        {"ID_FIT_HEIGHT", ID_FIT_HEIGHT, 32932, true},
        {"ID_FIT_WIDTH", ID_FIT_WIDTH, 32933, true},
        {"ID_NATIVE_SIZE", ID_NATIVE_SIZE, 32934, true},
        {"ID_PREVIOUS_PAGE", ID_PREVIOUS_PAGE, 32935, true},
        {"ID_NEXT_PAGE", ID_NEXT_PAGE, 32936, true},
        {"ID_PAGE_BOX", ID_PAGE_BOX, 32974, true},
        {"ID_NAVTREE_OPEN", ID_NAVTREE_OPEN, 32912, true},
        {"ID_TX_OPEN", ID_TX_OPEN, 32955, true},
        {"ID_TX_DELETE", ID_TX_DELETE, 33051, true},
        {"ID_TX_RESERVED", ID_TX_RESERVED, 32954, true},
        {"ID_DOC_DELETE", ID_DOC_DELETE, 33052, true},
        {"ID_LINKEDDOC_OPEN", ID_LINKEDDOC_OPEN, 32988, true},
        {"ID_LINKEDDOC_DELETE", ID_LINKEDDOC_DELETE, 32894, true},
        {"ID_LINKEDDOC_PROPERTIES", ID_LINKEDDOC_PROPERTIES, 32895, true},
        {"ID_LINK_OPEN", ID_LINK_OPEN, 32973, true},
        {"ID_LINK_UNLINK", ID_LINK_UNLINK, 32967, true},
        {"ID_LINK_UNLINK_ALL", ID_LINK_UNLINK_ALL, 32968, true},
        {"ID_SORT_BY_TITLE", ID_SORT_BY_TITLE, 32909, true},
        {"ID_SORT_BY_DATE", ID_SORT_BY_DATE, 32910, true},
        {"ID_SORT_BY_REVERSE_DATE", ID_SORT_BY_REVERSE_DATE, 32911, true},
        {"ID_VIDEO_PLAY", ID_VIDEO_PLAY, 32940, true},
        {"ID_VIDEO_PAUSE", ID_VIDEO_PAUSE, 32941, true},
        {"ID_VIDEO_STOP", ID_VIDEO_STOP, 32942, true},
        {"ID_VIDEO_FULLSCREEN", ID_VIDEO_FULLSCREEN, 32944, true},
        {"ID_VIDEO_CLOSE", ID_VIDEO_CLOSE, 32945, true},
        {"ID_VIDEO_MUTE", ID_VIDEO_MUTE, 32950, true},
        {"ID_VIDEO_POSITION", ID_VIDEO_POSITION, 33032, true},
        {"ID_VIDEO_VOLUME", ID_VIDEO_VOLUME, 33033, true},
        {"ID_CLIP_NEW", ID_CLIP_NEW, 33038, true},
        {"ID_CLIP_REMOVE", ID_CLIP_REMOVE, 33039, true},
        {"ID_CLIP_PLAY", ID_CLIP_PLAY, 33040, true},
        {"IDI_SORT_POPUP", IDI_SORT_POPUP, 32939, false},
        {"ID_VIDEO_UNMUTED_IMAGE", ID_VIDEO_UNMUTED_IMAGE, 32943, false},
        {"IDI_IMAGE_ZOOMIN", IDI_IMAGE_ZOOMIN, 32983, false},
        {"IDI_IMAGE_ZOOMOUT", IDI_IMAGE_ZOOMOUT, 32984, false},
        {"IDI_IMAGE_ROTATELEFT", IDI_IMAGE_ROTATELEFT, 32985, false},
        {"IDI_IMAGE_ROTATERIGHT", IDI_IMAGE_ROTATERIGHT, 32986, false},
        {"IDD_DOC_PROPERTIES", IDD_DOC_PROPERTIES, 33060, false},
        {"IDD_SIG_RECIPIENTS", IDD_SIG_RECIPIENTS, 33042, false},
        {"IDC_SIG_RECIPIENTS_LIST", IDC_SIG_RECIPIENTS_LIST, 33043, false},
        {"IDC_SIG_RECIPIENTS_EXPLANATION", IDC_SIG_RECIPIENTS_EXPLANATION, 33044, false},
        {"IDC_SIGNATURE_VERIFY", IDC_SIGNATURE_VERIFY, 33039, false},
        {"IDC_SIGNATURE_CERTIFICATE", IDC_SIGNATURE_CERTIFICATE, 33040, false},
        {"IDC_ARCHIVE_FILE", IDC_ARCHIVE_FILE, 33036, false},
        {"IDC_BROWSE", IDC_BROWSE, 33037, false},
        {"IDC_VIEW", IDC_VIEW, 33038, false},
        {"IDD_CREATE_CLIP", IDD_CREATE_CLIP, 3602, false},
        {"IDC_CLIP_DESCRIPTION", IDC_CLIP_DESCRIPTION, 33041, false},
        {"IDC_CLIP_LIST", IDC_CLIP_LIST, 1025, false},
};

TEST(CommandIds, EachNameKeepsItsNumber)
{
    for (const IdCase& id : kIds)
        EXPECT_EQ(id.value, id.expected) << id.name;
}

// Two commands on one number would run each other's handlers.
TEST(CommandIds, NoTwoCommandsShareANumber)
{
    std::map<int, std::string> seen;
    for (const IdCase& id : kIds) {
        if (!id.command)
            continue;
        const auto [it, fresh] = seen.emplace(id.value, id.name);
        EXPECT_TRUE(fresh) << id.name << " and " << it->second << " are both " << id.value;
    }
}

}  // namespace
