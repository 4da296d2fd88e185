// What a host of libwizard.so may set in the library's own copies of the
// window libraries: the modal hook its dialogs and wizards run through
// (adapters/ui/modal.h), so that a host's tests can answer them.
#pragma once

#include "contentwizard/wizard_export.h"
#include "adapters/ui/modal.h"

// Sets the library's modal hook; the one before is answered.
WIZARD_EXPORT ModalHook SetWizardModalHook(ModalHook hook);
