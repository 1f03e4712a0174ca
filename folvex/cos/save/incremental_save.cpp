// The incremental update: changed objects appended to the document's own
// file with their own cross-reference section and a trailer pointing back
// with /Prev. Nothing before the appended section is touched; a failure
// cuts the file back to the length it had.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/document/catalog_write.h"
#include "folvex/cos/file/file_input.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/document/info.h"
#include "folvex/cos/syntax/number_text.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/document/page_tree_dirty.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/kept_write.h"
#include "folvex/cos/save/nested_strings.h"
#include "folvex/cos/save/safe_output.h"
#include "folvex/cos/security/sec_handler.h"
#include "folvex/cos/security/sec_setup.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/writer.h"
#include "platform/replacement_file.h"

namespace folvex {
namespace {

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return a == b || std::filesystem::equivalent(a, b, error);
}

class IncrementalSave {
 public:
  IncrementalSave(PdfDocument* doc, PdfSecHandler* handler) : doc_(doc), handler_(handler) {}

  int Run(const std::string& path) {
    // Rights that forbid changing the document leave its Info (and its
    // /ModDate) as they are: with nothing else changed there is nothing to
    // append, and the file stays as it was.
    frozen_ = PdfDocChangeForbidden(doc_);
    if (frozen_ && NothingChanged()) return kPdfOk;
    PdfFile& source = *doc_->file;
    section_.headerOffset = source.headerOffset;
    if (handler_ != nullptr) PdfSecInstallWriteHooks(&section_, handler_);
    // New objects take numbers no entry of the file uses (a /Size that is
    // too small must not make them collide), nor an edit.
    next_ = PdfDocNextFreeNumber(doc_);
    int s = OpenOwnFile(path);
    if (s != kPdfOk) return s;
    originalLength_ = writer_.written;
    s = WriteSection();
    if (s != kPdfOk) {
      CutBack(path);
      return s;
    }
    Adopt();
    doc_->edits.clear();  // in the file now, under the same numbers
    return kPdfOk;
  }

 private:
  // The section goes at the end of the document's own file where it lies
  // (the file a link names), under the rules of every file the suite
  // writes: a file the user may not write, or that is no regular file, is
  // refused before a byte is written. Nothing is created: the section refers
  // to the offsets of the file the document reads, so a file removed or put
  // in its place since the open is refused.
  int OpenOwnFile(const std::string& path) {
    errno = 0;
    const vd::platform::ReplaceStatus check = vd::platform::CheckReplaceable(path);
    if (check != vd::platform::ReplaceStatus::kOk) return PdfReplaceStatusCode(check, errno);
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) return PdfErrnoToCode(errno);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const int code = end < 0 ? PdfErrnoToCode(errno) : doc_->file->input.IsFile(fd) ? kPdfOk : kPdfSaveNotOwnFile;
    if (code != kPdfOk) {
      ::close(fd);
      return code;
    }
    PdfWriterAdopt(&writer_, fd, end);
    return kPdfOk;
  }

  // No object the update would write: no edit, no changed record, no object
  // made in memory.
  bool NothingChanged() const {
    const PdfCatalog& catalog = *doc_->catalog;
    if ((doc_->info && (doc_->info->id.state & 0x01) != 0) || (catalog.id.state & 0x01) != 0 ||
        !doc_->pageTreeDirty.empty() || !doc_->edits.empty()) {
      return false;
    }
    for (const auto& page : catalog.pages.items) {
      if ((page->ref.state & 0x01) != 0) return false;
    }
    const PdfFile& source = *doc_->file;
    for (int64_t n = 1; n < PdfXrefCapacity(&source); ++n) {
      const PdfXrefEntry e = PdfXrefGetEntry(&source, n);
      if (e.type == kPdfXrefInUse && e.streamKind == kPdfXrefInMemory) return false;
    }
    return true;
  }

  PdfObjRef NewRef() {
    PdfObjRef ref;
    ref.number = next_++;
    return ref;
  }

  int WriteInfo() {
    if (!doc_->info) return kPdfOk;
    PdfInfo& info = *doc_->info;
    if (frozen_ && (info.id.state & 0x01) == 0 && info.id.number > 0) {
      // Kept as it is in the file, which the trailer names.
      section_.infoNumber = info.id.number;
      section_.infoGeneration = static_cast<uint16_t>(info.id.generation);
      return kPdfOk;
    }
    info.modDate = PdfInfoModDate(doc_->clock->Now());
    if (info.id.number <= 0) info.id = NewRef();
    section_.infoNumber = info.id.number;
    section_.infoGeneration = static_cast<uint16_t>(info.id.generation);
    int s = PdfWriteBeginObject(&info.id, &writer_, &section_);
    if (s == kPdfOk) s = PdfWriteObjectHeader(&writer_, info.id);
    if (s == kPdfOk) s = PdfWriteInfoEntries(&writer_, &info, &section_);
    if (s == kPdfOk) s = PdfWriteToken(&writer_, "endobj", 6, kPdfSepLine);
    return s;
  }

  int WriteChangedPages() {
    PdfCatalog& catalog = *doc_->catalog;
    for (size_t i = 0; i < catalog.pages.items.size(); ++i) {
      const auto& page = catalog.pages.items[i];
      if ((page->ref.state & 0x01) == 0) continue;
      PdfPageContent content;
      // Only the page and its resource dictionary are written: the objects
      // they name stay in the file, as does the data of the streams.
      PdfResourceStore store(PdfResourceStore::Keeps::kReferences);
      store.SetStreamBytes(PdfStreamHolding::kLeftInFile);
      int s = PdfPageLoad(doc_, static_cast<int32_t>(i), true, true, &store, &content);
      PdfObjRef parent;
      parent.number = content.parentRef.number > 0 ? content.parentRef.number : page->parentNumber;
      parent.generation = content.parentRef.number > 0 ? content.parentRef.generation : 0;
      for (auto& [key, kept] : content.kept) {
        if (s == kPdfOk) s = PdfEncryptNestedStrings(&section_, page->ref, &kept.value);
      }
      // Resources given in place, in the page or in a node it inherits
      // them from, become an object of their own that the page names: the
      // page is written with a reference to its resources.
      if (content.resources && content.resources->ref.number <= 0) {
        content.resources->ref = NewRef();
        content.resources->ref.state |= 0x01;
      }
      if (s == kPdfOk) s = PdfPageWrite(*page, &content, parent.number > 0 ? &parent : nullptr, &section_, &writer_);
      if (s == kPdfOk && content.resources && (content.resources->ref.state & 0x01) != 0) {
        s = PdfWriteResourcesEncrypted(content.resources.get(), &section_, &writer_);
      }
      if (s == kPdfOk && !content.contents.empty() && (content.contents.front().ref.state & 0x01) != 0) {
        for (PdfContentsNode& node : content.contents) {
          if (s == kPdfOk) s = PdfContentsNodeWrite(&node, &section_, &writer_);
        }
      }
      if (s != kPdfOk) return s;
      page->ref.state &= static_cast<uint8_t>(~0x01);
    }
    return kPdfOk;
  }

  // One subsection per object, each entry exactly 20 bytes.
  // Objects edited or made since the file was read, under their numbers.
  int WriteEdits() {
    for (const auto& [number, edit] : doc_->edits) {
      PdfPassThroughObject object;
      object.ref = PdfObjRef{number, 0, 0, 0};
      object.text = edit.text;
      object.isStream = edit.isStream;
      object.streamData = edit.data;
      const int s = PdfWriteObjectInPlace(object, object.ref, &section_, &writer_);
      if (s != kPdfOk) return s;
    }
    return kPdfOk;
  }

  // Objects made in memory since the file was read (copied pages and what
  // they use), under their numbers; an edit of the same number wins.
  int WriteInMemory() {
    PdfFile& source = *doc_->file;
    for (int64_t n = 1; n < PdfXrefCapacity(&source); ++n) {
      const PdfXrefEntry e = PdfXrefGetEntry(&source, n);
      if (e.type != kPdfXrefInUse || e.streamKind != kPdfXrefInMemory || doc_->edits.count(static_cast<int32_t>(n))) {
        continue;
      }
      PdfPassThroughObject object;
      object.ref = PdfObjRef{static_cast<int32_t>(n), 0, 0, 0};
      {
        std::lock_guard<std::mutex> hold(doc_->lock);
        PdfObjectScope loaded(&source, static_cast<int32_t>(n));
        if (!loaded.loaded()) return kPdfNoMemory;
        object.isStream = loaded.isStream();
        if (object.isStream) {
          PdfStream data;
          if (loaded.ReadStream(&data) != kPdfOk) return kPdfNoMemory;
          if (data.data && data.length > 0) object.streamData.assign(data.data.get(), data.data.get() + data.length);
        }
        object.text = loaded.text();
      }
      const int s = PdfWriteObjectInPlace(object, object.ref, &section_, &writer_);
      if (s != kPdfOk) return s;
    }
    return kPdfOk;
  }

  // The trailer's keys after /Size.
  std::string TrailerKeys() const {
    const PdfFile& source = *doc_->file;
    std::string text;
    if (section_.infoNumber > 0) {
      text += "/Info " + PdfFormatInt(section_.infoNumber) + " " + PdfFormatInt(section_.infoGeneration) + " R\n";
    }
    text += "/Root " + PdfFormatInt(section_.rootNumber) + " " + PdfFormatInt(section_.rootGeneration) + " R\n";
    text += "/Prev " + PdfFormatInt(source.startxref - source.headerOffset) + "\n";
    if (handler_ != nullptr) {
      text += "/Encrypt " + PdfFormatInt(handler_->ref.number) + " " +
              PdfFormatInt(static_cast<uint16_t>(handler_->ref.generation)) + " R\n";
    }
    if (source.id[0].length > 0) {
      const std::string_view second = source.id[1].length > 0 ? source.id[1].View() : source.id[0].View();
      text += "/ID [" + std::string(source.id[0].View()) + std::string(second) + "]\n";
    }
    // The other keys of the newest trailer stay true of the file: repeat them.
    for (const auto& [key, value] : source.trailerOther) text += key + " " + value + "\n";
    return text;
  }

  // The section's cross-reference entries and trailer: a table, or a
  // cross-reference stream (under a number of its own) when an offset
  // outgrows a table's ten digits.
  int WriteEnd(int64_t sectionOffset) {
    const int64_t header = section_.headerOffset;
    // /Size covers every object written (a number given by an earlier,
    // failed save may lie above the next free one).
    for (int64_t n = PdfXrefCapacity(&section_) - 1; n >= next_; --n) {
      if (PdfXrefGetEntry(&section_, n).type == kPdfXrefInUse) {
        next_ = static_cast<int32_t>(n + 1);
        break;
      }
    }
    if (!PdfXrefFitsTable(&section_)) {
      std::vector<PdfXrefRow> rows{{0, 0, 0, 0xFFFF}};
      for (int64_t n = 1; n < PdfXrefCapacity(&section_); ++n) {
        const PdfXrefEntry e = PdfXrefGetEntry(&section_, n);
        if (e.type == kPdfXrefInUse) rows.push_back({n, 1, static_cast<uint64_t>(e.offset - header), e.generation});
      }
      const int32_t self = next_++;
      return PdfWriteXrefStream(&writer_, self, std::move(rows), next_, TrailerKeys(), header);
    }
    std::string text = "xref\n0 1\n0000000000 65535 f \n";
    for (int64_t n = 1; n < PdfXrefCapacity(&section_); ++n) {
      const PdfXrefEntry e = PdfXrefGetEntry(&section_, n);
      if (e.type != kPdfXrefInUse) continue;
      std::string line;
      if (!PdfXrefTableLine(e.offset - header, e.generation, 'n', &line)) return kPdfFileOffsetTooLarge;
      text += PdfFormatInt(n) + " 1\n" + line;
    }
    text += "trailer\n<<\n/Size " + PdfFormatInt(next_) + "\n" + TrailerKeys();
    text += ">>\nstartxref\n" + PdfFormatInt(sectionOffset - header) + "\n%%EOF\n";
    return PdfWriteRaw(&writer_, text);
  }

  int WriteSection() {
    PdfCatalog& catalog = *doc_->catalog;
    int s = PdfWriteRaw(&writer_, "\n");
    if (s == kPdfOk) s = WriteInfo();
    // A document whose /Encrypt was given in place gets it as an object.
    if (s == kPdfOk && handler_ != nullptr && handler_->ref.number <= 0) {
      handler_->ref = NewRef();
      s = PdfWriteEncryptDict(&writer_, &section_, handler_);
    }
    section_.rootNumber = catalog.id.number;
    section_.rootGeneration = static_cast<uint16_t>(catalog.id.generation);
    if (s == kPdfOk && (catalog.id.state & 0x01) != 0) s = PdfCatalogWrite(&writer_, doc_, &section_);
    if (s == kPdfOk && !doc_->pageTreeDirty.empty()) {
      s = PdfPageTreeDirtyRewriteAll(doc_, &writer_);
      if (s == kPdfOk) s = PdfPageTreeDirtyWrite(&writer_, &section_, &doc_->pageTreeDirty);
    }
    if (s == kPdfOk) s = WriteChangedPages();
    if (s == kPdfOk) s = WriteEdits();
    if (s == kPdfOk) s = WriteInMemory();
    int64_t sectionOffset = 0;
    if (s == kPdfOk) s = PdfWriterFlush(&writer_);
    if (s == kPdfOk) s = PdfWriterTell(&writer_, &sectionOffset);
    if (s == kPdfOk) s = WriteEnd(sectionOffset);
    if (s == kPdfOk) s = PdfWriterFlush(&writer_);
    if (s == kPdfOk && ::fsync(writer_.fd) != 0 && errno != EINVAL) s = PdfErrnoToCode(errno);
    sectionOffset_ = sectionOffset;
    return s;
  }

  // Drops whatever was appended: the file is as it was before the save.
  void CutBack(const std::string& path) {
    writer_.count = 0;
    int fd = writer_.fd;
    if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
      (void)::ftruncate(fd, originalLength_);
      ::fsync(fd);
      if (fd != writer_.fd) ::close(fd);
    }
  }

  // The document reads on from the file as it now is: the new section is
  // its last, the objects written are found at their new places, and new
  // numbers go on from where this save left them.
  void Adopt() {
    std::lock_guard<std::mutex> hold(doc_->lock);
    PdfFile& source = *doc_->file;
    const int fd = ::fcntl(writer_.fd, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) source.input.Adopt(fd);
    for (int64_t n = 1; n < PdfXrefCapacity(&section_); ++n) {
      const PdfXrefEntry e = PdfXrefGetEntry(&section_, n);
      if (e.type != kPdfXrefInUse) continue;
      // Sets the entry when the file had none; an existing one is moved below.
      PdfXrefSetEntry(&source, n, e.offset, e.generation, kPdfXrefInUse, -1);
      const size_t block = static_cast<size_t>(n / kPdfXrefBlockSize);
      if (block >= source.blocks.size() || !source.blocks[block]) continue;
      PdfXrefEntry& entry = (*source.blocks[block])[static_cast<size_t>(n % kPdfXrefBlockSize)];
      entry.offset = e.offset;
      entry.generation = e.generation;
      entry.type = kPdfXrefInUse;
      entry.streamKind = -1;
    }
    source.startxref = sectionOffset_;
    source.size = next_;
    doc_->catalog->id.state &= static_cast<uint8_t>(~0x01);
    PdfWriterClose(&writer_);
  }

  PdfDocument* doc_;
  PdfSecHandler* handler_;
  bool frozen_ = false;  // the document's rights forbid changing it
  PdfFile section_;
  PdfWriter writer_;
  int32_t next_ = 1;
  int64_t originalLength_ = 0;
  int64_t sectionOffset_ = 0;
};

}  // namespace

int PdfDocSaveIncremental(PdfDocument* doc, const std::string& path) {
  if (path.empty()) return kPdfSaveNullPath;
  if (doc == nullptr || !doc->catalog || !doc->file) return kPdfBadArgument;
  // The appended section refers to offsets of the document's own file.
  if (!SameFile(path, doc->path)) return kPdfSaveNotOwnFile;
  PdfSecHandler* handler = nullptr;
  if (doc->security) {
    const PdfSecState& state = *doc->security;
    // Objects already in the file stay under the key they were read with:
    // a removed or changed handler can only be saved by a full rewrite.
    if (state.secActive == nullptr || state.encryptOnSave == 0 || state.secActive != state.secRead.get()) {
      return kPdfSaveNeedsFullRewrite;
    }
    handler = state.secActive;
  }
  IncrementalSave save(doc, handler);
  return save.Run(path);
}

}  // namespace folvex
