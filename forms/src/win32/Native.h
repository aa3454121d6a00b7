// The Win32 side of the component layer. Only the layer's sources and the
// tests that look behind the layer include this header.
#pragma once

// The layer's own names first: windows.h defines RGB as a macro.
#include "forms/Forms.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#undef RGB

#include <memory>
#include <string>
#include <vector>

namespace forms {

// A window icon at both sizes Windows shows: the big one (Alt+Tab) and the
// little one of the caption and the task bar, each the image drawn for its
// size where the icon group has one.
struct WindowIcon {
  HICON big = nullptr;
  HICON little = nullptr;
};

// What stands behind a control or a form. Places and sizes are kept in layout
// pixels (96 dpi, text height 13) and put on the screen scaled.
struct NativeHandle {
  // Made with the rest of its form's windows (MakeContents).
  HWND hwnd = nullptr;
  // How a control's window is made: class, styles, identifier; and until it
  // is, its text and whether it is shown.
  const wchar_t* windowClass = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  std::wstring caption;
  bool visible = true;
  // An edit without margins of the control's own.
  bool noMargins = false;
  WNDPROC baseProc = nullptr;  // the control class's own procedure, before subclassing
  TControl* control = nullptr;
  TForm* form = nullptr;
  int left = 0, top = 0, width = 0, height = 0;
  // A label sized to its text: that size on the screen, exactly.
  SIZE fitted{};
  HFONT font = nullptr;
  TColor textColor = clWindowText;
  // An edit's background; a form's colour.
  TColor color = clWindow;
  HBRUSH brush = nullptr;
  // An edit's text as the program last read it, while the control reports no
  // change (EN_CHANGE comes with every change of a single-line edit's text):
  // a check reads every cell over and over.
  AnsiString text;
  bool textKnown = false;
  // An edit the program wrote into inside its handlers: `text` is what the
  // control gets when the outermost handler returns, as `wideText`, with the
  // caret after it when the last write left it there.
  bool textPending = false;
  bool caretAfterWrite = false;
  std::wstring wideText;
  // An edit getting its pending text: the change it reports is the one the
  // program has already heard.
  bool writing = false;
  // An edit: the focus arrives by a mouse click.
  bool clicking = false;
  // An edit: the focus arrives with the caret where the program's last write
  // left it, after the text, so nothing is selected.
  bool caretAfterText = false;
  // An edit: the caret was moved since the last change, so the next change
  // is an undo step of its own.
  bool undoBoundary = false;
  // An edit undoing: the control reports an undo as more than one change, so
  // its reports are gathered into one.
  bool gathering = false;
  int gathered = 0;
  // The first half of a surrogate pair typed into an edit.
  wchar_t highSurrogate = 0;
  // A picture and its double-size version for dense screens.
  HBITMAP picture = nullptr;
  std::wstring doubleName;
  // A form: whether its window and its controls' windows are made. Until the
  // form is first shown, or a window of it is first needed, the form and its
  // controls exist in the layer's records alone; then every window is made at
  // once, at its place, at its size, in its stacking and with its text, so
  // none needs a second call to stand right. A form that stays hidden (the
  // clue window until the player asks for it) costs no window at all.
  bool made = false;
  // A form: whether the program gave it a place and a client size (left,
  // top in screen pixels; width, height in layout pixels).
  bool positioned = false;
  bool sized = false;
  // A form: the control that had the focus last, and the icon it shows.
  TWinControl* lastFocus = nullptr;
  WindowIcon icon;
  bool ownIcon = false;
  AnsiString accessibleName;
};

namespace win32 {

// Conversions at the Win32 boundary, through code page 1251.
std::wstring Wide(const AnsiString& text);
AnsiString Ansi(const std::wstring& text);
// What the code page keeps of a typed or pasted text: a character it lacks
// (a broken surrogate too) becomes '?', and with upper case every letter is
// raised.
std::wstring FilterInput(const std::wstring& text, TEditCharCase charCase);

// Layout pixels to device pixels: the ratio of the font's text height on this
// screen to 13, 1 at 96 dpi.
double Scale();
int Scaled(int layoutPixels);
// The screen's dots per inch.
int Dpi();
// Whether pictures are drawn from their double-size versions.
bool Dense();

COLORREF ColorRef(TColor color);
HBRUSH SolidBrush(TColor color);
// A font of the layer at the screen's density; shared, never freed.
HFONT Font(const TFont& font);

// The resource name of "griffin.bmp": GRIFFIN_BMP.
std::wstring ResourceName(const AnsiString& resource);
// A picture from the program's resources, loaded once.
HBITMAP ResourceBitmap(const std::wstring& name);

// A child control of the form, its window made with the form's others.
std::unique_ptr<NativeHandle> CreateChild(TForm* owner, const wchar_t* windowClass, DWORD style,
                                          DWORD exStyle);
// Makes the form's window and its controls' windows, once.
void MakeContents(const TForm& form);

// The window class of pictures.
const wchar_t* PictureClass();

// Moves the focus along the form's tab order from `from`, backwards with
// `backwards`.
void MoveTabFocus(TWinControl* from, bool backwards);

// Edits and memos: the input filter and the change of focus by a mouse click.
// True where the message is handled, with its result.
bool FilterEditMessage(NativeHandle& native, UINT message, WPARAM wParam, LPARAM lParam,
                       LRESULT* result);
// A label takes the size of its text.
void FitLabel(TLabel& label);
// Gives the control its place and size on the screen, if its window is
// made.
void Place(const TControl& control);
// The text of a window, or the one a control's window will be made with:
// what the window would hold of it (up to a NUL).
AnsiString NativeText(const NativeHandle& native);
void SetNativeText(NativeHandle& native, const AnsiString& text);
// Icons from the program's resources; the application's for forms with none.
WindowIcon LoadIconResource(const std::wstring& name);
void DestroyWindowIcon(WindowIcon& icon);
const WindowIcon& ApplicationIcon();
// Every form that exists, for what the application sets on all of them.
std::vector<TForm*>& LiveForms();
// Names for screen readers: the answer to WM_GETOBJECT of a named control.
// True where it answers, with the result.
void InitializeAccessibility();
bool AnswerAccessibility(const NativeHandle& native, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Tells a screen reader the label's text, once the outermost handler has
// returned and the focus has settled; and what a handler left to tell.
void Announce(HWND label);
void AnnouncePending();

// Around each of the program's handlers that the layer raises (a click, a
// change). A handler may move the focus and write cells many times before it
// returns (a check moves the focus once for every cell it changes and writes
// a crossing cell twice), and only where it ends is ever seen. So inside a
// handler a move takes the focus for the program at once (Focused(), the
// form's active control) and a write gives the cell its text for the program
// at once (Text(), the change handler); when the outermost handler returns,
// each written cell gets its last text natively, once, and then the native
// focus follows once, with the selection that comes with it, for the control
// that has the focus then.
class HandlerScope {
 public:
  HandlerScope() { ++depth_; }
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

  static bool Running() { return depth_ > 0; }

 private:
  static inline int depth_ = 0;
};

// The control that has the focus for the program but not yet natively, or
// null.
TWinControl* PendingFocus();
// The program wrote into the edit: if it has the focus, the caret goes
// after the text (natively with the text, or when the focus follows).
void WroteText(TEdit& edit);
// The edit's text as the program wrote it, written natively when the
// outermost handler returns.
void DeferText(TEdit& edit, const AnsiString& text);
// The control is going: its pending text with it.
void DropPendingText(NativeHandle& native);
// Writes every pending text natively.
void WritePendingTexts();
// Writes every pending text natively, then gives the pending control the
// native focus, with the selection it would show had every write and move
// been made at once.
void SettleFocus();

// The control behind a window of the layer, or null.
TControl* ControlOf(HWND hwnd);

// The window behind a control or a form, with the form's controls' windows
// made first.
HWND Hwnd(const TControl* control);
HWND Hwnd(const TForm* form);

}  // namespace win32
}  // namespace forms
