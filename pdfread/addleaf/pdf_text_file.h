// A PDF file held in memory as addleaf reads it: its last trailer, its
// cross-reference tables merged along /Prev, and object texts found by
// number. Only classic cross-reference tables are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vd::addleaf {

struct AddleafError {
  int code;
};

// One object of the file: its value text, and for a stream its data.
struct PdfObjectText {
  std::string_view value;
  std::optional<std::string_view> stream;
};

class PdfTextFile {
 public:
  // Reads the file's bytes; throws kAddleafCannotOpen or kAddleafNoLength.
  explicit PdfTextFile(std::string bytes);

  std::string_view bytes() const { return bytes_; }
  std::int64_t startxref() const { return startxref_; }
  std::int32_t size() const { return size_; }
  std::int32_t info() const { return info_; }
  std::int32_t root() const { return root_; }
  // The objects in use, by number, with their offsets (newest section wins).
  const std::map<std::int32_t, std::size_t>& objects() const { return objects_; }

  // The object numbered `number`; throws kAddleafBadStructure when it is not
  // there or does not read.
  PdfObjectText Object(std::int32_t number) const;
  // The integer value of a key of a dictionary object, following one
  // reference; nullopt when absent.
  std::optional<std::int32_t> IntEntry(std::string_view dict, std::string_view key) const;
  // The object number a key of a dictionary refers to; nullopt when absent.
  static std::optional<std::int32_t> RefEntry(std::string_view dict, std::string_view key);

 private:
  void ReadTrailer();
  void ReadSections();

  std::string bytes_;
  std::int64_t startxref_ = 0;
  std::int32_t size_ = 0, info_ = 0, root_ = 0;
  std::map<std::int32_t, std::size_t> objects_;
  mutable int resolving_ = 0;  // indirect values being followed
};

}  // namespace vd::addleaf
