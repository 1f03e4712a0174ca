// Loading the suite's shared objects. A library is asked for by its Windows
// name ("Folvex.dll", "ZERORURI"); it is loaded only from the program's
// library folder, by absolute path, as "<name>.so" (the stem of the Windows
// name, matched without regard to case). A name holding a path, "..", or
// anything but a plain file name is refused.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vd::platform {

class Library {
 public:
  Library(Library&& other) noexcept;
  Library& operator=(Library&& other) noexcept;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();

  // From LibraryFolder(). nullopt when refused or not loadable; `error` (when
  // given) then says why.
  static std::optional<Library> Load(std::string_view windows_name, std::string* error = nullptr);
  // From an explicit folder (tests, helper programs with their own layout).
  static std::optional<Library> LoadFrom(const std::filesystem::path& folder,
                                         std::string_view windows_name,
                                         std::string* error = nullptr);

  // The path of "<stem>.so" in `folder` for a Windows name, when such a file
  // exists; nullopt otherwise.
  static std::optional<std::filesystem::path> Resolve(const std::filesystem::path& folder,
                                                      std::string_view windows_name);

  // The address of an exported symbol, or nullptr.
  void* Symbol(const char* name) const;
  template <typename Fn>
  Fn Function(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  Library(void* handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
  void* handle_ = nullptr;
  std::filesystem::path path_;
};

}  // namespace vd::platform
