/*
 * Passes a host's modal hook to the library's SetModalHook and returns its answer.
 */
#include "contentwizard/ui/wizardhost.h"

ModalHook SetWizardModalHook(ModalHook hook)
{
    return SetModalHook(std::move(hook));
}
