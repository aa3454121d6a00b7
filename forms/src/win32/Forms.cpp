// The application object, forms and what every control shares, on user32 and
// gdi32 with the wide API.
#include "forms/Forms.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "Native.h"

namespace forms {

namespace win32 {
namespace {

constexpr wchar_t kFormClass[] = L"GryphonetForm";
constexpr wchar_t kPictureClass[] = L"GryphonetPicture";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The layer's record behind each of its windows, kept in the process: the
// window system would keep it at the price of a round trip to Wine's server
// for each window made.
std::unordered_map<HWND, NativeHandle*>& Records() {
  static std::unordered_map<HWND, NativeHandle*> records;
  return records;
}

NativeHandle* RecordOf(HWND hwnd) {
  const auto found = Records().find(hwnd);
  return found == Records().end() ? nullptr : found->second;
}

// The face of the design in its Cyrillic cut, at a density: the texts are
// Russian whatever the system's code page. Where the system has no such cut
// (the Western bitmap "MS Sans Serif" of a Windows in another language has no
// Cyrillic, and a bitmap font gets no fallback, so its letters would be
// boxes), the mapper would take any face with Cyrillic; the design's
// TrueType successor, which has it, is asked for instead.
HFONT MakeFont(const TFont& font, int dpi) {
  LOGFONTW description{};
  description.lfHeight = MulDiv(font.Height, dpi, 96);
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = RUSSIAN_CHARSET;
  description.lfOutPrecision = OUT_DEFAULT_PRECIS;
  description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  description.lfQuality = DEFAULT_QUALITY;
  description.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  const std::wstring name = Wide(font.Name).substr(0, LF_FACESIZE - 1);
  std::copy(name.begin(), name.end(), description.lfFaceName);
  HFONT handle = CreateFontIndirectW(&description);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, handle);
  wchar_t mapped[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, mapped);
  const bool cyrillic = GetTextCharset(dc) == RUSSIAN_CHARSET;
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  if (cyrillic && _wcsicmp(mapped, description.lfFaceName) == 0) return handle;
  DeleteObject(handle);
  constexpr wchar_t kSuccessor[] = L"Microsoft Sans Serif";
  std::copy(std::begin(kSuccessor), std::end(kSuccessor), description.lfFaceName);
  return CreateFontIndirectW(&description);
}

struct Screen {
  int dpi = 96;
  double scale = 1.0;
};

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The process is DPI-aware (its manifest says so; a program without one, such
// as a test, asks here), so the density is the screen's own.
const Screen& TheScreen() {
  static const Screen screen = [] {
    SetProcessDPIAware();
    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = FormProc;
    form.hInstance = Instance();
    form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);
    WNDCLASSEXW picture{};
    picture.cbSize = sizeof picture;
    picture.lpfnWndProc = PictureProc;
    picture.hInstance = Instance();
    picture.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    picture.lpszClassName = kPictureClass;
    RegisterClassExW(&picture);

    Screen s;
    HDC dc = GetDC(nullptr);
    s.dpi = GetDeviceCaps(dc, LOGPIXELSY);
    if (s.dpi != 96) {
      // The layout was made with the window font's text height at 13 pixels;
      // its measures grow as that height does on this screen.
      auto textHeight = [dc](int dpi) {
        HFONT font = MakeFont(TFont{}, dpi);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        DeleteObject(font);
        return metrics.tmHeight;
      };
      s.scale = textHeight(s.dpi) / 13.0;
    }
    ReleaseDC(nullptr, dc);
    return s;
  }();
  return screen;
}

// The first of the form's tab stops that can take the focus from `start` on,
// stepping by `step`, or null.
TWinControl* NextFocusable(const TForm* form, int start, int step) {
  const auto& order = form->TabOrder();
  const int count = static_cast<int>(order.size());
  for (int i = 0; i < count; ++i) {
    TWinControl* control =
        order[static_cast<std::size_t>(((start + step * i) % count + count) % count)];
    if (IsWindowVisible(Hwnd(control)) && IsWindowEnabled(Hwnd(control))) return control;
  }
  return nullptr;
}

// An active form puts the focus back on the control that had it last, or on
// its first tab stop.
void RestoreFocus(TForm* form) {
  TWinControl* target = form->Native().lastFocus;
  if (!target || !IsWindowVisible(Hwnd(target))) target = NextFocusable(form, 0, 1);
  if (target) SetFocus(Hwnd(target));
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  NativeHandle* native = RecordOf(hwnd);
  TForm* form = native ? native->form : nullptr;
  if (!form) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        RestoreFocus(form);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      RestoreFocus(form);
      return 0;
    case WM_CLOSE:
      // The main form ends the application; any other is only hidden.
      ShowWindow(hwnd, SW_HIDE);
      if (Application && Application->MainForm() == form) Application->Terminate();
      return 0;
    case WM_COMMAND:
      if (lParam) {
        TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
        if (HIWORD(wParam) == EN_CHANGE) {
          if (control && control->Native().writing) return 0;
          if (control) control->Native().textKnown = false;
          if (control && control->Native().gathering) {
            ++control->Native().gathered;
          } else if (auto* edit = dynamic_cast<TEdit*>(control); edit && edit->OnChange) {
            const HandlerScope scope;
            edit->OnChange(edit);
          }
        } else if (HIWORD(wParam) == BN_CLICKED) {
          if (auto* button = dynamic_cast<TButton*>(control); button && button->OnClick) {
            const HandlerScope scope;
            button->OnClick(button);
          }
        }
        return 0;
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
      if (!control) break;
      const NativeHandle& child = control->Native();
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, ColorRef(child.textColor));
      // Edits have a background of their own; labels stand on the form's.
      const bool edit = message == WM_CTLCOLOREDIT;
      SetBkColor(dc, ColorRef(edit ? child.color : native->color));
      return reinterpret_cast<LRESULT>(edit ? child.brush : native->brush);
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, native->brush);
      return 1;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A picture at its own size, or from its double-size version on a dense
// screen, so that it stays sharp.
LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  NativeHandle* native = RecordOf(hwnd);
  switch (message) {
    case WM_GETOBJECT: {
      LRESULT result = 0;
      if (native && AnswerAccessibility(*native, wParam, lParam, &result)) return result;
      break;
    }
    case WM_ERASEBKGND:
      return 1;  // opaque: the picture covers all of it
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      HBITMAP bitmap = native ? native->picture : nullptr;
      if (native && Dense() && !native->doubleName.empty())
        if (HBITMAP doubled = ResourceBitmap(native->doubleName)) bitmap = doubled;
      if (bitmap) {
        RECT r;
        GetClientRect(hwnd, &r);
        BITMAP info{};
        GetObjectW(bitmap, sizeof info, &info);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, bitmap);
        if (info.bmWidth == r.right && info.bmHeight == r.bottom) {
          BitBlt(dc, 0, 0, r.right, r.bottom, source, 0, 0, SRCCOPY);
        } else {
          SetStretchBltMode(dc, HALFTONE);
          SetBrushOrgEx(dc, 0, 0, nullptr);
          StretchBlt(dc, 0, 0, r.right, r.bottom, source, 0, 0, info.bmWidth, info.bmHeight,
                     SRCCOPY);
        }
        SelectObject(source, old);
        DeleteDC(source);
      }
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// What every focusable control shares: Tab and Shift+Tab move along the form's
// tab order, and the form keeps a record of the control with the focus.
LRESULT CALLBACK ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  NativeHandle* native = RecordOf(hwnd);
  auto* control = static_cast<TWinControl*>(native->control);
  LRESULT result = 0;
  if (FilterEditMessage(*native, message, wParam, lParam, &result)) return result;
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        MoveTabFocus(control, GetKeyState(VK_SHIFT) < 0);
        return 0;
      }
      // Enter presses a focused button as Space does.
      if (wParam == VK_RETURN && dynamic_cast<TButton*>(control) && GetKeyState(VK_SHIFT) >= 0 &&
          GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
        static_cast<TButton*>(control)->Click();
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == L'\t') return 0;
      if (wParam == L'\r' && dynamic_cast<TButton*>(control)) return 0;
      break;
    case WM_SETFOCUS:
      if (control && control->Owner()) control->Owner()->Native().lastFocus = control;
      break;
    case WM_GETOBJECT:
      if (AnswerAccessibility(*native, wParam, lParam, &result)) return result;
      break;
    case WM_GETDLGCODE:
      return CallWindowProcW(native->baseProc, hwnd, message, wParam, lParam) | DLGC_WANTTAB;
    default:
      break;
  }
  return CallWindowProcW(native->baseProc, hwnd, message, wParam, lParam);
}

}  // namespace

// --- conversions -----------------------------------------------------------

std::wstring Wide(const AnsiString& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');
  const int written = MultiByteToWideChar(1251, 0, text.data(), size, wide.data(), size);
  wide.resize(static_cast<std::size_t>(std::max(written, 0)));
  return wide;
}

AnsiString Ansi(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  AnsiString ansi(text.size(), '\0');
  BOOL defaulted = FALSE;
  // No best fit: a character the code page lacks is '?', never a look-alike.
  const int written = WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, text.data(), size,
                                          ansi.data(), size, "?", &defaulted);
  ansi.resize(static_cast<std::size_t>(std::max(written, 0)));
  return ansi;
}

std::wstring FilterInput(const std::wstring& text, TEditCharCase charCase) {
  // A character outside the basic plane, or half of one, is a single '?'.
  std::wstring plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      plain += L'?';
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      plain += L'?';
    } else {
      plain += c;
    }
  }
  AnsiString kept = Ansi(plain);
  if (charCase == TEditCharCase::ecUpperCase) kept = cp1251::UpperCase(kept);
  return Wide(kept);
}

double Scale() { return TheScreen().scale; }
int Scaled(int layoutPixels) { return static_cast<int>(std::lround(layoutPixels * Scale())); }
int Dpi() { return TheScreen().dpi; }
// Drawn down from twice the size, a picture stays sharper than drawn up.
bool Dense() { return Scale() > 1.0; }

COLORREF ColorRef(TColor color) {
  if ((color & clSystemColor) == clSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
  return static_cast<COLORREF>(color & 0xFFFFFF);
}

HBRUSH SolidBrush(TColor color) {
  static std::map<TColor, HBRUSH> brushes;
  auto found = brushes.find(color);
  if (found != brushes.end()) return found->second;
  HBRUSH brush = (color & clSystemColor) == clSystemColor
                     ? GetSysColorBrush(static_cast<int>(color & 0xFF))
                     : CreateSolidBrush(ColorRef(color));
  brushes.emplace(color, brush);
  return brush;
}

HFONT Font(const TFont& font) {
  static std::map<std::tuple<AnsiString, int, int>, HFONT> fonts;
  const int dpi = Dpi();
  const auto key = std::make_tuple(font.Name, font.Height, dpi);
  auto found = fonts.find(key);
  if (found != fonts.end()) return found->second;
  HFONT handle = MakeFont(font, dpi);
  fonts.emplace(key, handle);
  return handle;
}

std::wstring ResourceName(const AnsiString& resource) {
  std::wstring name;
  for (char c : resource) {
    const auto u = static_cast<unsigned char>(c);
    name += std::isalnum(u) ? static_cast<wchar_t>(std::toupper(u)) : L'_';
  }
  return name;
}

HBITMAP ResourceBitmap(const std::wstring& name) {
  // One picture shown several times is held once.
  static std::map<std::wstring, HBITMAP> loaded;
  auto found = loaded.find(name);
  if (found != loaded.end()) return found->second;
  auto* bitmap = static_cast<HBITMAP>(
      LoadImageW(Instance(), name.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  loaded.emplace(name, bitmap);
  return bitmap;
}

const wchar_t* PictureClass() {
  TheScreen();
  return kPictureClass;
}

TControl* ControlOf(HWND hwnd) {
  const NativeHandle* native = RecordOf(hwnd);
  return native ? native->control : nullptr;
}

std::unique_ptr<NativeHandle> CreateChild(TForm* owner, const wchar_t* windowClass, DWORD style,
                                          DWORD exStyle) {
  TheScreen();
  static int nextId = 100;
  auto native = std::make_unique<NativeHandle>();
  native->windowClass = windowClass;
  native->style = style;
  native->exStyle = exStyle;
  native->id = nextId++;
  native->font = owner->Native().font;
  native->textColor = owner->Native().textColor;
  native->brush = SolidBrush(native->color);
  return native;
}

AnsiString NativeText(const NativeHandle& native) {
  if (!native.hwnd) return Ansi(native.caption);
  const int length = GetWindowTextLengthW(native.hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(native.hwnd, text.data(), length + 1)));
  return Ansi(text);
}

void SetNativeText(NativeHandle& native, const AnsiString& text) {
  std::wstring wide = Wide(text);
  if (native.hwnd) {
    SetWindowTextW(native.hwnd, wide.c_str());
  } else {
    wide.resize(std::wcslen(wide.c_str()));
    native.caption = std::move(wide);
  }
}

namespace {

// The control's window, at its place, under every window of its form made
// before it; with what every control shares, and for focusable ones Tab and
// Shift+Tab, the form's record of its focus and, for edits, the input filter.
void MakeWindow(const TControl& control) {
  NativeHandle& native = control.Native();
  const bool fitted = native.fitted.cx > 0;
  native.hwnd = CreateWindowExW(
      native.exStyle, native.windowClass, native.caption.c_str(),
      native.style | WS_CHILD | WS_CLIPSIBLINGS | (native.visible ? WS_VISIBLE : 0),
      Scaled(native.left), Scaled(native.top), fitted ? native.fitted.cx : Scaled(native.width),
      fitted ? native.fitted.cy : Scaled(native.height), control.Owner()->Native().hwnd,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(native.id)), Instance(), nullptr);
  std::wstring().swap(native.caption);
  Records()[native.hwnd] = &native;
  SendMessageW(native.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(native.font), FALSE);
  if (dynamic_cast<const TWinControl*>(&control))
    native.baseProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(native.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc)));
  if (native.noMargins)
    SendMessageW(native.hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
}

// Independent top-level windows: no owner, so neither is modal to the other
// and either may lie in front. Made where the program put it, at its size,
// with its caption, font and icons. The form does not clip its controls out
// of its own painting: it paints its colour alone, before the controls over
// it paint themselves, and Wine takes about a tenth of the start-up longer to
// show a window that clips out a hundred and thirty children.
void MakeFormWindow(NativeHandle& native) {
  constexpr DWORD style = WS_OVERLAPPEDWINDOW;
  int width = CW_USEDEFAULT, height = CW_USEDEFAULT;
  if (native.sized) {
    RECT r{0, 0, Scaled(native.width), Scaled(native.height)};
    AdjustWindowRectEx(&r, style, FALSE, 0);
    width = r.right - r.left;
    height = r.bottom - r.top;
  }
  native.hwnd = CreateWindowExW(0, kFormClass, native.caption.c_str(), style,
                                native.positioned ? native.left : CW_USEDEFAULT,
                                native.positioned ? native.top : CW_USEDEFAULT, width, height,
                                nullptr, nullptr, Instance(), nullptr);
  std::wstring().swap(native.caption);
  Records()[native.hwnd] = &native;
  SendMessageW(native.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(native.font), FALSE);
  SendMessageW(native.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(native.icon.big));
  SendMessageW(native.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(native.icon.little));
}

}  // namespace

// Labels and pictures are drawn on the form's surface, under every control
// that takes the focus, each over the ones before it; those that take the
// focus are stacked in the order they were adopted. A new child window lies
// under all its siblings, so the windows are made from the top down.
void MakeContents(const TForm& form) {
  if (std::exchange(form.Native().made, true)) return;
  MakeFormWindow(form.Native());
  const auto& controls = form.Controls();
  for (bool focusable : {true, false})
    for (auto control = controls.rbegin(); control != controls.rend(); ++control)
      if ((dynamic_cast<TWinControl*>(*control) != nullptr) == focusable) MakeWindow(**control);
}

HWND Hwnd(const TControl* control) {
  MakeContents(*control->Owner());
  return control->Native().hwnd;
}

HWND Hwnd(const TForm* form) {
  MakeContents(*form);
  return form->Native().hwnd;
}

namespace {
TWinControl* pendingFocus = nullptr;
// Whether the pending control's text is selected as the focus arrives: not
// when the program wrote into it after the move.
bool pendingSelect = false;
// The edits with a text to write, in the order of their first writes.
std::vector<NativeHandle*> pendingTexts;

// The active window and the focused control as the window system told them
// last. Each question is a round trip to Wine's server; inside the program's
// handlers neither changes but by the layer's own calls, which forget them.
struct NativeFocus {
  bool activeKnown = false;
  bool focusKnown = false;
  HWND active = nullptr;
  HWND focus = nullptr;
};
NativeFocus nativeFocus;

HWND NativeActiveWindow() {
  if (!HandlerScope::Running()) return GetActiveWindow();
  if (!std::exchange(nativeFocus.activeKnown, true)) nativeFocus.active = GetActiveWindow();
  return nativeFocus.active;
}

HWND NativeFocusedWindow() {
  if (!HandlerScope::Running()) return GetFocus();
  if (!std::exchange(nativeFocus.focusKnown, true)) nativeFocus.focus = GetFocus();
  return nativeFocus.focus;
}

void ForgetNativeFocus() { nativeFocus = {}; }

// For the layer's calls that may move the native focus or activate a window.
struct NativeFocusMoves {
  NativeFocusMoves() { ForgetNativeFocus(); }
  ~NativeFocusMoves() { ForgetNativeFocus(); }
  NativeFocusMoves(const NativeFocusMoves&) = delete;
  NativeFocusMoves& operator=(const NativeFocusMoves&) = delete;
};

// The form is active and the control shown: a move of the focus to it is
// real, not only a record of the form's.
bool CanTakeFocus(const TWinControl& control) {
  HWND form = control.Owner()->Native().hwnd;
  return IsWindowVisible(form) && NativeActiveWindow() == form && IsWindowVisible(Hwnd(&control));
}
}  // namespace

HandlerScope::~HandlerScope() {
  assert(depth_ > 0);
  if (--depth_ == 0) {
    SettleFocus();
    AnnouncePending();
    // Kept across the nested handlers (a check runs one for each cell it
    // changes, and each one's rule asks), forgotten when the program returns.
    ForgetNativeFocus();
  }
  // Outside the program's handlers the native focus is the program's.
  assert(depth_ > 0 || !pendingFocus);
}

TWinControl* PendingFocus() { return pendingFocus; }

void WroteText(TEdit& edit) {
  NativeHandle& native = edit.Native();
  native.caretAfterWrite = false;
  if (pendingFocus) {
    if (pendingFocus == &edit) pendingSelect = false;
  } else {
    native.caretAfterWrite = NativeFocusedWindow() == native.hwnd;
  }
  if (native.textPending || !native.caretAfterWrite) return;
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(native.hwnd));
  SendMessageW(native.hwnd, EM_SETSEL, end, static_cast<LPARAM>(end));
}

// What the control would hold of the text: it ends at a NUL.
void DeferText(TEdit& edit, const AnsiString& text) {
  NativeHandle& native = edit.Native();
  native.wideText = Wide(text);
  native.wideText.resize(std::wcslen(native.wideText.c_str()));
  native.text = Ansi(native.wideText);
  native.textKnown = true;
  if (!std::exchange(native.textPending, true)) pendingTexts.push_back(&native);
}

void DropPendingText(NativeHandle& native) {
  if (!std::exchange(native.textPending, false)) return;
  pendingTexts.erase(std::remove(pendingTexts.begin(), pendingTexts.end(), &native),
                     pendingTexts.end());
}

// The control's own write: the caret before the text, the undo step and
// the modified flag gone, as with any write.
void WritePendingTexts() {
  for (NativeHandle* pending : std::exchange(pendingTexts, {})) {
    NativeHandle& native = *pending;
    native.textPending = false;
    native.writing = true;
    SetWindowTextW(native.hwnd, native.wideText.c_str());
    native.writing = false;
    if (native.caretAfterWrite) {
      const auto end = static_cast<WPARAM>(native.wideText.size());
      SendMessageW(native.hwnd, EM_SETSEL, end, static_cast<LPARAM>(end));
    }
    std::wstring().swap(native.wideText);
  }
}

void SettleFocus() {
  const NativeFocusMoves moves;
  if (!pendingTexts.empty()) WritePendingTexts();
  TWinControl* target = std::exchange(pendingFocus, nullptr);
  if (!target || !CanTakeFocus(*target)) return;
  NativeHandle& native = target->Native();
  const bool edit = dynamic_cast<TEdit*>(target) != nullptr;
  if (GetFocus() != native.hwnd) {
    native.caretAfterText = !pendingSelect;
    ::SetFocus(native.hwnd);
    native.caretAfterText = false;
  } else if (pendingSelect && edit && static_cast<TEdit*>(target)->AutoSelect()) {
    // It lost the focus and took it back: its text selected again.
    SendMessageW(native.hwnd, EM_SETSEL, 0, -1);
  }
  if (!pendingSelect && edit) {
    const auto end = static_cast<WPARAM>(GetWindowTextLengthW(native.hwnd));
    SendMessageW(native.hwnd, EM_SETSEL, end, static_cast<LPARAM>(end));
  }
}

void Place(const TControl& control) {
  const NativeHandle& native = control.Native();
  if (!native.hwnd) return;
  const bool fitted = native.fitted.cx > 0;
  SetWindowPos(native.hwnd, nullptr, Scaled(native.left), Scaled(native.top),
               fitted ? native.fitted.cx : Scaled(native.width),
               fitted ? native.fitted.cy : Scaled(native.height), SWP_NOZORDER | SWP_NOACTIVATE);
}

void MoveTabFocus(TWinControl* from, bool backwards) {
  const TForm* form = from->Owner();
  const int at = from->TabOrder();
  if (TWinControl* next = NextFocusable(form, backwards ? at - 1 : at + 1, backwards ? -1 : 1))
    SetFocus(Hwnd(next));
}

}  // namespace win32

using namespace win32;

// --- objects and controls --------------------------------------------------

TControl::TControl(TForm* owner, const AnsiString& name, std::unique_ptr<NativeHandle> native,
                   Layer layer)
    : owner_(owner), name_(name), native_(std::move(native)) {
  native_->control = this;
  // A control that takes the focus is adopted once it is one (TWinControl).
  if (layer == Layer::Drawn) owner_->AdoptDrawn(this);
}

TControl::~TControl() {
  DropPendingText(*native_);
  if (PendingFocus() == this) SettleFocus();
  if (owner_) owner_->Forget(this);
  if (!native_->hwnd) return;
  Records().erase(native_->hwnd);
  if (native_->baseProc)
    SetWindowLongPtrW(native_->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(native_->baseProc));
  native_->control = nullptr;
  const NativeFocusMoves moves;
  DestroyWindow(native_->hwnd);
}

int TControl::Left() const { return native_->left; }
int TControl::Top() const { return native_->top; }
int TControl::Width() const { return native_->width; }
int TControl::Height() const { return native_->height; }

void TControl::SetBounds(int left, int top, int width, int height) {
  native_->fitted = {};
  native_->left = left;
  native_->top = top;
  native_->width = width;
  native_->height = height;
  Place(*this);
}

void TControl::SetPosition(int left, int top) {
  native_->left = left;
  native_->top = top;
  Place(*this);
}

bool TControl::Visible() const {
  if (!native_->hwnd) return native_->visible;
  return (GetWindowLongPtrW(native_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void TControl::SetVisible(bool visible) {
  if (!native_->hwnd) {
    native_->visible = visible;
    return;
  }
  SettleFocus();
  const NativeFocusMoves moves;
  ShowWindow(native_->hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

void TControl::SetFont(const TFont& font) {
  native_->font = Font(font);
  native_->textColor = font.Color;
  if (native_->hwnd)
    SendMessageW(native_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(native_->font), TRUE);
  if (auto* label = dynamic_cast<TLabel*>(this)) FitLabel(*label);
}

TWinControl::TWinControl(TForm* owner, const AnsiString& name, std::unique_ptr<NativeHandle> native)
    : TControl(owner, name, std::move(native), Layer::Focusable) {
  owner->AdoptFocusable(this);
}

void TWinControl::SetFocus() {
  // In a form that is not active the control only becomes the one the form
  // gives the focus to when it is activated.
  if (!CanTakeFocus(*this)) {
    Owner()->Native().lastFocus = this;
  } else if (HandlerScope::Running()) {
    if (Focused()) return;
    pendingFocus = this;
    pendingSelect = true;
    Owner()->Native().lastFocus = this;
  } else {
    SettleFocus();
    ::SetFocus(Native().hwnd);
  }
}

bool TWinControl::Focused() const {
  if (pendingFocus) return pendingFocus == this;
  return Native().hwnd && NativeFocusedWindow() == Native().hwnd;
}

// --- forms -----------------------------------------------------------------

TForm::TForm(const AnsiString& name) : name_(name), native_(std::make_unique<NativeHandle>()) {
  TheScreen();
  native_->form = this;
  native_->color = clBtnFace;
  native_->brush = SolidBrush(native_->color);
  native_->font = Font(TFont{});
  SetIcon("");
  LiveForms().push_back(this);
}

TForm::~TForm() {
  auto& live = LiveForms();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  // Hidden first, so that destroying the controls moves no focus among them.
  if (native_->hwnd) ShowWindow(native_->hwnd, SW_HIDE);
  while (!controls_.empty()) delete controls_.back();
  if (native_->hwnd) {
    Records().erase(native_->hwnd);
    DestroyWindow(native_->hwnd);
  }
  if (native_->ownIcon) DestroyWindowIcon(native_->icon);
}

// Once the form's windows are made, each new control's is made at once:
// labels and pictures over the drawn ones, under every control that takes the
// focus; those that take the focus over all.
void TForm::AdoptDrawn(TControl* control) {
  controls_.push_back(control);
  if (!native_->made) return;
  MakeWindow(*control);
  HWND lowestFocusable = nullptr;
  for (HWND w = GetWindow(native_->hwnd, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (dynamic_cast<TWinControl*>(ControlOf(w))) lowestFocusable = w;
  SetWindowPos(Hwnd(control), lowestFocusable ? lowestFocusable : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::AdoptFocusable(TWinControl* control) {
  tabOrder_.push_back(control);
  controls_.push_back(control);
  if (!native_->made) return;
  MakeWindow(*control);
  SetWindowPos(Hwnd(control), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::Forget(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  tabOrder_.erase(std::remove(tabOrder_.begin(), tabOrder_.end(), control), tabOrder_.end());
  if (native_->lastFocus == control) native_->lastFocus = nullptr;
}

// Tab and Shift+Tab follow tabOrder_ itself.
void TForm::ApplyTabOrder() {}

AnsiString TForm::Caption() const { return NativeText(*native_); }

void TForm::SetCaption(const AnsiString& caption) { SetNativeText(*native_, caption); }

int TForm::Left() const {
  RECT r;
  GetWindowRect(Hwnd(this), &r);
  return r.left;
}

int TForm::Top() const {
  RECT r;
  GetWindowRect(Hwnd(this), &r);
  return r.top;
}

void TForm::SetPosition(int left, int top) {
  if (!native_->hwnd) {
    native_->positioned = true;
    native_->left = left;
    native_->top = top;
    return;
  }
  SetWindowPos(native_->hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::ClientWidth() const {
  RECT r;
  GetClientRect(Hwnd(this), &r);
  return static_cast<int>(std::lround(r.right / Scale()));
}

int TForm::ClientHeight() const {
  RECT r;
  GetClientRect(Hwnd(this), &r);
  return static_cast<int>(std::lround(r.bottom / Scale()));
}

// The frame is as wide as this system draws it, so the client area has the
// designed size.
void TForm::SetClientSize(int width, int height) {
  if (!native_->hwnd) {
    native_->sized = true;
    native_->width = width;
    native_->height = height;
    return;
  }
  RECT r{0, 0, Scaled(width), Scaled(height)};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(native_->hwnd, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(native_->hwnd, GWL_EXSTYLE)));
  SetWindowPos(native_->hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetColor(TColor color) {
  native_->color = color;
  native_->brush = SolidBrush(color);
  if (native_->hwnd)
    RedrawWindow(native_->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TForm::SetFont(const TFont& font) {
  native_->font = Font(font);
  native_->textColor = font.Color;
  if (native_->hwnd)
    SendMessageW(native_->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(native_->font), FALSE);
  for (TControl* control : controls_) control->SetFont(font);
}

void TForm::SetIcon(const AnsiString& resource) {
  WindowIcon icon;
  bool own = false;
  if (resource.empty()) {
    icon = ApplicationIcon();
  } else {
    icon = LoadIconResource(ResourceName(resource));
    own = icon.big != nullptr;
  }
  if (native_->ownIcon) DestroyWindowIcon(native_->icon);
  native_->icon = icon;
  native_->ownIcon = own;
  if (!native_->hwnd) return;
  SendMessageW(native_->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon.big));
  SendMessageW(native_->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon.little));
}

bool TForm::Visible() const { return native_->hwnd && IsWindowVisible(native_->hwnd); }

// Shown in front but not activated: SetFocus activates.
void TForm::Show() {
  const NativeFocusMoves moves;
  MakeContents(*this);
  if (!IsWindowVisible(native_->hwnd)) ShowWindow(native_->hwnd, SW_SHOWNA);
}

void TForm::Hide() {
  SettleFocus();
  if (!native_->hwnd) return;
  const NativeFocusMoves moves;
  ShowWindow(native_->hwnd, SW_HIDE);
}

void TForm::Close() {
  SettleFocus();
  const NativeFocusMoves moves;
  SendMessageW(Hwnd(this), WM_CLOSE, 0, 0);
}

void TForm::SetFocus() {
  SettleFocus();
  const NativeFocusMoves moves;
  HWND w = native_->hwnd;
  if (!w || !IsWindowVisible(w)) return;
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(w);
  SetActiveWindow(w);
}

bool TForm::Active() const { return native_->hwnd && NativeActiveWindow() == native_->hwnd; }

TWinControl* TForm::ActiveControl() const { return native_->lastFocus; }

// --- application -----------------------------------------------------------

// The icon of every form that shows none of its own.
struct TApplication::Toolkit {};

namespace win32 {
namespace {
WindowIcon applicationIcon;
}  // namespace

std::vector<TForm*>& LiveForms() {
  static std::vector<TForm*> forms;
  return forms;
}

const WindowIcon& ApplicationIcon() { return applicationIcon; }

WindowIcon LoadIconResource(const std::wstring& name) {
  const auto load = [&name](int width, int height) {
    return static_cast<HICON>(
        LoadImageW(Instance(), name.c_str(), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  };
  WindowIcon icon{load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)), nullptr};
  if (icon.big) icon.little = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  return icon;
}

void DestroyWindowIcon(WindowIcon& icon) {
  if (icon.big) DestroyIcon(icon.big);
  if (icon.little) DestroyIcon(icon.little);
  icon = {};
}

}  // namespace win32

TApplication::TApplication() : toolkit_(std::make_unique<Toolkit>()) { Application = this; }

TApplication::~TApplication() {
  forms_.clear();
  DestroyWindowIcon(applicationIcon);
  toolkit_.reset();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize(const char*) {
  TheScreen();
  InitializeAccessibility();
}

void TApplication::SetIcon(const AnsiString& resource) {
  WindowIcon old = applicationIcon;
  applicationIcon = LoadIconResource(ResourceName(resource));
  for (TForm* form : LiveForms())
    if (!form->Native().ownIcon) form->SetIcon("");
  DestroyWindowIcon(old);
}

// Windows know their program by the program file itself.
void TApplication::SetDesktopEntry(const char*) {}

int TApplication::Run() {
  if (TForm* main = MainForm()) {
    // The launcher's request (normal, maximised, minimised) holds for the
    // main window.
    MakeContents(*main);
    ShowWindow(Hwnd(main), SW_SHOWDEFAULT);
    main->SetFocus();
  }
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 1;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

void TApplication::Terminate() { PostQuitMessage(0); }

}  // namespace forms
