/*
 * Keeps a process-wide table from engine record address to shared document, and resolves the
 * addresses clients pass in by comparing them with live records, without dereferencing them. The
 * table holds weak references, so it never keeps a document open. Open fills it through Publish
 * and the destructor removes the entry. Page operations pass through here so that the page cache
 * and the cached form follow the changed page list.
 */
#include "folvex/com/doc_record.h"

#include <map>
#include <mutex>
#include <vector>

#include "folvex/cos/security/sec_setup.h"
#include "folvex/resources/res_readers.h"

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

std::shared_ptr<SharedDocument> SharedDocument::Open(const std::string& path, const std::string& password,
                                                     bool emptyPasswordOnly, int* status) {
  auto document = std::make_shared<SharedDocument>();
  *status = PdfDocOpen(document->get(), path, password, emptyPasswordOnly, &PdfSecDocumentOpen);
  // Both tests come before Publish, so a document that failed to open never enters the table.
  if (*status != 0 || !document->IsOpen()) return nullptr;
  PdfResInstallReaders(document->get());
  Publish(document);
  return document;
}

// The entry goes while owner_ still holds the record, so the address cannot be reused by another
// document before it is erased. Erasing an address that was never published does nothing.
SharedDocument::~SharedDocument() {
  std::lock_guard lock(TableLock());
  Table().erase(owner_.get());
}

PdfPageCache& SharedDocument::pages() {
  if (!pages_) pages_ = std::make_unique<PdfPageCache>(owner_.get());
  return *pages_;
}

void SharedDocument::PagesInserted(int32_t index, int32_t count) {
  if (pages_) pages_->Inserted(index, count);
  FormChanged();
}

void SharedDocument::PagesRemoved(int32_t first, int32_t count, std::vector<std::unique_ptr<PdfPage>> detached) {
  if (pages_) pages_->Removed(first, count);
  // Parked records are no longer in the page list that FindPage searches, so their addresses stay
  // taken but are not found.
  for (auto& page : detached) detached_.push_back(std::move(page));
  FormChanged();
}

void SharedDocument::PagesReplaced(int32_t first, int32_t count, std::vector<std::unique_ptr<PdfPage>> detached) {
  // A replacement moves no other page, so slots are handled one by one: first 3 and count 2 touch
  // 3 and 4. Without a cache the loop ends at once.
  for (int32_t i = 0; pages_ && i < count; ++i) pages_->Replaced(first + i);
  for (auto& page : detached) detached_.push_back(std::move(page));
  FormChanged();
}

namespace {

// Every live document, taken out of the table: one whose last holder lets go
// meanwhile is destroyed outside the table's lock.
std::vector<std::shared_ptr<SharedDocument>> LiveDocuments() {
  // Each reference taken under the lock is moved into this vector, which outlives the guard.
  // Dropping a last reference under the lock would run the destructor, which takes the same
  // non-recursive mutex.
  std::vector<std::shared_ptr<SharedDocument>> live;
  std::lock_guard lock(TableLock());
  for (const auto& entry : Table())
    if (auto document = entry.second.lock()) live.push_back(std::move(document));
  return live;
}

}  // namespace

// *index is written only on a match; a null result leaves it untouched.
std::shared_ptr<SharedDocument> SharedDocument::FindPage(const void* address, int32_t* index) {
  for (auto& document : LiveDocuments()) {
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

std::shared_ptr<SharedDocument> SharedDocument::FindField(const void* address) {
  for (auto& document : LiveDocuments()) {
    std::shared_ptr<const PdfForm> form;
    {
      // The lock covers only copying the pointer. The copy keeps the fields alive during the
      // search even if FormChanged drops the cached form meanwhile. A document whose form is not
      // cached is skipped, not read.
      std::lock_guard lock(document->formLock_);
      form = document->form_;
    }
    if (!form) continue;
    for (const auto& field : form->fields)
      if (field.get() == address) return document;
  }
  return nullptr;
}

void SharedDocument::FormChanged() {
  std::lock_guard lock(formLock_);
  form_.reset();
}

std::shared_ptr<const PdfForm> SharedDocument::Form(int* status) {
  // Held across the read, so simultaneous callers cannot both read the form. A failed read is not
  // cached, and the next call tries again.
  std::lock_guard lock(formLock_);
  *status = 0;
  if (!form_) {
    auto form = std::make_shared<PdfForm>();
    *status = PdfFormReadDocument(owner_.get(), form.get());
    if (*status != 0) return nullptr;
    form_ = std::move(form);
  }
  return form_;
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
