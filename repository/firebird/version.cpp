#include "repository/firebird/version.h"

float Version()
{
    return 9.0f;
}
