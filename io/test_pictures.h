// Small picture files made in the tests, and a scratch folder for them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace qvx::test {

// A baseline (or progressive) JPEG file of a horizontal ramp, quality 90,
// with 1 (gray) or 3 (colour) components.
std::vector<uint8_t> MakeJpeg(int width, int height, int components, bool progressive = false);

// A progressive colour JPEG whose scan script refines every AC coefficient
// of every component on its own in three steps: 568 scans.
std::vector<uint8_t> MakeJpegWithManyScans(int width, int height);

// A 24-bit Windows bitmap file of a horizontal ramp.
std::vector<uint8_t> MakeBmp(int width, int height);

// A fresh folder under the system's temporary folder, removed on destruction.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Writes `bytes` to a file of that name in the folder and returns its path.
  std::filesystem::path Write(const std::string& name, std::span<const uint8_t> bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace qvx::test
