// Pictures from the program's resources, drawn by the picture window class
// (Forms.cpp).
#include <string>

#include "Native.h"
#include "forms/Forms.h"

namespace forms {

using namespace win32;

TImage::TImage(TForm* owner, const AnsiString& name)
    : TControl(owner, name, CreateChild(owner, PictureClass(), 0, 0)) {}

// "griffin.bmp" has its double-size version in "griffin@2x.bmp".
void TImage::LoadPicture(const AnsiString& resource) {
  NativeHandle& native = Native();
  native.picture = ResourceBitmap(ResourceName(resource));
  const std::size_t dot = resource.rfind('.');
  native.doubleName = dot == AnsiString::npos
                          ? std::wstring()
                          : ResourceName(resource.substr(0, dot) + "@2x" + resource.substr(dot));
  BITMAP info{};
  if (native.picture) GetObjectW(native.picture, sizeof info, &info);
  SetBounds(native.left, native.top, info.bmWidth, info.bmHeight);
  if (native.hwnd) InvalidateRect(native.hwnd, nullptr, FALSE);
}

}  // namespace forms
