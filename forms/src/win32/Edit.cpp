// Single-line and multi-line edits on the system's EDIT control. Typed and
// pasted text passes through the code page (and upper case) before the control
// takes it, so the control's own undo keeps working.
#include <cassert>
#include <cwchar>
#include <string>

#include "Native.h"
#include "forms/Forms.h"

namespace forms {
namespace win32 {
namespace {

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return text;
}

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

TEditCharCase CaseOf(const NativeHandle& native) {
  const auto* edit = dynamic_cast<const TEdit*>(native.control);
  return edit ? edit->CharCase() : TEditCharCase::ecNormal;
}

// A paste replaces the selection with the clipboard's text as the code page
// keeps it; a single-line control keeps its first line.
void Paste(NativeHandle& native) {
  if (GetWindowLongPtrW(native.hwnd, GWL_STYLE) & ES_READONLY) return;
  std::wstring text = ClipboardText(native.hwnd);
  const bool singleLine = dynamic_cast<const TEdit*>(native.control) != nullptr;
  if (singleLine) {
    const std::size_t end = text.find_first_of(L"\r\n");
    if (end != std::wstring::npos) text.resize(end);
  }
  text = FilterInput(text, CaseOf(native));
  DWORD start = 0, end = 0;
  SendMessageW(native.hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  if (text.empty() && start == end) return;
  SendMessageW(native.hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// The control keeps one undo step and joins a deletion to the one before it
// when they touch, even across a move of the caret (Backspace, Home, Delete
// would come back as one). A change after the caret moved starts a step of
// its own.
void BeginChange(NativeHandle& native) {
  if (!native.undoBoundary) return;
  native.undoBoundary = false;
  SendMessageW(native.hwnd, EM_EMPTYUNDOBUFFER, 0, 0);
}

// One undo is one change.
LRESULT Undo(NativeHandle& native, UINT message, WPARAM wParam, LPARAM lParam) {
  if (native.gathering)
    return CallWindowProcW(native.baseProc, native.hwnd, message, wParam, lParam);
  native.gathering = true;
  native.gathered = 0;
  const LRESULT result = CallWindowProcW(native.baseProc, native.hwnd, message, wParam, lParam);
  native.gathering = false;
  if (native.gathered > 0)
    if (auto* edit = dynamic_cast<TEdit*>(native.control); edit && edit->OnChange) {
      const HandlerScope scope;
      edit->OnChange(edit);
    }
  return result;
}

}  // namespace

bool FilterEditMessage(NativeHandle& native, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result) {
  const bool edit = dynamic_cast<const TEdit*>(native.control) != nullptr;
  const bool memo = dynamic_cast<const TMemo*>(native.control) != nullptr;
  if (!edit && !memo) return false;
  switch (message) {
    case WM_CHAR: {
      auto c = static_cast<wchar_t>(wParam);
      // Control characters (Backspace, Ctrl+Z, Ctrl+V, Enter) pass unchanged.
      if (c == 0x1A) {  // Ctrl+Z
        *result = Undo(native, message, wParam, lParam);
        return true;
      }
      if (c == L'\b' || c == 0x18) BeginChange(native);  // Backspace, Ctrl+X
      if (c < 0x20 || c == 0x7F) return false;
      BeginChange(native);
      if (c >= 0xD800 && c < 0xDC00) {
        native.highSurrogate = c;  // one character with the low half to come
        *result = 0;
        return true;
      }
      native.highSurrogate = 0;
      const std::wstring kept = FilterInput(std::wstring(1, c), CaseOf(native));
      if (kept.empty()) {
        *result = 0;
        return true;
      }
      *result = CallWindowProcW(native.baseProc, native.hwnd, message, kept[0], lParam);
      return true;
    }
    case WM_UNDO:
    case EM_UNDO:
      *result = Undo(native, message, wParam, lParam);
      return true;
    case WM_CUT:
    case WM_CLEAR:
      BeginChange(native);
      return false;
    case WM_PASTE:
      BeginChange(native);
      Paste(native);
      *result = 0;
      return true;
    case WM_KEYDOWN:
      // Shift+Insert pastes without a WM_PASTE of its own.
      if (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
        BeginChange(native);
        Paste(native);
        *result = 0;
        return true;
      }
      switch (wParam) {
        case VK_HOME:
        case VK_END:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT:
          native.undoBoundary = true;
          break;
        case VK_DELETE:
          BeginChange(native);
          break;
        default:
          break;
      }
      return false;
    case WM_NCHITTEST:
      // The border belongs to the cell: a click on it is a click at the
      // nearest place of the text.
      *result = HTCLIENT;
      return true;
    case WM_LBUTTONDBLCLK:
      // The second click of a pair on a control that the first one's
      // consequences left without the focus is a click of its own.
      if (GetFocus() == native.hwnd) return false;
      message = WM_LBUTTONDOWN;
      [[fallthrough]];
    case WM_LBUTTONDOWN: {
      // The focus that arrives by this click selects nothing.
      native.clicking = true;
      native.undoBoundary = true;
      *result = CallWindowProcW(native.baseProc, native.hwnd, message, wParam, lParam);
      native.clicking = false;
      return true;
    }
    case WM_SETFOCUS: {
      if (TForm* form = native.control->Owner())
        form->Native().lastFocus = static_cast<TWinControl*>(native.control);
      *result = CallWindowProcW(native.baseProc, native.hwnd, message, wParam, lParam);
      const auto* cell = dynamic_cast<const TEdit*>(native.control);
      if (cell && cell->AutoSelect() && !native.clicking && !native.caretAfterText)
        SendMessageW(native.hwnd, EM_SETSEL, 0, -1);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace win32

using namespace win32;

// --- TEdit -----------------------------------------------------------------

TEdit::TEdit(TForm* owner, const AnsiString& name)
    : TWinControl(
          owner, name,
          CreateChild(owner, L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE)) {
  // No margins of the control's own inside the border, so the widest capital
  // (Ж) fits a cell.
  Native().noMargins = true;
  if (Native().hwnd)
    SendMessageW(Native().hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
}

AnsiString TEdit::Text() const {
  NativeHandle& native = Native();
  // Every change of the control's text, the program's own writes too, reports
  // EN_CHANGE, which forgets the kept text.
  assert(!native.textKnown || native.text == Ansi(WindowText(native.hwnd)));
  if (!native.textKnown) {
    native.text = Ansi(WindowText(Hwnd(this)));
    native.textKnown = true;
  }
  return native.text;
}

// The control raises EN_CHANGE even for the text it already holds. It puts
// the caret before a text written into it; in a control with the focus the
// caret follows the text instead, as on the layer's other backends. Inside
// the program's handlers the control gets the text when the outermost one
// returns, and the change handler runs here, as the control's report of the
// write would run it.
void TEdit::SetText(const AnsiString& text) {
  if (Text() == text) return;
  if (HandlerScope::Running()) {
    DeferText(*this, text);
    if (OnChange) {
      const HandlerScope scope;
      OnChange(this);
    }
  } else {
    SetWindowTextW(Native().hwnd, Wide(text).c_str());
  }
  WroteText(*this);
}

void TEdit::SetColor(TColor color) {
  Native().color = color;
  Native().brush = SolidBrush(color);
  if (Native().hwnd) InvalidateRect(Native().hwnd, nullptr, TRUE);
}

namespace {

// The selection of a control that has the focus or a text for the program
// is the one it shows once they have followed.
void Settle(const TEdit& edit) {
  if (PendingFocus() == &edit)
    SettleFocus();
  else if (edit.Native().textPending)
    WritePendingTexts();
}

}  // namespace

AnsiString TEdit::SelText() const {
  Settle(*this);
  const std::wstring text = WindowText(Hwnd(this));
  DWORD start = 0, end = 0;
  SendMessageW(Hwnd(this), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  if (start > text.size()) return {};
  return Ansi(text.substr(start, end - start));
}

int TEdit::SelStart() const {
  Settle(*this);
  DWORD start = 0, end = 0;
  SendMessageW(Hwnd(this), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

int TEdit::SelLength() const {
  Settle(*this);
  DWORD start = 0, end = 0;
  SendMessageW(Hwnd(this), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

// --- TMemo -----------------------------------------------------------------

// Word wrap (no horizontal scrolling), no scroll bars; Enter breaks the line.
TMemo::TMemo(TForm* owner, const AnsiString& name)
    : TWinControl(owner, name,
                  CreateChild(owner, L"EDIT",
                              WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
                              WS_EX_CLIENTEDGE)) {}

std::vector<AnsiString> TMemo::Lines() const {
  std::vector<AnsiString> lines;
  const std::wstring text = WindowText(Hwnd(this));
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(L"\r\n", start);
    lines.push_back(Ansi(text.substr(start, end == std::wstring::npos ? end : end - start)));
    if (end == std::wstring::npos) break;
    start = end + 2;
  }
  return lines;
}

void TMemo::SetLines(const std::vector<AnsiString>& lines) {
  std::wstring text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += L"\r\n";
    text += Wide(lines[i]);
  }
  if (Native().hwnd) {
    SetWindowTextW(Native().hwnd, text.c_str());
  } else {
    text.resize(std::wcslen(text.c_str()));
    Native().caption = std::move(text);
  }
}

}  // namespace forms
