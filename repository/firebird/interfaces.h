// Every repository interface of namespace QVDB, for hosts that use many.
#pragma once

#include "repository/firebird/entries.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/firebird/icontent.h"
#include "repository/firebird/idocument.h"
#include "repository/firebird/ientity.h"
#include "repository/firebird/ifactorybuilder.h"
#include "repository/firebird/iidentfactory.h"
#include "repository/firebird/ilog.h"
#include "repository/firebird/ipermission.h"
#include "repository/firebird/iquarrel.h"
#include "repository/firebird/irepository.h"
#include "repository/firebird/irole.h"
#include "repository/firebird/iservice.h"
#include "repository/firebird/isession.h"
#include "repository/firebird/iuser.h"
