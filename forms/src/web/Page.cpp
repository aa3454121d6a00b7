// The calls from the C++ side to the page and back.
#include <emscripten.h>

#include <cstdlib>
#include <unordered_map>

#include "Native.h"

// clang-format off
EM_JS(int, gf_create_form, (), { return GF.createForm(); });
EM_JS(int, gf_create_control, (int kind, int formId), {
  return GF.createControl(kind, formId);
});
// A focus waiting for this element is settled while the element still exists, and a text waiting
// for it is dropped. The HTML form it belongs to goes too when that form sits in GF.owners. The
// slot is set to null and not removed, so other elements keep their numbers and a second call
// returns at once.
EM_JS(void, gf_destroy, (int id), {
  var el = GF.elements[id];
  if (!el) return;
  if (GF.pending === el) GF.settle();
  if (GF.values) GF.values.delete(el);
  if (GF.active === id) GF.active = 0;
  var owner = el.form;
  if (owner && owner.parentNode === GF.owners) GF.owners.removeChild(owner);
  if (el.parentNode) el.parentNode.removeChild(el);
  GF.elements[id] = null;
});
// A form's text is its title caption. A button has a `value` property too, but what it shows is
// its content, so it is kept out of the `value` branch and written like a label.
EM_JS(void, gf_set_text, (int id, const char* text), {
  var el = GF.elements[id];
  var value = UTF8ToString(text);
  if (el === GF.pending) GF.pendingSelect = false;
  if (el.gfForm) el.gfCaption.textContent = value;
  else if (el.tagName === 'TEXTAREA') {
    // A memo's text, written, leaves the caret at its start, as a desktop's
    // does: Tab into it reads its first line.
    el.value = value;
    el.setSelectionRange(0, 0);
  } else if ('value' in el && el.tagName !== 'BUTTON') el.value = value;
  else el.textContent = value;
});
// Fields are read through GF.valueOf and not el.value, since a text written inside a handler may
// still be waiting to reach the element. The caller owns the returned string; TakeString frees it.
EM_JS(char*, gf_text, (int id), {
  var el = GF.elements[id];
  var value = el.gfForm ? el.gfCaption.textContent
      : ('value' in el && el.tagName !== 'BUTTON') ? GF.valueOf(el) : el.textContent;
  return gfNewString(value);
});
EM_JS(int, gf_replace_value, (int id, const char* text, int later), {
  return GF.replaceValue(GF.elements[id], UTF8ToString(text), later);
});
EM_JS(void, gf_set_attribute, (int id, const char* name, const char* value), {
  GF.elements[id].setAttribute(UTF8ToString(name), UTF8ToString(value));
});
// getAttribute gives null for an attribute that was never set, and the caller gets an empty string
// instead.
EM_JS(char*, gf_attribute, (int id, const char* name), {
  return gfNewString(GF.elements[id].getAttribute(UTF8ToString(name)) || "");
});
// For a form the position goes to the whole panel but the size to its client area, so the title
// bar and frame come on top of width and height. gfDesign keeps the numbers as given and is set
// before GF.fit runs.
EM_JS(void, gf_set_bounds, (int id, int left, int top, int width, int height), {
  var el = GF.elements[id];
  var s = el.gfForm ? null : el.style;
  if (el.gfForm) {
    el.style.left = left + 'px';
    el.style.top = top + 'px';
    el.gfClient.style.width = width + 'px';
    el.gfClient.style.height = height + 'px';
    el.gfDesign = {left: left, top: top, width: width, height: height};
    GF.fit();
    return;
  }
  s.left = left + 'px';
  s.top = top + 'px';
  s.width = width + 'px';
  s.height = height + 'px';
});
EM_JS(void, gf_set_visible, (int id, int visible), { GF.elements[id].hidden = !visible; });
// A form's font and colour go on its client area, which leaves the title bar's own alone. gfFont
// keeps the string as it was given, because a browser may rewrite what is read back from
// style.font.
EM_JS(void, gf_set_font, (int id, const char* font, const char* color), {
  var el = GF.elements[id];
  var target = el.gfForm ? el.gfClient : el;
  target.gfFont = UTF8ToString(font);
  target.style.font = target.gfFont;
  target.style.color = UTF8ToString(color);
});
EM_JS(void, gf_set_background, (int id, const char* color), {
  var el = GF.elements[id];
  (el.gfForm ? el.gfClient : el).style.backgroundColor = UTF8ToString(color);
});
EM_JS(int, gf_measure, (int id, const char* text), {
  return GF.measure(id, UTF8ToString(text));
});
// clang-format on

namespace forms {
namespace {

// Made on first use, so it is ready however early a form or control is created. It does not own
// the objects; Destroy takes their entries out.
std::unordered_map<int, TObject*>& Objects() {
  static std::unordered_map<int, TObject*> objects;
  return objects;
}

// Takes over the string from gf_text or gf_attribute and frees it once the text is converted, so
// the pointer must not be used afterwards.
AnsiString TakeString(char* text) {
  AnsiString result = cp1251::FromUtf8(text);
  std::free(text);
  return result;
}

}  // namespace

// Uses find and not operator[], which would add a null entry for every unknown number asked about.
TObject* ObjectOf(int id) {
  const auto found = Objects().find(id);
  return found == Objects().end() ? nullptr : found->second;
}

namespace page {

int CreateForm(TObject* form) {
  const int id = gf_create_form();
  Objects()[id] = form;
  return id;
}

// The object is still under construction when it is entered here, so its pointer may be stored but
// not used yet.
int CreateControl(ElementKind kind, int formId, TObject* control) {
  const int id = gf_create_control(static_cast<int>(kind), formId);
  Objects()[id] = control;
  return id;
}

// The entry goes first, so anything the removal sets off in the page finds no object behind the
// number.
void Destroy(int id) {
  Objects().erase(id);
  gf_destroy(id);
}

void SetText(int id, const AnsiString& text) { gf_set_text(id, cp1251::ToUtf8(text).c_str()); }
AnsiString Text(int id) { return TakeString(gf_text(id)); }

bool ReplaceValue(int id, const AnsiString& text, bool later) {
  return gf_replace_value(id, cp1251::ToUtf8(text).c_str(), later ? 1 : 0) != 0;
}

void SetAttribute(int id, const char* name, const AnsiString& value) {
  gf_set_attribute(id, name, cp1251::ToUtf8(value).c_str());
}

AnsiString Attribute(int id, const char* name) { return TakeString(gf_attribute(id, name)); }

void SetBounds(int id, int left, int top, int width, int height) {
  gf_set_bounds(id, left, top, width, height);
}

void SetVisible(int id, bool visible) { gf_set_visible(id, visible ? 1 : 0); }

void SetFont(int id, const std::string& css, const std::string& color) {
  gf_set_font(id, css.c_str(), color.c_str());
}

void SetBackground(int id, const std::string& color) { gf_set_background(id, color.c_str()); }

int MeasureText(int id, const AnsiString& text) {
  return gf_measure(id, cp1251::ToUtf8(text).c_str());
}

// The classic scheme's colours for the system colour numbers.
std::string CssColor(TColor color) {
  // System colours are numbers, not RGB values, so they are told apart by their marker bits before
  // any channel is read. Those without a case of their own, clBtnFace among them, share the grey.
  if ((color & clSystemColor) == clSystemColor) {
    switch (color) {
      case clWindow:
        return "#ffffff";
      case clWindowText:
        return "#000000";
      default:
        return "#d4d0c8";
    }
  }
  // Red is in the lowest byte: 0x804020 gives rgb(32,64,128).
  return "rgb(" + std::to_string(color & 0xFF) + "," + std::to_string(color >> 8 & 0xFF) + "," +
         std::to_string(color >> 16 & 0xFF) + ")";
}

// The design's sans-serif face is drawn in the embedded substitute.
std::string CssFont(const TFont& font) {
  // The sign is dropped, so a Height of -11 or 11 gives 11px.
  const int size = font.Height < 0 ? -font.Height : font.Height;
  const std::string family =
      font.Name == "MS Sans Serif" ? "Liberation Sans" : cp1251::ToUtf8(font.Name);
  return std::to_string(size) + "px \"" + family + "\", \"Liberation Sans\", sans-serif";
}

}  // namespace page
}  // namespace forms
