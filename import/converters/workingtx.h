// The working transcript a conversion or a repagination writes: its pages
// go through the page writer into a lump file of a private folder, and the
// finished file at the target is a whole, unprotected transcript that the
// wizard's previews and the next steps open like any other; the target is
// replaced only when it is complete. Threads: one at a time.
#pragma once

#include "transcript/txwriter.h"
#include "util/xtemp.h"

#include <memory>
#include <string>

class CWorkingTranscript {
public:
    // False (error state set) when the folder or the lump file cannot be
    // made.
    bool Create(const std::string& target);
    CTXWriteFile& Writer() { return m_writer; }
    bool IsOpen() const { return m_open; }
    // Finishes the lump file and puts the transcript at the target.
    bool Finish();
    // Gives up: the target is not touched.
    void Abandon();

private:
    std::unique_ptr<CTempFolder> m_folder;
    CTXWriteFile m_writer;
    std::string m_target;
    std::string m_lump;
    bool m_open = false;
};
