/*
 * Parses a registration script into a tree of ScriptKey nodes and applies that tree to a KeyTree.
 * Tokens splits the text, Parser builds the nodes by recursive descent, and Register or Unregister
 * walks them. The whole script is parsed and its replacements are filled in before the first key
 * is touched, so a script with a syntax error changes nothing. Register stops at the first write
 * that fails and does not undo the earlier ones.
 */
#include "platform/com/com_script.h"

#include <cctype>
#include <charconv>
#include <memory>
#include <optional>

#include "platform/com/com_limits.h"
#include "platform/text_codec.h"

namespace vd::com {
namespace {

// kForceRemove deletes the whole subtree, both before registering and when unregistering.
// kNoRemove leaves the key in place when unregistering, though its children are still visited.
// kPlain removes the key then only if no subkeys are left.
enum class KeyMode { kPlain, kNoRemove, kForceRemove };

struct ScriptValue {
  bool isNumber = false;
  std::string text;
  std::uint32_t number = 0;
};

struct ScriptKey {
  KeyMode mode = KeyMode::kPlain;
  std::string name;
  std::optional<ScriptValue> value;
  std::vector<std::pair<std::string, ScriptValue>> namedValues;
  std::vector<ScriptKey> children;
};

// Splits the script into words and quoted strings.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next word; a quoted string comes back with its quotes.
  std::optional<std::string> Next() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    if (text_[pos_] == '\'') {
      std::string out = "'";
      for (++pos_; pos_ < text_.size(); ++pos_) {
        if (text_[pos_] == '\'') {
          // A doubled quote stands for one: 'it''s' comes back as 'it's'. The outer quotes are
          // kept so that IsQuoted can tell a string from a word.
          if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
            out += '\'';
            ++pos_;
            continue;
          }
          ++pos_;
          return out + "'";
        }
        out += text_[pos_];
      }
      // The end of the text also returns nothing, so this flag is how Script tells an unterminated
      // string from a proper end.
      bad_ = true;  // unterminated
      return std::nullopt;
    }
    // Only white space ends a word, so braces and equals signs must stand apart: "Key{" is read as
    // one word, not as a name and a brace.
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }
  // Rewinds the position but not bad_. That is consistent, since the next read would meet the same
  // unterminated string.
  std::optional<std::string> Peek() {
    const std::size_t save = pos_;
    auto t = Next();
    pos_ = save;
    return t;
  }
  bool bad() const { return bad_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool bad_ = false;
};

bool IsQuoted(const std::string& t) { return t.size() >= 2 && t.front() == '\'' && t.back() == '\''; }

// Replaces each %name%, ignoring case, with the first matching entry: if MODULE stands for
// /a/b.so, %module% becomes /a/b.so, and %% becomes a single percent sign. An unknown name or an
// unpaired percent sign fails the whole text. Inserted values are not scanned again, so percent
// signs inside them survive.
std::optional<std::string> Expand(std::string_view text, const ScriptReplacements& replacements) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find('%', i + 1);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(i + 1, end - i - 1);
    if (name.empty()) {
      out += '%';
    } else {
      bool found = false;
      for (const auto& [key, value] : replacements)
        if (platform::EqualsIgnoreCase(key, name)) {
          out += value;
          found = true;
          break;
        }
      if (!found) return std::nullopt;
    }
    i = end;
  }
  return out;
}

class Parser {
 public:
  Parser(std::string_view text, const ScriptReplacements& replacements) : tokens_(text), replacements_(replacements) {}

  // Root blocks: "HKCR { keys }". Only the classes root is served here.
  std::optional<std::vector<ScriptKey>> Script() {
    std::vector<ScriptKey> keys;
    while (auto root = tokens_.Next()) {
      if (!platform::EqualsIgnoreCase(*root, "HKCR") && !platform::EqualsIgnoreCase(*root, "HKEY_CLASSES_ROOT"))
        return std::nullopt;
      if (tokens_.Next() != "{") return std::nullopt;
      if (!Body(keys, 1)) return std::nullopt;
    }
    if (tokens_.bad()) return std::nullopt;
    return keys;
  }

 private:
  // Keys up to and including the closing brace.
  bool Body(std::vector<ScriptKey>& keys, int depth) {
    // The root block is depth 1, so sixteen nested blocks pass and a seventeenth is refused. The
    // limit also bounds the recursion of Register and Unregister over the finished tree.
    if (depth > kMaxScriptDepth) return false;
    for (;;) {
      auto t = tokens_.Next();
      if (!t) return false;
      if (*t == "}") return true;
      ScriptKey key;
      if (platform::EqualsIgnoreCase(*t, "NoRemove")) key.mode = KeyMode::kNoRemove;
      else if (platform::EqualsIgnoreCase(*t, "ForceRemove")) key.mode = KeyMode::kForceRemove;
      if (key.mode != KeyMode::kPlain) t = tokens_.Next();
      if (!t || *t == "{" || *t == "}" || *t == "=" || IsQuoted(*t)) return false;
      // After a modifier the word is taken as a key name, so "NoRemove val" declares a key called
      // val.
      if (platform::EqualsIgnoreCase(*t, "val") && key.mode == KeyMode::kPlain) {
        auto name = tokens_.Next();
        if (!name || IsQuoted(*name) || tokens_.Next() != "=") return false;
        auto value = Value();
        if (!value || depth == 1) return false;
        // A named value belongs to the key whose block this is.
        parentValues_->emplace_back(*name, *value);
        continue;
      }
      key.name = *t;
      // A name is a single path component; deeper keys come only from nested blocks, so the depth
      // limit cannot be bypassed with a long name.
      if (key.name.find('\\') != std::string::npos) return false;
      if (tokens_.Peek() == "=") {
        tokens_.Next();
        key.value = Value();
        if (!key.value) return false;
      }
      if (tokens_.Peek() == "{") {
        tokens_.Next();
        auto* saved = parentValues_;
        // The pointer aims into the local key, so it is put back before that key is moved into the
        // list, and on failure too.
        parentValues_ = &key.namedValues;
        const bool ok = Body(key.children, depth + 1);
        parentValues_ = saved;
        if (!ok) return false;
      }
      keys.push_back(std::move(key));
    }
  }

  std::optional<ScriptValue> Value() {
    auto type = tokens_.Next();
    auto text = tokens_.Next();
    if (!type || !text) return std::nullopt;
    std::string_view body = *text;
    if (IsQuoted(*text)) body = body.substr(1, body.size() - 2);
    auto expanded = Expand(body, replacements_);
    if (!expanded) return std::nullopt;
    ScriptValue v;
    // Text must be quoted, while a number may be: d 5 and d '5' give the same value. Replacements
    // are expanded in both.
    if (*type == "s") {
      if (!IsQuoted(*text)) return std::nullopt;
      v.text = std::move(*expanded);
      return v;
    }
    if (*type == "d") {
      v.isNumber = true;
      const char* first = expanded->data();
      const char* last = first + expanded->size();
      // Accepts plain decimal digits that fill the whole text. A sign, an empty text, a tail as in
      // 12x, or 4294967296, one past the 32-bit range, is refused.
      auto [end, ec] = std::from_chars(first, last, v.number);
      if (ec != std::errc() || end != last) return std::nullopt;
      return v;
    }
    return std::nullopt;
  }

  Tokens tokens_;
  // Held by reference, so the replacements must outlive the parser.
  const ScriptReplacements& replacements_;
  // Where a "val" line's value goes: the key whose block is being read. At
  // the top of a root block there is none (a val there is refused above).
  std::vector<std::pair<std::string, ScriptValue>> rootValues_;
  std::vector<std::pair<std::string, ScriptValue>>* parentValues_ = &rootValues_;
};

bool WriteValue(const KeyTree& tree, const std::string& key, std::string_view name, const ScriptValue& v) {
  return v.isNumber ? tree.SetDword(key, name, v.number) : tree.SetString(key, name, v.text);
}

bool Register(const KeyTree& tree, const std::string& parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& key : keys) {
    const std::string path = KeyPath(parent, key.name);
    // Clearing first keeps values and subkeys of an earlier registration from surviving.
    // DeleteTree succeeds on an absent key, so a first registration passes too.
    if (key.mode == KeyMode::kForceRemove && !tree.DeleteTree(path)) return false;
    if (!tree.Create(path)) return false;
    if (key.value && !WriteValue(tree, path, {}, *key.value)) return false;
    for (const auto& [name, value] : key.namedValues)
      if (!WriteValue(tree, path, name, value)) return false;
    if (!Register(tree, path, key.children)) return false;
  }
  return true;
}

void Unregister(const KeyTree& tree, const std::string& parent, const std::vector<ScriptKey>& keys) {
  for (const ScriptKey& key : keys) {
    const std::string path = KeyPath(parent, key.name);
    if (key.mode == KeyMode::kForceRemove) {
      tree.DeleteTree(path);
      continue;
    }
    // Children go first, so a plain key whose subkeys were all removed is found empty below and
    // goes as well. A subkey added by someone else keeps its parent alive, whereas the key's own
    // values do not.
    Unregister(tree, path, key.children);
    if (key.mode == KeyMode::kPlain && tree.Subkeys(path).empty()) tree.DeleteTree(path);
  }
}

}  // namespace

HRESULT RunRegistrationScript(std::string_view script, bool registering, const ScriptReplacements& replacements,
                              const KeyTree& tree) {
  if (script.size() > kMaxScriptBytes) return E_INVALIDARG;
  Parser parser(script, replacements);
  const auto keys = parser.Script();
  if (!keys) return E_INVALIDARG;
  if (!registering) {
    // Nothing is reported back from the walk, so keys that are already gone do not count as an
    // error.
    Unregister(tree, {}, *keys);
    return S_OK;
  }
  return Register(tree, {}, *keys) ? S_OK : SELFREG_E_CLASS;
}

}  // namespace vd::com
