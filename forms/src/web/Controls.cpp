// The controls as the page's own elements.
#include <emscripten.h>

#include <cmath>

#include "Native.h"
#include "forms/Forms.h"

// clang-format off
EM_JS(int, gf_selection, (int id, int end), {
  var el = GF.elements[id];
  if (GF.pending === el || (GF.values && GF.values.has(el))) GF.settle();
  return end ? el.selectionEnd : el.selectionStart;
});
EM_JS(int, gf_line_height, (int id), {
  // The substitute face's ascent and descent, each rounded up.
  var size = parseFloat(GF.fontOf(GF.elements[id]));
  return Math.ceil(size * 1854 / 2048) + Math.ceil(size * 434 / 2048);
});
EM_JS(void, gf_click, (int id), { GF.elements[id].click(); });
EM_JS(int, gf_picture, (int id, const char* name), {
  var el = GF.elements[id];
  var file = UTF8ToString(name);
  var picture = GF.pictures[file];
  GF.showPicture(el, file, GF.scaleOf(el.parentNode.parentNode));
  if (!picture) return 0;
  return picture.width << 16 | picture.height;
});
// clang-format on

namespace forms {
namespace {

std::unique_ptr<NativeHandle> Element(ElementKind kind, TForm* owner, TObject* object) {
  auto native = std::make_unique<NativeHandle>();
  native->id = page::CreateControl(kind, owner->Native().id, object);
  return native;
}

}  // namespace

// --- TEdit -----------------------------------------------------------------

TEdit::TEdit(TForm* owner, const AnsiString& name)
    : TWinControl(owner, name, Element(ElementKind::Edit, owner, this)) {}

AnsiString TEdit::Text() const { return page::Text(Native().id); }

// The page raises no input event for a program's write, so the layer raises
// the change event itself.
void TEdit::SetText(const AnsiString& text) {
  const bool later = HandlerScope::Running();
  if (!page::ReplaceValue(Native().id, text, later)) return;
  if (later) HandlerScope::Defer();
  if (!OnChange) return;
  const HandlerScope scope;
  OnChange(this);
}

void TEdit::SetColor(TColor color) { page::SetBackground(Native().id, page::CssColor(color)); }

AnsiString TEdit::SelText() const {
  const AnsiString text = Text();
  const auto start = static_cast<std::size_t>(SelStart());
  return start < text.size() ? text.substr(start, static_cast<std::size_t>(SelLength())) : "";
}

int TEdit::SelStart() const { return gf_selection(Native().id, 0); }

int TEdit::SelLength() const { return gf_selection(Native().id, 1) - gf_selection(Native().id, 0); }

// --- TMemo -----------------------------------------------------------------

TMemo::TMemo(TForm* owner, const AnsiString& name)
    : TWinControl(owner, name, Element(ElementKind::Memo, owner, this)) {}

std::vector<AnsiString> TMemo::Lines() const {
  std::vector<AnsiString> lines;
  const AnsiString text = page::Text(Native().id);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
    if (end == AnsiString::npos) break;
    start = end + 1;
  }
  return lines;
}

void TMemo::SetLines(const std::vector<AnsiString>& lines) {
  AnsiString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  page::SetText(Native().id, text);
  // A page's text box needs a name; one the program leaves unnamed is named by
  // its first line, its heading.
  if (!Native().named) page::SetAttribute(Native().id, "aria-label", lines.empty() ? "" : lines[0]);
}

// --- TButton ---------------------------------------------------------------

TButton::TButton(TForm* owner, const AnsiString& name)
    : TWinControl(owner, name, Element(ElementKind::Button, owner, this)) {}

AnsiString TButton::Caption() const { return page::Text(Native().id); }
void TButton::SetCaption(const AnsiString& caption) { page::SetText(Native().id, caption); }

void TButton::Click() { gf_click(Native().id); }

// --- TLabel ----------------------------------------------------------------

TLabel::TLabel(TForm* owner, const AnsiString& name)
    : TControl(owner, name, Element(ElementKind::Label, owner, this)) {
  FitLabel(*this);
}

AnsiString TLabel::Caption() const { return page::Text(Native().id); }

void TLabel::SetCaption(const AnsiString& caption) {
  if (Caption() == caption) return;
  page::SetText(Native().id, caption);
  FitLabel(*this);
}

void FitLabel(TLabel& label) {
  const AnsiString caption = label.Caption();
  const int id = label.Native().id;
  const int width = caption.empty() ? 3 : page::MeasureText(id, caption);
  label.SetBounds(label.Left(), label.Top(), width, gf_line_height(id));
}

// --- TImage ----------------------------------------------------------------

TImage::TImage(TForm* owner, const AnsiString& name)
    : TControl(owner, name, Element(ElementKind::Image, owner, this)) {}

// The page read the pictures before the program started, so the size is
// known at once; a screen of high density gets the double-size version.
void TImage::LoadPicture(const AnsiString& resource) {
  const int size = gf_picture(Native().id, resource.c_str());
  SetBounds(Left(), Top(), size >> 16, size & 0xFFFF);
}

}  // namespace forms
