/*
 * Exercises TFileFormatList with three constant descriptors whose content tests look only at
 * leading bytes: one wants 'A', one wants 'AB', and one has no test. The tests check that a taken
 * extension is refused whatever its case, that replace moves an extension and removes a class left
 * with none, that both removal overloads keep the container's table in step, and that content
 * lookup follows class registration order.
 */
#include "io/format_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/errors.h"
#include "io/test_pictures.h"

namespace qvx {
namespace {

// Both tests accept "ABC", which is what makes registration order visible in the content tests
// below.
bool StartsWithA(std::span<const uint8_t> d) { return !d.empty() && d[0] == 'A'; }
bool StartsWithAB(std::span<const uint8_t> d) {
  return d.size() >= 2 && d[0] == 'A' && d[1] == 'B';
}
// No test here creates a graphic, so the factory can return nothing.
std::unique_ptr<TGraphic> CreateNothing() { return nullptr; }

constexpr TGraphicClass kClassA{"TClassA", &CreateNothing, &StartsWithA};
constexpr TGraphicClass kClassAB{"TClassAB", &CreateNothing, &StartsWithAB};
constexpr TGraphicClass kNoTest{"TNoTest", &CreateNothing, nullptr};

TEST(FormatRegistryTest, SecondRegistrationWithoutReplaceIsRefused) {
  TFileFormatList list;
  list.RegisterFormat("abc", "A files", "", kFormatRaster, false, kClassA);
  // The upper-case spelling hits the lower-cased key too, and the message repeats the extension
  // exactly as it was passed.
  for (const char* ext : {"abc", "ABC"}) {
    try {
      list.RegisterFormat(ext, "", "", kFormatRaster, false, kClassAB);
      FAIL() << "no exception";
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Attempt to register ") + ext + " twice.");
    }
  }
  // Nothing changed.
  ASSERT_EQ(list.ClassEntries().size(), 1u);
  EXPECT_EQ(list.ClassEntries()[0].count, 1);
  EXPECT_EQ(list.PictureFormats().ClassForExtension("abc")->name, "TClassA");
}

TEST(FormatRegistryTest, ReplaceMovesTheExtensionAndDropsAnEmptyClass) {
  TFileFormatList list;
  list.RegisterFormat("a1", "A files", "", kFormatRaster, false, kClassA);
  list.RegisterFormat("a2", "", "second A", kFormatRaster, false, kClassA);
  // a1 moves from kClassA to kClassAB: kClassA drops from 2 to 1, and kClassAB is appended at
  // index 1 with count 1 and "AB files" as its common description.
  list.RegisterFormat("a1", "AB files", "", kFormatRaster, true, kClassAB);
  ASSERT_EQ(list.ClassEntries().size(), 2u);
  EXPECT_EQ(list.ClassEntries()[0].count, 1);  // A keeps a2
  EXPECT_EQ(list.ClassEntries()[1].count, 1);
  EXPECT_EQ(list.PictureFormats().ClassForExtension("a1")->name, "TClassAB");

  // The same class again with replace changes no count.
  list.RegisterFormat("a2", "", "", kFormatRaster, true, kClassA);
  EXPECT_EQ(list.ClassEntries()[0].count, 1);

  // Moving a2 as well leaves kClassA at 0, so its entry is erased and kClassAB shifts to index 0
  // with count 2. That is why the container's entry for a2 at index 1 now falls back to "AB
  // files".
  list.RegisterFormat("a2", "", "", kFormatRaster, true, kClassAB);
  ASSERT_EQ(list.ClassEntries().size(), 1u);
  EXPECT_EQ(list.ClassEntries()[0].graphic_class->name, "TClassAB");
  EXPECT_EQ(list.ClassEntries()[0].count, 2);
  EXPECT_EQ(list.DescriptionOf(kClassA), "");
  // The container describes a2 by the class's common description now.
  EXPECT_EQ(list.PictureFormats().Entries()[1].description, "AB files");
}

TEST(FormatRegistryTest, UnregisteringExtensionsAndClasses) {
  TFileFormatList list;
  list.RegisterFormat("a1", "A", "", kFormatRaster, false, kClassA);
  list.RegisterFormat("a2", "", "", kFormatRaster, false, kClassA);
  list.RegisterFormat("b1", "B", "", kFormatRaster, false, kClassAB);

  // Removal folds case as well, so "A1" finds a1; kClassA goes from 2 to 1 and stays listed.
  list.UnregisterFormat("A1");
  EXPECT_EQ(list.PictureFormats().ClassForExtension("a1"), nullptr);
  EXPECT_EQ(list.ClassEntries()[0].count, 1);
  list.UnregisterFormat("a2");
  EXPECT_EQ(list.DescriptionOf(kClassA), "");
  EXPECT_EQ(list.ClassEntries().size(), 1u);

  list.RegisterFormat("b2", "", "", kFormatRaster, false, kClassAB);
  // The class-wide overload removes b1 and b2 together without going through the counts.
  list.UnregisterFormat(kClassAB);
  EXPECT_TRUE(list.ClassEntries().empty());
  EXPECT_TRUE(list.ExtensionEntries().empty());
  EXPECT_TRUE(list.PictureFormats().Entries().empty());
}

TEST(FormatRegistryTest, ContentTestsRunInClassRegistrationOrder) {
  const std::vector<uint8_t> ab = {'A', 'B', 'C'};
  const std::vector<uint8_t> other = {'Z'};
  TFileFormatList list;
  // kNoTest comes first in class order but has no content test, so it is skipped, and "ABC"
  // reaches kClassAB before kClassA.
  list.RegisterFormat("n", "", "", kFormatRaster, false, kNoTest);
  list.RegisterFormat("ab", "", "", kFormatRaster, false, kClassAB);
  list.RegisterFormat("a", "", "", kFormatRaster, false, kClassA);
  EXPECT_EQ(list.ClassForStream(ab)->name, "TClassAB");
  EXPECT_EQ(list.ClassForStream(other), nullptr);
  // An empty span fails both tests because each checks the size before reading.
  EXPECT_EQ(list.ClassForStream({}), nullptr);

  TFileFormatList reversed;
  reversed.RegisterFormat("a", "", "", kFormatRaster, false, kClassA);
  reversed.RegisterFormat("ab", "", "", kFormatRaster, false, kClassAB);
  // With kClassA listed first, its one-byte test claims "ABC" before kClassAB is asked.
  EXPECT_EQ(reversed.ClassForStream(ab)->name, "TClassA");

  test::ScratchFolder folder;
  EXPECT_EQ(list.ClassForFile(folder.Write("x.bin", ab))->name, "TClassAB");
  // A file that cannot be read yields nullptr rather than an exception.
  EXPECT_EQ(list.ClassForFile(folder.Path() / "missing.bin"), nullptr);
}

}  // namespace
}  // namespace qvx
