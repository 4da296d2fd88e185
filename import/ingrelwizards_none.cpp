// The build without the import wizard: no factory, so the create exports
// answer 0 and the host says the wizard is not available.
#include "import/ingrelwizards.h"

void RegisterIngrelWizards(STXIngrelWizards&) {}
