// Objsift's exports over one process-wide file. Each export runs its work in
// one place that turns a thrown code into its failure value and the last
// error; no exception leaves the library.
#include <sys/mman.h>

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "pdfread/objsift/objsift.h"
#include "pdfread/objsift/qef_file.h"

namespace {

using vd::objsift::QefError;
using vd::objsift::QefFile;

// SetQEF_DataFile fills the file and its path together and ClearFile drops both. The page count
// and the last error belong to the process, not to the file.
struct State {
  std::unique_ptr<QefFile> file;
  std::string path;
  int page_count = 0;  // from the last successful Get_QEF_FileInfo; outlives the file
  std::int32_t last_error = 0;
};

// Unloading the library destroys the state, which closes the file.
State& Current() {
  static State state;
  return state;
}

// Runs `work`; on a thrown code stores it and gives `failure`.
template <typename Work>
int Guarded(int failure, Work&& work) {
  // The last error is cleared before the work starts, so after a success Get_ErrCode gives 0 and
  // never a code left by an earlier call.
  State& state = Current();
  state.last_error = 0;
  try {
    return work(state);
  } catch (const QefError& error) {
    state.last_error = error.code;
  } catch (const std::bad_alloc&) {
    state.last_error = kQefErrNoMemory;
  } catch (...) {
    // Exceptions that are neither a QefError nor a failed allocation are reported as not found.
    state.last_error = kQefErrNotFound;
  }
  return failure;
}

// The caller picks the code for a missing file, because the exports differ: page info reports
// kQefErrNotPage where image and text queries report kQefErrNotFound.
const QefFile& FileOr(const State& state, std::int32_t code) {
  if (!state.file) throw QefError{code};
  return *state.file;
}

// A copy of the file's bytes in a mapping of its own, released by the
// caller with munmap(data, length).
void HandOver(const QefFile& file, vd::objsift::StreamPlace place, std::int32_t filter,
              QefStream* out) {
  // mmap refuses a length of zero, and the record's length is a signed 32-bit value, so 0x7fffffff
  // is the largest block it can describe. The record is filled only after the copy, so a failure
  // leaves it untouched.
  if (place.length == 0 || place.length > 0x7fffffff) throw QefError{kQefErrNoMemory};
  void* block = mmap(nullptr, place.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw QefError{kQefErrNoMemory};
  std::memcpy(block, file.text().At(place.start), place.length);
  out->filter = filter;
  out->length = static_cast<std::int32_t>(place.length);
  out->data = static_cast<std::uint8_t*>(block);
}

// The page count is left alone here, so page numbers are checked against the old count until
// Get_QEF_FileInfo succeeds again.
void ClearFile(State& state) {
  state.file.reset();
  state.path.clear();
}

}  // namespace

#define OBJSIFT_EXPORT extern "C" __attribute__((visibility("default")))

OBJSIFT_EXPORT int SetQEF_DataFile(const char* path) {
  return Guarded(1, [&](State& state) {
    // This answers 0 even when the path names another file or is null; GetQEF_DataFile tells which
    // file is really set.
    if (state.file) return 0;  // the first file stays until ClearQEF_File
    ClearFile(state);
    if (!path) throw QefError{kQefErrFileNotFound};
    // Open returns a usable file or throws, so a refused path leaves no file set.
    state.file = QefFile::Open(path);
    state.path = path;
    return 0;
  });
}

OBJSIFT_EXPORT const char* GetQEF_DataFile() {
  State& state = Current();
  state.last_error = 0;
  if (!state.file) {
    state.last_error = kQefErrFileNotFound;
    return nullptr;
  }
  // The pointer leads into the state's own string and is good only until the file is cleared.
  return state.path.c_str();
}

OBJSIFT_EXPORT int ClearQEF_File() {
  State& state = Current();
  state.last_error = 0;
  ClearFile(state);
  return 0;
}

OBJSIFT_EXPORT int Get_QEF_FileInfo() {
  int counted = 0;
  // A count is never negative, so -2 can only mean that the work threw.
  int result = Guarded(-2, [&](State& state) {
    state.page_count = FileOr(state, kQefErrFileNotFound).CountRevisions(&counted);
    return state.page_count;
  });
  if (result != -2) return result;
  // Without a file the answer is -1. If the revision walk broke off, it is the number of sections
  // found up to there, with the last error set: a chain that breaks after its newest section gives
  // 1. The stored page count keeps its former value in that case.
  return Current().last_error == kQefErrFileNotFound ? -1 : counted;
}

OBJSIFT_EXPORT int Get_QEF_PageInfo(int page, QefPageInfo* out) {
  return Guarded(0, [&](State& state) {
    auto info = FileOr(state, kQefErrNotPage).PageInfo(page, state.page_count);
    // The query runs before the null check, so its own error wins over a missing record.
    if (!out) throw QefError{kQefErrNotFound};
    *out = info;
    return 1;
  });
}

OBJSIFT_EXPORT int Get_QEF_ImageInfo(int page, int image, QefImageInfo* out) {
  return Guarded(0, [&](State& state) {
    auto info = FileOr(state, kQefErrNotFound).ImageInfo(page, image, state.page_count);
    if (!out) throw QefError{kQefErrNotFound};
    *out = info;
    return 1;
  });
}

OBJSIFT_EXPORT int Get_QEF_Stream(int page, int image, QefStream* out) {
  return Guarded(0, [&](State& state) {
    const QefFile& file = FileOr(state, kQefErrNotFound);
    auto place = file.ImageStream(page, image, state.page_count);
    if (!out) throw QefError{kQefErrNotFound};
    HandOver(file, place, place.filter, out);
    return 1;
  });
}

OBJSIFT_EXPORT int Get_QEF_TextInfo(int page, QefTextInfo* out) {
  return Guarded(0, [&](State& state) {
    auto info = FileOr(state, kQefErrNotFound).TextInfo(page, state.page_count);
    if (!out) throw QefError{kQefErrNotFound};
    *out = info;
    return 1;
  });
}

OBJSIFT_EXPORT int Get_QEF_TextStream(int page, QefStream* out) {
  return Guarded(0, [&](State& state) {
    const QefFile& file = FileOr(state, kQefErrNotFound);
    auto place = file.TextStream(page, state.page_count);
    if (!out) throw QefError{kQefErrNotFound};
    HandOver(file, place, kQefFilterNone, out);
    return 1;
  });
}

OBJSIFT_EXPORT int Get_QEF_CountryCode_CodePage(int, int* country, int* code_page) {
  // This replaces the stored page count as a side effect. Its error does not last, since the
  // guarded call below clears it.
  Get_QEF_FileInfo();  // refreshes the page count
  int ignored_country = 0, ignored_page = 0;
  int* c = country ? country : &ignored_country;
  int* p = code_page ? code_page : &ignored_page;
  int result = Guarded(0, [&](State& state) {
    FileOr(state, kQefErrNotFound).CountryCodePage(c, p);
    return 1;
  });
  // The caller's values are zeroed on failure too, including when no file is set and the reader
  // never ran.
  if (result == 0) *c = *p = 0;
  return result;
}

// Reading the code does not reset it; the next call of another export does.
OBJSIFT_EXPORT int Get_ErrCode() { return Current().last_error; }
