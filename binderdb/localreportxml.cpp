#include "binderdb/localreportxml.h"

#include <mutex>
#include <utility>

namespace {

// Made on first use: the case library installs its writer while the shared
// library's globals are still being made, in an order between files that
// nothing fixes.
struct CWriterSlot {
    std::mutex mutex;
    std::shared_ptr<ILocalReportXmlWriter> writer;
};

CWriterSlot& Slot() {
    static CWriterSlot slot;
    return slot;
}

}  // namespace

void SetLocalReportXmlWriter(std::shared_ptr<ILocalReportXmlWriter> writer) {
    CWriterSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.writer = std::move(writer);
}

std::shared_ptr<ILocalReportXmlWriter> GetLocalReportXmlWriter() {
    CWriterSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.writer;
}
