/*
 * Keeps a password in one terminated heap block, shares it by reference count, and wipes it when
 * the last owner releases it.
 */
#include "vorta3/services/pages/secret_text.h"

#include <cstring>

namespace vorta3 {

SecretText::SecretText(std::string_view text)
    : data_(std::make_unique<char[]>(text.size() + 1)), size_(text.size()) {
  // An empty view may carry a null pointer, which memcpy must not get.
  if (size_ != 0) std::memcpy(data_.get(), text.data(), size_);
  data_[size_] = '\0';
}

// The wipe runs before data_ frees the block.
SecretText::~SecretText() {
  // explicit_bzero is not removed by the optimiser as a dead store.
  if (data_) ::explicit_bzero(data_.get(), size_ + 1);
}

SharedSecret MakeSecret(const char* text) {
  if (text == nullptr) return nullptr;
  return std::make_shared<const SecretText>(std::string_view(text));
}

SharedSecret MakeSecret(std::string_view text) {
  return std::make_shared<const SecretText>(text);
}

std::string_view SecretView(const SharedSecret& secret) {
  return secret ? secret->view() : std::string_view();
}

}  // namespace vorta3
