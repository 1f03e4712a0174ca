/*
 * Keeps one process-wide hook that receives each step's name; while it is empty, steps do nothing.
 */
#include "vorta3/app/edit/edit_steps.h"

#include <utility>

namespace vorta3::edit {
namespace {

EditStepHook& Hook() {
  static EditStepHook hook;
  return hook;
}

}  // namespace

void EditStep(std::string_view step) {
  if (Hook()) Hook()(step);
}

void SetEditStepHook(EditStepHook hook) { Hook() = std::move(hook); }

}  // namespace vorta3::edit
