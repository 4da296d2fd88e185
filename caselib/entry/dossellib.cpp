// libdossel.so's own unit: the case library's folders linked whole, and the
// services the library's lower layers take from above installed once, when
// the host loads the library.
#include "binderdb/ui/starannotationviewer.h"
#include "caselib/dossel_export.h"
#include "caselib/entry/audioplayer.h"
#include "caselib/entry/realtimeui.h"
#include "caselib/framework/defaultsorter.h"
#include "caselib/framework/replicationmonitor.h"
#include "caselib/reports/localreportxml.h"
#include "caselib/reports/percasemakers.h"
#include "caselib/reports/rasreportfiles.h"
#include "caselib/reports/reportevent.h"
#include "repository/manager/caselocations.h"
#include "repository/manager/caseprojectfile.h"
#include "repository/manager/ras/rasbuilder.h"
#include "repository/manager/rasbinderclient.h"

namespace {

struct CLibraryEntry {
    CLibraryEntry()
    {
        // Case project files through the repository's project file, local
        // cases in the user's case folder, network repositories through the
        // business layer's builder (direct or remote access), the query
        // sets' default orders, the report events the options controller
        // follows, and the word-index manager, report controller and
        // replication monitor of every case opened, the annotation and
        // report navigation XML of local cases, the hidden native viewer
        // that reads a research item's star marks, the files of the
        // reports an online case's server makes, the audio library's player
        // for the realtime audio channel, the realtime pieces' dialogs over
        // the host's windows, and the remote access client of online cases.
        NGRepos::InstallCaseProjectFiles();
        NGRepos::InstallPreferredCaseFolder();
        NGDBRAS::InstallNetworkFactoryBuilder();
        InstallDefaultSorter();
        InstallReportEventReader();
        bnd::InstallReportsPerCaseMakers();
        bnd::InstallLocalReportXmlWriter();
        InstallStarAnnotationViewer();
        bnd::InstallReplicationMonitorMaker();
        bnd::InstallRASReportFiles();
        InstallRealtimeAudioPlayer();
        InstallRealtimeUserInterface();
        NGRepos::InstallRASBinderClients();
    }
};

const CLibraryEntry g_entry;

}  // namespace
