/*
 * Has the factory table filled on first use, then shares it.
 */
#include "import/ingrelwizards.h"

const STXIngrelWizards& IngrelWizards()
{
    static const STXIngrelWizards wizards = [] {
        STXIngrelWizards made;
        RegisterIngrelWizards(made);
        return made;
    }();
    return wizards;
}
