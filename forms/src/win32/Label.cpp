// Static text on the system's STATIC control, sized to its text, on the
// form's colour.
#include <cmath>
#include <string>

#include "Native.h"
#include "forms/Forms.h"

namespace forms {
namespace win32 {

void FitLabel(TLabel& label) {
  NativeHandle& native = label.Native();
  const std::wstring text = Wide(label.Caption());
  HDC dc = GetDC(native.hwnd);
  HGDIOBJ old = SelectObject(dc, native.font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(native.hwnd, dc);
  // An empty label keeps a width of 3.
  const int width = text.empty() ? Scaled(3) : extent.cx;
  const int height = metrics.tmHeight;
  native.width = static_cast<int>(std::lround(width / Scale()));
  native.height = static_cast<int>(std::lround(height / Scale()));
  SetWindowPos(native.hwnd, nullptr, 0, 0, width, height,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace win32

using namespace win32;

TLabel::TLabel(TForm* owner, const AnsiString& name)
    : TControl(owner, name, CreateChild(owner, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0)) {
  FitLabel(*this);
}

AnsiString TLabel::Caption() const {
  const int length = GetWindowTextLengthW(Native().hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(Native().hwnd, text.data(), length + 1)));
  return Ansi(text);
}

// A text the program writes is told to a screen reader, the same text again
// too: the player asked for it.
void TLabel::SetCaption(const AnsiString& caption) {
  if (Caption() != caption) {
    SetWindowTextW(Native().hwnd, Wide(caption).c_str());
    FitLabel(*this);
    InvalidateRect(Native().hwnd, nullptr, TRUE);
  }
  if (!caption.empty() && IsWindowVisible(Native().hwnd)) Announce(Native().hwnd);
}

}  // namespace forms
