// The test driver on Win32: the window system's own input (SendInput) to the
// focused window, messages pumped as the program's loop would, and what the
// screen shows read back into a DIB.
#include "Driver.h"

#include <map>

#include "Native.h"

namespace driver {
namespace {

using forms::win32::Hwnd;

// Handles every message that is pending now, and what they bring about. Input
// sent with SendInput is in the thread's queue when the call returns; what
// comes back from the X server (activation, focus) a little later is waited
// for by WaitUntil.
void Pump(int quietMilliseconds = 2) {
  // Each pass empties the queue, and a pass that handled something loops again without waiting.
  // The function returns only when a pass found nothing and a further quietMilliseconds went by
  // with no new input, so messages posted by handlers are handled too.
  for (;;) {
    MSG message;
    bool any = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (message.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(message.wParam));  // for the loop that waits for it
        return;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!any && MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(quietMilliseconds),
                                          QS_ALLINPUT) == WAIT_TIMEOUT)
      return;
  }
}

// The events go in with a single SendInput call, so no other input lands between them. By the
// return, the handlers they set off in this thread have run.
void Send(std::vector<INPUT>& inputs) {
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  Pump();
}

// A nonzero unicode sends that UTF-16 unit as text, with no virtual key; otherwise the event
// carries the virtual key and its scan code.
INPUT KeyInput(WORD key, bool up, WORD unicode = 0) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = unicode ? 0 : key;
  input.ki.wScan = unicode ? unicode : static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = (unicode ? KEYEVENTF_UNICODE : 0) | (up ? KEYEVENTF_KEYUP : 0);
  // These keys share scan codes with the numeric keypad; the extended flag marks them as the
  // separate ones.
  switch (key) {
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_DELETE:
      if (!unicode) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
      break;
    default:
      break;
  }
  return input;
}

WORD VirtualKey(Key key) {
  switch (key) {
    case Key::Tab:
      return VK_TAB;
    case Key::Return:
      return VK_RETURN;
    case Key::Space:
      return VK_SPACE;
    case Key::Backspace:
      return VK_BACK;
    case Key::Delete:
      return VK_DELETE;
    case Key::Home:
      return VK_HOME;
    case Key::End:
      return VK_END;
    case Key::Left:
      return VK_LEFT;
    case Key::Right:
      return VK_RIGHT;
    case Key::Escape:
      return VK_ESCAPE;
    case Key::A:
      // The virtual-key codes of letters equal their capital ASCII codes.
      return 'A';
    case Key::C:
      return 'C';
    case Key::V:
      return 'V';
    case Key::X:
      return 'X';
    case Key::Y:
      return 'Y';
    case Key::Z:
      return 'Z';
  }
  return 0;
}

// Copies a rectangle of the source into 0xRRGGBB pixels, row by row from the top, so pixel (x, y)
// is at y * width + x.
Image Capture(HDC source, int x, int y, int width, int height) {
  Image image;
  image.width = width;
  image.height = height;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(source);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
  // GDI may batch its drawing; the flush completes the copy before the bits are read directly.
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  // Rows of 32-bit pixels have no padding, so the image is one run of width * height values. They
  // are copied out here because the bits go away with the DIB.
  image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  // The high byte carries no colour in this format; clearing it lets pixels be compared as plain
  // numbers.
  for (auto& p : image.pixels) p &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteDC(memory);
  DeleteObject(dib);
  return image;
}

std::map<UINT_PTR, std::function<void()>>& Pending() {
  static std::map<UINT_PTR, std::function<void()>> pending;
  return pending;
}

// Runs out of DispatchMessageW, so an action happens only while messages are being pumped. A timer
// repeats until killed, hence KillTimer first.
void CALLBACK RunLater(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto found = Pending().find(id);
  if (found == Pending().end()) return;
  // The entry is taken out before the call, so the action may itself call Later or pump messages
  // without disturbing the map entry it runs from.
  auto action = std::move(found->second);
  Pending().erase(found);
  action();
}

}  // namespace

void Initialize() { SetProcessDPIAware(); }

void Type(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Focus is checked before each character, since handling the previous one may have taken it
    // away; the rest of the text is then dropped.
    if (!GetFocus()) return;
    std::vector<INPUT> inputs;
    // A surrogate pair goes as one character: for D83D DE00 the length is 2, both units go down,
    // then both up, and i skips the second.
    const std::size_t length = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() ? 2 : 1;
    for (std::size_t k = 0; k < length; ++k) inputs.push_back(KeyInput(0, false, text[i + k]));
    for (std::size_t k = 0; k < length; ++k) inputs.push_back(KeyInput(0, true, text[i + k]));
    i += length - 1;
    Send(inputs);
  }
}

// Modifiers enclose the key: Control and Shift with Left gives Control down, Shift down, Left
// down, Left up, Shift up, Control up. None stays held for the next call.
void Press(Key key, unsigned modifiers) {
  std::vector<INPUT> inputs;
  if (modifiers & Control) inputs.push_back(KeyInput(VK_CONTROL, false));
  if (modifiers & Shift) inputs.push_back(KeyInput(VK_SHIFT, false));
  inputs.push_back(KeyInput(VirtualKey(key), false));
  inputs.push_back(KeyInput(VirtualKey(key), true));
  if (modifiers & Shift) inputs.push_back(KeyInput(VK_SHIFT, true));
  if (modifiers & Control) inputs.push_back(KeyInput(VK_CONTROL, true));
  Send(inputs);
}

void Click(const forms::TControl& control, int x, int y) {
  HWND hwnd = Hwnd(&control);
  // The control's own coordinates take in its border, as its place does.
  RECT r;
  GetWindowRect(hwnd, &r);
  const POINT at{r.left + forms::win32::Scaled(x), r.top + forms::win32::Scaled(y)};
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  std::vector<INPUT> inputs(3);
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    // Absolute mouse positions span 0 to 65535 across the primary screen, whatever its resolution.
    // On a width of 1920, x = 960 becomes (960 * 65536 + 960) / 1920 = 32768.
    input.mi.dx = static_cast<LONG>((at.x * 65536 + width / 2) / width);
    input.mi.dy = static_cast<LONG>((at.y * 65536 + height / 2) / height);
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  }
  inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
  inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
  Send(inputs);
}

bool Activate(forms::TForm& form) {
  form.Show();
  form.SetFocus();
  HWND hwnd = Hwnd(&form);
  // The request is repeated on each poll until the form is both this thread's active window and
  // the foreground one.
  return WaitUntil([hwnd] {
    if (GetForegroundWindow() != hwnd) SetForegroundWindow(hwnd);
    return GetActiveWindow() == hwnd && GetForegroundWindow() == hwnd;
  });
}

// The condition is tested after pumping and before the deadline, so it is tried at least once even
// with a zero timeout.
bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    Pump(1);
    if (done()) return true;
    if (GetTickCount64() >= end) return false;
    // Sleeps at most 10 ms, less if input arrives, so conditions that no message announces are
    // noticed too.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

void ProcessEvents() { Pump(); }

void Later(int milliseconds, std::function<void()> action) {
  // Without a window, SetTimer makes up a new id, which becomes the map key. The callback cannot
  // come before the entry is stored, as it needs this thread to dispatch messages.
  const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(milliseconds), RunLater);
  Pending()[id] = std::move(action);
}

void SetClipboard(std::u16string_view text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  // The clipboard needs movable memory and zero-terminated text, hence the extra unit. Once
  // SetClipboardData succeeds the system owns the block, so it is not freed here.
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  auto* chars = static_cast<wchar_t*>(GlobalLock(data));
  std::copy(text.begin(), text.end(), chars);
  chars[text.size()] = 0;
  GlobalUnlock(data);
  SetClipboardData(CF_UNICODETEXT, data);
  CloseClipboard();
}

std::u16string Clipboard() {
  std::u16string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const char16_t*>(GlobalLock(data))) {
      // Copies up to the terminating zero while the block is locked; the handle stays the
      // clipboard's.
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// Read off the screen where the control stands, once it has painted.
// In front first, so no other window covers what is read.
void BringToFront(HWND hwnd) {
  SetWindowPos(GetAncestor(hwnd, GA_ROOT), HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

Image Grab(const forms::TControl& control) {
  HWND hwnd = Hwnd(&control);
  BringToFront(hwnd);
  // RDW_FRAME repaints the border as well, because the window rectangle captured below includes
  // it.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
  Pump();
  RECT r;
  GetWindowRect(hwnd, &r);
  HDC screen = GetDC(nullptr);
  Image image = Capture(screen, r.left, r.top, r.right - r.left, r.bottom - r.top);
  ReleaseDC(nullptr, screen);
  return image;
}

Image Grab(const forms::TForm& form) {
  HWND hwnd = Hwnd(&form);
  BringToFront(hwnd);
  RedrawWindow(hwnd, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  RECT r;
  // The client rectangle starts at 0, 0, so right and bottom are its width and height; its place
  // on the screen comes from ClientToScreen. The caption and frame are left out.
  GetClientRect(hwnd, &r);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  HDC screen = GetDC(nullptr);
  Image image = Capture(screen, origin.x, origin.y, r.right, r.bottom);
  ReleaseDC(nullptr, screen);
  return image;
}

Image WindowIcon(const forms::TForm& form) {
  auto icon = reinterpret_cast<HICON>(SendMessageW(Hwnd(&form), WM_GETICON, ICON_BIG, 0));
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // Made from the screen's context, since a new memory context holds a monochrome bitmap and would
  // give a canvas without colour.
  HBITMAP canvas = CreateCompatibleBitmap(screen, 32, 32);
  HGDIOBJ old = SelectObject(memory, canvas);
  RECT all{0, 0, 32, 32};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (icon) DrawIconEx(memory, 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
  Image image = Capture(memory, 0, 0, 32, 32);
  SelectObject(memory, old);
  DeleteObject(canvas);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // A form without an icon gives an empty image, not a black square.
  if (!icon) image = Image{};
  return image;
}

// The controls' windows from the bottom of the z-order to the top.
std::vector<const forms::TControl*> DrawingOrder(const forms::TForm& form) {
  std::vector<const forms::TControl*> order;
  HWND top = GetWindow(Hwnd(&form), GW_CHILD);
  // GW_HWNDLAST is the bottommost sibling and GW_HWNDPREV steps upwards. Child windows that match
  // none of the form's controls are passed over.
  for (HWND w = top ? GetWindow(top, GW_HWNDLAST) : nullptr; w; w = GetWindow(w, GW_HWNDPREV))
    for (const forms::TControl* control : form.Controls())
      if (Hwnd(control) == w) order.push_back(control);
  return order;
}

double Density() { return forms::win32::Scale(); }

}  // namespace driver
