// A password held in memory: one heap block, wiped when the last holder lets
// go. Page records, their undo and redo copies and the password cache share
// one block instead of each keeping a copy, so a password lives in one place
// and is gone from memory once no page refers to it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace vorta3 {

class SecretText {
 public:
  explicit SecretText(std::string_view text);
  ~SecretText();
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;

  const char* c_str() const { return data_.get(); }
  std::string_view view() const { return {data_.get(), size_}; }
  bool empty() const { return size_ == 0; }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

// A shared, immutable password; null stands for "no password".
using SharedSecret = std::shared_ptr<const SecretText>;

// Null for a null text, otherwise a new shared block holding a copy.
SharedSecret MakeSecret(const char* text);
SharedSecret MakeSecret(std::string_view text);

// The text of a secret, "" for none (never null).
std::string_view SecretView(const SharedSecret& secret);

}  // namespace vorta3
