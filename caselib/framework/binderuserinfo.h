// The current user of the open case, as the case library asks about it:
// registered in the object registry under IBinderUserInfo while a case is
// open (the case-open code registers its user record there).
#pragma once

#include "base/objectregistry.h"
#include "foundation/lident.h"

#include <cstdint>
#include <memory>
#include <string>

class IBinderUserInfo : public ObjReg::CRegisteredObjectBase {
public:
    IBinderUserInfo() { AddType(); }
    ~IBinderUserInfo() override = default;

    virtual int32_t GetUserId() const = 0;
    // The record's own identifier; empty when it has none.
    virtual QVFC::LIdent GetUserIdent() const = 0;
    virtual std::string GetUserName() const = 0;
    // 5 for the built-in local user.
    virtual int32_t GetUserType() const = 0;
    // 0 to 5; 5 for the built-in local user. Level 2 may create items and
    // change its own, level 3 may change other users' items.
    virtual int32_t GetAccessLevel() const = 0;
    // Whether the user's role grants the permission of that code ("PED").
    virtual bool HasRolePermission(const std::string& code) const = 0;
};
