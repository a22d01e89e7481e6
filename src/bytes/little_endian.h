/*
 * Turns bytes into fixed-width numbers and back one byte at a time, so the result does not depend
 * on the byte order or alignment of the machine. The reader keeps one position in a span it does
 * not own; each read compares its size with what remains before it touches the output or the
 * position. The writer only appends to a vector that belongs to the caller. The bytes and the
 * vector must therefore outlive the objects that use them.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace morvex {

// Bounds-checked little-endian (and, where a format wants it, big-endian) reading over a byte span. A read that does
// not fit fails and leaves the position where it was; every result must be looked at.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Position() const { return position_; }
  // Cannot wrap below zero, because Seek, Skip and the reads never let position_ pass the end.
  std::size_t Remaining() const { return bytes_.size() - position_; }
  [[nodiscard]] bool Seek(std::size_t position) {
    // The position just past the last byte is allowed; nothing remains there.
    if (position > bytes_.size()) return false;
    position_ = position;
    return true;
  }
  [[nodiscard]] bool Skip(std::size_t count) {
    // Comparing with what remains, not adding count to the position first, keeps a huge count from
    // overflowing.
    if (Remaining() < count) return false;
    position_ += count;
    return true;
  }

  [[nodiscard]] bool ReadU8(std::uint8_t& value) {
    if (Remaining() < 1) return false;
    value = bytes_[position_++];
    return true;
  }
  [[nodiscard]] bool ReadU16(std::uint16_t& value) {
    if (Remaining() < 2) return false;
    // The bytes 34 12 give 0x1234.
    value = static_cast<std::uint16_t>(bytes_[position_] | bytes_[position_ + 1] << 8);
    position_ += 2;
    return true;
  }
  [[nodiscard]] bool ReadU32(std::uint32_t& value) {
    if (Remaining() < 4) return false;
    // Each byte is widened to unsigned before the shift; as an int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    value = static_cast<std::uint32_t>(bytes_[position_]) | static_cast<std::uint32_t>(bytes_[position_ + 1]) << 8 |
            static_cast<std::uint32_t>(bytes_[position_ + 2]) << 16 |
            static_cast<std::uint32_t>(bytes_[position_ + 3]) << 24;
    position_ += 4;
    return true;
  }
  [[nodiscard]] bool ReadI32(std::int32_t& value) {
    std::uint32_t raw = 0;
    if (!ReadU32(raw)) return false;
    // The bit pattern is kept: FF FF FF FF gives -1.
    value = static_cast<std::int32_t>(raw);
    return true;
  }
  // Big-endian, as PNG and JPEG store their numbers.
  [[nodiscard]] bool ReadU16Big(std::uint16_t& value) {
    if (Remaining() < 2) return false;
    value = static_cast<std::uint16_t>(bytes_[position_] << 8 | bytes_[position_ + 1]);
    position_ += 2;
    return true;
  }
  [[nodiscard]] bool ReadU32Big(std::uint32_t& value) {
    if (Remaining() < 4) return false;
    value = static_cast<std::uint32_t>(bytes_[position_]) << 24 |
            static_cast<std::uint32_t>(bytes_[position_ + 1]) << 16 |
            static_cast<std::uint32_t>(bytes_[position_ + 2]) << 8 | static_cast<std::uint32_t>(bytes_[position_ + 3]);
    position_ += 4;
    return true;
  }
  [[nodiscard]] bool ReadBytes(std::span<std::uint8_t> out) {
    // An empty span succeeds even at the end.
    if (Remaining() < out.size()) return false;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = bytes_[position_ + i];
    position_ += out.size();
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// Little-endian (and, for PNG, big-endian) writing into a growing byte buffer.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  void WriteU32(std::uint32_t value) {
    // 0x12345678 is appended as 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) out_.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  void WriteU32Big(std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(value >> shift));
  }
  // The bytes must not lie in the output vector itself, since inserting may move its storage.
  void WriteBytes(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  void WriteText(std::string_view text) {
    for (char c : text) out_.push_back(static_cast<std::uint8_t>(c));
  }

 private:
  std::vector<std::uint8_t>& out_;
};

}  // namespace morvex
