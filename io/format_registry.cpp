/*
 * Keeps three lists in step: class entries with a count of the extensions using each, extension
 * entries that point at a class's descriptor, and the picture container's own extension table.
 * RegisterFormat and the two UnregisterFormat overloads are the only methods that change them.
 * Each extension change adjusts its class's count through FindOrAddClass or DropClassReference,
 * and DropClassReference removes the class from both lists once no extension uses it. Content
 * lookups walk the class list in the order classes were first added, so that order decides which
 * reader wins when several content tests accept the same bytes.
 */
#include "io/format_registry.h"

#include <algorithm>

#include "imaging/errors.h"
#include "imaging/files.h"
#include "io/messages.h"

namespace qvx {
namespace {

// Folds only ASCII A–Z, so "ABC" and "abc" find the same entry; every other byte is kept as it is.
std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// A new extension gets an entry and raises its class's count (the class entry
// is appended on first use, and a non-empty common description replaces the
// class's). A known extension is an error unless `replace` is set; then a
// different class takes it over and the old class goes when its count drops
// to zero. Either way the picture container learns the extension, described
// by the individual description or else the common one.
void TFileFormatList::RegisterFormat(std::string_view extension,
                                     std::string_view common_description,
                                     std::string_view individual_description, FormatKinds kinds,
                                     bool replace, const TGraphicClass& graphic_class) {
  // The lower-cased key is what gets stored and passed to the container, while the error message
  // quotes the extension as the caller gave it.
  const std::string key = LowerCase(extension);
  auto known = std::find_if(extensions_.begin(), extensions_.end(),
                            [&](const TExtensionEntry& e) { return e.extension == key; });
  if (known != extensions_.end() && !replace)
    throw EInvalidGraphicOperation(messages::FormatMessage(messages::kRegisteredTwice, extension));

  // The class entry is found or added before the branch below, so a new class sits at count 0
  // until that branch raises it. A refused registration has already thrown above, so a refusal
  // changes nothing.
  TClassEntry& entry = FindOrAddClass(graphic_class);
  if (!common_description.empty()) entry.description = common_description;
  if (known == extensions_.end()) {
    ++entry.count;
    extensions_.push_back({key, std::string(individual_description), kinds, entry.graphic_class});
  } else {
    known->description = individual_description;
    known->kinds = kinds;
    // Registering the same class again only updates the description and kinds; only a move to
    // another class shifts counts. The new class's count rises before the old one drops, and the
    // old descriptor pointer is saved first because DropClassReference may erase that class's
    // entry.
    if (!(*known->graphic_class == graphic_class)) {
      const TGraphicClass* old_class = known->graphic_class;
      ++entry.count;
      known->graphic_class = entry.graphic_class;
      DropClassReference(*old_class);
    }
  }
  // An empty individual description falls back to the class's common one, read after the update
  // above, so a common description passed in this same call is already used.
  const std::string description = individual_description.empty()
                                      ? DescriptionOf(graphic_class)
                                      : std::string(individual_description);
  picture_formats_.RegisterFileFormat(key, description, graphic_class);
}

// An extension that is not registered is ignored without error.
void TFileFormatList::UnregisterFormat(std::string_view extension) {
  const std::string key = LowerCase(extension);
  auto known = std::find_if(extensions_.begin(), extensions_.end(),
                            [&](const TExtensionEntry& e) { return e.extension == key; });
  if (known == extensions_.end()) return;
  // The descriptor pointer is saved before the erase destroys the entry holding it; the class
  // count drops last, after the container has lost the extension.
  const TGraphicClass* graphic_class = known->graphic_class;
  extensions_.erase(known);
  picture_formats_.UnregisterFileFormat(key);
  DropClassReference(*graphic_class);
}

// Removes every matching extension and the class entry directly, without going through the counts,
// and tells the container to drop the class even when the registry never held it.
void TFileFormatList::UnregisterFormat(const TGraphicClass& graphic_class) {
  std::erase_if(extensions_,
                [&](const TExtensionEntry& e) { return *e.graphic_class == graphic_class; });
  std::erase_if(classes_, [&](const TClassEntry& c) { return *c.graphic_class == graphic_class; });
  picture_formats_.UnregisterGraphicClass(graphic_class);
}

// Reads the whole file before testing it. File errors and out-of-resource errors both become
// nullptr; any other exception passes to the caller.
const TGraphicClass* TFileFormatList::ClassForFile(const std::filesystem::path& file) const {
  std::vector<uint8_t> bytes;
  try {
    bytes = ReadWholeFile(file);
  } catch (const EFileError&) {
    return nullptr;
  } catch (const EOutOfResources&) {
    return nullptr;
  }
  return ClassForStream(bytes);
}

// A class without a content test (null matches_content) is skipped, so it can be found by
// extension but never by content.
const TGraphicClass* TFileFormatList::ClassForStream(std::span<const uint8_t> data) const {
  for (const TClassEntry& entry : classes_)
    if (entry.graphic_class->matches_content != nullptr &&
        entry.graphic_class->matches_content(data))
      return entry.graphic_class;
  return nullptr;
}

std::string TFileFormatList::DescriptionOf(const TGraphicClass& graphic_class) const {
  for (const TClassEntry& entry : classes_)
    if (*entry.graphic_class == graphic_class) return entry.description;
  return {};
}

// A new class entry goes at the end with count 0 and an empty description, and the caller raises
// the count. The returned reference points into classes_, so a later push_back can invalidate it.
TFileFormatList::TClassEntry& TFileFormatList::FindOrAddClass(const TGraphicClass& graphic_class) {
  for (TClassEntry& entry : classes_)
    if (*entry.graphic_class == graphic_class) return entry;
  classes_.push_back({&graphic_class, std::string(), 0});
  return classes_.back();
}

// A class that is not listed is ignored; the <= 0 check also covers a count that is already zero.
void TFileFormatList::DropClassReference(const TGraphicClass& graphic_class) {
  auto entry = std::find_if(classes_.begin(), classes_.end(), [&](const TClassEntry& c) {
    return *c.graphic_class == graphic_class;
  });
  if (entry == classes_.end()) return;
  if (--entry->count <= 0) {
    classes_.erase(entry);
    picture_formats_.UnregisterGraphicClass(graphic_class);
  }
}

}  // namespace qvx
