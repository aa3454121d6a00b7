// Push buttons on the system's BUTTON control, in the classic raised look.
// Enter presses a focused button as Space does (the shared control procedure).
#include <string>

#include "Native.h"
#include "forms/Forms.h"

namespace forms {

using namespace win32;

TButton::TButton(TForm* owner, const AnsiString& name)
    : TWinControl(owner, name, CreateChild(owner, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0)) {}

AnsiString TButton::Caption() const {
  const int length = GetWindowTextLengthW(Native().hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(Native().hwnd, text.data(), length + 1)));
  return Ansi(text);
}

void TButton::SetCaption(const AnsiString& caption) {
  SetWindowTextW(Native().hwnd, Wide(caption).c_str());
}

// As a click would: the form hears BN_CLICKED from the button.
void TButton::Click() {
  SendMessageW(GetParent(Native().hwnd), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(Native().hwnd), BN_CLICKED),
               reinterpret_cast<LPARAM>(Native().hwnd));
}

}  // namespace forms
