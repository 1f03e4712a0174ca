/*
 * Hands out environments and documents as plain pointers and records the live ones in a locked
 * set, so that an unknown or freed pointer is refused before it is used. A document gets its file
 * name and open attribute through tag entries stored inside it, and must be opened before its
 * pages are counted or changed. Deleting and moving pages only work out the new page order, as
 * indices from 0; RewriteTiffPages changes the file.
 */
#include "imagingkit/pixif.h"

#include <strings.h>

#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "imagingkit/tiff_rewrite.h"

struct PixtTagEntry {
  uint32_t tag = 0;
  PixIFDoc* doc = nullptr;
};

struct PixIFEnv {
  bool all_formats = false;
};

// Both entries point back at the document that holds them, so a copied document would have entries
// pointing at the old one.
struct PixIFDoc {
  PixIFEnv* env = nullptr;
  std::string file_name;
  intptr_t open_attribute = 0;
  bool open = false;
  PixtTagEntry name_entry{TAG_FILENAME, this};
  PixtTagEntry attribute_entry{TAG_OPENATTRIBUTE, this};
};

namespace {

struct Live {
  std::mutex mutex;
  std::set<const void*> objects;
};

Live& Lives() {
  static Live live;
  return live;
}

bool IsLive(const void* p) {
  std::lock_guard lock(Lives().mutex);
  return p && Lives().objects.contains(p);
}

void Adopt(const void* p) {
  std::lock_guard lock(Lives().mutex);
  Lives().objects.insert(p);
}

// True only for the call that took the pointer out of the set, so a second free gets
// PIX_ERR_HANDLE and deletes nothing.
bool Release(const void* p) {
  std::lock_guard lock(Lives().mutex);
  return p && Lives().objects.erase(p) == 1;
}

PixIFDoc* DocOf(PixtTagEntry* entry) {
  if (!entry) return nullptr;
  // The entry lives inside its document; check the document, not the entry.
  std::lock_guard lock(Lives().mutex);
  for (const void* p : Lives().objects) {
    auto* doc = const_cast<PixIFDoc*>(static_cast<const PixIFDoc*>(p));
    if (entry == &doc->name_entry || entry == &doc->attribute_entry) return doc;
  }
  return nullptr;
}

}  // namespace

pix_status PixIFEnvNew(PixIFEnv** env) {
  if (!env) return PIX_ERR_PARAM;
  auto* made = new (std::nothrow) PixIFEnv;
  if (!made) return PIX_ERR_NOMEM;
  Adopt(made);
  *env = made;
  return PIX_OK;
}

pix_status PixIFEnvFree(PixIFEnv* env) {
  if (!Release(env)) return PIX_ERR_HANDLE;
  delete env;
  return PIX_OK;
}

pix_status PixIFEnvAdd(PixIFEnv* env, const char* formats) {
  if (!IsLive(env)) return PIX_ERR_HANDLE;
  if (!formats) return PIX_ERR_PARAM;
  // Only the first four letters count, in either case: "tiff" and "TIFFxyz" set the same flag as
  // "*".
  if (std::strcmp(formats, "*") == 0 || strncasecmp(formats, "TIFF", 4) == 0) {
    env->all_formats = true;
    return PIX_OK;
  }
  return PIX_ERR_UNSUPPORTED;
}

pix_status PixIFNew(PixIFDoc** doc, PixIFEnv* env) {
  if (!doc) return PIX_ERR_PARAM;
  if (!IsLive(env)) return PIX_ERR_HANDLE;
  auto* made = new (std::nothrow) PixIFDoc;
  if (!made) return PIX_ERR_NOMEM;
  // Borrowed, not owned: PixIFDocOpen reads it, so the environment has to outlive the document's
  // use.
  made->env = env;
  Adopt(made);
  *doc = made;
  return PIX_OK;
}

pix_status PixIFFree(PixIFDoc* doc) {
  if (!Release(doc)) return PIX_ERR_HANDLE;
  delete doc;
  return PIX_OK;
}

PixtTagEntry* PixIFDocTag(PixIFDoc* doc, uint32_t tag) {
  if (!IsLive(doc)) return nullptr;
  // Bits above the low 16 are ignored.
  if ((tag & 0xFFFF) == TAG_FILENAME) return &doc->name_entry;
  if ((tag & 0xFFFF) == TAG_OPENATTRIBUTE) return &doc->attribute_entry;
  return nullptr;
}

pix_status PixtTagSetAscii(PixtTagEntry* entry, const char* text) {
  PixIFDoc* doc = DocOf(entry);
  if (!doc) return PIX_ERR_HANDLE;
  if (!text || entry->tag != TAG_FILENAME) return PIX_ERR_PARAM;
  // Looks one character past the limit, so a text that is too long is refused rather than cut.
  const size_t n = strnlen(text, PIX_TEXT_MAX + 1);
  if (n > PIX_TEXT_MAX) return PIX_ERR_PARAM;
  doc->file_name.assign(text, n);
  // A new name needs a new open.
  doc->open = false;
  return PIX_OK;
}

pix_status PixtTagSetOneLong(PixtTagEntry* entry, intptr_t value) {
  PixIFDoc* doc = DocOf(entry);
  if (!doc) return PIX_ERR_HANDLE;
  if (entry->tag != TAG_OPENATTRIBUTE) return PIX_ERR_PARAM;
  doc->open_attribute = value;
  return PIX_OK;
}

pix_status PixIFDocOpen(PixIFDoc* doc) {
  if (!IsLive(doc)) return PIX_ERR_HANDLE;
  if (doc->file_name.empty() || !doc->env->all_formats) return PIX_ERR_PARAM;
  int32_t count = 0;
  // Counting the pages is the check that the file can be read; the number is dropped.
  if (const pix_status s = vd::pixkit::CountTiffPages(doc->file_name, count); s < 0) return s;
  doc->open = true;
  return PIX_OK;
}

pix_status PixIFDocClose(PixIFDoc* doc) {
  if (!IsLive(doc)) return PIX_ERR_HANDLE;
  doc->open = false;
  return PIX_OK;
}

pix_status PixIFDocPageCount(PixIFDoc* doc) {
  if (!IsLive(doc)) return PIX_ERR_HANDLE;
  if (!doc->open) return PIX_ERR_SEQUENCE;
  int32_t count = 0;
  // Counted from the file on each call, so it is right after a delete or move.
  if (const pix_status s = vd::pixkit::CountTiffPages(doc->file_name, count); s < 0) return s;
  return count;
}

pix_status PixIFDocDeletePages(PixIFDoc* doc, int32_t first, int32_t last) {
  const pix_status count = PixIFDocPageCount(doc);
  if (count < 0) return count;
  if (first < 1 || last < first || last > count) return PIX_ERR_PAGE_NUMBER;
  if (first == 1 && last == count) return PIX_ERR_PARAM;  // a TIFF keeps at least one page
  std::vector<int32_t> keep;
  // Deleting page 2 of 4 keeps indices {0, 2, 3}.
  for (int32_t p = 1; p <= count; ++p)
    if (p < first || p > last) keep.push_back(p - 1);
  return vd::pixkit::RewriteTiffPages(doc->file_name, keep);
}

pix_status PixIFDocMovePage(PixIFDoc* doc, int32_t first, int32_t last, int32_t new_position) {
  const pix_status count = PixIFDocPageCount(doc);
  if (count < 0) return count;
  const int32_t block = last - first + 1;
  // The block must fit behind its new position: two pages of four can start at 3 at most.
  if (first < 1 || last < first || last > count || new_position < 1 || new_position > count - block + 1)
    return PIX_ERR_PAGE_NUMBER;
  std::vector<int32_t> rest;
  for (int32_t p = 1; p <= count; ++p)
    if (p < first || p > last) rest.push_back(p - 1);
  // The new position counts in the finished file. Moving pages 1 to 2 of 4 to position 2 leaves
  // rest {2, 3}, of which one goes in front: the order is {2, 0, 1, 3}.
  std::vector<int32_t> order(rest.begin(), rest.begin() + (new_position - 1));
  for (int32_t p = first; p <= last; ++p) order.push_back(p - 1);
  order.insert(order.end(), rest.begin() + (new_position - 1), rest.end());
  return vd::pixkit::RewriteTiffPages(doc->file_name, order);
}
