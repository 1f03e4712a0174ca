/*
 * Appends the one page of a source PDF to a target PDF as an incremental update, leaving the
 * target's own bytes as they are. Append locks and reads both files, MakeUpdate writes the
 * renumbered source objects, the changed target tree root and a cross-reference section with
 * trailer, and a replacement file takes the target's bytes followed by that update. Helpers report
 * failure by throwing AddleafError, which ADDLEAF turns into its return code.
 */
#include "pdfread/addleaf/addleaf.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "folvex/cos/save/renumber.h"
#include "folvex/cos/syntax/dict_entries.h"
#include "folvex/cos/syntax/value_tokens.h"
#include "pdfread/addleaf/pdf_text_file.h"
#include "platform/replacement_file.h"
#include "platform/unique_fd.h"

namespace vd::addleaf {

namespace {

[[noreturn]] void Fail(int code) { throw AddleafError{code}; }

// A file read whole while held with an exclusive lock, so a second append
// to the same files at the same time is refused instead of interleaved.
struct LockedFile {
  // Kept open with the bytes because closing it would give up the lock; Append holds both files
  // until it returns.
  platform::UniqueFd fd;
  std::string bytes;
};

LockedFile ReadLocked(const char* path) {
  LockedFile file;
  if (!path) Fail(kAddleafCannotOpen);
  file.fd = platform::UniqueFd(open(path, O_RDONLY | O_CLOEXEC));
  // LOCK_NB fails at once instead of waiting. Naming one file as both target and source fails here
  // too, since the second open asks for its own lock and meets the first.
  if (!file.fd || flock(file.fd.Get(), LOCK_EX | LOCK_NB) != 0) Fail(kAddleafCannotOpen);
  struct stat info {};
  if (fstat(file.fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) Fail(kAddleafNoLength);
  file.bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < file.bytes.size()) {
    ssize_t n = pread(file.fd.Get(), file.bytes.data() + done, file.bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file became shorter after fstat; going on would loop forever.
    if (n <= 0) Fail(kAddleafNoLength);
    done += static_cast<std::size_t>(n);
  }
  return file;
}

// An entry must be exactly 20 bytes, since readers find entries by multiplying. Offset 1234 gives
// 0000001234 00000 n and a two-byte line end; the array has one byte more for the terminator.
std::string Xref(std::int64_t offset) {
  char entry[21];
  std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
  return entry;
}

// `dict` with the value of `key` replaced by `value` (which must exist).
std::string ReplaceValue(std::string_view dict, std::string_view key, const std::string& value) {
  std::string out;
  folvex::PdfForEachDictEntry(dict, [&](std::string_view k, const folvex::PdfDictValue& v) {
    if (k != key) return true;
    // v.text is a view into dict, so the pointer difference is the value's position there.
    const std::size_t at = static_cast<std::size_t>(v.text.data() - dict.data());
    out = std::string(dict.substr(0, at)) + value + std::string(dict.substr(at + v.text.size()));
    return false;
  });
  if (out.empty()) Fail(kAddleafBadStructure);
  return out;
}

// The update that appends the source's page: the texts to write after the
// target's bytes.
std::string MakeUpdate(const PdfTextFile& target, const PdfTextFile& source) {
  const auto target_root = PdfTextFile::RefEntry(target.Object(target.root()).value, "/Pages");
  const auto source_root = PdfTextFile::RefEntry(source.Object(source.root()).value, "/Pages");
  if (!target_root || !source_root) Fail(kAddleafBadStructure);
  const std::string_view target_node = target.Object(*target_root).value;
  const auto target_count = target.IntEntry(target_node, "/Count");
  const auto source_count = source.IntEntry(source.Object(*source_root).value, "/Count");
  if (!target_count || !source_count || *target_count < 0) Fail(kAddleafBadStructure);
  if (*source_count != 1) Fail(kAddleafNotOnePage);

  // The source's objects go above every number the target uses.
  const std::int32_t shift = target.size() - 1;
  folvex::PdfRenumberMap map;
  for (const auto& [number, offset] : source.objects()) {
    // With target.size() at 10, numbers 0 to 9 are taken and shift is 9, so source object 1
    // becomes 10. The sum is 64-bit to catch numbers past the 32-bit range.
    if (static_cast<std::int64_t>(number) + shift > 0x7fffffff - 1) Fail(kAddleafBadStructure);
    map.Alias(number, folvex::PdfObjRef{number + shift, 0, 0, 0});
  }

  // The first object must not join the target's last line. `base` leaves this newline out, as
  // update.size() already counts it.
  std::string update = target.bytes().empty() || target.bytes().back() == '\n' ? "" : "\n";
  const std::int64_t base = static_cast<std::int64_t>(target.bytes().size());
  std::vector<std::pair<std::int32_t, std::int64_t>> written;  // number, offset
  auto put = [&](std::int32_t number, const std::string& value, std::optional<std::string_view> stream) {
    written.emplace_back(number, base + static_cast<std::int64_t>(update.size()));
    update += std::to_string(number) + " 0 obj\n" + value + "\n";
    if (stream) update += "stream\n" + std::string(*stream) + "\nendstream\n";
    update += "endobj\n";
  };
  for (const auto& [number, offset] : source.objects()) {
    const PdfObjectText object = source.Object(number);
    // References are rewritten in the value only; stream bytes go verbatim.
    std::string value;
    folvex::PdfRemapReferences(object.value, map, &value);
    if (number == *source_root) {
      // The source's tree root becomes the new root: the target's old tree
      // first, then the source's page.
      std::string kids;
      // Read from the remapped value, so the kid references already carry their new numbers.
      folvex::PdfForEachDictEntry(value, [&](std::string_view k, const folvex::PdfDictValue& v) {
        if (k == "/Kids") kids = std::string(v.text);
        return k != "/Kids";
      });
      if (kids.size() < 2 || kids.front() != '[') Fail(kAddleafBadStructure);
      // Only the opening bracket is cut. With target root 5 and kids [12 0 R], the new array is [5
      // 0 R 12 0 R], closed by the source's own bracket.
      std::string_view inner = std::string_view(kids).substr(1);
      while (!inner.empty() && folvex::PdfIsWhiteByte(inner.front())) inner.remove_prefix(1);
      value = ReplaceValue(value, "/Kids", "[" + std::to_string(*target_root) + " 0 R " + std::string(inner));
      value = ReplaceValue(value, "/Count", std::to_string(*target_count + 1));
    }
    put(number + shift, value, object.stream);
  }
  // The target's old root is a kid now and names its parent.
  std::string old_root(target_node);
  if (old_root.size() < 4 || old_root.substr(old_root.size() - 2) != ">>") Fail(kAddleafBadStructure);
  const std::string parent = " /Parent " + std::to_string(*source_root + shift) + " 0 R";
  // A second /Parent key would leave it open which one a reader takes, so a present one is
  // replaced.
  if (PdfTextFile::RefEntry(old_root, "/Parent")) {
    old_root = ReplaceValue(old_root, "/Parent", std::to_string(*source_root + shift) + " 0 R");
  } else {
    old_root.insert(old_root.size() - 2, parent + " ");
  }
  // Written under its old number, so the newer cross-reference entry takes the place of the
  // target's own.
  put(*target_root, old_root, std::nullopt);

  std::sort(written.begin(), written.end());
  // Taken before the keyword is added, as startxref must point at it.
  const std::int64_t xref = base + static_cast<std::int64_t>(update.size());
  update += "xref\n";
  // A subsection covers consecutive numbers: objects 5, 10, 11 and 12 give the headers 5 1 and 10
  // 3.
  for (std::size_t i = 0; i < written.size();) {
    std::size_t run = 1;
    while (i + run < written.size() && written[i + run].first == written[i].first + static_cast<std::int32_t>(run)) ++run;
    update += std::to_string(written[i].first) + " " + std::to_string(run) + " \n";
    for (std::size_t k = 0; k < run; ++k) update += Xref(written[i + k].second);
    i += run;
  }
  const std::int32_t size = std::max(target.size(), written.back().first + 1);
  // /Root names the source's catalog, whose tree now holds both files' pages, and /Prev leads to
  // the target's older section for objects not rewritten here.
  update += "trailer\n<<\n/Size " + std::to_string(size) + "\n/Info " + std::to_string(source.info() + shift) +
            " 0 R \n/Root " + std::to_string(source.root() + shift) + " 0 R \n/Prev " +
            std::to_string(target.startxref()) + "\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return update;
}

int Append(const char* target_path, const char* source_path, const char* new_name) {
  if (!target_path && !source_path) return kAddleafCannotOpen;
  LockedFile target_file = ReadLocked(target_path);
  LockedFile source_file = ReadLocked(source_path);
  PdfTextFile target(std::move(target_file.bytes));
  PdfTextFile source(std::move(source_file.bytes));
  const std::string update = MakeUpdate(target, source);

  // The whole result goes to a new file that replaces the output at once.
  platform::ReplacementFile out;
  switch (out.Open(new_name ? new_name : target_path)) {
    case platform::ReplaceStatus::kOk: break;
    case platform::ReplaceStatus::kDenied: return EACCES;
    case platform::ReplaceStatus::kNotAFile: return EISDIR;
    case platform::ReplaceStatus::kNoSpace: return ENOSPC;
    default: return EIO;
  }
  auto bytes = [](std::string_view text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  // EIO stands in when errno is 0, so a failed write cannot be returned as 0.
  if (!out.Write(bytes(target.bytes())) || !out.Write(bytes(update))) return errno != 0 ? errno : EIO;
  const auto committed = out.Commit();
  if (committed == platform::ReplaceStatus::kNoSpace) return ENOSPC;
  if (committed != platform::ReplaceStatus::kOk) return EIO;
  return kAddleafOk;
}

}  // namespace

}  // namespace vd::addleaf

// Exceptions must not cross into C callers, so each kind becomes a code here; unexpected ones
// report a bad structure.
extern "C" __attribute__((visibility("default"))) int ADDLEAF(const char* target, const char* source,
                                                              const char* new_name) {
  try {
    return vd::addleaf::Append(target, source, new_name);
  } catch (const vd::addleaf::AddleafError& error) {
    return error.code;
  } catch (const std::bad_alloc&) {
    return kAddleafNoMemory;
  } catch (...) {
    return kAddleafBadStructure;
  }
}
