// Push buttons on the system's BUTTON control, in the classic raised look.
// Enter presses a focused button as Space does (the shared control procedure).
#include <string>

#include "Native.h"
#include "forms/Forms.h"

namespace forms {

using namespace win32;

TButton::TButton(TForm* owner, const AnsiString& name)
    : TWinControl(owner, name, CreateChild(owner, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0)) {}

AnsiString TButton::Caption() const { return NativeText(Native()); }

void TButton::SetCaption(const AnsiString& caption) { SetNativeText(Native(), caption); }

// As a click would: the form hears BN_CLICKED from the button.
void TButton::Click() {
  HWND hwnd = Hwnd(this);
  SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
               reinterpret_cast<LPARAM>(hwnd));
}

}  // namespace forms
