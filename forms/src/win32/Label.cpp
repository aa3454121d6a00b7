// Static text on the system's STATIC control, sized to its text, on the
// form's colour.
#include <cmath>
#include <string>

#include "Native.h"
#include "forms/Forms.h"

namespace forms {
namespace win32 {

namespace {

// Texts are measured on a memory DC of the screen's kind, which asks the
// window system for nothing, unlike a window's own DC.
HDC MeasuringDC() {
  static HDC dc = CreateCompatibleDC(nullptr);
  return dc;
}

}  // namespace

void FitLabel(TLabel& label) {
  NativeHandle& native = label.Native();
  const std::wstring text = Wide(label.Caption());
  HDC dc = MeasuringDC();
  HGDIOBJ old = SelectObject(dc, native.font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  // An empty label keeps a width of 3.
  const SIZE fitted{text.empty() ? Scaled(3) : extent.cx, metrics.tmHeight};
  native.width = static_cast<int>(std::lround(fitted.cx / Scale()));
  native.height = static_cast<int>(std::lround(fitted.cy / Scale()));
  if (fitted.cx == native.fitted.cx && fitted.cy == native.fitted.cy) return;
  native.fitted = fitted;
  Place(label);
}

}  // namespace win32

using namespace win32;

TLabel::TLabel(TForm* owner, const AnsiString& name)
    : TControl(owner, name, CreateChild(owner, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0)) {
  FitLabel(*this);
}

AnsiString TLabel::Caption() const { return NativeText(Native()); }

// A text the program writes is told to a screen reader, the same text again
// too: the player asked for it.
void TLabel::SetCaption(const AnsiString& caption) {
  HWND hwnd = Native().hwnd;
  if (Caption() != caption) {
    SetNativeText(Native(), caption);
    FitLabel(*this);
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
  }
  if (!caption.empty() && hwnd && IsWindowVisible(hwnd)) Announce(hwnd);
}

}  // namespace forms
