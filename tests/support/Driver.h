// The player's means of input and a read-back of the screen, for tests on real
// controls. The tests are written once against this header; each backend has
// its own implementation (tests/support/<backend>/Driver.cpp) that sends the
// window system's own input events and reads what it really shows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/Forms.h"

namespace driver {

enum class Key {
  Tab,
  Return,
  Space,
  Backspace,
  Delete,
  Home,
  End,
  Left,
  Right,
  Escape,
  A,
  C,
  V,
  X,
  Y,
  Z
};

enum Modifiers : unsigned { NoModifier = 0, Shift = 1, Control = 2 };

// Sets up the window system for a test program; called once, before the
// application object is initialized.
void Initialize();

// Types `text` one character at a time at the keyboard focus, as a keyboard
// would: the focus may move between characters. A character outside the
// basic plane is one key.
void Type(std::u16string_view text);

// Presses and releases a key with modifiers at the keyboard focus.
void Press(Key key, unsigned modifiers = NoModifier);

// A left click at (x, y) in the control's own coordinates.
void Click(const forms::TControl& control, int x = 4, int y = 4);

// Shows the form and makes it the active window; false when the window system
// does not activate it in time.
bool Activate(forms::TForm& form);

// Handles pending events until `done` holds or `milliseconds` pass; returns
// whether `done` held.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 2000);

// Handles the events that are pending now.
void ProcessEvents();

// Runs `action` from the event loop once it is running, after `milliseconds`.
void Later(int milliseconds, std::function<void()> action);

// The clipboard's text.
void SetClipboard(std::u16string_view text);
std::u16string Clipboard();

// A picture read off the screen: rows top to bottom, each pixel 0xRRGGBB.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator==(const Image&) const = default;
};

// What the control shows, at the screen's density.
Image Grab(const forms::TControl& control);
// What the form's client area shows, its controls included.
Image Grab(const forms::TForm& form);

// The picture the form's frame shows as its icon, at 32 × 32.
Image WindowIcon(const forms::TForm& form);

// The form's controls from the bottom of the drawing order to the top.
std::vector<const forms::TControl*> DrawingOrder(const forms::TForm& form);

// Device pixels per layout pixel of the screen the tests run on.
double Density();

// Text of the program (Windows-1251) as the keyboard and the clipboard carry
// it, and back; a character the code page lacks comes back as '?'.
inline std::u16string Unicode(const forms::AnsiString& text) {
  std::u16string result;
  for (char c : text)
    result += static_cast<char16_t>(forms::cp1251::ToUnicode(static_cast<unsigned char>(c)));
  return result;
}

inline forms::AnsiString Ansi(std::u16string_view text) {
  forms::AnsiString result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    result += forms::cp1251::FromUnicode(code);
  }
  return result;
}

}  // namespace driver
