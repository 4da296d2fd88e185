// The stamps of documents' wheel rows files ("n.idx"), looked at by helper
// threads ahead of a query's pairings. A first pairing over many documents
// checks each document's wheel file before its places are used; one stat
// after another, those checks were a third of such a query. The helpers
// start with the query and look while it opens its tables and reads its
// rows; the pairing takes each document's stamp as it comes to it, or
// looks itself at a file no helper is done with. A stamp is only ever one
// looked at after the look began.
//
// The helpers are a few threads of the process, started when first wanted
// and parked between looks: a thread started for each query cost more
// than the looks it took off the query.
#pragma once

#include "search/wordplaces.h"

#include <cstdint>
#include <memory>
#include <vector>

class CWheelStampLook {
public:
    // Starts looking at the files of docs (ascending, without repeats) in
    // the folder open at folderFd (O_PATH will do; the helpers look through
    // a descriptor of their own), on at most helpers threads. When none
    // can help, the files are looked at as they are taken.
    CWheelStampLook(int folderFd, std::vector<uint32_t> docs, unsigned helpers);
    ~CWheelStampLook();
    CWheelStampLook(const CWheelStampLook&) = delete;
    CWheelStampLook& operator=(const CWheelStampLook&) = delete;

    // False when doc is not one of the documents; otherwise its file's
    // stamp (found false when there is none): a helper's look when done,
    // or else one taken here through the folder open at folderFd (a look
    // under way is not waited for).
    bool Take(uint32_t doc, int folderFd, bool& found, wordplaces::SFileStamp& stamp);
    // The helpers take no further file, and a look under way is waited
    // for; what they looked at stays.
    void Stop();

    struct SShared;

private:
    std::shared_ptr<SShared> m_shared;
};
