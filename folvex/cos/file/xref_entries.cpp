// Cross-reference entries, kept in blocks of 256 allocated on first use.
#include <new>

#include "folvex/cos/cos_limits.h"
#include "folvex/cos/status.h"
#include "folvex/cos/file/xref.h"

namespace folvex {
namespace {

// Returns null for a null file, a negative number, a number past the last block, or a block not
// allocated yet. With blocks of 256, number 600 is slot 88 of block 2.
PdfXrefEntry* Find(const PdfFile* file, int64_t number) {
  if (file == nullptr || number < 0) return nullptr;
  const uint64_t block = static_cast<uint64_t>(number) / kPdfXrefBlockSize;
  if (block >= file->blocks.size() || !file->blocks[block]) return nullptr;
  return &(*file->blocks[block])[static_cast<size_t>(number % kPdfXrefBlockSize)];
}

}  // namespace

int PdfXrefSetEntry(PdfFile* file, int64_t number, int64_t offset, uint16_t generation, uint8_t type,
                    int32_t streamKind) {
  if (file == nullptr || number < 0 || number > limits::kMaxObjectNumber) return kPdfBadArgument;
  const size_t block = static_cast<size_t>(number / kPdfXrefBlockSize);
  try {
    // Growing the list adds only empty pointers. Setting number 600 in an empty file makes three
    // slots and allocates the third block alone.
    if (block >= file->blocks.size()) file->blocks.resize(block + 1);
    if (!file->blocks[block]) file->blocks[block] = std::make_unique<PdfXrefBlock>();
  } catch (const std::bad_alloc&) {
    return 1;
  }
  PdfXrefEntry& e = (*file->blocks[block])[static_cast<size_t>(number % kPdfXrefBlockSize)];
  // The first definition wins, so sections must be read newest first. The caller gets kPdfOk even
  // though nothing was stored.
  if (e.type != kPdfXrefUndefined) return kPdfOk;  // a newer section defined it
  e.offset = offset;
  e.generation = generation;
  e.type = type;
  e.streamKind = streamKind;
  return kPdfOk;
}

int PdfXrefPutInMemory(PdfFile* file, int64_t number, int64_t offset) {
  // This call checks the range and allocates the block. It leaves an existing entry alone, so the
  // fields are overwritten below whatever was there.
  const int status = PdfXrefSetEntry(file, number, offset, 0, kPdfXrefInUse, kPdfXrefInMemory);
  if (status != kPdfOk) return status;
  PdfXrefEntry& e = *Find(file, number);
  e = PdfXrefEntry{};
  e.offset = offset;
  e.generation = 0;
  e.type = kPdfXrefInUse;
  e.streamKind = kPdfXrefInMemory;
  return kPdfOk;
}

PdfXrefEntry PdfXrefGetEntry(const PdfFile* file, int64_t number) {
  const PdfXrefEntry* e = Find(file, number);
  if (e == nullptr) {
    PdfXrefEntry missing;
    missing.streamKind = 0;
    return missing;
  }
  return *e;
}

// For an object held in an object stream (streamKind 2) the result is that stream's number, not a
// file position.
int64_t PdfXrefGetOffset(const PdfFile* file, int64_t number) {
  if (number <= 0) return 0;
  const PdfXrefEntry* e = Find(file, number);
  return e ? e->offset : 0;
}

int PdfXrefSetLoaded(PdfFile* file, int64_t number, void* record, int32_t kind) {
  PdfXrefEntry* e = Find(file, number);
  if (e == nullptr) return 0;
  // A kind out of range stores nothing, yet the result is still 1, because the entry's slot
  // exists.
  if (kind >= kPdfLoadForm && kind <= kPdfLoadOther) {
    e->loaded = record;
    e->loadKind = kind;
  }
  return 1;
}

void* PdfXrefGetLoaded(const PdfFile* file, int64_t number) {
  const PdfXrefEntry* e = Find(file, number);
  return (e && e->loadKind >= kPdfLoadForm && e->loadKind <= kPdfLoadOther) ? e->loaded : nullptr;
}

// Drops the pointer without freeing the record it points to.
void PdfXrefClearLoaded(PdfFile* file, int64_t number) {
  if (PdfXrefEntry* e = Find(file, number)) {
    e->loaded = nullptr;
    e->loadKind = kPdfLoadNone;
  }
}

// An upper bound for object numbers, counting unallocated blocks too: three block slots give 768.
int64_t PdfXrefCapacity(const PdfFile* file) {
  return file ? static_cast<int64_t>(file->blocks.size()) * kPdfXrefBlockSize : 0;
}

}  // namespace folvex
