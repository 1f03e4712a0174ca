// A set of menu commands that some part of the program carries: the main
// frame asks each group it holds, in order, before its own commands.
#pragma once

namespace vorta3 {

class ICommandGroup {
 public:
  virtual ~ICommandGroup() = default;
  virtual bool Handles(int command) const = 0;
  virtual bool IsCommandEnabled(int command) const = 0;
  // Commands shown with a check or radio mark: whether the mark is set.
  virtual bool IsCommandCheckable(int /*command*/) const { return false; }
  virtual bool IsCommandChecked(int /*command*/) const { return false; }
  virtual void OnCommand(int command) = 0;
};

}  // namespace vorta3
