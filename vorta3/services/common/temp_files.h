// Temporary files shared by many commands: a program-wide list of files that
// are deleted together, a holder of one unique temporary file name, the local
// half of a block handed to another process, and a few small utilities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorta3 {

// ---- the program-wide temporary-file list -----------------------------------

void AddTempFile(const std::string& name);
void AddTempFiles(const std::vector<std::string>& names);
// Takes a file off the list (every entry of that name): it is kept.
void RemoveTempFile(const std::string& name);
// Deletes every listed file (failures ignored), then empties the list.
void DeleteTempFiles();
// Empties the list without deleting anything.
void EmptyTempFileList();
// A copy of the list (for tests and diagnostics).
std::vector<std::string> GetTempFileList();

// ---- unique temporary file names -----------------------------------------------

inline constexpr std::size_t kTempPathChars = 260;

// Makes a fresh empty file "~~$XXXXXX.tmp" in `folder` (or, when empty, the
// private temporary folder) and gives its name; mode 1 deletes it again when
// the object goes away, any other mode keeps it. In the private folder the
// file is the user's alone; beside the user's files (where it becomes one
// of them, as the staging file of an output) it gets the mode the umask
// gives a new file.
class CTempFileName {
 public:
  explicit CTempFileName(int mode, const std::filesystem::path& folder = {});
  virtual ~CTempFileName();
  CTempFileName(const CTempFileName&) = delete;
  CTempFileName& operator=(const CTempFileName&) = delete;

  // Writes a new unique name (its file created) into `name`; 1 made, 0 failed
  // (nothing created). The name must fit in `size` characters with its NUL.
  static int MakeName(std::string& name, std::size_t size, const std::filesystem::path& folder);

  const std::string& path() const { return m_szPath; }
  const char* c_str() const { return m_szPath.c_str(); }
  bool made() const { return !m_szPath.empty(); }
  int mode() const { return m_nMode; }

 private:
  std::string m_szPath;
  int m_nMode;
};

// ---- the local half of a block handed to another process --------------------

// The delivery of a block to another process belongs to the client-API
// transport; it registers itself here. Until then (or for a dead target)
// Write fails with its error set and nothing stays allocated anywhere.
class RemoteBufferTransport {
 public:
  virtual ~RemoteBufferTransport() = default;
  // Hands `data` to the process of `target`; a non-zero reference to the copy
  // there, or 0 with `error` set.
  virtual std::uintptr_t Deliver(std::uintptr_t target, const std::vector<std::uint8_t>& data,
                                 bool free_remote, int& error) = 0;
  virtual void Release(std::uintptr_t target, std::uintptr_t remote) = 0;
};
void SetRemoteBufferTransport(RemoteBufferTransport* transport);

inline constexpr std::size_t kMaxRemoteBufferBytes = 64u * 1024u * 1024u;

class CRemoteBuffer {
 public:
  explicit CRemoteBuffer(bool free_remote);
  virtual ~CRemoteBuffer();
  CRemoteBuffer(const CRemoteBuffer&) = delete;
  CRemoteBuffer& operator=(const CRemoteBuffer&) = delete;

  // Copies `length` bytes of `data` for the process of `target`; the remote
  // reference, or 0 on failure (GetLastError then says why).
  std::uintptr_t Write(std::uintptr_t target, const void* data, std::size_t length);

  int GetLastError() const { return m_dwError; }
  const std::vector<std::uint8_t>& local() const { return m_local; }

 private:
  void ReleaseAll();
  std::uintptr_t m_remote = 0;
  std::size_t m_remoteSize = 0;
  std::vector<std::uint8_t> m_local;
  std::uintptr_t m_target = 0;
  int m_dwError = 0;
  bool m_bFreeRemote;
};

// ---- utilities ------------------------------------------------------------------

// The file's size; 0 when it does not exist.
std::uint64_t GetFileSize64(const std::string& name);
// 90 -> 0, 75 -> 1, 10 -> 2, anything else 3.
int JpegQualityToQType(int quality);
// The folder that holds the machine-wide settings files such as SETSCAN.INI
// (the profile store's folder).
std::filesystem::path GetSystemWindowsDirectoryAny();
// Sorts file names in place without regard to case.
void SortFileNames(std::vector<std::string>& names, bool ascending);

}  // namespace vorta3
