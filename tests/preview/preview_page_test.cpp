#include "preview/preview_page.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bytes/little_endian.h"
#include "color/palette.h"
#include "support/image_library.h"
#include "support/memory_file_system.h"
#include "wal/mip_levels.h"
#include "wal/wal_reader.h"
#include "wal/wal_writer.h"

namespace morvex {
namespace {

using testing::MemoryFileSystem;

// Colours unlike each other, 255 included, so that a wrong index shows.
Palette TestPalette() {
  Palette palette;
  for (std::uint32_t i = 0; i < 256; ++i)
    palette.colors.push_back(0xFF000000 | (i << 16) | ((255 - i) << 8) | (i * 7 % 256));
  return palette;
}

struct Header {
  std::string name;
  std::string nextFrame;
  std::uint32_t flags = 0;
  std::uint32_t contents = 0;
  std::int32_t value = 0;
};

// A 16 x 16 WAL from bytes; level 0 holds every index once, 255 included.
std::vector<std::uint8_t> WalBytes(const Header& header, std::uint8_t seed) {
  constexpr std::uint32_t kSide = 16;
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  const auto name = [&](const std::string& text) {
    out.WriteText(text);
    out.WriteText(std::string(32 - text.size(), '\0'));
  };
  name(header.name);
  out.WriteU32(kSide);
  out.WriteU32(kSide);
  std::uint32_t offset = wal_layout::kHeaderSize;
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    out.WriteU32(offset);
    offset += (kSide >> level) * (kSide >> level);
  }
  name(header.nextFrame);
  out.WriteU32(header.flags);
  out.WriteU32(header.contents);
  out.WriteU32(static_cast<std::uint32_t>(header.value));
  for (unsigned level = 0; level < wal_layout::kMipLevels; ++level) {
    for (std::uint32_t i = 0; i < (kSide >> level) * (kSide >> level); ++i) {
      bytes.push_back(static_cast<std::uint8_t>(i * 13 + level * 50 + seed));
    }
  }
  return bytes;
}

std::vector<std::uint8_t> FromBase64(std::string_view text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<std::uint32_t>(alphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return bytes;
}

// The pictures of the page in order, each decoded by the image library into
// RGBA bytes, top row first; the first is the checkerboard.
std::vector<std::vector<std::uint8_t>> PagePictures(const std::string& page) {
  const ImageLibrary library;
  constexpr std::string_view kStart = "url(data:image/png;base64,";
  std::vector<std::vector<std::uint8_t>> pictures;
  for (std::size_t at = page.find(kStart); at != std::string::npos; at = page.find(kStart, at + 1)) {
    const std::size_t from = at + kStart.size();
    std::vector<std::uint8_t> png = FromBase64(std::string_view(page).substr(from, page.find(')', from) - from));
    FIMEMORY* memory = FreeImage_OpenMemory(png.data(), static_cast<DWORD>(png.size()));
    FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_PNG, memory, PNG_IGNOREGAMMA);
    FreeImage_CloseMemory(memory);
    std::vector<std::uint8_t> rgba;
    if (bitmap != nullptr) {
      const unsigned width = FreeImage_GetWidth(bitmap), height = FreeImage_GetHeight(bitmap);
      for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
          RGBQUAD pixel{};
          FreeImage_GetPixelColor(bitmap, x, height - 1 - y, &pixel);
          rgba.insert(rgba.end(), {pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue, pixel.rgbReserved});
        }
      }
      FreeImage_Unload(bitmap);
    }
    pictures.push_back(std::move(rgba));
  }
  return pictures;
}

std::string CardText(const std::string& page, int card) {
  const std::size_t start = page.find("id=\"c" + std::to_string(card) + "\"");
  if (start == std::string::npos) return {};
  return page.substr(start, page.find("</section>", start) - start);
}

struct Fixture {
  MemoryFileSystem files;
  Palette palette = TestPalette();
  std::vector<PreviewEntry> entries;
};

// An animation of two frames, a refused image, a texture that could not be
// written, and one with a name to escape; in list order.
void AnimatedSet(Fixture& f) {
  f.files.AddFile("tex/e1u1/+0lava.wal",
                  WalBytes({"e1u1/+0lava", "e1u1/+1lava", 0x1 | 0x8 | 0x400, 0x8 | 0x20000000 | 0x40000000, 300}, 0));
  f.files.AddFile("tex/e1u1/+1lava.wal", WalBytes({"e1u1/+1lava", "e1u1/+0lava", 0, 0, -5}, 1));
  f.files.AddFile("tex/e1u1/a<b>&c.wal", WalBytes({"e1u1/a<b>&c", "e1u1/gone", 0x200, 0x1, 0}, 2));
  f.entries = {
      {"tex/e1u1/+0lava.png", "tex/e1u1/+0lava.wal", ""},
      {"tex/e1u1/+1lava.tga", "tex/e1u1/+1lava.wal", ""},
      {"tex/e1u1/tiny.png", "", "image too small!"},
      {"tex/e1u1/locked.png", "tex/e1u1/locked.wal", "unable to write!"},
      {"tex/e1u1/a<b>&c.png", "tex/e1u1/a<b>&c.wal", ""},
  };
}

TEST(BuildPreviewPage, ShowsEveryEntryInListOrderWithItsHeader) {
  Fixture f;
  AnimatedSet(f);
  const std::string page = BuildPreviewPage(f.files, f.entries, f.palette);

  std::size_t previous = 0;
  for (int card = 0; card < 5; ++card) {
    SCOPED_TRACE(card);
    const std::size_t at = page.find("id=\"c" + std::to_string(card) + "\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, previous);
    previous = at;
  }
  const std::string lava0 = CardText(page, 0);
  EXPECT_NE(lava0.find("<h2>e1u1/+0lava</h2>"), std::string::npos);
  EXPECT_NE(lava0.find("16 \u00d7 16"), std::string::npos);
  EXPECT_NE(lava0.find("flags: LIGHT WARP 0x400"), std::string::npos);
  EXPECT_NE(lava0.find("contents: LAVA LADDER 0x40000000"), std::string::npos);
  EXPECT_NE(lava0.find("value: 300"), std::string::npos);
  EXPECT_NE(lava0.find("next frame: <a href=\"#c1\">e1u1/+1lava</a>"), std::string::npos);
  const std::string lava1 = CardText(page, 1);
  EXPECT_NE(lava1.find("flags: none \u00b7 contents: none \u00b7 value: -5"), std::string::npos);
  EXPECT_NE(lava1.find("next frame: <a href=\"#c0\">e1u1/+0lava</a>"), std::string::npos);
  // The refused and the unwritten entries, with the reason the run printed.
  EXPECT_NE(CardText(page, 2).find("<h2>tex/e1u1/tiny.png</h2>\n<p class=\"none\">image too small!</p>"),
            std::string::npos);
  EXPECT_NE(CardText(page, 3).find("<h2>tex/e1u1/locked.png</h2>\n<p class=\"none\">unable to write!</p>"),
            std::string::npos);
  const std::string escaped = CardText(page, 4);
  EXPECT_NE(escaped.find("<h2>e1u1/a&lt;b&gt;&amp;c</h2>"), std::string::npos);
  EXPECT_NE(escaped.find("flags: SKIP \u00b7 contents: SOLID"), std::string::npos);
  EXPECT_NE(escaped.find("next frame: e1u1/gone (not among these textures)"), std::string::npos);
  // Nothing to fetch: no script, no link or picture from outside the page.
  for (const char* outside : {"<script", "http:", "https:", "src=", "@import", "<link"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(BuildPreviewPage, PicturesArePaletteColoursOfTheLevelsWithIndex255Transparent) {
  Fixture f;
  AnimatedSet(f);
  const std::string page = BuildPreviewPage(f.files, f.entries, f.palette);
  const std::vector<std::vector<std::uint8_t>> pictures = PagePictures(page);
  // The checkerboard, then four levels for each of the three textures.
  ASSERT_EQ(pictures.size(), 1u + 3 * wal_layout::kMipLevels);
  std::size_t next = 1;
  bool sawTransparent = false;
  for (const char* path : {"tex/e1u1/+0lava.wal", "tex/e1u1/+1lava.wal", "tex/e1u1/a<b>&c.wal"}) {
    WalContents wal;
    ASSERT_EQ(ReadWal(f.files.Get(path)->bytes, wal), WalReadResult::kRead);
    for (unsigned level = 0; level < wal_layout::kMipLevels; ++level, ++next) {
      SCOPED_TRACE(std::string(path) + " level " + std::to_string(level));
      const std::vector<std::uint8_t>& rgba = pictures[next];
      ASSERT_EQ(rgba.size(), wal.levels[level].size() * 4);
      for (std::size_t i = 0; i < wal.levels[level].size(); ++i) {
        const std::uint8_t index = wal.levels[level][i];
        const std::uint32_t color = f.palette.colors[index];
        const std::array<std::uint8_t, 4> expected{
            static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
            static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(index == kTransparentIndex ? 0 : 255)};
        sawTransparent = sawTransparent || index == kTransparentIndex;
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), rgba.begin() + static_cast<long>(i * 4)))
            << "pixel " << i << ", index " << int{index};
      }
    }
  }
  EXPECT_TRUE(sawTransparent);
}

TEST(BuildPreviewPage, ShowsAnEntryWhoseTextureIsNoWalByItsPath) {
  Fixture f;
  f.files.AddFile("tex/broken.wal", "not a texture");
  f.entries = {{"tex/broken.png", "tex/broken.wal", ""}, {"tex/gone.png", "tex/gone.wal", ""}};
  const std::string page = BuildPreviewPage(f.files, f.entries, f.palette);
  EXPECT_NE(CardText(page, 0).find("tex/broken.wal: no texture that can be read"), std::string::npos);
  EXPECT_NE(CardText(page, 1).find("tex/gone.wal: no texture that can be read"), std::string::npos);
}

TEST(WritePreviewPage, PutsThePageInPlaceOnlyWhole) {
  Fixture f;
  AnimatedSet(f);
  f.files.AddFile("out/page.html", "old page");
  ASSERT_TRUE(WritePreviewPage(f.files, "out/page.html", f.entries, f.palette));
  const std::vector<std::uint8_t>& written = f.files.Get("out/page.html")->bytes;
  EXPECT_EQ(std::string(written.begin(), written.end()), BuildPreviewPage(f.files, f.entries, f.palette));

  // A write that stops part-way leaves the old page and no temporary file.
  const std::vector<std::string> before = f.files.Paths();
  f.files.writeBudget = 100;
  EXPECT_FALSE(WritePreviewPage(f.files, "out/page.html", f.entries, f.palette));
  EXPECT_EQ(f.files.Paths(), before);
  EXPECT_EQ(f.files.Get("out/page.html")->bytes, written);
}

TEST(SurfaceFlagNames, NamesEachBitAndShowsTheOthersInHex) {
  struct Case {
    std::uint32_t bits;
    const char* flags;
    const char* contents;
  } cases[] = {
      {0, "none", "none"},
      {0x1, "LIGHT", "SOLID"},
      {0x3FF, "LIGHT SLICK SKY WARP TRANS33 TRANS66 FLOWING NODRAW HINT SKIP",
       "SOLID WINDOW AUX LAVA SLIME WATER MIST 0x80 0x100 0x200"},
      {0x8000 | 0x20000000, "0x8000 0x20000000", "AREAPORTAL LADDER"},
      {0xFC0000, "0x40000 0x80000 0x100000 0x200000 0x400000 0x800000",
       "CURRENT_0 CURRENT_90 CURRENT_180 CURRENT_270 CURRENT_UP CURRENT_DOWN"},
      {0x1F030000, "0x10000 0x20000 0x1000000 ALPHATEST 0x4000000 0x8000000 0x10000000",
       "PLAYERCLIP MONSTERCLIP ORIGIN MONSTER DEADMONSTER DETAIL TRANSLUCENT"},
      {0x80000000, "0x80000000", "0x80000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(SurfaceFlagNames(c.bits), c.flags);
    EXPECT_EQ(ContentsNames(c.bits), c.contents);
  }
}

TEST(HtmlText, EscapesMarkupAndShowsWhatIsNoCharacterAsAReplacement) {
  struct Case {
    const char* text;
    const char* html;
  } cases[] = {
      {"e1u1/floor", "e1u1/floor"},
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&#39;"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
      {"x\xffy", "x\xef\xbf\xbdy"},
      {"\x01\x7f", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"\xc2\x85", "\xef\xbf\xbd"},                              // C1 control
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong "/"
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},                  // cut short
      {"a\xe2\x80\xae"
       "b\xe2\x81\xa9",
       "a\xef\xbf\xbd"
       "b\xef\xbf\xbd"},                                         // bidirectional controls
      {"\xe2\x80\xa9\xe2\x81\xaa", "\xe2\x80\xa9\xe2\x81\xaa"},  // beside them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HtmlText(c.text), c.html);
  }
}

}  // namespace
}  // namespace morvex
