// The sanitizers' settings built into every program of a sanitizer build, so
// that a test, the program started by a test and the program started by hand
// check the same way on every machine, whatever the environment holds (the
// environment's ASAN_OPTIONS, LSAN_OPTIONS and UBSAN_OPTIONS still come on
// top). The leak suppressions are those of scripts/lsan.supp, built in.
#include "vd_lsan_suppressions.h"

extern "C" {

// Programs that draw with Qt record whole stacks for each allocation: Qt and
// the libraries below it keep no frame pointers, so the quick unwinder stops
// inside them and a suppression naming a frame further up could not match.
const char* __asan_default_options() {
#ifdef VD_FULL_MALLOC_STACKS
  return "detect_leaks=1:strict_string_checks=1:fast_unwind_on_malloc=0";
#else
  return "detect_leaks=1:strict_string_checks=1";
#endif
}

const char* __lsan_default_options() { return "print_suppressions=0"; }

const char* __lsan_default_suppressions() { return kVdLsanSuppressions; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}  // extern "C"
