#include "preview/preview_page.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>

#include "color/palette.h"
#include "image/png_encoder.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "wal/mip_levels.h"
#include "wal/surface_flag_names.h"
#include "wal/wal_reader.h"

namespace morvex {
namespace {

std::string BitNames(std::uint32_t bits, std::span<const FlagName> names) {
  if (bits == 0) return "none";
  std::string text;
  for (unsigned i = 0; i < 32; ++i) {
    const std::uint32_t bit = std::uint32_t{1} << i;
    if ((bits & bit) == 0) continue;
    if (!text.empty()) text += ' ';
    const auto named = std::find_if(names.begin(), names.end(), [bit](const FlagName& n) { return n.bit == bit; });
    if (named != names.end()) {
      text += named->name;
    } else {
      constexpr char kDigits[] = "0123456789abcdef";
      std::string hex;
      for (std::uint32_t rest = bit; rest != 0; rest >>= 4) hex.insert(hex.begin(), kDigits[rest & 0xF]);
      text += "0x" + hex;
    }
  }
  return text;
}

// The length of the UTF-8 character at the start of `text`, or 0 when it is none
// (a stray byte, an overlong form, a surrogate or a value past U+10FFFF).
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned lead = byte(0);
  std::size_t length = 0;
  std::uint32_t value = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(std::string_view character) {
  const auto lead = static_cast<unsigned char>(character[0]);
  if (character.size() == 1) return lead < 0x20 || lead == 0x7F;
  // U+0080 to U+009F, and the controls that would reorder the name on the page.
  return (character.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0) ||
         IsBidiControl(character);
}

std::string Base64(std::span<const std::uint8_t> bytes) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = std::uint32_t{bytes[i]} << 16;
    if (count > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
    if (count > 2) group |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) {
      text += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return text;
}

std::string PngDataUri(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  return "data:image/png;base64," + Base64(EncodePng(width, height, rgba));
}

// The two greys of the checkerboard beneath every picture, one square each.
std::string CheckerboardUri() {
  constexpr std::uint8_t kDark = 0x99;
  constexpr std::uint8_t kLight = 0xDD;
  const std::vector<std::uint8_t> pixels{kDark,  kDark,  kDark,  255, kLight, kLight, kLight, 255,
                                         kLight, kLight, kLight, 255, kDark,  kDark,  kDark,  255};
  return PngDataUri(2, 2, pixels);
}

// The file as a WAL, or nothing when it is absent or no WAL.
std::unique_ptr<WalContents> ReadTexture(FileSystem& files, const std::string& path) {
  const auto entry = files.Find(path);
  if (!entry || !IsPresentFile(*entry)) return nullptr;
  std::unique_ptr<File> file;
  std::vector<std::uint8_t> bytes;
  if (files.OpenRead(path, file) != OpenStatus::kOpened || !ReadWholeFile(*file, bytes)) return nullptr;
  file->Close();
  auto wal = std::make_unique<WalContents>();
  if (ReadWal(bytes, *wal) != WalReadResult::kRead) return nullptr;
  return wal;
}

constexpr char kStyle[] =
    "body{margin:16px;font:14px/1.4 sans-serif;color:#111;background:#fff}"
    "h1{font-size:18px;margin:0 0 12px}"
    // Cards off the screen are neither laid out nor drawn, and their pictures
    // not decoded, until they are scrolled near; the find bar still finds them.
    ".card{border:1px solid #bbb;border-radius:4px;margin:0 0 12px;padding:8px 12px;"
    "content-visibility:auto;contain-intrinsic-size:auto 320px}"
    ".card:target{border-color:#06c;box-shadow:0 0 0 2px #06c}"
    ".card h2{font-size:16px;margin:0;font-family:monospace}"
    ".card p{margin:4px 0}"
    ".file{color:#555;font-family:monospace}"
    ".none{color:#a00}"
    ".levels{display:flex;flex-wrap:wrap;align-items:flex-end;gap:16px;margin-top:8px}"
    "figure{margin:0;display:flex;flex-direction:column;align-items:flex-start;gap:6px}"
    "figcaption{color:#555;font-size:12px}"
    ".pic{display:block;image-rendering:pixelated;background-image:var(--p),var(--checker);"
    "background-size:100% 100%,16px 16px;background-repeat:no-repeat,repeat}";

void AppendTextureCard(std::string& page, const PreviewEntry& entry, const WalContents& wal,
                       const std::map<std::string, std::size_t>& cardOfName, const Palette& palette) {
  page += "<h2>" + HtmlText(wal.name) + "</h2>\n";
  page += "<p class=\"file\">" + HtmlText(entry.imagePath) + " \u2192 " + HtmlText(entry.texturePath) + "</p>\n";
  page += "<p>" + std::to_string(wal.width) + " \u00d7 " + std::to_string(wal.height) +
          " \u00b7 flags: " + SurfaceFlagNames(wal.flags) + " \u00b7 contents: " + ContentsNames(wal.contents) +
          " \u00b7 value: " + std::to_string(wal.value) + " \u00b7 next frame: ";
  if (wal.nextFrame.empty()) {
    page += "none";
  } else if (const auto card = cardOfName.find(wal.nextFrame); card != cardOfName.end()) {
    page += "<a href=\"#c" + std::to_string(card->second) + "\">" + HtmlText(wal.nextFrame) + "</a>";
  } else {
    page += HtmlText(wal.nextFrame) + " (not among these textures)";
  }
  if (!entry.reason.empty()) page += " \u00b7 <span class=\"none\">" + HtmlText(entry.reason) + "</span>";
  page += "</p>\n<div class=\"levels\">\n";
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    const std::uint32_t width = wal.width >> level;
    const std::uint32_t height = wal.height >> level;
    const std::string w = std::to_string(width);
    const std::string h = std::to_string(height);
    // A level of no pixels, in a texture made elsewhere, has no picture.
    if (width == 0 || height == 0) continue;
    const std::uint32_t factor = PreviewEnlargement(width, height);
    page.append("<figure style=\"--p:url(")
        .append(PngDataUri(width, height, LevelColors(wal.levels[level], palette)))
        .append(")\">");
    page.append("<span class=\"pic\" style=\"width:").append(w).append("px;height:").append(h).append("px\"></span>");
    page.append("<span class=\"pic\" style=\"width:")
        .append(std::to_string(width * factor))
        .append("px;height:")
        .append(std::to_string(height * factor))
        .append("px\"></span>");
    page.append("<figcaption>level ")
        .append(std::to_string(level))
        .append(": ")
        .append(w)
        .append(" \u00d7 ")
        .append(h)
        .append(", shown \u00d7")
        .append(std::to_string(factor))
        .append("</figcaption></figure>\n");
  }
  page += "</div>\n";
}

}  // namespace

std::uint32_t PreviewEnlargement(std::uint32_t width, std::uint32_t height) {
  constexpr std::uint32_t kEnlargedSide = 128;
  constexpr std::uint32_t kSmallestFactor = 2;
  return std::max(kSmallestFactor, kEnlargedSide / std::max({width, height, std::uint32_t{1}}));
}

std::string SurfaceFlagNames(std::uint32_t flags) { return BitNames(flags, kSurfaceFlagNames); }

std::string ContentsNames(std::uint32_t contents) { return BitNames(contents, kContentsNames); }

std::string HtmlText(std::string_view text) {
  std::string html;
  html.reserve(text.size());
  while (!text.empty()) {
    const std::size_t length = Utf8Length(text);
    const std::string_view character = text.substr(0, std::max<std::size_t>(length, 1));
    text.remove_prefix(character.size());
    if (length == 0 || IsControl(character)) {
      html += "\ufffd";
      continue;
    }
    switch (character[0]) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      case '\'': html += "&#39;"; break;
      default: html += character; break;
    }
  }
  return html;
}

std::vector<std::uint8_t> LevelColors(std::span<const std::uint8_t> indices, const Palette& palette) {
  constexpr std::uint8_t kOpaque = 255;
  std::vector<std::uint8_t> rgba;
  rgba.reserve(indices.size() * 4);
  for (const std::uint8_t index : indices) {
    const std::uint32_t color = index < palette.colors.size() ? palette.colors[index] : 0;
    rgba.push_back(static_cast<std::uint8_t>(color >> 16));
    rgba.push_back(static_cast<std::uint8_t>(color >> 8));
    rgba.push_back(static_cast<std::uint8_t>(color));
    rgba.push_back(index == kTransparentIndex ? 0 : kOpaque);
  }
  return rgba;
}

std::string BuildPreviewPage(FileSystem& files, std::span<const PreviewEntry> entries, const Palette& palette) {
  std::vector<std::unique_ptr<WalContents>> textures;
  textures.reserve(entries.size());
  // A name that two entries give links to the first of them.
  std::map<std::string, std::size_t> cardOfName;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    textures.push_back(entries[i].texturePath.empty() ? nullptr : ReadTexture(files, entries[i].texturePath));
    if (textures.back()) {
      cardOfName.emplace(textures.back()->name, i);
      ++shown;
    }
  }

  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width\">\n<title>Textures</title>\n<style>";
  page += kStyle;
  page += ":root{--checker:url(" + CheckerboardUri() + ")}</style>\n</head>\n<body>\n";
  page += "<h1>" + std::to_string(shown) + " of " + std::to_string(entries.size()) + " entries with a texture</h1>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PreviewEntry& entry = entries[i];
    page += "<section class=\"card\" id=\"c" + std::to_string(i) + "\">\n";
    if (textures[i]) {
      AppendTextureCard(page, entry, *textures[i], cardOfName, palette);
    } else {
      page += "<h2>" + HtmlText(entry.imagePath) + "</h2>\n<p class=\"none\">";
      if (!entry.reason.empty()) {
        page += HtmlText(entry.reason);
      } else if (entry.texturePath.empty()) {
        page += "no texture";
      } else {
        page += HtmlText(entry.texturePath) + ": no texture that can be read";
      }
      page += "</p>\n";
    }
    page += "</section>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

bool WritePreviewPage(FileSystem& files, std::string_view path, std::span<const PreviewEntry> entries,
                      const Palette& palette) {
  const std::string page = BuildPreviewPage(files, entries, palette);
  const std::vector<std::uint8_t> bytes(page.begin(), page.end());
  return WriteFileAtomically(files, path, bytes);
}

}  // namespace morvex
