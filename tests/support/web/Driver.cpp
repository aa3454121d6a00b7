// The test driver in a browser page: the browser's own trusted input events
// and screenshots, dispatched by the runner (run_test.py) through the Chrome
// DevTools Protocol while the test waits here.
#include "Driver.h"

#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <string>

#include "Native.h"

// clang-format off
EM_ASYNC_JS(void, gfd_type, (const char16_t* text, int length), {
  await GFDriver.call({op: 'type', text: UTF16ToString(text, length * 2)});
});
// The key travels as its position in driver::Key (Tab is 0, Return is 1), so reordering that enum
// changes what the runner receives.
EM_ASYNC_JS(void, gfd_press, (int key, int modifiers), {
  await GFDriver.call({op: 'press', key: key, modifiers: modifiers});
});
// Shifts the control's own coordinates by its element's rectangle: a click at (4, 4) in an element
// at (100, 50) is sent as (104, 54).
EM_ASYNC_JS(void, gfd_click, (int id, int x, int y), {
  var r = GFDriver.rect(GF.elements[id]);
  await GFDriver.call({op: 'click', x: r.x + x, y: r.y + y});
});
// Suspends the C++ side while the browser's event loop runs, which lets timers and input handlers
// do their work.
EM_ASYNC_JS(void, gfd_sleep, (int milliseconds), {
  await new Promise(function (resolve) { setTimeout(resolve, milliseconds); });
});
EM_ASYNC_JS(void, gfd_set_clipboard, (const char16_t* text, int length), {
  await navigator.clipboard.writeText(UTF16ToString(text, length * 2));
});
EM_ASYNC_JS(char*, gfd_clipboard, (), {
  return gfNewString(await navigator.clipboard.readText());
});
// The picture lands in GFDriver.pixels; its size is returned.
EM_ASYNC_JS(int, gfd_grab, (int id, int client), {
  var el = GF.elements[id];
  GFDriver.pixels = await GFDriver.grab(client ? el.gfClient : el);
  return GFDriver.pixels.width << 16 | GFDriver.pixels.height;
});
// Packs the size as gfd_grab does, width in the upper 16 bits and height in the lower, for
// TakePixels to unpack.
EM_JS(int, gfd_icon, (int formId), {
  GFDriver.pixels = GFDriver.picture(GF.elements[formId].gfIcon, 32);
  return 32 << 16 | 32;
});
// Each pixel is four bytes, red first, and the fourth is dropped: 255, 128, 0 becomes 0xFF8000.
// Shifting the address by 2 turns a byte address into an index of 32-bit words. The picture is
// released afterwards, so it can be read once per grab.
EM_JS(void, gfd_pixels, (unsigned* out), {
  var d = GFDriver.pixels.data;
  var n = d.length / 4;
  for (var i = 0; i < n; ++i)
    HEAPU32[(out >> 2) + i] = d[4 * i] << 16 | d[4 * i + 1] << 8 | d[4 * i + 2];
  GFDriver.pixels = null;
});
EM_JS(double, gfd_density, (), { return window.devicePixelRatio || 1; });
EM_JS(int, gfd_drawing_order, (int formId, int* out), {
  var children = Array.prototype.slice.call(GF.elements[formId].gfClient.children);
  var layered = children.map(function (el, i) {
    // A z-index of "auto" is not a number and counts as 0. Equal layers fall back to document
    // order, in which the later element is drawn on top.
    return {id: el.gfId, z: Number(getComputedStyle(el).zIndex) || 0, i: i};
  });
  layered.sort(function (a, b) { return a.z - b.z || a.i - b.i; });
  layered.forEach(function (e, i) { HEAP32[(out >> 2) + i] = e.id; });
  return layered.length;
});
EM_JS(void, gfd_later, (int token, int milliseconds), {
  setTimeout(function () { _gfd_run_later(token); }, milliseconds);
});
// clang-format on

namespace driver {
namespace {

// Holds the actions for Later until their timers fire; JavaScript is given only the integer token.
std::map<int, std::function<void()>>& Pending() {
  static std::map<int, std::function<void()>> pending;
  return pending;
}

// Must follow the call that produced the size, since that call also left the picture in
// GFDriver.pixels. A size of 0x00400020 means 64 × 32, and the buffer is sized from it before the
// copy.
Image TakePixels(int size) {
  Image image;
  image.width = size >> 16;
  image.height = size & 0xFFFF;
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  gfd_pixels(image.pixels.data());
  return image;
}

}  // namespace

void Initialize() {}

void Type(std::u16string_view text) { gfd_type(text.data(), static_cast<int>(text.size())); }

void Press(Key key, unsigned modifiers) {
  gfd_press(static_cast<int>(key), static_cast<int>(modifiers));
}

void Click(const forms::TControl& control, int x, int y) { gfd_click(control.Native().id, x, y); }

bool Activate(forms::TForm& form) {
  form.Show();
  form.SetFocus();
  return WaitUntil([&form] { return form.Active(); });
}

// The condition is tested before the time limit, so it runs at least once even with 0
// milliseconds. With 25 it is tested at 0, 10, 20 and 30. The count adds up requested sleeps, so
// the real wait can be longer.
bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  for (int waited = 0;; waited += 10) {
    if (done()) return true;
    if (waited >= milliseconds) return false;
    gfd_sleep(10);
  }
}

void ProcessEvents() { gfd_sleep(0); }

void Later(int milliseconds, std::function<void()> action) {
  static int next = 0;
  // Tokens start at 1 and are not reused, so actions with equal delays stay apart.
  Pending()[++next] = std::move(action);
  gfd_later(next, milliseconds);
}

void SetClipboard(std::u16string_view text) {
  gfd_set_clipboard(text.data(), static_cast<int>(text.size()));
}

std::u16string Clipboard() {
  char* text = gfd_clipboard();
  std::u16string result;
  // The text comes as UTF-8; tests compare what the code page can hold.
  for (std::size_t i = 0; text[i];) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The mask strips the length marker from the lead byte: for two bytes it is 0x1F. И arrives as
    // D0 98, so 0x10 shifted left by 6, combined with 0x18, gives 0x418.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && text[i + k]; ++k)
      code = code << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    // Codes beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which splits
    // into 0xD83D and 0xDE00.
    if (code >= 0x10000) {
      result += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      result += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      result += static_cast<char16_t>(code);
    }
    i += static_cast<std::size_t>(length);
  }
  // The string from gfd_clipboard is on the C heap and belongs to this function.
  std::free(text);
  return result;
}

Image Grab(const forms::TControl& control) { return TakePixels(gfd_grab(control.Native().id, 0)); }

Image Grab(const forms::TForm& form) { return TakePixels(gfd_grab(form.Native().id, 1)); }

Image WindowIcon(const forms::TForm& form) { return TakePixels(gfd_icon(form.Native().id)); }

std::vector<const forms::TControl*> DrawingOrder(const forms::TForm& form) {
  std::vector<int> ids(form.Controls().size() + 1);
  const int count = gfd_drawing_order(form.Native().id, ids.data());
  // Ids that do not lead back to a TControl are skipped, so the result can be shorter than the
  // count.
  std::vector<const forms::TControl*> order;
  for (int i = 0; i < count; ++i)
    if (auto* control = dynamic_cast<const forms::TControl*>(forms::ObjectOf(ids[i])))
      order.push_back(control);
  return order;
}

double Density() { return gfd_density(); }

}  // namespace driver

// Called from the browser's timer by its exported C name. The action is moved out and its entry
// erased before it runs, so it may call Later itself and cannot run twice for one token.
extern "C" EMSCRIPTEN_KEEPALIVE void gfd_run_later(int token) {
  auto& pending = driver::Pending();
  const auto found = pending.find(token);
  if (found == pending.end()) return;
  const std::function<void()> action = std::move(found->second);
  pending.erase(found);
  action();
}
