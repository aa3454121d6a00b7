// What a screen reader hears of the crossword's cells and pictures on Windows:
// the name each control's accessible object gives, read through MSAA as an
// assistive technology reads it, and the events that tell it of a new result.
#include <gtest/gtest.h>

#include <vector>

#include "Crossword.h"
#include "Native.h"
// After Native.h: windows.h first.
#include <oleacc.h>

using namespace testing_support;

namespace {

// The name of the window's client object (Windows-1251), or "(none)".
forms::AnsiString NameOf(const forms::TControl& control) {
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(forms::win32::Hwnd(&control), OBJID_CLIENT,
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&accessible))))
    return "(no object)";
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  forms::AnsiString result = "(none)";
  if (accessible->get_accName(self, &name) == S_OK && name) {
    result = forms::win32::Ansi(name);
    SysFreeString(name);
  }
  VARIANT role;
  VariantInit(&role);
  // The object stays the system's own for everything but the name.
  if (accessible->get_accRole(self, &role) != S_OK || role.vt != VT_I4) result += " (no role)";
  accessible->Release();
  return result;
}

class AccessibleNameTest : public CrosswordTest {};

TEST_F(AccessibleNameTest, CellsAndPicturesAreNamedAsOnEveryBackend) {
  const std::pair<int, const char*> cells[] = {
      {1, "По вертикали 1, буква 1 из 7"},
      {2, "По горизонтали 1, буква 3 из 4; по вертикали 1, буква 2 из 7"},
      {80, "Пустая клетка, не входит ни в одно слово"},
  };
  for (const auto& [cell, name] : cells) {
    EXPECT_EQ(Cell(cell)->AccessibleName(), name);
    EXPECT_EQ(NameOf(*Cell(cell)), name) << "Edit" << cell;
  }
  for (const forms::TImage* image : {Form1().Image1, Form1().Image2, Form1().Image3})
    EXPECT_EQ(NameOf(*image), "Грифон");
}

TEST_F(AccessibleNameTest, TheClueMemosAreNamedByTheirHeadings) {
  EXPECT_EQ(NameOf(*Form4().Memo1), "По горизонтали");
  EXPECT_EQ(NameOf(*Form4().Memo2), "По вертикали");
}

// The accessibility events of this process, as a screen reader receives them.
struct WinEvent {
  DWORD event;
  HWND hwnd;
  LONG object;
};
std::vector<WinEvent> received;

void CALLBACK Receive(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
  received.push_back({event, hwnd, object});
}

TEST_F(AccessibleNameTest, TheResultLineIsToldOnceAfterTheFocusHasSettled) {
  received.clear();
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, Receive,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  const HWND line = forms::win32::Hwnd(Form1().LabMark);
  auto told = [&](DWORD event) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < received.size(); ++i)
      if (received[i].event == event && received[i].hwnd == line &&
          received[i].object == OBJID_CLIENT)
        at.push_back(i);
    return at;
  };
  driver::Click(*Form1().Button1);
  EXPECT_TRUE(driver::WaitUntil([&] { return !told(EVENT_OBJECT_LIVEREGIONCHANGED).empty(); }));
  driver::ProcessEvents();
  UnhookWinEvent(hook);

  EXPECT_EQ(Form1().LabMark->Caption(), "Вы правильно ввели 0 слов. Ваша оценка - плохо");
  const auto names = told(EVENT_OBJECT_NAMECHANGE);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(told(EVENT_OBJECT_LIVEREGIONCHANGED).size(), 1u);
  for (std::size_t i = names[0]; i < received.size(); ++i)
    EXPECT_NE(received[i].event, static_cast<DWORD>(EVENT_OBJECT_FOCUS))
        << "the focus moved after the result was told";
}

TEST_F(AccessibleNameTest, AnUnnamedControlKeepsTheSystemsName) {
  // A button is named by its caption, as the system names it.
  EXPECT_EQ(NameOf(*Form1().Button1), "Проверить");
}

}  // namespace
