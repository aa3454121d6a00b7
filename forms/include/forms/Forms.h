// The component layer: an application object, forms and the controls that the
// crossword places on them. Its headers name no toolkit type, so the game's
// modules read as ordinary form code and another backend could stand behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/AnsiString.h"

namespace forms {

// Colour numbers as the platform writes them: 0x00BBGGRR for a plain colour,
// or a system colour with the high byte set.
using TColor = std::uint32_t;
constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;

constexpr TColor RGB(int r, int g, int b) {
  return static_cast<TColor>(r) | static_cast<TColor>(g) << 8 | static_cast<TColor>(b) << 16;
}

struct TFont {
  AnsiString Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels at 96 dpi
  TColor Color = clWindowText;
};

enum class TEditCharCase { ecNormal, ecUpperCase };

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TForm;
struct NativeHandle;

// A control on a form. The form owns it and destroys it with itself.
class TControl : public TObject {
 public:
  ~TControl() override;

  const AnsiString& Name() const { return name_; }
  TForm* Owner() const { return owner_; }

  // Free for the program's own use; the layer never reads it.
  int Tag = 0;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetBounds(int left, int top, int width, int height);
  // Moves the control and keeps its size (a label keeps the size of its text).
  void SetPosition(int left, int top);

  bool Visible() const;
  void SetVisible(bool visible);

  void SetFont(const TFont& font);
  // The name an assistive technology (a screen reader) announces.
  void SetAccessibleName(const AnsiString& name);
  AnsiString AccessibleName() const;

  NativeHandle& Native() const { return *native_; }

 protected:
  // Controls that take the focus lie above those drawn on the form's surface.
  enum class Layer { Drawn, Focusable };
  TControl(TForm* owner, const AnsiString& name, std::unique_ptr<NativeHandle> native,
           Layer layer = Layer::Drawn);

 private:
  TForm* owner_;
  AnsiString name_;
  std::unique_ptr<NativeHandle> native_;
};

// A control that can hold the keyboard focus and stands in the tab order.
class TWinControl : public TControl {
 public:
  // Moves the keyboard focus here. In an inactive form this only makes the
  // control the one that gets the focus when the form is next activated.
  void SetFocus();
  bool Focused() const;

  int TabOrder() const;
  void SetTabOrder(int position);

 protected:
  TWinControl(TForm* owner, const AnsiString& name, std::unique_ptr<NativeHandle> native);
};

// A single-line edit control.
class TEdit : public TWinControl {
 public:
  TEdit(TForm* owner, const AnsiString& name);

  AnsiString Text() const;
  // Compares before it writes: the same text does nothing. Another text
  // replaces the old one and raises OnChange before SetText returns.
  void SetText(const AnsiString& text);

  // Raised once for every change of the text, by typing, deleting, cutting,
  // pasting, undoing or SetText, synchronously.
  TNotifyEvent OnChange;

  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase charCase) { charCase_ = charCase; }

  // Selects the whole text whenever the control gets the focus other than by
  // a mouse click.
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool autoSelect) { autoSelect_ = autoSelect; }

  void SetColor(TColor color);

  AnsiString SelText() const;
  int SelStart() const;
  int SelLength() const;

 private:
  TEditCharCase charCase_ = TEditCharCase::ecNormal;
  bool autoSelect_ = true;
};

// A multi-line edit control with word wrap and no scroll bars.
class TMemo : public TWinControl {
 public:
  TMemo(TForm* owner, const AnsiString& name);

  std::vector<AnsiString> Lines() const;
  void SetLines(const std::vector<AnsiString>& lines);
};

// A push button. It takes the focus when clicked; Enter and Space press it
// while it has the focus.
class TButton : public TWinControl {
 public:
  TButton(TForm* owner, const AnsiString& name);

  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);

  TNotifyEvent OnClick;

  // Presses the button as a click would.
  void Click();
};

// A static text drawn on the form's surface, sized to its text, with a
// background in the form's colour.
class TLabel : public TControl {
 public:
  TLabel(TForm* owner, const AnsiString& name);

  AnsiString Caption() const;
  // Compares before it writes, like an edit control's text.
  void SetCaption(const AnsiString& caption);
};

// A picture from the program's resources, shown at its own size.
class TImage : public TControl {
 public:
  TImage(TForm* owner, const AnsiString& name);

  // A resource name such as "griffin.bmp"; the image resizes to the picture.
  void LoadPicture(const AnsiString& resource);
};

// A top-level window. The application owns it; it owns its controls.
class TForm : public TObject {
 public:
  explicit TForm(const AnsiString& name);
  ~TForm() override;

  const AnsiString& Name() const { return name_; }

  AnsiString Caption() const;
  void SetCaption(const AnsiString& caption);

  // The place and outer size of the frame on the screen.
  int Left() const;
  int Top() const;
  void SetPosition(int left, int top);
  // The size of the client area, inside the frame.
  int ClientWidth() const;
  int ClientHeight() const;
  void SetClientSize(int width, int height);

  void SetColor(TColor color);
  void SetFont(const TFont& font);
  // A resource name, or empty for the application's icon.
  void SetIcon(const AnsiString& resource);

  bool Visible() const;
  void Show();
  void Hide();
  // Closing the main form ends the application; closing any other hides it.
  void Close();
  // Makes the form the active window, in front. Does nothing while hidden.
  void SetFocus();
  bool Active() const;

  // The control that has the focus, or had it last while the form was active.
  TWinControl* ActiveControl() const;

  TControl* FindComponent(const AnsiString& name) const;
  const std::vector<TControl*>& Controls() const { return controls_; }
  // The form's controls that take the focus, in tab order.
  const std::vector<TWinControl*>& TabOrder() const { return tabOrder_; }

  NativeHandle& Native() const { return *native_; }

 private:
  friend class TControl;
  friend class TWinControl;
  void AdoptDrawn(TControl* control);
  void AdoptFocusable(TWinControl* control);
  void Forget(TControl* control);
  void ApplyTabOrder();

  AnsiString name_;
  std::unique_ptr<NativeHandle> native_;
  std::vector<TControl*> controls_;
  std::vector<TWinControl*> tabOrder_;
};

// The application: the first form created is the main form; running shows it
// and handles events until the main form closes.
class TApplication : public TObject {
 public:
  TApplication();
  ~TApplication() override;

  // Sets up the toolkit. The program reads no command line: the toolkit is
  // given the program's name alone.
  void Initialize(const char* programName);

  // A resource name; every form that sets no icon of its own shows it.
  void SetIcon(const AnsiString& resource);
  // The desktop entry ("org.example.Program") that the windows belong to, so a
  // desktop shows them with the entry's name and icon.
  void SetDesktopEntry(const char* id);

  // Creates a form of type T from `args`, stores it in `reference` and keeps
  // it until the application is destroyed.
  template <typename T, typename... Args>
  void CreateForm(T*& reference, Args&&... args) {
    auto form = std::make_unique<T>(std::forward<Args>(args)...);
    reference = form.get();
    AddForm(std::move(form));
  }

  TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

  // Shows and activates the main form and handles events until it closes.
  // Returns the exit code.
  int Run();
  // Ends the event loop.
  void Terminate();

 private:
  void AddForm(std::unique_ptr<TForm> form);

  struct Toolkit;
  std::unique_ptr<Toolkit> toolkit_;
  std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

}  // namespace forms
