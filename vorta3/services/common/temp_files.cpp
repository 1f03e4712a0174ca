/*
 * Keeps a process-wide list of temporary files to delete, creates such files, and passes byte
 * blocks to a target through a replaceable transport; a few small file helpers follow. The list
 * functions each take g_list_mutex themselves, while a CTempFileName stays off the list and
 * removes its own file according to its mode. A CRemoteBuffer holds at most one delivered block,
 * released before the next Write and on destruction. The transport is a bare pointer that is not
 * owned, so it must outlive the buffers that still have to release through it.
 */
#include "vorta3/services/common/temp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/staging_files.h"
#include "platform/temp_file.h"
#include "platform/text_codec.h"

namespace vorta3 {

namespace {

std::mutex g_list_mutex;
// Built on first use, so code running during static initialisation can already add names. Callers
// hold g_list_mutex, which is not recursive: a list function must not call another while it has
// the lock.
std::vector<std::string>& TempList() {
  static std::vector<std::string> list;
  return list;
}

std::atomic<RemoteBufferTransport*> g_transport{nullptr};

}  // namespace

void AddTempFile(const std::string& name) {
  std::lock_guard lock(g_list_mutex);
  TempList().push_back(name);
}

void AddTempFiles(const std::vector<std::string>& names) {
  std::lock_guard lock(g_list_mutex);
  TempList().insert(TempList().end(), names.begin(), names.end());
}

void RemoveTempFile(const std::string& name) {
  std::lock_guard lock(g_list_mutex);
  // Drops each entry equal to the name, as adding does not filter duplicates; the file itself
  // stays on disk.
  std::erase(TempList(), name);
}

void DeleteTempFiles() {
  std::vector<std::string> list;
  {
    std::lock_guard lock(g_list_mutex);
    // Taking the whole list under the lock lets the slow unlink calls run without it. Names added
    // meanwhile land in the fresh list and wait for the next call.
    list.swap(TempList());
  }
  for (const std::string& name : list) ::unlink(name.c_str());
}

void EmptyTempFileList() {
  std::lock_guard lock(g_list_mutex);
  TempList().clear();
}

std::vector<std::string> GetTempFileList() {
  std::lock_guard lock(g_list_mutex);
  return TempList();
}

CTempFileName::CTempFileName(int mode, const std::filesystem::path& folder) : m_nMode(mode) {
  // The result is not checked: on failure the path stays empty, which the destructor tests before
  // it unlinks.
  MakeName(m_szPath, kTempPathChars, folder);
}

CTempFileName::~CTempFileName() {
  if (m_nMode == 1 && !m_szPath.empty()) ::unlink(m_szPath.c_str());
}

int CTempFileName::MakeName(std::string& name, std::size_t size,
                            const std::filesystem::path& folder) {
  const auto privateFolder = vd::platform::PrivateTempFolder();
  std::filesystem::path dir = folder;
  if (dir.empty()) {
    if (!privateFolder) return 0;
    dir = *privateFolder;
  }
  // A folder passed in explicitly counts as private too when it equals the private one; this
  // decides both the file mode and the recording below.
  const bool isPrivate = privateFolder && dir == *privateFolder;
  auto file = vd::platform::CreateTempFile(dir, "~~$", ".tmp", isPrivate ? 0600 : vd::platform::kNewFileMode);
  if (!file) return 0;
  const std::string made = file->path.string();
  // The size includes a terminating NUL, so a path of 9 characters needs 10. The file already
  // exists by now and must be removed when its name is refused.
  if (made.size() + 1 > size) {
    ::unlink(made.c_str());
    return 0;
  }
  // A name beside the user's files is recorded, so that a run killed before
  // it renamed or removed the file leaves nothing there for long.
  if (!isPrivate) vd::platform::RecordStagingName(file->path);
  name = made;
  return 1;
}

void SetRemoteBufferTransport(RemoteBufferTransport* transport) { g_transport.store(transport); }

CRemoteBuffer::CRemoteBuffer(bool free_remote) : m_bFreeRemote(free_remote) {}

CRemoteBuffer::~CRemoteBuffer() { ReleaseAll(); }

void CRemoteBuffer::ReleaseAll() {
  // Without a transport, or when freeing was not asked for, the block is merely forgotten. The
  // fields are reset in each case, so a second call releases nothing twice.
  if (m_remote != 0 && m_bFreeRemote) {
    if (RemoteBufferTransport* t = g_transport.load()) t->Release(m_target, m_remote);
  }
  m_remote = 0;
  m_remoteSize = 0;
  m_local.clear();
  m_local.shrink_to_fit();
}

std::uintptr_t CRemoteBuffer::Write(std::uintptr_t target, const void* data, std::size_t length) {
  // Must precede the change of m_target, since the old block is released with the target it was
  // delivered to.
  ReleaseAll();
  m_target = target;
  m_dwError = 0;
  // A null pointer is accepted with a length of 0 and leads to an empty delivery.
  if ((data == nullptr && length != 0) || length > kMaxRemoteBufferBytes) {
    m_dwError = EINVAL;
    return 0;
  }
  m_local.assign(static_cast<const std::uint8_t*>(data),
                 static_cast<const std::uint8_t*>(data) + length);
  RemoteBufferTransport* transport = g_transport.load();
  if (transport == nullptr) {
    m_dwError = ENOTCONN;
    m_local.clear();
    return 0;
  }
  int error = 0;
  const std::uintptr_t remote = transport->Deliver(target, m_local, m_bFreeRemote, error);
  if (remote == 0) {
    // A transport that fails without giving a reason is reported as ESRCH, so m_dwError is never 0
    // after a failure.
    m_dwError = error != 0 ? error : ESRCH;
    m_local.clear();
    return 0;
  }
  m_remote = remote;
  m_remoteSize = length;
  return remote;
}

std::uint64_t GetFileSize64(const std::string& name) {
  struct stat st {};
  // A file that cannot be examined gives 0, the same as an empty one.
  if (::stat(name.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

int JpegQualityToQType(int quality) {
  switch (quality) {
    case 90: return 0;
    case 75: return 1;
    case 10: return 2;
    default: return 3;
  }
}

std::filesystem::path GetSystemWindowsDirectoryAny() { return vd::platform::ProfileHome(); }

void SortFileNames(std::vector<std::string>& names, bool ascending) {
  // Selection sort: for each place, the first smallest (or largest) of the
  // rest is swapped in, so names equal but for case keep a known order.
  for (std::size_t i = 0; i + 1 < names.size(); ++i) {
    // Strict comparison keeps the first of equal names, but swapping can still reorder them: b, B,
    // a sorted ascending becomes a, B, b.
    std::size_t pick = i;
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      const int c = vd::platform::CompareIgnoreCase(names[j], names[pick]);
      if (ascending ? c < 0 : c > 0) pick = j;
    }
    if (pick != i) std::swap(names[i], names[pick]);
  }
}

}  // namespace vorta3
