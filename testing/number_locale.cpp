/*
 * Switches the whole process to a named locale for a scope.
 */
#include "testing/number_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

namespace vd::test {

ScopedLocale::ScopedLocale(const char* name) {
  // A later setlocale call may overwrite the returned string, so the name is copied before the
  // switch.
  if (const char* now = std::setlocale(LC_ALL, nullptr)) before_ = now;
  ok_ = std::setlocale(LC_ALL, name) != nullptr;
  if (!ok_) {
    const char* path = std::getenv("LOCPATH");
    ADD_FAILURE() << "the locale " << name << " cannot be loaded (LOCPATH=" << (path ? path : "") << ")";
  }
}

ScopedLocale::~ScopedLocale() {
  if (!before_.empty()) std::setlocale(LC_ALL, before_.c_str());
}

}  // namespace vd::test
