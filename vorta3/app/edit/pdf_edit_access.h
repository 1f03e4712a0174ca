// The page-edit commands' port to the program's PDF access object: every
// call finds the passwords the file needs there (asking the user when it
// must), and each engine edit rewrites the file whole or not at all.
#pragma once

#include "vorta3/app/edit/edit_ports.h"

namespace vorta3 {

class CPdfAccess;

class CPdfEditAccess final : public IPdfEditPort {
 public:
  explicit CPdfEditAccess(CPdfAccess& access) : access_(access) {}
  int GetCapabilities() override;
  int GetPageCount(const std::string& file) override;
  int IsEncrypted(const std::string& file) override;
  bool DeletePages(const std::string& file, int first, int count) override;
  bool InsertPages(const std::string& target, int after, const std::string& source, int firstSource,
                   int count) override;
  bool ReplacePages(const std::string& target, int first, const std::string& source, int firstSource,
                    int count) override;
  int CreateFromPages(const std::string& target, int index, const std::string& file, const PDFInfo& security,
                      int page, bool newFile, int angle) override;
  int CheckOwnerAuthority(const std::string& file, const PDFInfo& info) override;
  int Encrypt(const std::string& file, const PDFInfo& info) override;
  int ChangeSecurity(const std::string& file, const PDFInfo& info) override;
  int RemoveSecurity(const std::string& file) override;

 private:
  CPdfAccess& access_;
};

}  // namespace vorta3
