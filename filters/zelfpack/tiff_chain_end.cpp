/*
 * Keeps a small table, shared by the whole process, of where recently grown TIFF files end their
 * directory chain. RememberChainEnd stores the end with the file's identity, size and times, and
 * KnownChainEnd returns it only while all of these still match. Both hold the table's lock
 * throughout, and the result is returned as a copy.
 */
#include "filters/zelfpack/tiff_chain_end.h"

#include <array>
#include <mutex>

namespace vd::zelfpack {
namespace {

// A few files at once (several streams of a scanner may each grow a file);
// the oldest record gives way.
constexpr std::size_t kRecords = 8;

struct Record {
  dev_t dev = 0;
  ino_t ino = 0;
  // No real file has size -1, so it marks an unused slot.
  off_t size = -1;
  timespec mtime{};
  timespec ctime{};
  ChainEnd end;
};

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameFile(const Record& r, const struct stat& st) { return r.dev == st.st_dev && r.ino == st.st_ino; }

bool Unchanged(const Record& r, const struct stat& st) {
  return SameFile(r, st) && r.size == st.st_size && SameTime(r.mtime, st.st_mtim) && SameTime(r.ctime, st.st_ctim);
}

struct Records {
  std::mutex lock;
  std::array<Record, kRecords> items;
  std::size_t next = 0;  // the slot a new file takes
};

Records& AllRecords() {
  static Records records;
  return records;
}

}  // namespace

std::optional<ChainEnd> KnownChainEnd(const struct stat& st) {
  Records& r = AllRecords();
  const std::lock_guard<std::mutex> hold(r.lock);
  for (const Record& item : r.items) {
    if (item.size >= 0 && Unchanged(item, st)) return item.end;
  }
  return std::nullopt;
}

void RememberChainEnd(const struct stat& st, const ChainEnd& end) {
  Records& r = AllRecords();
  const std::lock_guard<std::mutex> hold(r.lock);
  Record* slot = nullptr;
  for (Record& item : r.items) {
    // A file already listed keeps its slot even if its size or times changed, so it never has two
    // records.
    if (item.size >= 0 && SameFile(item, st)) slot = &item;
  }
  if (slot == nullptr) {
    slot = &r.items[r.next];
    // Only new files advance this: the ninth takes slot 0 again.
    r.next = (r.next + 1) % kRecords;
  }
  *slot = Record{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, end};
}

}  // namespace vd::zelfpack
