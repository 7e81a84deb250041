// The formats this program reads: every built-in reader with its extensions,
// in the order that decides which reader wins a content test. It sits with
// the readers, above the registry's mechanics, so that the registry needs to
// know no reader.
#pragma once

#include <span>

#include "io/format_registry.h"

namespace qvx {

// Registers every format the system reads, in the order whose class order
// decides which reader wins a content test. Rows of readers that are not
// built in are left out.
void RegisterStandardFormats(TFileFormatList& list);
// The same with the given classes (matched by name) in place of the built-in
// ones; rows of classes not given are left out.
void RegisterStandardFormats(TFileFormatList& list, std::span<const TGraphicClass* const> classes);

// A registry with the standard formats.
TFileFormatList MakeStandardFormatList();

}  // namespace qvx
