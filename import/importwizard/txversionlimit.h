// The bundle description as the open page checks it before an import:
// CVersionLimitBundle, a read-only CBundle that names a document of the
// first bundle formats "Deprecated" so that it is never taken as a bundle,
// and CheckImportBundle, the decisions the page takes on such a document
// (refusals with their messages, the transcripts it holds, the one picked
// for an update).
//
// Qt-free. Nothing here writes: the description is the user's file and is
// only read. Texts are Windows-1252 as the bundle model's. Threads: one
// document, one thread.
#pragma once

#include "bundle/bundleview.h"

#include <cstdint>
#include <string>

class CVersionLimitBundle : public CBundle {
public:
    // Opens the description at path read-only.
    explicit CVersionLimitBundle(const std::string& path);
    ~CVersionLimitBundle() override;

    // "Deprecated" for a Bundle naming "bundle2001_12_12.dtd" or a
    // BundleIndex naming "bundleindex2001_12_11.dtd" (in any case) in its
    // document type text; else the name.
    std::string FilterDocTypeName(const std::string& docTypeText, const std::string& name) override;

    // Loaded, and its root is a Bundle (by its document type, or by the root
    // element's name when it declares none).
    bool IsBundleDocument() const;
    // Why the last load failed, trimmed: the parse reason or the size
    // refusal; a sharing violation becomes the locked-file text. Empty when
    // nothing is known.
    std::string GetErrorText() const;
};

// The text shown in place of a sharing violation.
inline constexpr char kBundleLockedText[] =
    "The file is locked. For example, someone else may be importing the file at the same time.";

enum class EBundleCheck {
    kOk,            // go on: transcripts counted (and one chosen for an update)
    kBadBundle,     // not loaded or not a bundle: status "BADBUNDLE"
    kOldExhibits,   // holds BundleExhibit elements: status "BADBUNDLE"
    kNoMatch,       // update from a package: the updated transcript is not in it
    kTooMany,       // update: more than one transcript
};

struct STXBundleCheck {
    EBundleCheck result = EBundleCheck::kBadBundle;
    // The text to show for every result but kOk.
    std::string message;
    // The number of BundleTranscript elements (after an update's match, 1).
    int32_t transcriptCount = 0;
    // Update with one transcript left: it was matched by GUID or name.
    bool matched = false;
    // Update with one transcript left: its locator path (resolved against
    // the bundle's folder when relative) and its GUID.
    std::string transcriptPath;
    std::string transcriptGuid;
};

// Checks the description at path for an import (update false) or an update
// (update true; fromPackage when it was unpacked from a bundle package, and
// the GUID and name of the transcript being updated, compared without case).
STXBundleCheck CheckImportBundle(const std::string& path, bool update, bool fromPackage,
                                 const std::string& updateGuid, const std::string& updateName);
