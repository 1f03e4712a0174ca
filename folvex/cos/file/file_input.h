// The one open descriptor of a document, read with positioned reads, and the
// token, line and byte readers of the file layer over it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace folvex {

// Maps an errno value after a failed file operation to an engine code:
// ENOENT -97, EBADF -95, ENOMEM -98, EACCES -99, EMFILE -96, ENOSPC -94,
// anything else -100.
int PdfErrnoToCode(int error);

class PdfInput {
 public:
  PdfInput() = default;
  ~PdfInput();
  PdfInput(const PdfInput&) = delete;
  PdfInput& operator=(const PdfInput&) = delete;

  // 0 or an errno code. Offsets are 64-bit: a file of any size opens.
  int Open(const std::string& path);
  // Takes over a descriptor open for reading.
  int Adopt(int fd);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The file's bytes followed by the bytes held in memory.
  int64_t size() const { return size_ + static_cast<int64_t>(memory_.size()); }
  // Objects made in memory (copied pages and what they use) are read like
  // the file's own: their bytes follow the file's end until a save puts
  // them in a file. Returns the offset they start at.
  int64_t AppendInMemory(std::string_view bytes);
  // Whether `fd` is open on the very file this input reads (same device and
  // inode), not merely one of the same name.
  bool IsFile(int fd) const;

  // Up to n bytes at offset (fewer at the end of the file); empty on error.
  std::string Slice(int64_t offset, size_t n) const;
  // The bytes of the file itself (not those held in memory) at offset into
  // `to`, read straight from the file for a large copy; how many were read
  // (fewer when the file ends sooner than it did when opened, or on error).
  size_t ReadAt(int64_t offset, std::span<uint8_t> to) const;
  // The size of the file itself when it was opened.
  int64_t fileSize() const { return size_; }
  // What tells that the file changed: its size and time of last change as
  // they are now (both -1 when no file is open). False when the file cannot
  // be asked.
  struct Stamp {
    int64_t size = -1;
    int64_t changedNs = -1;
    bool operator==(const Stamp&) const = default;
  };
  bool StampNow(Stamp* out) const;

  // The current position, as a C stream's, for the sequential readers below.
  int64_t pos = 0;

 private:
  // The token and line readers ask for a small window at every token; a
  // page's objects lie close together, so a few recently read blocks of the
  // file serve most of them without a system call each.
  static constexpr size_t kBlockBytes = size_t{64} << 10;
  static constexpr size_t kBlocks = 8;
  struct Block {
    int64_t offset = -1;  // a multiple of kBlockBytes, or -1 when empty
    uint64_t used = 0;    // clock of its last use
    std::string bytes;
  };

  // Reads [offset, offset + n) of the file itself (n within one block).
  bool ReadFromBlock(int64_t offset, size_t n, std::string* out) const;
  size_t ReadFile(int64_t offset, char* to, size_t n) const;
  void DropBlocks();

  int fd_ = -1;
  int64_t size_ = 0;
  std::string memory_;  // read after the file's size_ bytes
  mutable std::mutex blocksLock_;  // documents are read from several threads
  mutable std::array<Block, kBlocks> blocks_;
  mutable uint64_t clock_ = 0;
};

// Cuts the next token (a balanced dictionary or array whole) at in.pos with
// the lexer's rules; pos moves past it. False at the end of the file or when
// the value is longer than the object-text limit (pos then stays).
bool PdfFileReadToken(PdfInput& in, std::string* token, int64_t* tokenOffset = nullptr);
// Reads up to and including CR, LF or CR LF; keeps at most maxChars characters.
// Returns the characters consumed.
size_t PdfFileReadLine(PdfInput& in, std::string* line, size_t maxChars);

}  // namespace folvex
