// Forms as panels of the page, the focus among them, and the application.
#include "forms/Forms.h"

#include <emscripten.h>

#include <algorithm>

#include "Native.h"

// clang-format off
EM_JS(int, gf_focused, (int id), { return GF.focused() === GF.elements[id] ? 1 : 0; });
// With `later` set the element is handed to GF.focusLater and nothing else happens; otherwise
// GF.settle runs first, and focus() is skipped if the element has the focus already. focus() calls
// its listeners before it returns, so GF.reason is 'keyboard' just for that call and goes back to
// 'program' straight after it. Left set, it would mark the next move as a Tab.
EM_JS(void, gf_focus, (int id, int keyboard, int later), {
  var el = GF.elements[id];
  if (later) {
    GF.focusLater(el);
    return;
  }
  GF.settle();
  if (document.activeElement === el) return;
  GF.reason = keyboard ? 'keyboard' : 'program';
  el.focus({preventScroll: true});
  GF.reason = 'program';
});
// A hidden form does not count as active, even while GF.active still holds its number.
EM_JS(int, gf_form_active, (int formId), {
  return GF.active === formId && !GF.elements[formId].hidden ? 1 : 0;
});
// The remembered element may since have been destroyed. gf_destroy puts null in its slot of the
// table, so the comparison fails and the answer is 0, which callers take as no control.
EM_JS(int, gf_form_last, (int formId), {
  var last = GF.elements[formId].gfLast;
  return last && GF.elements[last.gfId] === last ? last.gfId : 0;
});
EM_JS(void, gf_form_set_last, (int formId, int id), {
  GF.elements[formId].gfLast = id ? GF.elements[id] : null;
});
// Reads the panel's own style: "120px" parses to 120, and a style not yet set parses to NaN, which
// becomes 0.
EM_JS(int, gf_form_position, (int formId, int top), {
  var style = GF.elements[formId].style;
  return parseInt(top ? style.top : style.left, 10) || 0;
});
EM_JS(void, gf_form_activate, (int formId, int targetId), { GF.activate(formId, targetId); });
EM_JS(int, gf_form_hide, (int formId), { return GF.hideForm(formId); });
// A form already on show keeps its place in the stack. A hidden one takes the next number from
// GF.top, which puts it in front of the panels that took theirs earlier.
EM_JS(void, gf_form_show, (int formId), {
  var form = GF.elements[formId];
  if (!form.hidden) return;
  GF.dropFirstLook();
  form.hidden = false;
  form.style.zIndex = String(++GF.top);
});
EM_JS(void, gf_form_icon, (int formId, const char* url), {
  GF.elements[formId].gfIcon.src = GF.pictureFiles(UTF8ToString(url)).src;
});
// The icon is also kept in GF.applicationIcon, because a form made later, or one that gives up its
// own icon, takes it from there in gf_form_own_icon.
EM_JS(void, gf_application_icon, (const char* url), {
  GF.applicationIcon = GF.pictureFiles(UTF8ToString(url)).src;
  document.querySelectorAll('#desktop > section.form').forEach(function (form) {
    if (!form.gfOwnIcon) form.gfIcon.src = GF.applicationIcon;
  });
  var link = document.querySelector('link[rel=icon]');
  if (!link) {
    link = document.createElement('link');
    link.rel = 'icon';
    document.head.appendChild(link);
  }
  link.href = GF.applicationIcon;
});
EM_JS(void, gf_form_own_icon, (int formId, int own), {
  var form = GF.elements[formId];
  form.gfOwnIcon = !!own;
  if (!own) form.gfIcon.src = GF.applicationIcon || "";
});
// Suspends the C++ caller until the promise resolves. Its resolve function is left in GF.quit for
// gf_quit to call.
EM_ASYNC_JS(void, gf_run_events, (), {
  await new Promise(function (resolve) { GF.quit = resolve; });
});
// GF.quit is cleared before the call, so a second gf_quit finds null and does nothing.
EM_JS(void, gf_quit, (), {
  var quit = GF.quit;
  GF.quit = null;
  if (quit) quit();
});
EM_JS(void, gf_ended, (), { GF.ended(); });
EM_JS(void, gf_settle, (), { GF.handled(); });
// clang-format on

namespace forms {

namespace {

int IdOf(const TControl* control) { return control->Native().id; }
int IdOf(const TForm* form) { return form->Native().id; }

}  // namespace

// --- objects and controls --------------------------------------------------

TControl::TControl(TForm* owner, const AnsiString& name, std::unique_ptr<NativeHandle> native,
                   Layer layer)
    : owner_(owner), name_(name), native_(std::move(native)) {
  native_->object = this;
  page::SetAttribute(native_->id, "data-name", name);
  // A focusable control is not adopted here: the TWinControl constructor does that through
  // AdoptFocusable, which puts it in the tab order too. Adopting it in both places would list it
  // twice in controls_.
  if (layer == Layer::Drawn) owner_->AdoptDrawn(this);
}

// The form's lists drop the control before its element goes. ~TForm relies on this, since its loop
// runs until controls_ is empty.
TControl::~TControl() {
  if (owner_) owner_->Forget(this);
  page::Destroy(native_->id);
}

int TControl::Left() const { return native_->left; }
int TControl::Top() const { return native_->top; }
int TControl::Width() const { return native_->width; }
int TControl::Height() const { return native_->height; }

// The numbers are kept in the handle as well as sent to the page, so the getters above answer
// without a call into it.
void TControl::SetBounds(int left, int top, int width, int height) {
  native_->left = left;
  native_->top = top;
  native_->width = width;
  native_->height = height;
  page::SetBounds(native_->id, left, top, width, height);
}

void TControl::SetPosition(int left, int top) {
  SetBounds(left, top, native_->width, native_->height);
}

bool TControl::Visible() const { return native_->visible; }

void TControl::SetVisible(bool visible) {
  native_->visible = visible;
  page::SetVisible(native_->id, visible);
}

void TControl::SetFont(const TFont& font) {
  page::SetFont(native_->id, page::CssFont(font), page::CssColor(font.Color));
  // A label's box follows its font. FitLabel takes the line height from the element's font, so the
  // new font has to reach the page first.
  if (auto* label = dynamic_cast<TLabel*>(this)) FitLabel(*label);
}

// A picture's name is its alternative text; other controls have a label.
void TControl::SetAccessibleName(const AnsiString& name) {
  // Stops TMemo::SetLines from replacing this name with the memo's first line.
  native_->named = true;
  page::SetAttribute(native_->id, dynamic_cast<TImage*>(this) ? "alt" : "aria-label", name);
}

AnsiString TControl::AccessibleName() const {
  return page::Attribute(native_->id, dynamic_cast<const TImage*>(this) ? "alt" : "aria-label");
}

TWinControl::TWinControl(TForm* owner, const AnsiString& name, std::unique_ptr<NativeHandle> native)
    : TControl(owner, name, std::move(native), Layer::Focusable) {
  owner->AdoptFocusable(this);
}

// In an inactive form the control is only remembered for the form's next
// activation, as a window remembers its focused control.
void TWinControl::SetFocus() { FocusControl(*this, false); }

void FocusControl(TWinControl& control, bool byKeyboard) {
  TForm* form = control.Owner();
  if (!form->Active()) {
    gf_form_set_last(IdOf(form), IdOf(&control));
    return;
  }
  // Inside a handler the page's own move waits. Defer leaves the mark that makes the outermost
  // HandlerScope call gf_settle; without it the scope would end and leave the focus waiting.
  const bool later = HandlerScope::Running();
  if (later) HandlerScope::Defer();
  gf_focus(IdOf(&control), byKeyboard ? 1 : 0, later ? 1 : 0);
}

// Settles once, when the outermost scope ends. If a handler writes another edit's text, that
// edit's OnChange opens a second scope: depth_ goes 1, 2, back to 1 with nothing sent, and
// gf_settle runs at 0. The mark is cleared first, so the next handler starts without it.
HandlerScope::~HandlerScope() {
  if (--depth_ > 0 || !deferred_) return;
  deferred_ = false;
  gf_settle();
}

bool TWinControl::Focused() const { return gf_focused(IdOf(this)) != 0; }

// --- forms -----------------------------------------------------------------

TForm::TForm(const AnsiString& name) : name_(name), native_(std::make_unique<NativeHandle>()) {
  native_->object = this;
  native_->id = page::CreateForm(this);
  // The handle starts out visible, which suits controls. A form starts hidden, and Show would
  // return at once if this stayed true.
  native_->visible = false;
  page::SetAttribute(native_->id, "data-name", name);
  // A form whose size the program never sets still shows its controls.
  SetClientSize(320, 240);
  SetColor(clBtnFace);
  SetFont(TFont{});
  gf_form_own_icon(native_->id, 0);
}

// The form owns its controls. Each delete takes the control out of controls_ through Forget, which
// is what ends the loop; the newest goes first, and the panel's element goes after all of them.
TForm::~TForm() {
  // Hidden first, so that destroying the controls moves no focus among them.
  Hide();
  while (!controls_.empty()) delete controls_.back();
  page::Destroy(native_->id);
}

void TForm::AdoptDrawn(TControl* control) { controls_.push_back(control); }

// Appended at the end, so the tab order starts as the order in which the controls are made.
void TForm::AdoptFocusable(TWinControl* control) {
  tabOrder_.push_back(control);
  controls_.push_back(control);
}

// A label or an image is not in tabOrder_; the second search then finds nothing and erases an
// empty range.
void TForm::Forget(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
  tabOrder_.erase(std::remove(tabOrder_.begin(), tabOrder_.end(), control), tabOrder_.end());
}

// The page's own Tab order is not used: the form moves the focus itself.
void TForm::ApplyTabOrder() {}

AnsiString TForm::Caption() const { return page::Text(native_->id); }
void TForm::SetCaption(const AnsiString& caption) { page::SetText(native_->id, caption); }

// The player may have moved the panel by its title bar.
int TForm::Left() const { return gf_form_position(native_->id, 0); }
int TForm::Top() const { return gf_form_position(native_->id, 1); }

void TForm::SetPosition(int left, int top) {
  native_->left = left;
  native_->top = top;
  page::SetBounds(native_->id, left, top, native_->width, native_->height);
}

int TForm::ClientWidth() const { return native_->width; }
int TForm::ClientHeight() const { return native_->height; }

void TForm::SetClientSize(int width, int height) {
  native_->width = width;
  native_->height = height;
  page::SetBounds(native_->id, native_->left, native_->top, width, height);
}

void TForm::SetColor(TColor color) { page::SetBackground(native_->id, page::CssColor(color)); }

void TForm::SetFont(const TFont& font) {
  page::SetFont(native_->id, page::CssFont(font), page::CssColor(font.Color));
}

void TForm::SetIcon(const AnsiString& resource) {
  // The mark comes first: once it is set, gf_application_icon leaves this form's icon alone. An
  // empty name clears the mark and brings the application's icon back.
  gf_form_own_icon(native_->id, resource.empty() ? 0 : 1);
  if (!resource.empty()) gf_form_icon(native_->id, resource.c_str());
}

bool TForm::Visible() const { return native_->visible; }

// A form shown with no focused control focuses its first control in tab
// order when it is activated.
void TForm::Show() {
  if (native_->visible) return;
  native_->visible = true;
  // A control given the focus while the form was hidden is already remembered and is kept; the
  // first in tab order is a fallback.
  if (gf_form_last(native_->id) == 0 && !tabOrder_.empty())
    gf_form_set_last(native_->id, IdOf(tabOrder_.front()));
  gf_form_show(native_->id);
}

// The panel in front of the rest takes the activation, as a window manager
// activates another window.
void TForm::Hide() {
  // Makes a second call harmless, as when a form that was closed is later destroyed and ~TForm
  // hides it again.
  if (!native_->visible) return;
  native_->visible = false;
  const int next = gf_form_hide(native_->id);
  // When no form is behind the returned number, ObjectOf gives null, the cast passes null on, and
  // no form is activated.
  if (auto* form = dynamic_cast<TForm*>(ObjectOf(next))) form->SetFocus();
}

void TForm::Close() {
  Hide();
  if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::SetFocus() {
  if (!native_->visible) return;
  int target = gf_form_last(native_->id);
  // Covers a form whose remembered control is missing or has been destroyed. A form with no
  // focusable control passes 0 on.
  if (target == 0 && !tabOrder_.empty()) target = IdOf(tabOrder_.front());
  gf_form_activate(native_->id, target);
}

bool TForm::Active() const { return gf_form_active(native_->id) != 0; }

// For an inactive form this is the control it would focus when next activated. With none
// remembered the result is null.
TWinControl* TForm::ActiveControl() const {
  return dynamic_cast<TWinControl*>(ObjectOf(gf_form_last(native_->id)));
}

// --- application -----------------------------------------------------------

struct TApplication::Toolkit {
  bool ran = false;
};

TApplication::TApplication() : toolkit_(std::make_unique<Toolkit>()) { Application = this; }

TApplication::~TApplication() {
  // The forms go while the toolkit and the Application pointer are still in place, since closing a
  // form reads that pointer.
  forms_.clear();
  if (toolkit_->ran) gf_ended();
  toolkit_.reset();
  // A TApplication made later has taken the pointer over, and it must not be cleared under that
  // one.
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize(const char*) {}

void TApplication::SetIcon(const AnsiString& resource) { gf_application_icon(resource.c_str()); }

void TApplication::SetDesktopEntry(const char*) {}

// The page goes on handling the browser's events while the program waits
// here; the wait ends when the main form closes.
int TApplication::Run() {
  toolkit_->ran = true;
  if (TForm* main = MainForm()) {
    // Show has to come before SetFocus, which returns at once for a form that is not visible.
    main->Show();
    main->SetFocus();
  }
  gf_run_events();
  return 0;
}

void TApplication::Terminate() { gf_quit(); }

}  // namespace forms

// --- events from the page ---------------------------------------------------

extern "C" {

// The page's way into the program. The number is looked up afresh for each event, so one that
// arrives after its control is destroyed is dropped, and the casts below ignore an event of a kind
// the object does not handle.
EMSCRIPTEN_KEEPALIVE void gf_event(int id, int kind) {
  using forms::PageEvent;
  forms::TObject* object = forms::ObjectOf(id);
  if (!object) return;
  switch (static_cast<PageEvent>(kind)) {
    case PageEvent::Change:
      if (auto* edit = dynamic_cast<forms::TEdit*>(object); edit && edit->OnChange) {
        // Opened before the handler runs, so that its focus moves and text writes are held until
        // it returns.
        const forms::HandlerScope scope;
        edit->OnChange(edit);
      }
      break;
    case PageEvent::Click:
      if (auto* button = dynamic_cast<forms::TButton*>(object); button && button->OnClick) {
        const forms::HandlerScope scope;
        button->OnClick(button);
      }
      break;
    case PageEvent::Close:
      if (auto* form = dynamic_cast<forms::TForm*>(object)) form->Close();
      break;
    case PageEvent::Activate:
      if (auto* form = dynamic_cast<forms::TForm*>(object)) form->SetFocus();
      break;
    case PageEvent::Tab:
    case PageEvent::BackTab:
      if (auto* control = dynamic_cast<forms::TWinControl*>(object)) {
        const auto& order = control->Owner()->TabOrder();
        const auto count = static_cast<int>(order.size());
        // Going back adds count - 1 instead of subtracting 1, which keeps the remainder from
        // turning negative: with 4 controls, back from 0 is (0 + 3) % 4 = 3.
        const int step = static_cast<PageEvent>(kind) == PageEvent::Tab ? 1 : count - 1;
        int at = control->TabOrder();
        // Skips hidden controls. After count steps in either direction `at` is back where it
        // started, so the loop ends even if no other control is visible, and the focus stays with
        // this one.
        for (int tried = 0; tried < count; ++tried) {
          at = (at + step) % count;
          if (order[at]->Visible()) break;
        }
        forms::FocusControl(*order[at], true);
      }
      break;
  }
}

// What the code page (and upper case, in an edit set to it) keeps of typed or
// pasted text. The text stays valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* gf_filter(int id, const char* utf8) {
  static std::string kept;
  forms::AnsiString text = forms::cp1251::FromUtf8(utf8);
  // For a memo, or a number with no object, the cast gives null and the text keeps its case.
  auto* edit = dynamic_cast<forms::TEdit*>(forms::ObjectOf(id));
  if (edit && edit->CharCase() == forms::TEditCharCase::ecUpperCase)
    text = forms::cp1251::UpperCase(text);
  kept = forms::cp1251::ToUtf8(text);
  return kept.c_str();
}

// Answers 0 for anything that is not an edit, a destroyed control included.
EMSCRIPTEN_KEEPALIVE int gf_auto_select(int id) {
  auto* edit = dynamic_cast<forms::TEdit*>(forms::ObjectOf(id));
  return edit && edit->AutoSelect() ? 1 : 0;
}

}  // extern "C"
