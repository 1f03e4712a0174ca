#include "folvex/com/doc_record.h"

#include <map>
#include <mutex>
#include <vector>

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

PdfPageCache& SharedDocument::pages() {
  if (!pages_) pages_ = std::make_unique<PdfPageCache>(owner_.get());
  return *pages_;
}

std::shared_ptr<SharedDocument> SharedDocument::FindPage(const void* address, int32_t* index) {
  // Taken out of the table first: a document whose last holder lets go
  // meanwhile is destroyed outside the table's lock.
  std::vector<std::shared_ptr<SharedDocument>> live;
  {
    std::lock_guard lock(TableLock());
    for (const auto& entry : Table())
      if (auto document = entry.second.lock()) live.push_back(std::move(document));
  }
  for (auto& document : live) {
    if (!document->IsOpen()) continue;
    const auto& items = document->get()->catalog->pages.items;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].get() == address) {
        *index = static_cast<int32_t>(i);
        return document;
      }
  }
  return nullptr;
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
