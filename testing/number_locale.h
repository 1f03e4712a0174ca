// The decimal-comma locale the tests run the product under, to compare what
// it writes, draws and reads there with the C locale. The build makes it with
// localedef into a folder of the build tree, and every test program finds it
// through LOCPATH (set by the test main), so a fresh machine needs nothing
// beyond the locales package.
#pragma once

#include <string>

namespace vd::test {

// A locale whose decimal point is ',' (German).
inline constexpr const char* kDecimalCommaLocale = "de_DE.UTF-8";

// Sets the whole process locale, as Qt does from the environment at start,
// for the scope; the locale before comes back at the end. ok() is false,
// and the running test fails, when the locale cannot be loaded.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string before_;
  bool ok_ = false;
};

// Runs `step` once in the C locale and once in the decimal-comma locale and
// returns both results, for a comparison of the two.
template <class Step>
auto InCAndDecimalComma(Step&& step) {
  struct Both {
    decltype(step()) c, comma;
  };
  auto c = [&] {
    ScopedLocale in("C");
    return step();
  }();
  ScopedLocale in(kDecimalCommaLocale);
  return Both{std::move(c), step()};
}

}  // namespace vd::test
