// The page list of the open document: one record per page, referring to the
// image file that holds it, with its texts, view state and PDF security, plus
// the cache of passwords typed while a PDF file was being opened.
#pragma once

#include <string>
#include <vector>

#include "vorta3/services/pages/page_info.h"

namespace vorta3 {

// One cached password set of a PDF file being opened.
struct PasswordCacheEntry {
  std::uint8_t bEncryption = 0;
  int bUEncryption = 0;
  int bOEncryption = 0;
  SharedSecret userPassword;   // at most 32 bytes
  SharedSecret ownerPassword;  // at most 32 bytes
  std::string file;
  short Level = 0;
  long lFlag = 0;
  short Authority = 0;
};

class CPageManager {
 public:
  CPageManager() = default;
  virtual ~CPageManager() = default;
  CPageManager(const CPageManager&) = delete;
  CPageManager& operator=(const CPageManager&) = delete;

  // List operations.
  int Add(const char* file, const char* barText, const char* ocrText);
  int AddPath(const char* file) { return Add(file, nullptr, nullptr); }
  int InsertAt(int n, const char* file, const char* barText, const char* ocrText);
  int InsertPathAt(int n, const char* file) { return InsertAt(n, file, nullptr, nullptr); }
  int ReplaceAt(int n, const char* file, const char* barText, const char* ocrText);
  int RemoveAt(int n);
  int RemoveAll();
  int GetCount() const { return static_cast<int>(pages_.size()); }
  PageInfo* GetAt(int n);
  const PageInfo* GetAt(int n) const;
  int SetAt(int n, const PageInfo& record);
  int CopyFrom(const CPageManager& other);

  // Fields by tag.
  const char* GetAscii(int n, int tag) const;
  const char* GetFileName(int n) const { return GetAscii(n, kTagFileName); }
  int SetAscii(int n, int tag, const char* text);
  int SetFileName(int n, const char* text) { return SetAscii(n, kTagFileName, text); }
  int GetInt(int n, int tag) const;
  int SetInt(int n, int tag, int value);
  PDFInfo GetPDFinfo(int n) const;
  int SetPDFinfo(int n, const PDFInfo& info);

  // Lookups by file.
  PageInfo* FindByFileName(const char* reference);
  int FindIndexByFile(const char* file) const;
  int CountPagesOfFile(const char* file) const;
  int GetMaxNameNumber(const char* folder, const char* prefix, const char* name,
                       const char* extension) const;
  int Add4BarcodeBatchSep(const char* file, int count);

  // PDF security of pages.
  int SetPDFinfoByFile(const char* file, const PDFInfo& info);
  int GetPDFinfoByFile(const char* file, PDFInfo& out) const;
  int ClearPDFinfoByFile(const char* file);
  int PropagatePDFinfo(const char* file);
  bool SetOwnerPasswordByFile(const char* file, const char* ownerPassword);
  bool IsSingleEncryptedPdf() const;
  int CountPdfFiles() const;
  int CountEncryptedPdfFiles() const;
  int CanPrint() const;
  int CanEditPages() const;
  int CanCopy(const char* file) const;

  // Password cache.
  int FindPasswordEntry(const char* file, PasswordCacheEntry& out) const;
  int AddPasswordEntry(const char* file, const char* userPassword, const char* ownerPassword,
                       short level, long flags, short authority, int store, int uEncryption,
                       int oEncryption);
  int ApplyPasswordCache();
  int GetPasswordCacheCount() const { return static_cast<int>(passwordCache_.size()); }

  // Orientation of several pages: mode 1 odd page numbers, 2 even, 3 all.
  int RotateRight(int mode);
  int RotateLeft(int mode);

 private:
  const char* FieldText(int n, int tag) const;
  int FieldValue(int n, int tag) const;
  bool ValidIndex(int n) const { return n >= 0 && n < GetCount(); }
  int Rotate(int mode, int delta);
  // Calls visit(first page of each run, is it an encrypted PDF run); a run is
  // a stretch of pages of one file. visit returns false to stop the walk.
  template <typename Visit>
  void ForEachRun(Visit visit) const;

  std::vector<PageInfo> pages_;
  std::vector<PasswordCacheEntry> passwordCache_;
};

}  // namespace vorta3
