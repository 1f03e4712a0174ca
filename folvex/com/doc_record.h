// An open document shared by the COM objects that hand it to each other.
//
// Engine records travel between objects as the address of the record in a
// VT_BYREF VARIANT. Such an address comes from the client and is never
// trusted: it is looked up in the table of live records, and only a record
// found there is used. Objects that receive a document share it (the last
// one to let go closes it), so no copy of a record ever owns what the
// original owns, and a closed document cannot be reached through an old
// address.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/resources/res_font_registry.h"
#include "folvex/structure/form.h"

namespace folvex::com {

class SharedDocument {
 public:
  SharedDocument();
  ~SharedDocument();
  SharedDocument(const SharedDocument&) = delete;
  SharedDocument& operator=(const SharedDocument&) = delete;

  PdfDocument* get() { return owner_.get(); }
  // The document has its page-tree holder (the test every method uses).
  bool IsOpen() { return owner_->catalog != nullptr; }

  // The document's on-demand pages (acquired pages stay loaded until
  // released or the document closes).
  PdfPageCache& pages();
  // The document's embedded-font registry: page drawings make their fonts
  // ready in it (pinned on printers), UnRegisterFonts gives them back.
  PdfFontRegistry& fonts() { return fonts_; }

  // Follow a page operation: the page cache moves its slots, and the page
  // records taken out of the list stay alive (never reused for another
  // page) until the document closes, so a CPDFPage naming one finds it is
  // no page of the document any more.
  void PagesInserted(int32_t index, int32_t count);
  void PagesRemoved(int32_t first, int32_t count, std::vector<std::unique_ptr<PdfPage>> detached);
  void PagesReplaced(int32_t first, int32_t count, std::vector<std::unique_ptr<PdfPage>> detached);

  // The document's form as read from its catalog (read once), or null with
  // the status (-800 without one).
  std::shared_ptr<const PdfForm> Form(int* status);
  // After an edit the form is read again on its next use.
  void FormChanged();

  // Opens the file at path (with the password; an empty one only when
  // emptyPasswordOnly), makes its resources readable and publishes it.
  // The document, or null with the engine's status in *status.
  static std::shared_ptr<SharedDocument> Open(const std::string& path, const std::string& password,
                                              bool emptyPasswordOnly, int* status);

  // The live document whose record is at `address`, or null.
  static std::shared_ptr<SharedDocument> Find(const void* address);
  // Makes the record findable (once it is open).
  static void Publish(const std::shared_ptr<SharedDocument>& document);
  // The live document holding the page record at `address` and the page's
  // index, or null.
  static std::shared_ptr<SharedDocument> FindPage(const void* address, int32_t* index);
  // The live document whose form holds the field record at `address`, or null.
  static std::shared_ptr<SharedDocument> FindField(const void* address);

 private:
  PdfDocumentOwner owner_;
  PdfFontRegistry fonts_;
  // Declared after the document: it goes first.
  std::unique_ptr<PdfPageCache> pages_;
  std::vector<std::unique_ptr<PdfPage>> detached_;
  std::mutex formLock_;
  std::shared_ptr<const PdfForm> form_;
};

}  // namespace folvex::com
