// The page side of the component layer, as the C++ side sees it. Only the
// layer's sources and the tests that look behind the layer include this
// header.
#pragma once

#include <string>

#include "forms/Forms.h"

namespace forms {

// An element of the page, named by its number in the page's table.
struct NativeHandle {
  int id = 0;
  TObject* object = nullptr;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool visible = true;
  // Whether the program gave the control an accessible name.
  bool named = false;
};

// What the page reports of the player's input; the numbers match forms.js.
enum class PageEvent { Change = 1, Click = 2, Close = 3, Tab = 4, BackTab = 5, Activate = 6 };

// Kinds of element the page creates.
enum class ElementKind { Edit = 1, Memo = 2, Button = 3, Label = 4, Image = 5 };

namespace page {

int CreateForm(TObject* form);
int CreateControl(ElementKind kind, int formId, TObject* control);
void Destroy(int id);

// Text at the page boundary: Windows-1251 inside, Unicode in the page.
void SetText(int id, const AnsiString& text);
AnsiString Text(int id);
// An edit's text, compared first; false when it held the text already.
// `later`: the page's element gets it when the outermost handler returns.
bool ReplaceValue(int id, const AnsiString& text, bool later);
void SetAttribute(int id, const char* name, const AnsiString& value);
AnsiString Attribute(int id, const char* name);

void SetBounds(int id, int left, int top, int width, int height);
void SetVisible(int id, bool visible);
// `family` and `sizePx` of the font, `color` as CSS.
void SetFont(int id, const std::string& css, const std::string& color);
void SetBackground(int id, const std::string& color);
int MeasureText(int id, const AnsiString& text);

std::string CssColor(TColor color);
std::string CssFont(const TFont& font);

}  // namespace page

// The control or form behind a page element; null once it is gone.
TObject* ObjectOf(int id);

// Around each of the program's handlers that the layer raises. A handler may
// move the focus and write cells many times before it returns (a check moves
// the focus once for every cell it changes), and only where it ends is ever
// seen: inside a handler the program sees each move and each text at once,
// and the page gets them when the outermost handler returns: one focus(), for
// the control that has the focus then, and each cell's last text.
class HandlerScope {
 public:
  HandlerScope() { ++depth_; }
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

  static bool Running() { return depth_ > 0; }
  // Something waits for the outermost handler's return.
  static void Defer() { deferred_ = true; }

 private:
  static inline int depth_ = 0;
  static inline bool deferred_ = false;
};

// Moves the focus to the control as SetFocus does; from the keyboard, the
// control's text is selected as on Tab.
void FocusControl(TWinControl& control, bool byKeyboard);

// Sizes a label to its text.
void FitLabel(TLabel& label);

}  // namespace forms
