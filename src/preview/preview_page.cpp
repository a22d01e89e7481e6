#include "preview/preview_page.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "color/palette.h"
#include "image/png_encoder.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/thread_starter.h"
#include "preview/page_texture.h"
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
  // The text must hold at least one byte; HtmlText calls only while some is left.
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
  // Indexed by length, the smallest value that needs that many bytes: E0 80 80 decodes to 0, below
  // 0x800, and is refused, while E2 82 AC gives 0x20AC and passes.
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

// The page as it is made, handed on a mebibyte at a time, so that a page of
// any number of textures is never held whole.
class PageOut {
 public:
  explicit PageOut(std::function<bool(std::string_view)> sink) : sink_(std::move(sink)) {}

  PageOut& operator<<(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kPiece) Flush();
    return *this;
  }
  PageOut& operator<<(std::uint64_t number) { return *this << std::string_view(std::to_string(number)); }

  // Base64 of `bytes`, three bytes at a time into four characters.
  void Base64(std::span<const std::uint8_t> bytes) {
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
      const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
      std::uint32_t group = std::uint32_t{bytes[i]} << 16;
      if (count > 1) group |= std::uint32_t{bytes[i + 1]} << 8;
      if (count > 2) group |= bytes[i + 2];
      for (std::size_t k = 0; k < 4; ++k) buffer_ += k <= count ? kAlphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
      if (buffer_.size() >= kPiece) Flush();
    }
  }

  // False once a piece could not be handed on; what follows is dropped.
  bool Flush() {
    if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_);
    buffer_.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::function<bool(std::string_view)> sink_;
  std::string buffer_;
  bool ok_ = true;
};

// A length in CSS pixels: whole, or a fraction as short as it reads exactly.
std::string Px(double pixels) {
  std::array<char, 32> text{};
  // 0 rather than -0.
  const auto end = std::to_chars(text.data(), text.data() + text.size(), pixels + 0.0).ptr;
  return std::string(text.data(), end) + "px";
}

void PutPng(PageOut& out, std::span<const std::uint8_t> png) {
  out << "url(data:image/png;base64,";
  out.Base64(png);
  out << ")";
}

// The two greys of the checkerboard beneath every picture, one square each.
std::vector<std::uint8_t> CheckerboardPng() {
  constexpr std::uint8_t kDark = 0x99;
  constexpr std::uint8_t kLight = 0xDD;
  const std::vector<std::uint8_t> pixels{kDark,  kDark,  kDark,  255, kLight, kLight, kLight, 255,
                                         kLight, kLight, kLight, 255, kDark,  kDark,  kDark,  255};
  return EncodePng(2, 2, pixels);
}

// The texture's picture in the palette's colours, index 255 transparent (its
// colour kept) so that the checkerboard shows through its holes.
std::vector<std::uint8_t> SpritePng(const PageTexture& texture, const Palette& palette) {
  std::vector<std::uint8_t> colors;
  colors.reserve(3 * 256);
  for (unsigned index = 0; index < 256; ++index) {
    const std::uint32_t color = index < palette.colors.size() ? palette.colors[index] : 0;
    colors.insert(colors.end(), {static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
                                 static_cast<std::uint8_t>(color)});
  }
  std::vector<std::uint8_t> alphas;
  if (std::find(texture.sprite.begin(), texture.sprite.end(), kTransparentIndex) != texture.sprite.end()) {
    alphas.assign(256, 255);
    alphas[kTransparentIndex] = 0;
  }
  return EncodePalettePng(texture.spriteWidth, texture.spriteHeight, texture.sprite, colors, alphas);
}

// A span showing one level of the texture's picture, each pixel `scale` CSS pixels a side.
void PutLevel(PageOut& out, const PageTexture& texture, const SpriteLevel& level, double scale) {
  out << "<span class=\"pic\" style=\"width:" << Px(level.width * scale) << ";height:" << Px(level.height * scale)
      << ";background-size:" << Px(texture.spriteWidth * scale) << " " << Px(texture.spriteHeight * scale)
      << ",16px 16px;background-position:" << Px(-(level.x * scale)) << " " << Px(-(level.y * scale))
      << ",0 0\"></span>";
}

const SpriteLevel& FirstDrawn(const PageTexture& texture) {
  for (const SpriteLevel& level : texture.levels) {
    if (level.drawn) return level;
  }
  return texture.levels[0];
}

// The largest level drawn fits 128 pixels a side: enlarged by a whole factor
// when it is smaller, so that its pixels stay crisp squares.
double ThumbnailScale(const SpriteLevel& level) {
  constexpr std::uint32_t kThumbnailSide = 128;
  const std::uint32_t side = std::max(level.width, level.height);
  if (side <= kThumbnailSide) {
    const std::uint32_t factor = kThumbnailSide / side;
    return factor;
  }
  return static_cast<double>(kThumbnailSide) / side;
}

std::string Count(std::size_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string_view FolderOf(std::string_view imagePath) {
  const std::size_t slash = imagePath.rfind('/');
  return slash == std::string_view::npos ? std::string_view("./") : imagePath.substr(0, slash + 1);
}

struct PageCard {
  std::size_t entry;  // index in the list: the card's id
  PageTexture texture;
};

void PutCard(PageOut& out, const PreviewEntry& entry, std::size_t index, const PageTexture& texture,
             const std::map<std::string, std::size_t>& cardOfName, const Palette& palette) {
  const WalContents& wal = texture.header;
  out << "<details class=\"card\" style=\"--p:";
  PutPng(out, SpritePng(texture, palette));
  out << "\"><summary><span class=\"thumb\">";
  const SpriteLevel& largest = FirstDrawn(texture);
  PutLevel(out, texture, largest, ThumbnailScale(largest));
  out << "</span><span class=\"facts\"><span class=\"name\">" << HtmlText(wal.name) << "</span><span>" << wal.width
      << " \u00d7 " << wal.height;
  if (entry.pictureWidth != 0 && (entry.pictureWidth != wal.width || entry.pictureHeight != wal.height)) {
    out << ", from a " << entry.pictureWidth << " \u00d7 " << entry.pictureHeight << " picture";
  }
  out << "</span><span>flags: " << SurfaceFlagNames(wal.flags)
      << "</span><span>contents: " << ContentsNames(wal.contents) << "</span></span></summary>\n";
  // The id is inside the card: a link to it opens the card.
  out << "<div class=\"more\" id=\"c" << index << "\">\n<p class=\"file\">" << HtmlText(entry.imagePath) << " \u2192 "
      << HtmlText(entry.texturePath) << "</p>\n<p>value: " << std::to_string(wal.value) << " \u00b7 next frame: ";
  if (wal.nextFrame.empty()) {
    out << "none";
  } else if (const auto card = cardOfName.find(wal.nextFrame); card != cardOfName.end()) {
    out << "<a href=\"#c" << card->second << "\">" << HtmlText(wal.nextFrame) << "</a>";
  } else {
    out << HtmlText(wal.nextFrame) << " (not among these textures)";
  }
  out << "</p>\n";
  if (!entry.reason.empty()) out << "<p class=\"none\">" << HtmlText(entry.reason) << "</p>\n";
  out << "<div class=\"levels\">\n";
  for (unsigned l = 0; l < wal_layout::kMipLevels; ++l) {
    const SpriteLevel& level = texture.levels[l];
    // A level of no pixels, in a texture made elsewhere, has no picture.
    if (level.width == 0 || level.height == 0) continue;
    out << "<figure>";
    const std::string size = std::to_string(level.width) + " \u00d7 " + std::to_string(level.height);
    if (!level.drawn) {
      out << "<figcaption>level " << l << ": " << size << ", not drawn (larger than "
          << std::uint64_t{kLargestDrawnSide} << " pixels a side)</figcaption></figure>\n";
      continue;
    }
    const std::uint32_t factor = PreviewEnlargement(level.width, level.height);
    PutLevel(out, texture, level, 1);
    PutLevel(out, texture, level, factor);
    out << "<figcaption>level " << l << ": " << size << ", shown \u00d7" << factor << "</figcaption></figure>\n";
  }
  out << "</div>\n</div>\n</details>\n";
}

constexpr char kStyle[] =
    "body{margin:16px;font:14px/1.4 sans-serif;color:#111;background:#fff}"
    "h1{font-size:18px;margin:0 0 12px}"
    "h2{font-size:16px;margin:16px 0 8px}"
    ".index ul{margin:0;padding-left:20px;columns:20em}"
    ".refused ul{margin:0;padding-left:20px}"
    ".file{color:#555;font-family:monospace}"
    ".none{color:#a00}"
    // The folder an index link leads to is tinted.
    ".folder{padding:1px 8px 8px;margin:0 -8px}"
    ".folder:target{background:#eef4ff}"
    ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(180px,1fr));gap:12px;align-items:start}"
    // Cards off the screen are neither laid out nor drawn, and their pictures
    // not decoded, until they are scrolled near; the find bar still finds them.
    ".card{border:1px solid #bbb;border-radius:4px;padding:8px;content-visibility:auto;"
    "contain-intrinsic-size:auto 220px}"
    ".card[open]{grid-column:1/-1}"
    ".card:has(:target){border-color:#06c;box-shadow:0 0 0 2px #06c}"
    "summary{display:flex;flex-direction:column;align-items:center;gap:4px;cursor:pointer;text-align:center}"
    ".card[open] summary{flex-direction:row;text-align:left;gap:16px}"
    ".facts{display:flex;flex-direction:column;gap:2px}"
    ".thumb{display:flex;align-items:center;justify-content:center;width:128px;height:128px}"
    ".name{font-family:monospace;font-weight:bold;word-break:break-all}"
    ".more{scroll-margin-top:200px}"
    ".more p{margin:4px 0}"
    ".levels{display:flex;flex-wrap:wrap;align-items:flex-end;gap:16px;margin-top:8px}"
    "figure{margin:0;display:flex;flex-direction:column;align-items:flex-start;gap:6px}"
    "figcaption{color:#555;font-size:12px}"
    ".pic{display:block;flex:none;image-rendering:pixelated;background-image:var(--p),var(--checker);"
    "background-repeat:no-repeat,repeat}";

// What the page needs to know of its cards before it makes any.
struct PageIndex {
  std::map<std::string, std::size_t> cardOfName;  // a name two entries give links to the first of them
  std::vector<std::size_t> pixels;                // each entry's picture on the page, 0 for none
};

// The cards of `batch` (entry indices), each its whole markup, made on up to
// `threads` threads at once: reading a texture's levels and packing its
// picture is most of the page's work. Each card is made alone, so the page is
// the same with any number of threads.
std::vector<std::string> MakeCards(FileSystem& files, std::span<const PreviewEntry> entries,
                                   std::span<const std::size_t> batch, const PageIndex& index, const Palette& palette,
                                   unsigned threads) {
  std::vector<std::string> cards(batch.size());
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    for (std::size_t k = next++; k < batch.size(); k = next++) {
      const std::size_t i = batch[k];
      PageTexture texture;
      // A texture changed since its header was read is shown as it is now.
      if (!ReadPageTexture(files, entries[i].texturePath, texture)) continue;
      PageOut out([&cards, k](std::string_view piece) {
        cards[k].append(piece);
        return true;
      });
      PutCard(out, entries[i], i, texture, index.cardOfName, palette);
      static_cast<void>(out.Flush());
    }
  };
  std::vector<std::jthread> helpers;
  const auto wanted = static_cast<unsigned>(std::min<std::size_t>(std::max(threads, 1u), batch.size()) - 1);
  helpers.reserve(wanted);
  // A thread the system does not grant leaves its share to the others.
  for (unsigned t = 0; t < wanted && SystemThreads().Start(helpers, work); ++t) {
  }
  work();
  return cards;
}

// Writes the whole page to `out`; false when a piece could not be handed on.
bool PutPage(PageOut& out, FileSystem& files, std::span<const PreviewEntry> entries, const Palette& palette,
             unsigned threads) {
  // The headers first, for the counts, the index and the links; the cards'
  // levels are read at their turn, a batch of a bounded number of pixels at a
  // time, so that what the page holds does not grow with the set.
  PageIndex index;
  index.pixels.assign(entries.size(), 0);
  std::map<std::string, std::size_t>& cardOfName = index.cardOfName;
  std::vector<bool> shown(entries.size());
  std::vector<std::string> folders;  // in the order the list reaches them
  std::map<std::string, std::vector<std::size_t>> cardsOfFolder;
  std::size_t textures = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    PageTexture texture;
    if (entries[i].texturePath.empty() || !ReadPageTexture(files, entries[i].texturePath, texture, false)) continue;
    shown[i] = true;
    ++textures;
    cardOfName.emplace(texture.header.name, i);
    index.pixels[i] = std::size_t{texture.spriteWidth} * texture.spriteHeight;
    const std::string folder(FolderOf(entries[i].imagePath));
    auto& cards = cardsOfFolder[folder];
    if (cards.empty()) folders.push_back(folder);
    cards.push_back(i);
  }

  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width\">\n<title>Textures</title>\n<style>"
      << kStyle << ":root{--checker:";
  PutPng(out, CheckerboardPng());
  out << "}</style>\n</head>\n<body>\n<h1>" << textures << " of " << entries.size() << " entries with a texture</h1>\n";

  out << "<nav class=\"index\">\n<h2>" << Count(folders.size(), "folder", "folders") << "</h2>\n<ul>\n";
  for (std::size_t f = 0; f < folders.size(); ++f) {
    out << "<li><a href=\"#f" << f << "\">" << HtmlText(folders[f]) << "</a> \u00b7 "
        << Count(cardsOfFolder[folders[f]].size(), "texture", "textures") << "</li>\n";
  }
  out << "</ul>\n</nav>\n";

  std::size_t problems = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!shown[i] || !entries[i].reason.empty()) ++problems;
  }
  if (problems != 0) {
    out << "<section class=\"refused\">\n<h2>" << Count(problems, "entry", "entries") << " not converted</h2>\n<ul>\n";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const PreviewEntry& entry = entries[i];
      if (shown[i] && entry.reason.empty()) continue;
      out << "<li><span class=\"file\">" << HtmlText(entry.imagePath) << "</span>: <span class=\"none\">";
      if (!entry.reason.empty()) {
        out << HtmlText(entry.reason);
      } else if (entry.texturePath.empty()) {
        out << "no texture";
      } else {
        out << HtmlText(entry.texturePath) << ": no texture that can be read";
      }
      out << "</span>";
      if (shown[i]) out << " \u00b7 <a href=\"#c" << i << "\">the texture left in place</a>";
      out << "</li>\n";
    }
    out << "</ul>\n</section>\n";
  }

  for (std::size_t f = 0; f < folders.size(); ++f) {
    const std::vector<std::size_t>& cards = cardsOfFolder[folders[f]];
    out << "<section class=\"folder\" id=\"f" << f << "\">\n<h2>" << HtmlText(folders[f]) << " \u00b7 "
        << Count(cards.size(), "texture", "textures") << "</h2>\n<div class=\"grid\">\n";
    // Batches of up to kBatchPixels, or of one larger picture alone.
    constexpr std::size_t kBatchPixels = std::size_t{8} << 20;
    const std::size_t batchCards = std::size_t{64} * std::max(threads, 1u);
    for (std::size_t first = 0; first < cards.size();) {
      std::size_t last = first + 1;
      std::size_t pixels = index.pixels[cards[first]];
      while (last < cards.size() && last - first < batchCards && pixels + index.pixels[cards[last]] <= kBatchPixels) {
        pixels += index.pixels[cards[last++]];
      }
      const auto batch = std::span(cards).subspan(first, last - first);
      for (const std::string& card : MakeCards(files, entries, batch, index, palette, threads)) out << card;
      first = last;
    }
    out << "</div>\n</section>\n";
  }
  out << "</body>\n</html>\n";
  return out.Flush();
}

}  // namespace

// The divisor is at least 1, so that sides of 0 do not divide by zero. An 8 by 4 level gives 128 /
// 8 = 16 and appears as 128 by 64; a longer side of 256 gives 0, raised to 2.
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
    // A byte that starts no valid character is taken alone, so the loop always moves on and the
    // scan resumes at the very next byte: a cut-off E2 82 at the end gives two U+FFFD.
    const std::string_view character = text.substr(0, std::max<std::size_t>(length, 1));
    text.remove_prefix(character.size());
    if (length == 0 || IsControl(character)) {
      html += "\ufffd";
      continue;
    }
    // The first byte is enough to decide: a longer character starts at C2 or above and matches
    // none of the five.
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

std::string BuildPreviewPage(FileSystem& files, std::span<const PreviewEntry> entries, const Palette& palette,
                             unsigned threads) {
  std::string page;
  PageOut out([&page](std::string_view piece) {
    page.append(piece);
    return true;
  });
  static_cast<void>(PutPage(out, files, entries, palette, threads));
  return page;
}

bool WritePreviewPage(FileSystem& files, std::string_view path, std::span<const PreviewEntry> entries,
                      const Palette& palette, unsigned threads) {
  return WriteFileAtomically(files, path, [&](File& file) {
    PageOut out([&file](std::string_view piece) {
      return file.Write(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
    });
    return PutPage(out, files, entries, palette, threads);
  });
}

}  // namespace morvex
