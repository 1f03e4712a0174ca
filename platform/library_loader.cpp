/*
 * Turns a Windows library name into the path of an existing .so file in one folder, opens it, and
 * owns the handle until destruction. Load passes the program's library folder to LoadFrom, which
 * opens only a path that Resolve returned, so the name checks there come before any dlopen.
 * Addresses from Symbol belong to the loaded library and must not be used once it is closed.
 */
#include "platform/library_loader.h"

#include <dlfcn.h>

#include <utility>

#include "platform/paths.h"
#include "platform/text_codec.h"

namespace vd::platform {
namespace fs = std::filesystem;

Library::Library(Library&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)) {}

Library& Library::operator=(Library&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::dlclose(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

Library::~Library() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

std::optional<fs::path> Library::Resolve(const fs::path& folder, std::string_view windows_name) {
  std::string_view stem = windows_name;
  if (EndsWithIgnoreCase(stem, ".dll")) stem.remove_suffix(4);
  // The suffix is already gone, so ".dll" leaves an empty stem and "..dll" leaves ".", both
  // refused. The length 4 keeps the zero byte in the set of forbidden characters.
  if (stem.empty() || stem == "." || stem == ".." ||
      stem.find_first_of(std::string_view("/\\:\0", 4)) != std::string_view::npos)
    return std::nullopt;
  if (folder.empty() || !folder.is_absolute()) return std::nullopt;
  const std::string wanted = std::string(stem) + ".so";
  std::error_code ec;
  const fs::path exact = folder / wanted;
  if (fs::is_regular_file(exact, ec)) return exact;
  // Windows names are case-insensitive: "FOLVEX.DLL" finds "Folvex.so".
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (EqualsIgnoreCase(name, wanted) && it->is_regular_file(ec)) return it->path();
  }
  return std::nullopt;
}

std::optional<Library> Library::Load(std::string_view windows_name, std::string* error) {
  return LoadFrom(LibraryFolder(), windows_name, error);
}

std::optional<Library> Library::LoadFrom(const fs::path& folder, std::string_view windows_name,
                                         std::string* error) {
  const auto path = Resolve(folder, windows_name);
  if (!path) {
    if (error != nullptr) *error = "no library \"" + std::string(windows_name) + "\" in " + folder.string();
    return std::nullopt;
  }
  ::dlerror();
  // RTLD_NOW makes an unresolved function fail here and not at its first call; RTLD_LOCAL keeps
  // the library's symbols out of later lookups by others.
  void* handle = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) {
      const char* why = ::dlerror();
      *error = why != nullptr ? why : "dlopen failed";
    }
    return std::nullopt;
  }
  return Library(handle, *path);
}

void* Library::Symbol(const char* name) const {
  // A moved-from Library has no handle, and dlsym can take a null handle as a search of the whole
  // program.
  if (handle_ == nullptr || name == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace vd::platform
