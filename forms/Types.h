// Plain value types shared by the model, the layout files and every backend.
#pragma once

#include <cstdint>
#include <string>

namespace tessaline::forms {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// Left and top are relative to the parent's client area (screen coordinates for a form's frame).
struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour in the Windows byte order (0x00BBGGRR: the low byte is red), or one of the system
// colours below, which each backend resolves to the platform's current value.
using Color = std::uint32_t;

constexpr Color Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<Color>(red) | (static_cast<Color>(green) << 8) |
         (static_cast<Color>(blue) << 16);
}
constexpr std::uint8_t RedOf(Color c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(Color c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(Color c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

// System colours carry the GetSysColor index in the low byte and this marker in the high byte.
constexpr Color kSystemColorFlag = 0xFF000000u;
constexpr Color kColorButtonFace = kSystemColorFlag | 15;   // COLOR_BTNFACE
constexpr Color kColorWindow = kSystemColorFlag | 5;        // COLOR_WINDOW
constexpr Color kColorWindowText = kSystemColorFlag | 8;    // COLOR_WINDOWTEXT
constexpr bool IsSystemColor(Color c) { return (c & kSystemColorFlag) == kSystemColorFlag; }

constexpr Color kColorWhite = Rgb(255, 255, 255);
constexpr Color kColorNavy = Rgb(0, 0, 128);

// How a control docks inside its parent. Controls of one alignment stack in the order in which
// they were added: top-aligned ones downwards from the top edge, bottom-aligned ones so that the
// last added sits on the bottom edge, left-aligned ones rightwards, right-aligned ones so that the
// last added sits on the right edge; the client-aligned control takes what remains.
enum class Align { None, Top, Bottom, Left, Right, Client };

// Which parent edges a non-aligned control keeps its distance to when the parent is resized.
enum Anchor : unsigned {
  kAnchorLeft = 1,
  kAnchorTop = 2,
  kAnchorRight = 4,
  kAnchorBottom = 8,
};
using Anchors = unsigned;
constexpr Anchors kDefaultAnchors = kAnchorLeft | kAnchorTop;

enum class Cursor { Default, HandPoint };

struct Font {
  std::wstring name = L"Tahoma";
  int height = 11;  // character height in 96-dpi pixels (8 point)
  bool bold = false;
  bool underline = false;
  Color color = kColorWindowText;
  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace tessaline::forms
