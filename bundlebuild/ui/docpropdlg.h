// The document properties dialog of a bundle document is the content
// wizards' exported CDocPropDlg (libwizard.so): title, type, author and
// recipient (editable lists of remembered values), Bates start and end, a
// date that may be switched off, and the OCR choice (a choice only where
// the request allows it, for image documents). A read-only request shows
// the fields without letting them change.
//
// RunDocPropertiesDialog is what the program installs as the document UI
// controller's dialog: it builds the dialog from the request, runs it
// through the program's modal hook and fills the result after OK.
//
// Threads: the user-interface thread.
#pragma once

#include "bundlebuild/docctlr.h"
#include "contentwizard/ui/propertydialogs.h"
#include "adapters/ui/modal.h"

#include <memory>

class QWidget;

// The dialog for a request, opened (its controls filled) but not shown.
// The request's lists must outlive it.
std::unique_ptr<CDocPropDlg> MakeDocPropertiesDialog(const cui::CDocPropDlgRequest& request,
                                                     QWidget* parent = nullptr);

// The fields of a dialog as they stand.
cui::CDocPropDlgResult GetDocPropertiesResult(CDocPropDlg& dialog);

// True after OK, with result filled.
bool RunDocPropertiesDialog(const cui::CDocPropDlgRequest& request, cui::CDocPropDlgResult& result);
