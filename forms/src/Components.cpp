// What the component layer does the same on every backend: the application
// object's global, the tab order kept by the form, and looking up a control.
#include <algorithm>

#include "forms/Forms.h"

namespace forms {

TApplication* Application = nullptr;

TObject::~TObject() = default;

int TWinControl::TabOrder() const {
  const auto& order = Owner()->TabOrder();
  return static_cast<int>(std::find(order.begin(), order.end(), this) - order.begin());
}

// The backend's ApplyTabOrder hands the new order to the window system where
// that keeps one of its own.
void TWinControl::SetTabOrder(int position) {
  auto& order = Owner()->tabOrder_;
  order.erase(std::find(order.begin(), order.end(), this));
  position = std::clamp(position, 0, static_cast<int>(order.size()));
  order.insert(order.begin() + position, this);
  Owner()->ApplyTabOrder();
}

TControl* TForm::FindComponent(const AnsiString& name) const {
  for (TControl* control : controls_)
    if (control->Name() == name) return control;
  return nullptr;
}

void TApplication::AddForm(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

}  // namespace forms
