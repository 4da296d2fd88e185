// CaseMap's automation classes as reached here: each class is a D-Bus
// service named after its ProgID ("Casemap.App", "Casemap.LinkedApplication",
// ...) on the session bus. Creating an instance calls CreateInstance(class
// id, interface id) on the service's "/" object (interface
// "Casemap.ClassFactory"), which answers with the instance's object path;
// the instance's slots are methods of the interface named after the COM
// interface ("Casemap.ISourcedFact"); Release() on "Casemap.IUnknown" gives
// it back. An interface pointer handed to CaseMap goes as the instance's
// object path. Texts cross as UTF-8, converted from and to Windows-1252.
#pragma once

#include "foundation/lstring.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace tallis::bus {

struct ClassInfo {
    const char* progId;     // the D-Bus service name
    const char* interface;  // "ISourcedFact"
    const char* classId;
    const char* interfaceId;
};

struct Instance {
    QString service;
    QString interface;  // the full D-Bus interface name
    QString path;
};

enum class Created { Failed, NoPointer, Loaded };

// Creates an instance of the class; out holds it only for Loaded.
Created CreateInstance(const ClassInfo& info, std::unique_ptr<Instance>& out);
// Gives the instance back and forgets it (nothing when out is empty).
void Release(std::unique_ptr<Instance>& instance);

// A call that can wait on the user (CaseMap's own dialog).
inline constexpr int kUserTimeoutMs = 24 * 60 * 60 * 1000;

// One slot call; true when CaseMap answered without an error. reply gets
// the answer's arguments.
bool Call(const Instance& instance, const char* method, const QVariantList& args, QVariantList* reply = nullptr,
          int timeoutMs = -1);

// An interface pointer as CaseMap takes it.
QVariant Pointer(const Instance* instance);
QString ToBus(const QVFC::LString& ansi);
QVFC::LString FromBus(const QString& text);
// A text argument of a slot.
QVariant Text(const QVFC::LString& ansi);

}  // namespace tallis::bus
