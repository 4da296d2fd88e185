#include "util/xerrtexts.h"

#include <cstring>

namespace {

// Texts as the system has always shown them (spelling included).
const XErrMessageEntry kTable[] = {
    {"XERR_NONE",
     "An internal problem occurred (uncaught)."},
    {"XERR_BADCLIENT",
     "An internal problem occurred (magic number incorrect)."},
    {"XERR_CRITICAL",
     "The system is unstable.\n\nYou should save your work in a new file and close down as soon as possible."},
    {"XERR_OUTOFMEMORY",
     "Insufficient memory to perform requested operation.\n\nPlease close other windows or applications and try again."},
    {"XERR_CLPBDALREADYOPEN",
     "The clipboard is in use by another program."},
    {"XERR_CLPBDUNKNOWN",
     "The clipboard is not available at this time."},
    {"XERR_DDEGENERIC",
     "Unable to communicate with %s."},
    {"XERR_DEVICEHARDIO",
     "Drive \"%s\" is unwell."},
    {"XERR_DEVICEINVALID",
     "A problem occurred accessing \"%s\"."},
    {"XERR_DEVICEMEDIA",
     "The disk in drive \"%s\" is not valid."},
    {"XERR_DEVICENOTFOUND",
     "Drive \"%s\" could not be found."},
    {"XERR_DEVICENOTREADY",
     "Drive \"%s\" is not ready."},
    {"XERR_DEVICETEMPLIMIT",
     "Could not open temporary file."},
    {"XERR_DEVICEUNKNOWN",
     "A problem occurred accessing \"%s\"."},
    {"XERR_DEVICEWRONGVERSION",
     "Drive \"%s\" has no volume ID.\n\nEnsure that the disk has been formatted with DOS 4.0 or later."},
    {"XERR_EXECBADDLL",
     "One of the DLLs used by \"%s\" or associated application could not be loaded."},
    {"XERR_EXECBADEXEC",
     "File or associated application \"%s\" is invalid."},
    {"XERR_EXECBADVER",
     "Wrong windows version to run \"%s\" or associated application."},
    {"XERR_EXECCOMPRESSED",
     "\"%s\" or associated application is compressed."},
    {"XERR_EXECDIFFOS",
     "\"%s\" or associated application is not a windows program."},
    {"XERR_EXECDOS40",
     "\"%s\" or associated application requires DOS 4.0 or later."},
    {"XERR_EXECMULTDATA",
     "Cannot start a second instance of \"%s\" or associated application."},
    {"XERR_EXECREALMODE",
     "\"%s\" or associated application is an obsolete (real mode application)."},
    {"XERR_EXECSEPSEGS",
     "Could not load \"%s\" or associated application."},
    {"XERR_EXECSHAREDYNAMIC",
     "Could not access \"%s\" or associated application."},
    {"XERR_EXECUNKNOWNTYPE",
     "Unknown executable type found for \"%s\" or associated application."},
    {"XERR_EXEWIN32",
     "Win32 is required to run \"%s\" or associated application."},
    {"XERR_FINDEXEC",
     "I don't know how to open files of type \"%s\".  Try fixing the registry to point to the appropriate application."},
    {"XERR_FILEACCESSDENIED",
     "The file \"%s\" could not be accessed.\n\nIt may be in use by another application or user."},
    {"XERR_FILEBADHANDLE",
     "The file \"%s\" could not accessed.  Ensure the disk is not full or write-protected."},
    {"XERR_FILEBADPATH",
     "The path \"%s\" could not be found.\n\nEnsure that the path is correct."},
    {"XERR_FILEBADSEEK",
     "A problem was encountered accessing the file \"%s\".\n\nThere may be a hardware fault."},
    {"XERR_FILEDIRECTORYFULL",
     "The directory \"%s\" is full.\n\nPlease specify a different directory."},
    {"XERR_FILEDIRNOTEMPTY",
     "The directory \"%s\" is not empty.\n\nPlease remove all files from it before trying again."},
    {"XERR_FILEDIRORFILEEXIST",
     "Could not create directory \"%s\".\n\nA file or directory with this name already exists, or the disk is full."},
    {"XERR_FILEDISKFULL",
     "Drive %s is full.\n\nDelete some files from the drive, or specify a new drive and try again."},
    {"XERR_FILEENDOFFILE",
     "The end of the file \"%s\" was encountered."},
    {"XERR_FILEGENERIC",
     "A problem was encountered with \"%s\".\n\nIt may be read-only, already in use, or the disk may be full."},
    {"XERR_FILEHARDIO",
     "A hardware problem occurred whilst accessing \"%s\".\n\nCheck that drive \"%s\" is OK."},
    {"XERR_FILELOCKVIOLATION",
     "A lock violation occurred whilst accessing \"%s\".\n\nIt may be in use by another application or user."},
    {"XERR_FILEMUSTGETFIRST",
     "An internal problem occurred (no call to GetFirst)."},
    {"XERR_FILENOTFOUND",
     "The file \"%s\" could not be found.\n\nEnsure that the path and filename are correct."},
    {"XERR_FILEREMOVECURRENT",
     "Unable to remove \"%s\" as it is the current directory.\n\nChange to a different directory and try again."},
    {"XERR_FILESHAREVIOLATION",
     "A sharing violation occurred whilst accessing \"%s\".\n\nIt may be in use by another application or user."},
    {"XERR_FILETOOMANYOPEN",
     "Insufficient Windows resources to open \"%s\".\n\nPlease close other windows or applications and try again."},
    {"XERR_GDIBRUSH",
     "Insufficient brush resources to perform requested operation.\n\nPlease close other windows or applications and try again."},
    {"XERR_GDIDC",
     "Insufficient device contexts to perform requested operation.\n\nPlease close other windows or applications and try again."},
    {"XERR_GDIGENERIC",
     "Insufficient windows resources to perform requested operation.\n\nPlease close other windows or applications and try again."},
    {"XERR_GDIMETAFILE",
     "Insufficient metafile resources to perform requested operation.\n\nPlease close other windows or applications and try again."},
    {"XERR_GDIPALETTE",
     "Insufficient palette resources to perform requested operation.\n\nPlease close other windows or applications and try again."},
    {"XERR_GDIPEN",
     "Insufficient pen resources to perform requested operation.\n\nPlease close other windows or applications and try again."},
    {"XERR_GDIREGION",
     "Insufficient region resources to perform requested operation.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESACCELERATOR",
     "Could not load acclerator resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESBITMAP",
     "Could not load bitmap resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESCURSOR",
     "Could not load cursor resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESDATA",
     "Could not load data resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESDIALOG",
     "Could not load dialog resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESFONT",
     "Could not load font resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESFONTDIR",
     "Could not load font directory resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESGENERIC",
     "Insufficient windows resources to perform requested operation.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESICON",
     "Could not load icon resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESMENU",
     "Could not load menu resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_RESSTRING",
     "Could not load string resource.\n\nPlease close other windows or applications and try again."},
    {"XERR_STDHDRINVALID",
     "The file \"%s\" is not valid.\n\nEnsure that it has not been modified by another program."},
    {"XERR_STDHDRWRONGTYPE",
     "The file \"%s\" is not of the correct type.\n\nEnsure that is has not been modified by another program."},
    {"XERR_STDHDRWRONGVERSION",
     "The file \"%s\" is not of the correct version.\n\nEnsure that is has not been modified by another program."},
};

}  // namespace

const char* XErrBuiltInMessage(const char* code) {
    if (code == nullptr) {
        return nullptr;
    }
    for (const XErrMessageEntry& entry : kTable) {
        if (std::strcmp(entry.code, code) == 0) {
            return entry.text;
        }
    }
    return nullptr;
}

XErrMessageLookup XErrUseBuiltInMessages() {
    return XErrSetMessageLookup(&XErrBuiltInMessage);
}

const XErrMessageEntry* XErrBuiltInTable(size_t* count) {
    if (count != nullptr) {
        *count = sizeof(kTable) / sizeof(kTable[0]);
    }
    return kTable;
}
