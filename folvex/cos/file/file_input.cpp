/*
 * Serves a document's bytes by offset from one descriptor, with a string held in memory read as if
 * it followed the file's end. The token and line readers go through Slice, which takes a request
 * that fits in one cached block from there and reads the file directly otherwise; ReadAt never
 * uses the blocks. A mutex guards only the blocks and their clock, so pos, the descriptor and the
 * memory string need the caller's care when threads share an input. Opening or adopting a file
 * first closes the old one and empties both caches of bytes.
 */
#include "folvex/cos/file/file_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/syntax/lexer.h"

namespace folvex {

int PdfErrnoToCode(int error) {
  switch (error) {
    case ENOENT: return -97;
    case EBADF: return -95;
    case ENOMEM: return -98;
    case EACCES: return -99;
    case EMFILE: return -96;
    case ENOSPC: return -94;
    default: return -100;
  }
}

PdfInput::~PdfInput() { Close(); }

void PdfInput::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  memory_.clear();
  pos = 0;
  DropBlocks();
}

// Blocks are found by offset alone, so any left from an earlier file would be served as the new
// file's bytes. An offset of -1 matches no block start, since those are multiples of the block
// size from 0 up.
void PdfInput::DropBlocks() {
  const std::lock_guard<std::mutex> hold(blocksLock_);
  for (Block& b : blocks_) {
    b.offset = -1;
    b.bytes.clear();
    b.bytes.shrink_to_fit();
  }
}

int64_t PdfInput::AppendInMemory(std::string_view bytes) {
  const int64_t offset = size();
  memory_.append(bytes);
  return offset;
}

// The previous file is closed first, so a failed open leaves the input with no file.
int PdfInput::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PdfErrnoToCode(errno);
  return Adopt(fd);
}

bool PdfInput::IsFile(int fd) const {
  struct stat mine {}, theirs {};
  return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::fstat(fd, &theirs) == 0 && mine.st_dev == theirs.st_dev &&
         mine.st_ino == theirs.st_ino;
}

// The descriptor is owned from the call on: it is closed here even when fstat fails. It must not
// be the one already held, which Close would shut before its use.
int PdfInput::Adopt(int fd) {
  Close();
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    // Taken before close, which may overwrite errno.
    const int code = PdfErrnoToCode(errno);
    ::close(fd);
    return code;
  }
  fd_ = fd;
  size_ = st.st_size;
  pos = 0;
  DropBlocks();
  return 0;
}

// pread leaves the descriptor's own offset alone, so threads can read at once. It may give fewer
// bytes than asked, hence the loop; an interrupted call is repeated, while end of file or another
// error returns what was read so far.
size_t PdfInput::ReadFile(int64_t offset, char* to, size_t n) const {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, to + done, n - done, offset + static_cast<int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

bool PdfInput::ReadFromBlock(int64_t offset, size_t n, std::string* out) const {
  const int64_t start = offset - offset % static_cast<int64_t>(kBlockBytes);
  const size_t within = static_cast<size_t>(offset - start);
  // A request crossing a block boundary is left to the caller: offset 65,526 with n 20 ends at
  // 65,546, past 65,536.
  if (within + n > kBlockBytes) return false;
  const std::lock_guard<std::mutex> hold(blocksLock_);
  Block* block = nullptr;
  for (Block& b : blocks_) {
    if (b.offset == start) block = &b;
  }
  if (block == nullptr) {
    block = &blocks_[0];
    for (Block& b : blocks_) {
      // The least recently used block is replaced; one never used has clock 0 and so goes first.
      if (b.used < block->used) block = &b;
    }
    // The file's last block is shorter: in a file of 300,000 bytes the block at 262,144 holds
    // 37,856.
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kBlockBytes), size_ - start));
    block->bytes.resize(want);
    block->bytes.resize(ReadFile(start, block->bytes.data(), want));
    // A short read (an I/O error) is not kept: the next call tries again.
    block->offset = block->bytes.size() == want ? start : -1;
  }
  block->used = ++clock_;
  // After a short read the wanted bytes may be missing; the result is then empty or cut, but still
  // counts as answered.
  if (within >= block->bytes.size()) {
    out->clear();
  } else {
    out->assign(block->bytes, within, std::min(n, block->bytes.size() - within));
  }
  return true;
}

size_t PdfInput::ReadAt(int64_t offset, std::span<uint8_t> to) const {
  if (fd_ < 0 || offset < 0 || offset >= size_) return 0;
  const size_t want = std::min(to.size(), static_cast<size_t>(size_ - offset));
  return ReadFile(offset, reinterpret_cast<char*>(to.data()), want);
}

bool PdfInput::StampNow(Stamp* out) const {
  struct stat st {};
  if (out == nullptr) return false;
  *out = Stamp{};
  if (fd_ < 0) return true;  // no file: only bytes in memory, which cannot change underneath
  if (::fstat(fd_, &st) != 0) return false;
  out->size = st.st_size;
  out->changedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

std::string PdfInput::Slice(int64_t offset, size_t n) const {
  std::string out;
  if (fd_ < 0 || offset < 0 || offset >= size()) return out;
  if (offset >= size_) return memory_.substr(static_cast<size_t>(offset - size_), n);
  const size_t avail = static_cast<size_t>(size_ - offset);
  const size_t want = n < avail ? n : avail;
  if (!ReadFromBlock(offset, want, &out)) {
    out.resize(want);
    out.resize(ReadFile(offset, out.data(), want));
  }
  // With 10 file bytes left and n 50, up to 40 come from memory. After a short file read nothing
  // is added, as memory's bytes would land at the wrong offsets.
  const size_t done = out.size();
  // A read running past the file's end goes on into what memory holds.
  if (done == avail && n > avail) out += memory_.substr(0, n - avail);
  return out;
}

bool PdfFileReadToken(PdfInput& in, std::string* token, int64_t* tokenOffset) {
  size_t window = 1024;
  while (true) {
    const std::string bytes = in.Slice(in.pos, window);
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    const char* cursor = begin;
    const char* start = nullptr;
    size_t n = 0;
    PdfLexNextToken(&cursor, end, &start, &n);
    const bool atFileEnd = in.pos + static_cast<int64_t>(bytes.size()) >= in.size();
    // A token touching the window's end may be cut off, so it is read again from the same pos with
    // four times the window, unless the input ends there too.
    if (cursor == end && !atFileEnd) {
      // The value may go on past the window.
      if (window >= limits::kMaxObjectTextBytes) return false;
      window *= 4;
      continue;
    }
    if (n == 0) return false;
    token->assign(start, n);
    // Counted from the token's first byte, past anything the lexer skipped, and before pos moves.
    if (tokenOffset) *tokenOffset = in.pos + (start - begin);
    in.pos += cursor - begin;
    return true;
  }
}

// The count returned includes the line ending and characters dropped beyond maxChars: "ab" with CR
// LF and maxChars 1 keeps "a" and returns 4. Zero means nothing could be read.
size_t PdfFileReadLine(PdfInput& in, std::string* line, size_t maxChars) {
  line->clear();
  size_t consumed = 0;
  while (true) {
    const std::string bytes = in.Slice(in.pos, 256);
    if (bytes.empty()) return consumed;
    for (size_t i = 0; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c == '\n' || c == '\r') {
        size_t used = i + 1;
        if (c == '\r') {
          if (i + 1 < bytes.size()) {
            if (bytes[i + 1] == '\n') ++used;
          } else if (in.Slice(in.pos + static_cast<int64_t>(used), 1) == "\n") {
            ++used;
          }
        }
        in.pos += static_cast<int64_t>(used);
        return consumed + used;
      }
      if (line->size() < maxChars) line->push_back(c);
    }
    in.pos += static_cast<int64_t>(bytes.size());
    consumed += bytes.size();
  }
}

}  // namespace folvex
