// What the output-side helpers need of the PDF access layer: page counts,
// moving pages between files and removing pages. The layer itself asks for
// passwords (or, in client mode, uses the client's) and refuses files it may
// not edit.
#pragma once

#include <string>

namespace vorta3 {

class IPdfPageAccess {
 public:
  virtual ~IPdfPageAccess() = default;
  // Pages of the file; 0 or a negative code when it cannot be read.
  virtual int GetPageCount(const std::string& file) = 0;
  // Whether the last count that gave no page told the user why, naming the
  // file: nothing more is to be said.
  virtual bool RefusalTold() const { return false; }
  // Puts `count` pages of `source` from page `firstSource` (from 1) after
  // page `after` of `target` (0 = before the first). True on success.
  virtual bool InsertPages(const std::string& target, int after, const std::string& source, int firstSource,
                           int count) = 0;
  // Replaces `count` pages of `target` from page `first` (from 1) by pages of
  // `source` from `firstSource`. True on success.
  virtual bool ReplacePages(const std::string& target, int first, const std::string& source, int firstSource,
                            int count) = 0;
  // Removes `count` pages of `file` from page `first` (from 1). True on
  // success; a layer that cannot edit PDF files removes nothing.
  virtual bool DeletePages(const std::string& /*file*/, int /*first*/, int /*count*/) { return false; }
};

}  // namespace vorta3
