#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace morvex::bench {

// Takes every line and prints nothing, so that timings leave the terminal out.
class SilentConsole final : public Console {
 public:
  int Width() override { return 80; }
  bool IsTerminal() const override { return false; }
  int ReadKey() override { return kKeyEndOfInput; }
  void WaitKey() override {}

 protected:
  void Emit(std::string_view) override {}
  void EmitColor(int) override {}
  std::string_view RuleGlyph() const override { return "-"; }
  void EraseWritten(int, int) override {}
};

// A fresh folder in the temporary directory, removed with all it holds at scope end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Ends in "/"; empty when no folder could be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

enum class TextureFormat { kPng, kTarga, kJpeg };

// A side x side picture as textures tend to be: smooth shading in a few colours
// with fine grain on top, different for every seed; saved with 24 bits a pixel.
bool SaveTexture(const std::string& path, int side, std::uint32_t seed, TextureFormat format = TextureFormat::kPng);

// A side x side picture of plain linear gradients: it packs into a small PNG
// that decodes faster than a texture, which makes it the hard case for the
// per-image targets.
bool SaveGradientPng(const std::string& path, int side);

// What the image library alone spends on a file: identify it, decode it, free it.
bool DecodeOnly(const std::string& path);

bool WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes);

// The first "model name" of /proc/cpuinfo.
std::string CpuModel();
// The anonymous part of this process's resident set now, in bytes: what a
// forked child starts with.
double ResidentBytes();

}  // namespace morvex::bench
