// The Folvex engine: every PDF operation through Folvex's document classes,
// created through the COM-lite class store (the module is loaded by the
// absolute path it was registered with). Each operation creates its own
// documents, opens them with the given passwords (refusing files another
// program produced), works, saves a changed file whole and closes again; no
// error of the library or of the COM layer gets past an operation.
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "folvex/com/folvex_interfaces.h"
#include "platform/com/com_interfaces.h"
#include "vorta3/services/pdf/pdf_engine.h"

namespace vorta3 {

class CComPdfEngine : public CPdfEngine {
 public:
  using SleepProc = std::function<void(std::chrono::milliseconds)>;
  CComPdfEngine();

  // Tests count the pauses between edit attempts instead of waiting.
  void SetSleep(SleepProc sleep) { sleep_ = std::move(sleep); }
  // The one-page template a new file starts from ("empty.pdf" beside the
  // program unless set).
  void SetTemplateFile(std::filesystem::path file) { template_ = std::move(file); }

  int Initialize() override;
  void Uninitialize() override;
  std::int16_t GetLastError() override;

  int GetPageCount(std::string_view file, std::string_view user, std::string_view owner) override;
  int RenderPage(std::string_view file, std::string_view user, std::string_view owner, int page,
                 PdfPageImage& image, int dpi) override;
  int RenderPageRetry(std::string_view file, std::string_view user, std::string_view owner, int page,
                      PdfPageImage& image, int dpi) override;
  int InsertPages(std::string_view target, std::string_view tUser, std::string_view tOwner, int after,
                  std::string_view source, std::string_view sUser, std::string_view sOwner, int first, int count,
                  int bookmarks) override;
  int InsertPagesRetry(std::string_view target, std::string_view tUser, std::string_view tOwner, int after,
                       std::string_view source, std::string_view sUser, std::string_view sOwner, int first,
                       int count, int bookmarks) override;
  int ReplacePages(std::string_view target, std::string_view tUser, std::string_view tOwner, int first,
                   std::string_view source, std::string_view sUser, std::string_view sOwner, int firstSource,
                   int count, int merge) override;
  int ReplacePagesRetry(std::string_view target, std::string_view tUser, std::string_view tOwner, int first,
                        std::string_view source, std::string_view sUser, std::string_view sOwner, int firstSource,
                        int count, int merge) override;
  int DeletePages(std::string_view file, std::string_view user, std::string_view owner, int first,
                  int count) override;
  int DrawPage(std::string_view file, std::string_view user, std::string_view owner, int page, vd::gdi::HWND hwnd,
               vd::gdi::HDC hdc, int x, int y, int zoom, int rotation) override;
  int CreateFromPages(std::string_view target, int pagesInTarget, std::string_view source, std::string_view sUser,
                      std::string_view sOwner, int sourcePage, int newFile, int angle) override;

  // Security (com_pdf_security.cpp).
  int Encrypt(std::string_view file, const PDFInfo& info) override;
  int IsEncrypted(std::string_view file) override;
  int NeedsPassword(std::string_view file) override;
  int RemoveSecurity(std::string_view file, std::string_view user, std::string_view owner) override;
  int GetSecurityInfo(std::string_view file, std::string_view user, std::string_view owner, PDFInfo& info) override;
  int ChangeSecurity(std::string_view file, std::string_view user, std::string_view owner,
                     const PDFInfo& info) override;
  int CheckOwnerAuthority(std::string_view file, std::string_view user, std::string_view owner,
                          const PDFInfo& info) override;
  int CheckOwnerPassword(std::string_view file, std::string_view user, std::string_view owner) override;
  int CheckUserPassword(std::string_view file, std::string_view user, std::string_view owner) override;

  // The library status of the last failing step (-1 for failures the engine
  // finds itself, -180 for a file of another producer).
  std::int16_t LibraryStatus() const { return libStatus_; }
  bool PagesMissing() const override { return pagesMissing_; }

 private:
  using Doc = vd::com::ComPtr<folvex::com::ICPDFDoc>;
  using Page = vd::com::ComPtr<folvex::com::ICPDFPage>;
  using Encryption = vd::com::ComPtr<folvex::com::ICPDFEncryption>;
  // The documents of one operation: closed (a failing close reads the
  // library status) and released when the operation ends, in the order
  // they were made.
  class Documents {
   public:
    explicit Documents(CComPdfEngine& engine) : engine_(engine) {}
    ~Documents() {
      for (Doc& doc : docs_) {
        if (doc) engine_.CloseDoc(doc.get());
      }
    }
    Documents(const Documents&) = delete;
    Documents& operator=(const Documents&) = delete;
    folvex::com::ICPDFDoc* Add() {
      docs_.push_back(engine_.NewDoc());
      return docs_.back().get();
    }
    void Reverse() { std::reverse(docs_.begin(), docs_.end()); }

   private:
    CComPdfEngine& engine_;
    std::vector<Doc> docs_;
  };

  Doc NewDoc();
  void ReadStatus(folvex::com::ICPDFDoc* doc);
  void ReadStatus(folvex::com::ICPDFPage* page);
  int Fail(std::int16_t status);
  // Runs one operation's steps: an exception of any step is reported and
  // fails the operation.
  int Guarded(const char* what, const std::function<int()>& steps);

  int OpenDoc(folvex::com::ICPDFDoc* doc, std::string_view file, std::string_view user, std::string_view owner);
  int CloseDoc(folvex::com::ICPDFDoc* doc);
  int SaveDoc(folvex::com::ICPDFDoc* doc, std::string_view file);
  Page AcquirePage(folvex::com::ICPDFDoc* doc, int index);
  int GetNumPages(folvex::com::ICPDFDoc* doc);
  int DrawPageEx(vd::gdi::HWND hwnd, vd::gdi::HDC hdc, folvex::com::ICPDFPage* page, int x, int y, int zoom);
  int GetPageRotate(folvex::com::ICPDFPage* page);
  int SetPageRotate(folvex::com::ICPDFPage* page, int angle);
  bool PassesProducerGate(folvex::com::ICPDFDoc* doc);
  template <typename Attempt>
  int Retry(Attempt attempt);

  // Security steps.
  Encryption GetEncryption(folvex::com::ICPDFDoc* doc);
  int HasEncryption(folvex::com::ICPDFDoc* doc, std::string_view file);
  int TryOpen(folvex::com::ICPDFDoc* doc, std::string_view file);
  int RemoveEncryption(folvex::com::ICPDFDoc* doc, std::string_view owner);
  int QueryEncryption(folvex::com::ICPDFDoc* doc, PDFInfo& info);
  int ModifyEncryption(folvex::com::ICPDFDoc* doc, const PDFInfo& info, std::string_view owner);
  int QueryOwnerAuthority(folvex::com::ICPDFDoc* doc, std::string_view owner);
  int ChangeOwnerAuthority(folvex::com::ICPDFDoc* doc, std::string_view password);
  int OpenSecure(folvex::com::ICPDFDoc* doc, std::string_view file, std::string_view user, std::string_view owner);

  std::int16_t libStatus_ = 0;
  bool pagesMissing_ = false;
  SleepProc sleep_;
  std::filesystem::path template_;
};

// Whether Folvex can serve this program: its module lies in the library
// folder and its document class is registered in the class store.
bool IsFolvexInstalled();

// Registers the Folvex module of the library folder, as installing the suite
// does, when the class store does not name that module as the server of its
// document class (a new profile, or one left by another copy of the suite).
// True when the class is registered to it afterwards.
bool RegisterFolvexWhenMissing();

}  // namespace vorta3
