/*
 * Keeps a driver's typed tags: each entry has a default, current values, an optional set of
 * allowed choices and a read-only mark. A tag has to be defined before it can be read, set or
 * restricted, and its type decides which accessors accept it. Numbers, rationals and pointers are
 * stored by qualifier, and a qualifier without a value of its own reads the one under 0. The Set
 * methods check the read-only mark and, pointers aside, the choices; StoreLong and StoreText skip
 * both. Failures come back as a status and leave outputs unwritten.
 */
#include "imagingkit/tag_store.h"

#include <limits>
#include <utility>

#include "imagingkit/kit_limits.h"

namespace vd::pixkit {

namespace {

bool IsNumberType(uint16_t type) { return type == PIX_TYPE_SHORT || type == PIX_TYPE_LONG; }

bool IsKnownType(uint16_t type) {
  return IsNumberType(type) || type == PIX_TYPE_RATIONAL || type == PIX_TYPE_ASCII ||
         type == PIX_TYPE_POINTER;
}

// A short holds what a 16-bit field holds, signed or unsigned.
bool FitsShort(intptr_t value) { return value >= -32768 && value <= 65535; }

}  // namespace

// Null means the tag is not defined, which callers turn into PIX_ERR_TAG_UNKNOWN.
const TagStore::Entry* TagStore::Find(uint16_t tag) const {
  const auto it = entries_.find(tag);
  return it == entries_.end() ? nullptr : &it->second;
}

TagStore::Entry* TagStore::Find(uint16_t tag) {
  const auto it = entries_.find(tag);
  return it == entries_.end() ? nullptr : &it->second;
}

// Drops the values of all qualifiers and puts the default back under 0. The getters rely on that
// entry being there when they fall back, so it must not be left out. Choices and the read-only
// mark are untouched.
void TagStore::Reset(Entry& entry) {
  entry.longs.clear();
  entry.rationals.clear();
  entry.pointers.clear();
  entry.longs[0] = entry.default_long;
  entry.rationals[0] = entry.default_rational;
  entry.pointers[0] = nullptr;
  entry.text = entry.default_text;
}

// Defining a tag again with the same type keeps the entry and its values. With another type the
// old entry goes, along with its default, choices and read-only mark.
pix_status TagStore::Define(uint16_t tag, uint16_t type) {
  if (tag == 0 || !IsKnownType(type)) return PIX_ERR_PARAM;
  if (Entry* existing = Find(tag)) {
    if (existing->type == type) return PIX_OK;
    entries_.erase(tag);
  }
  // The limit applies to new entries only, since a tag already defined with this type returned
  // above.
  if (entries_.size() >= kMaxTagsPerDriver) return PIX_ERR_LIMIT;
  Entry entry;
  entry.type = type;
  Reset(entry);
  entries_.emplace(tag, std::move(entry));
  return PIX_OK;
}

// Both checks on the default run before Define, so a bad default cannot replace an existing entry.
// A repeated call sets the new default and discards current values, but keeps choices and the
// read-only mark. The default is not compared with the choices.
pix_status TagStore::DefineLong(uint16_t tag, intptr_t default_value, uint16_t type) {
  if (!IsNumberType(type)) return PIX_ERR_PARAM;
  if (type == PIX_TYPE_SHORT && !FitsShort(default_value)) return PIX_ERR_PARAM;
  if (const pix_status s = Define(tag, type); s < 0) return s;
  // Define has just succeeded, so the entry exists and Find cannot return null.
  Entry& e = *Find(tag);
  e.default_long = default_value;
  Reset(e);
  return PIX_OK;
}

// The default is taken as given; a zero denominator is not refused.
pix_status TagStore::DefineRational(uint16_t tag, PixRational default_value) {
  if (const pix_status s = Define(tag, PIX_TYPE_RATIONAL); s < 0) return s;
  Entry& e = *Find(tag);
  e.default_rational = default_value;
  Reset(e);
  return PIX_OK;
}

pix_status TagStore::DefineText(uint16_t tag, std::string_view default_value) {
  // Checked first, so that an oversized default leaves an earlier definition in place.
  if (default_value.size() > PIX_TEXT_MAX) return PIX_ERR_PARAM;
  if (const pix_status s = Define(tag, PIX_TYPE_ASCII); s < 0) return s;
  Entry& e = *Find(tag);
  e.default_text = std::string(default_value);
  Reset(e);
  return PIX_OK;
}

// There is no default to pass: Reset gives a new pointer tag null.
pix_status TagStore::DefinePointer(uint16_t tag) { return Define(tag, PIX_TYPE_POINTER); }

bool TagStore::IsDefined(uint16_t tag) const { return Find(tag) != nullptr; }

pix_status TagStore::GetType(uint16_t tag, uint16_t& type) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  type = e->type;
  return PIX_OK;
}

std::vector<uint16_t> TagStore::Tags() const {
  std::vector<uint16_t> tags;
  tags.reserve(entries_.size());
  for (const auto& [tag, entry] : entries_) tags.push_back(tag);
  return tags;
}

// With a range of 10 to 50 and a step of 20, 30 passes and 40 is refused, as steps count from the
// minimum and not from zero. A step of 0 or 1 admits every whole number in the range.
pix_status TagStore::CheckChoice(const Entry& entry, intptr_t value) {
  const Choices& c = entry.choices;
  switch (c.kind) {
    case Choices::Kind::none:
      return PIX_OK;
    case Choices::Kind::range:
      if (value < c.minimum || value > c.maximum) return PIX_ERR_TAG_VALUE;
      if (c.step > 1 && (value - c.minimum) % c.step != 0) return PIX_ERR_TAG_VALUE;
      return PIX_OK;
    case Choices::Kind::list:
      if (c.longs.empty()) return PIX_OK;  // a text or rational list does not bind numbers
      for (const intptr_t v : c.longs)
        if (v == value) return PIX_OK;
      return PIX_ERR_TAG_VALUE;
  }
  return PIX_ERR_TAG_VALUE;
}

// A list compares numerator and denominator as written, without reducing, so 600/2 does not match
// a listed 300/1.
pix_status TagStore::CheckChoice(const Entry& entry, PixRational value) {
  const Choices& c = entry.choices;
  if (c.kind == Choices::Kind::list && !c.rationals.empty()) {
    for (const PixRational& r : c.rationals)
      if (r.numerator == value.numerator && r.denominator == value.denominator) return PIX_OK;
    return PIX_ERR_TAG_VALUE;
  }
  // The division drops the fraction, so 601/2 counts as 300 and passes a maximum of 300. The step
  // is not applied, and a denominator of zero or less skips the range test, which also keeps the
  // division valid.
  if (c.kind == Choices::Kind::range && value.denominator > 0) {
    // A range over a rational tag bounds its whole-number value.
    const intptr_t whole = value.numerator / value.denominator;
    if (whole < c.minimum || whole > c.maximum) return PIX_ERR_TAG_VALUE;
  }
  return PIX_OK;
}

pix_status TagStore::GetLong(uint16_t tag, int16_t qualifier, intptr_t& value) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (!IsNumberType(e->type)) return PIX_ERR_TAG_TYPE;
  auto it = e->longs.find(qualifier);
  // Qualifier 0 is present from Reset onwards, so this second lookup finds a value.
  if (it == e->longs.end()) it = e->longs.find(0);
  value = it->second;
  return PIX_OK;
}

// Writes past the read-only mark and the choices, but still holds the type, the 16-bit bounds of a
// short and the qualifier limit. SetLong adds the other two checks and ends here.
pix_status TagStore::StoreLong(uint16_t tag, int16_t qualifier, intptr_t value) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (!IsNumberType(e->type)) return PIX_ERR_TAG_TYPE;
  if (e->type == PIX_TYPE_SHORT && !FitsShort(value)) return PIX_ERR_TAG_VALUE;
  // Only a new qualifier can hit the limit; a full tag still lets its existing values be changed.
  if (e->longs.size() >= kMaxQualifiersPerTag && !e->longs.contains(qualifier))
    return PIX_ERR_LIMIT;
  e->longs[qualifier] = value;
  return PIX_OK;
}

pix_status TagStore::SetLong(uint16_t tag, int16_t qualifier, intptr_t value) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (!IsNumberType(e->type)) return PIX_ERR_TAG_TYPE;
  // The mark is tested before the value, so a read-only tag answers PIX_ERR_TAG_READONLY even for
  // a value its choices would refuse.
  if (e->read_only) return PIX_ERR_TAG_READONLY;
  if (const pix_status s = CheckChoice(*e, value); s < 0) return s;
  return StoreLong(tag, qualifier, value);
}

pix_status TagStore::GetRational(uint16_t tag, int16_t qualifier, PixRational& value) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->type != PIX_TYPE_RATIONAL) return PIX_ERR_TAG_TYPE;
  auto it = e->rationals.find(qualifier);
  if (it == e->rationals.end()) it = e->rationals.find(0);
  value = it->second;
  return PIX_OK;
}

pix_status TagStore::SetRational(uint16_t tag, int16_t qualifier, PixRational value) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->type != PIX_TYPE_RATIONAL) return PIX_ERR_TAG_TYPE;
  if (e->read_only) return PIX_ERR_TAG_READONLY;
  if (const pix_status s = CheckChoice(*e, value); s < 0) return s;
  // As in StoreLong, replacing an existing qualifier works even when the tag is full.
  if (e->rationals.size() >= kMaxQualifiersPerTag && !e->rationals.contains(qualifier))
    return PIX_ERR_LIMIT;
  e->rationals[qualifier] = value;
  return PIX_OK;
}

// Text has one value for the whole tag, so there is no qualifier to choose by.
pix_status TagStore::GetText(uint16_t tag, std::string& value) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->type != PIX_TYPE_ASCII) return PIX_ERR_TAG_TYPE;
  value = e->text;
  return PIX_OK;
}

// Skips the read-only mark and the choices, but not the length limit, and a refused text leaves
// the old one in place.
pix_status TagStore::StoreText(uint16_t tag, std::string_view value) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->type != PIX_TYPE_ASCII) return PIX_ERR_TAG_TYPE;
  if (value.size() > PIX_TEXT_MAX) return PIX_ERR_PARAM;
  e->text = std::string(value);
  return PIX_OK;
}

pix_status TagStore::SetText(uint16_t tag, std::string_view value) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->type != PIX_TYPE_ASCII) return PIX_ERR_TAG_TYPE;
  if (e->read_only) return PIX_ERR_TAG_READONLY;
  // Only a list that holds texts restricts the value, and the match is exact, including upper and
  // lower case.
  if (e->choices.kind == Choices::Kind::list && !e->choices.texts.empty()) {
    bool found = false;
    for (const std::string& t : e->choices.texts) found = found || t == value;
    if (!found) return PIX_ERR_TAG_VALUE;
  }
  return StoreText(tag, value);
}

// Hands back the pointer as stored. The store neither owns nor frees what it points to, so whoever
// set it must keep it valid.
pix_status TagStore::GetPointer(uint16_t tag, int16_t qualifier, void*& value) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->type != PIX_TYPE_POINTER) return PIX_ERR_TAG_TYPE;
  auto it = e->pointers.find(qualifier);
  if (it == e->pointers.end()) it = e->pointers.find(0);
  value = it->second;
  return PIX_OK;
}

pix_status TagStore::SetPointer(uint16_t tag, int16_t qualifier, void* value) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->type != PIX_TYPE_POINTER) return PIX_ERR_TAG_TYPE;
  if (e->read_only) return PIX_ERR_TAG_READONLY;
  if (e->pointers.size() >= kMaxQualifiersPerTag && !e->pointers.contains(qualifier))
    return PIX_ERR_LIMIT;
  // Replaces the stored address and does nothing to the object the old one pointed to.
  e->pointers[qualifier] = value;
  return PIX_OK;
}

pix_status TagStore::GetLength(uint16_t tag, int32_t& length) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  // Text counts its bytes without a terminating zero. The other types report 1 however many
  // qualifiers hold a value.
  length = e->type == PIX_TYPE_ASCII ? static_cast<int32_t>(e->text.size()) : 1;
  return PIX_OK;
}

pix_status TagStore::SetDefault(uint16_t tag) {
  // Define refuses tag 0, so 0 is free to mean every tag here. That sweep passes over read-only
  // entries in silence, while naming one directly returns PIX_ERR_TAG_READONLY.
  if (tag == 0) {
    for (auto& [t, entry] : entries_)
      if (!entry.read_only) Reset(entry);
    return PIX_OK;
  }
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->read_only) return PIX_ERR_TAG_READONLY;
  Reset(*e);
  return PIX_OK;
}

// The mark stops the Set methods and SetDefault. StoreLong, StoreText, CopyValuesFrom and the
// Define methods do not look at it.
pix_status TagStore::SetReadOnly(uint16_t tag, bool read_only) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  e->read_only = read_only;
  return PIX_OK;
}

// Replaces the current values of all qualifiers and leaves this store's default, choices and
// read-only mark alone. The values are not tested against those choices, and pointers are copied
// as addresses, so both stores then refer to the same object.
pix_status TagStore::CopyValuesFrom(const TagStore& other, uint16_t tag) {
  Entry* e = Find(tag);
  const Entry* o = other.Find(tag);
  if (!e || !o) return PIX_ERR_TAG_UNKNOWN;
  if (e->type != o->type) return PIX_ERR_TAG_TYPE;
  e->longs = o->longs;
  e->rationals = o->rationals;
  e->pointers = o->pointers;
  e->text = o->text;
  return PIX_OK;
}

// Applies to numbers and rationals. The value already stored is not tested again, so it may lie
// outside the new range until it is next set.
pix_status TagStore::SetChoiceRange(uint16_t tag, intptr_t minimum, intptr_t maximum,
                                    intptr_t step) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->type == PIX_TYPE_ASCII || e->type == PIX_TYPE_POINTER) return PIX_ERR_TAG_TYPE;
  if (minimum > maximum || step < 0) return PIX_ERR_PARAM;
  // Starting from an empty Choices drops any earlier list, so a tag has one kind of choice at a
  // time.
  e->choices = Choices{};
  e->choices.kind = Choices::Kind::range;
  e->choices.minimum = minimum;
  e->choices.maximum = maximum;
  e->choices.step = step;
  return PIX_OK;
}

// An empty list is accepted but restricts nothing, because CheckChoice passes every number when
// there are no entries to compare.
pix_status TagStore::SetChoiceList(uint16_t tag, std::vector<intptr_t> values) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (!IsNumberType(e->type)) return PIX_ERR_TAG_TYPE;
  if (values.size() > kMaxChoicesPerTag) return PIX_ERR_LIMIT;
  e->choices = Choices{};
  e->choices.kind = Choices::Kind::list;
  e->choices.longs = std::move(values);
  return PIX_OK;
}

pix_status TagStore::SetChoiceRationals(uint16_t tag, std::vector<PixRational> values) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  // Rational lists have their own method because CheckChoice compares them as pairs and not as
  // numbers.
  if (e->type != PIX_TYPE_RATIONAL) return PIX_ERR_TAG_TYPE;
  if (values.size() > kMaxChoicesPerTag) return PIX_ERR_LIMIT;
  e->choices = Choices{};
  e->choices.kind = Choices::Kind::list;
  e->choices.rationals = std::move(values);
  return PIX_OK;
}

pix_status TagStore::SetChoiceTexts(uint16_t tag, std::vector<std::string> values) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  if (e->type != PIX_TYPE_ASCII) return PIX_ERR_TAG_TYPE;
  if (values.size() > kMaxChoicesPerTag) return PIX_ERR_LIMIT;
  // All texts are checked before the old choices are dropped, so one that is too long leaves the
  // tag as it was.
  for (const std::string& v : values)
    if (v.size() > PIX_TEXT_MAX) return PIX_ERR_PARAM;
  e->choices = Choices{};
  e->choices.kind = Choices::Kind::list;
  e->choices.texts = std::move(values);
  return PIX_OK;
}

// Lifts the restriction without touching the value; clearing a tag that has no choices also
// succeeds.
pix_status TagStore::ClearChoices(uint16_t tag) {
  Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  e->choices = Choices{};
  return PIX_OK;
}

pix_status TagStore::ChoiceCount(uint16_t tag, uint16_t& count) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  const Choices& c = e->choices;
  switch (c.kind) {
    case Choices::Kind::none:
      return PIX_ERR_NO_CHOICES;
    case Choices::Kind::range:
      // A range reports its minimum, maximum and step, the three items ChoiceLong can return for
      // it.
      count = 3;
      return PIX_OK;
    case Choices::Kind::list:
      // Each list setter fills one of the three vectors and empties the others, so the sum is the
      // size of the one in use.
      count = static_cast<uint16_t>(c.longs.size() + c.rationals.size() + c.texts.size());
      return PIX_OK;
  }
  return PIX_ERR_NO_CHOICES;
}

pix_status TagStore::ChoiceLong(uint16_t tag, int16_t choice, intptr_t& value) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  const Choices& c = e->choices;
  // For a range, choice selects a bound or the step by its PIX_CHOICE constant; for a list it is
  // an index from 0.
  if (c.kind == Choices::Kind::range) {
    switch (choice) {
      case PIX_CHOICE_MIN: value = c.minimum; return PIX_OK;
      case PIX_CHOICE_MAX: value = c.maximum; return PIX_OK;
      case PIX_CHOICE_STEP: value = c.step; return PIX_OK;
      default: return PIX_ERR_PARAM;
    }
  }
  if (c.kind != Choices::Kind::list) return PIX_ERR_NO_CHOICES;
  // No numbers in the list means it holds rationals or texts, or was set empty.
  if (c.longs.empty()) return PIX_ERR_TAG_TYPE;
  // The sign is tested before the cast, since a negative index would become a huge size_t.
  if (choice < 0 || static_cast<size_t>(choice) >= c.longs.size()) return PIX_ERR_PARAM;
  value = c.longs[static_cast<size_t>(choice)];
  return PIX_OK;
}

pix_status TagStore::ChoiceRational(uint16_t tag, int16_t choice, PixRational& value) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  const Choices& c = e->choices;
  // Range bounds are stored as whole numbers, so ChoiceLong picks one and it is returned over 1: a
  // maximum of 300 becomes 300/1.
  if (c.kind == Choices::Kind::range) {
    intptr_t v = 0;
    if (const pix_status s = ChoiceLong(tag, choice, v); s < 0) return s;
    // An intptr_t may be wider than the 32-bit numerator; a bound that does not fit is refused
    // instead of being cut.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      return PIX_ERR_TAG_VALUE;
    value = PixRational{static_cast<int32_t>(v), 1};
    return PIX_OK;
  }
  if (c.kind != Choices::Kind::list) return PIX_ERR_NO_CHOICES;
  if (c.rationals.empty()) return PIX_ERR_TAG_TYPE;
  if (choice < 0 || static_cast<size_t>(choice) >= c.rationals.size()) return PIX_ERR_PARAM;
  value = c.rationals[static_cast<size_t>(choice)];
  return PIX_OK;
}

pix_status TagStore::ChoiceText(uint16_t tag, int16_t choice, std::string& value) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  const Choices& c = e->choices;
  // A range has no text form, so it gives the same status as a tag with no choices.
  if (c.kind != Choices::Kind::list) return PIX_ERR_NO_CHOICES;
  if (c.texts.empty()) return PIX_ERR_TAG_TYPE;
  if (choice < 0 || static_cast<size_t>(choice) >= c.texts.size()) return PIX_ERR_PARAM;
  value = c.texts[static_cast<size_t>(choice)];
  return PIX_OK;
}

pix_status TagStore::ChoiceFlags(uint16_t tag, uint32_t& flags) const {
  const Entry* e = Find(tag);
  if (!e) return PIX_ERR_TAG_UNKNOWN;
  switch (e->choices.kind) {
    // A tag without choices is a valid answer of 0 here, whereas ChoiceCount reports
    // PIX_ERR_NO_CHOICES for it.
    case Choices::Kind::none: flags = 0; break;
    case Choices::Kind::range: flags = PIX_CHOICE_RANGE; break;
    case Choices::Kind::list: flags = PIX_CHOICE_LIST; break;
  }
  return PIX_OK;
}

}  // namespace vd::pixkit
