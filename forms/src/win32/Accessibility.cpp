// Names for screen readers: a control's name is annotated on its window
// through the system's accessibility services (MSAA's dynamic annotation),
// which UI Automation reads as well.
#include "Native.h"
// After Native.h: the GUIDs are defined here, once.
#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>

namespace forms {
namespace win32 {
namespace {

IAccPropServices* services = nullptr;

}  // namespace

void InitializeAccessibility() {
  if (services) return;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  void* created = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_IAccPropServices, &created)))
    services = static_cast<IAccPropServices*>(created);
}

void SetAccessibleName(HWND hwnd, const AnsiString& name) {
  if (!services) return;
  const std::wstring wide = Wide(name);
  services->SetHwndPropStr(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                           wide.c_str());
}

}  // namespace win32

void TControl::SetAccessibleName(const AnsiString& name) {
  native_->accessibleName = name;
  win32::SetAccessibleName(native_->hwnd, name);
}

AnsiString TControl::AccessibleName() const { return native_->accessibleName; }

}  // namespace forms
