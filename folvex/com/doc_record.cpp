#include "folvex/com/doc_record.h"

#include <map>
#include <mutex>

namespace folvex::com {
namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}
std::map<const void*, std::weak_ptr<SharedDocument>>& Table() {
  static std::map<const void*, std::weak_ptr<SharedDocument>> table;
  return table;
}

}  // namespace

SharedDocument::SharedDocument() = default;

SharedDocument::~SharedDocument() {
  std::lock_guard lock(TableLock());
  Table().erase(owner_.get());
}

std::shared_ptr<SharedDocument> SharedDocument::Find(const void* address) {
  std::lock_guard lock(TableLock());
  const auto it = Table().find(address);
  return it == Table().end() ? nullptr : it->second.lock();
}

void SharedDocument::Publish(const std::shared_ptr<SharedDocument>& document) {
  std::lock_guard lock(TableLock());
  Table()[document->get()] = document;
}

}  // namespace folvex::com
