// A driver's numbered tags: type, default, current values per qualifier
// (stream or path; 0 for plain tags), and the choices that describe the values
// a tag accepts (a list, or a range with minimum, maximum and step).
//
// Every driver of the kit keeps one; scanner devices fill theirs with the
// tags they support and the kit answers the tag and choice messages from it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "imagingkit/pixkit.h"

namespace vd::pixkit {

class TagStore {
 public:
  // Defines a tag with its type; the value starts at the type's zero (0, 0/1,
  // "" or null). Defining an existing tag again with the same type keeps its
  // value; with another type it starts afresh.
  pix_status Define(uint16_t tag, uint16_t type);
  // Define followed by a default that PIXMSG_TAGSETDEFAULT restores.
  pix_status DefineLong(uint16_t tag, intptr_t default_value, uint16_t type = PIX_TYPE_LONG);
  pix_status DefineRational(uint16_t tag, PixRational default_value);
  pix_status DefineText(uint16_t tag, std::string_view default_value);
  pix_status DefinePointer(uint16_t tag);

  bool IsDefined(uint16_t tag) const;
  pix_status GetType(uint16_t tag, uint16_t& type) const;
  // Tags in ascending order.
  std::vector<uint16_t> Tags() const;

  // Values. A qualifier never set reads the tag's qualifier-0 value. Longs
  // and shorts are checked against the tag's choices; pointer tags are
  // reached only through the pointer calls.
  pix_status GetLong(uint16_t tag, int16_t qualifier, intptr_t& value) const;
  pix_status SetLong(uint16_t tag, int16_t qualifier, intptr_t value);
  pix_status GetRational(uint16_t tag, int16_t qualifier, PixRational& value) const;
  pix_status SetRational(uint16_t tag, int16_t qualifier, PixRational value);
  pix_status GetText(uint16_t tag, std::string& value) const;
  pix_status SetText(uint16_t tag, std::string_view value);
  pix_status GetPointer(uint16_t tag, int16_t qualifier, void*& value) const;
  pix_status SetPointer(uint16_t tag, int16_t qualifier, void* value);
  // Length of a text value in bytes, or 1 for a single number.
  pix_status GetLength(uint16_t tag, int32_t& length) const;

  // Back to the default; tag 0 resets every tag.
  pix_status SetDefault(uint16_t tag);
  // A read-only tag refuses the set calls (the owner still writes it with Store*).
  pix_status SetReadOnly(uint16_t tag, bool read_only);
  // Writes that bypass the read-only mark and the choices (device results).
  pix_status StoreLong(uint16_t tag, int16_t qualifier, intptr_t value);
  pix_status StoreText(uint16_t tag, std::string_view value);

  // Takes one tag's values over from another store (the tag must exist in
  // both with the same type).
  pix_status CopyValuesFrom(const TagStore& other, uint16_t tag);

  // Choices.
  pix_status SetChoiceRange(uint16_t tag, intptr_t minimum, intptr_t maximum, intptr_t step);
  pix_status SetChoiceList(uint16_t tag, std::vector<intptr_t> values);
  pix_status SetChoiceRationals(uint16_t tag, std::vector<PixRational> values);
  pix_status SetChoiceTexts(uint16_t tag, std::vector<std::string> values);
  pix_status ClearChoices(uint16_t tag);
  // Number of choices: list entries, or 3 for a range.
  pix_status ChoiceCount(uint16_t tag, uint16_t& count) const;
  // Choice n of a list, or PIX_CHOICE_MIN/MAX/STEP of a range.
  pix_status ChoiceLong(uint16_t tag, int16_t choice, intptr_t& value) const;
  pix_status ChoiceRational(uint16_t tag, int16_t choice, PixRational& value) const;
  pix_status ChoiceText(uint16_t tag, int16_t choice, std::string& value) const;
  pix_status ChoiceFlags(uint16_t tag, uint32_t& flags) const;

  // Every number and text tag (not pointers) into the INI section as
  // "<tag>=<value>" (rationals "n/d", per-qualifier values "<tag>.<q>").
  pix_status SaveToIni(const std::string& ini_path, const std::string& section) const;
  // Reads the section back; a missing section falls back to "Common". Unknown
  // tags and values that a tag refuses are skipped; a line that is not a
  // number is skipped. PIX_ERR_NOTFOUND when neither section exists.
  pix_status RestoreFromIni(const std::string& ini_path, const std::string& section);

 private:
  struct Choices {
    enum class Kind { none, range, list } kind = Kind::none;
    intptr_t minimum = 0, maximum = 0, step = 0;
    std::vector<intptr_t> longs;
    std::vector<PixRational> rationals;
    std::vector<std::string> texts;
  };
  struct Entry {
    uint16_t type = PIX_TYPE_LONG;
    bool read_only = false;
    intptr_t default_long = 0;
    PixRational default_rational{0, 1};
    std::string default_text;
    std::map<int16_t, intptr_t> longs;
    std::map<int16_t, PixRational> rationals;
    std::map<int16_t, void*> pointers;
    std::string text;
    Choices choices;
  };

  const Entry* Find(uint16_t tag) const;
  Entry* Find(uint16_t tag);
  static pix_status CheckChoice(const Entry& entry, intptr_t value);
  static pix_status CheckChoice(const Entry& entry, PixRational value);
  static void Reset(Entry& entry);

  std::map<uint16_t, Entry> entries_;
};

}  // namespace vd::pixkit
