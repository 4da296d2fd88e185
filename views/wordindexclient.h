// The word index's engine of a bundle item, as the viewer's finds ask for
// it: from the program's word index manager, built on first use.
//
// Threads: the user-interface thread (the manager's).
#pragma once

#include "search/searchsd.h"

#include <memory>
#include <string>

// Kind 1 a transcript, 2 an image document (its package's OCR text), 3 to
// 5 a native document. folder: the bundle's search-files folder; id: the
// content id text, the name the item's index is kept under; path: the
// item's file as stored (converted by the manager). Null when the index
// cannot be built or opened (logged).
std::shared_ptr<CSearchSD> WordIndexSearchClient(const std::string& folder, const std::string& id, int kind,
                                                 const std::string& path);

// Whether the item's index is being built on a thread of its own now (the
// word index column asked for it): a find then says so rather than wait.
bool WordIndexBeingBuilt(const std::string& id);

// The same for a bundle item the bundle manager knows: its search-files
// folder and its exhibit file from the open bundle. Null without a bundle
// manager.
std::shared_ptr<CSearchSD> BundleExhibitSearchClient(const std::string& id, int kind);
