#include "filters/lumbra/page_dump.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/unique_fd.h"

namespace vd::lumbra {

namespace {

void PutLe32(std::array<std::uint8_t, 24>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool PageDumpEnabled() {
  return platform::GetPrivateProfileInt("Options", "WriteLog", 0, platform::ProfileHome() / "ravo01.ini") != 0;
}

std::filesystem::path WritePageDump(const PageDumpRecord& record, std::span<const std::uint8_t> page,
                                    std::string& attempted) {
  attempted.clear();
  const auto folder = platform::PrivateTempFolder();
  if (!folder) return {};
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  std::array<char, 32> name{};
  std::snprintf(name.data(), name.size(), "%04d%02d%02d%02d%02d%02d%03d.dat", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(now.tv_usec / 1000));
  const std::filesystem::path path = *folder / name.data();
  attempted = path.string();
  platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return {};
  std::array<std::uint8_t, 24> head{};
  PutLe32(head, 0, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record.buffer)));
  PutLe32(head, 4, static_cast<std::uint32_t>(record.bytes_per_line));
  PutLe32(head, 8, static_cast<std::uint32_t>(record.width));
  PutLe32(head, 12, static_cast<std::uint32_t>(record.length));
  PutLe32(head, 16, static_cast<std::uint32_t>(record.resolution));
  PutLe32(head, 20, static_cast<std::uint32_t>(record.kind));
  const std::uint64_t declared = static_cast<std::uint64_t>(std::max(record.length, 0)) *
                                 static_cast<std::uint64_t>(std::max(record.bytes_per_line, 0));
  const std::size_t body = static_cast<std::size_t>(std::min<std::uint64_t>(declared, page.size()));
  // A write that fails ends the dump quietly: what was written stays.
  if (WriteAll(fd.Get(), head.data(), head.size())) WriteAll(fd.Get(), page.data(), body);
  return path;
}

}  // namespace vd::lumbra
