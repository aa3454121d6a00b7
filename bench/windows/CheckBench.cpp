// The check on native Win32 controls: "Проверить" on grids of different kinds
// (bench/CheckGrids.h), above all the worst case, where every word of one
// direction is right in lower case and every word of the other wrong, so that
// each crossing cell is emptied and then rewritten: 123 changes, each raising
// its cell's change handler and its advance rule's focus move. Then a
// keystroke through an advance rule, a 1 MiB paste and the check after it.
//
//   check_bench [--iterations N]
//
// Each grid is prepared, and the messages that preparing posted are handled,
// outside the timed region; the action is timed with a steady clock, and the
// grid is compared with what it must leave after every action, so that a
// benchmark that stopped doing its work ends the program with code 1. Prints the
// median, mean, minimum and maximum of each kind; then where the worst case's
// time goes (Diag/), and what the same steps take on plain Win32 edit
// controls with no layer (Win32/), the window system's own share, the worst
// check's own writes among them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CheckGrids.h"
// The cells' own windows, for the floor of the check's writes.
#include "Native.h"

namespace {

using bench::Cell;
using bench::CheckedAsExpected;
using bench::Grid;
using crossword::Form1;
using crossword::kCellCount;
using crossword::Words;
using Clock = std::chrono::steady_clock;

// Handles the messages that are pending now (repaints, focus changes).
void ProcessMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Shows the form and waits until the window system has made it active.
bool Activate(forms::TForm& form) {
  form.Show();
  form.SetFocus();
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!form.Active() && Clock::now() < deadline) {
    ProcessMessages();
    Sleep(10);
  }
  ProcessMessages();
  return form.Active();
}

void Prepare(Grid grid) {
  bench::PrepareGrid(grid);
  ProcessMessages();
}

// Prints a row of the table: median, mean, minimum and maximum.
void Report(const std::string& name, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double u : us) sum += u;
  const std::size_t n = us.size();
  const double median = n % 2 ? us[n / 2] : (us[n / 2 - 1] + us[n / 2]) / 2;
  std::printf("%-28s %8.1f %8.1f %8.1f %8.1f %6zu\n", name.c_str(), median,
              sum / static_cast<double>(n), us.front(), us.back(), n);
}

double Microseconds(Clock::duration elapsed) {
  return std::chrono::duration<double, std::micro>(elapsed).count();
}

bool Failed(const std::string& name, const char* what) {
  std::fprintf(stderr, "%s: %s\n", name.c_str(), what);
  return false;
}

// Times `iterations` clicks on the grid; false if a check left the grid
// otherwise than it must.
bool Run(const bench::GridCase& c, int iterations) {
  const std::string name = std::string("Check/") + c.name;
  std::vector<double> us;
  for (int i = 0; i < iterations; ++i) {
    Prepare(c.grid);
    const auto start = Clock::now();
    Form1->Button1->Click();
    us.push_back(Microseconds(Clock::now() - start));
    if (!CheckedAsExpected(c.grid)) return Failed(name, "the check left the grid otherwise");
  }
  Report(name, us);
  return true;
}

// One typed letter into an empty cell, as the message loop hands it to the
// cell (WM_CHAR): its change handler runs, the rule moves the focus, and the
// native focus follows when the handler returns. Sent rather than queued, so
// that the time is the program's handling alone.
bool Keystroke(const char* name, int cell, int next, wchar_t letter, int iterations) {
  std::vector<double> us;
  for (int i = 0; i < iterations; ++i) {
    Prepare(Grid::Empty);
    Cell(cell)->SetFocus();
    ProcessMessages();
    HWND typedInto = GetFocus();
    const auto start = Clock::now();
    SendMessageW(typedInto, WM_CHAR, letter, 1);
    us.push_back(Microseconds(Clock::now() - start));
    if (!Cell(next)->Focused() || GetFocus() == typedInto)
      return Failed(name, "the focus did not move to the next cell");
  }
  Report(name, us);
  return true;
}

constexpr std::size_t kPasteLength = 1 << 20;  // characters, one line

void SetClipboard(const std::wstring& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(data), text.c_str(), bytes);
    GlobalUnlock(data);
    SetClipboardData(CF_UNICODETEXT, data);
  }
  CloseClipboard();
}

// A text of 1 MiB characters on the clipboard, Ctrl+V (WM_PASTE) into the
// first cell of Down 1 on an empty grid; then the check after it, which
// empties the cell. Each paste takes a tenth of a second or more: a few runs
// keep the benchmark short.
bool Paste(int iterations) {
  std::wstring text;
  text.reserve(kPasteLength);
  while (text.size() < kPasteLength) text += L"\u0433\u0440\u0438\u0444\u043e\u043d ";
  text.resize(kPasteLength);
  SetClipboard(text);
  const int cell = Words().front().cells.front();
  std::vector<double> pastes, checks;
  for (int i = 0; i < std::min(iterations, 10); ++i) {
    Prepare(Grid::Empty);
    Cell(cell)->SetFocus();
    ProcessMessages();
    auto start = Clock::now();
    SendMessageW(GetFocus(), WM_PASTE, 0, 0);
    pastes.push_back(Microseconds(Clock::now() - start));
    if (Cell(cell)->Text().empty()) return Failed("Paste1MiB", "the paste left the cell empty");
    ProcessMessages();
    start = Clock::now();
    Form1->Button1->Click();
    checks.push_back(Microseconds(Clock::now() - start));
    if (!Cell(cell)->Text().empty())
      return Failed("CheckAfterPaste1MiB", "the check kept the pasted text");
  }
  Report("Paste1MiB", pastes);
  Report("CheckAfterPaste1MiB", checks);
  return true;
}

// Where a check's time goes: the worst case's writes with every change
// handler detached (the writes and their change notifications alone), what
// writing each of the 106 word cells once costs natively, straight into the
// crossword's own cells (the floor of any check that changes them all), and
// 123 focus moves from cell to cell (what the advance rules add).
void Diagnose(int iterations) {
  std::vector<double> writes, floor, moves;
  std::vector<forms::TNotifyEvent> handlers(kCellCount + 1);
  for (int i = 0; i < iterations; ++i) {
    Prepare(Grid::AcrossRightDownWrong);
    for (int n = 1; n <= kCellCount; ++n) handlers[n] = std::move(Cell(n)->OnChange);
    auto start = Clock::now();
    Form1->Button1->Click();
    writes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    Form1->Button1->SetFocus();
    ProcessMessages();
    const wchar_t* text = i % 2 ? L"\u0410" : L"";
    start = Clock::now();
    for (int n = 1; n <= kCellCount; ++n)
      if (n != crossword::kFillerCell) SetWindowTextW(Cell(n)->Native().hwnd, text);
    floor.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    for (int n = 1; n <= kCellCount; ++n) Cell(n)->OnChange = std::move(handlers[n]);
    ProcessMessages();
    start = Clock::now();
    for (int k = 0; k < 123; ++k) Cell(1 + k % kCellCount)->SetFocus();
    moves.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    ProcessMessages();
  }
  for (auto* series : {&writes, &floor, &moves}) std::sort(series->begin(), series->end());
  std::printf("%-28s %8.1f %8s %8.1f %8.1f %6d\n", "Diag/Worst, no handlers",
              writes[writes.size() / 2], "", writes.front(), writes.back(), iterations);
  std::printf("%-28s %8.1f %8s %8.1f %8.1f %6d\n", "Diag/106 cells SetWindowTextW",
              floor[floor.size() / 2], "", floor.front(), floor.back(), iterations);
  std::printf("%-28s %8.1f %8s %8.1f %8.1f %6d\n", "Diag/123 focus moves", moves[moves.size() / 2],
              "", moves.front(), moves.back(), iterations);
}

// Handles what is pending, then gives the window system a moment to settle.
void Settle() {
  for (int i = 0; i < 20; ++i) {
    ProcessMessages();
    Sleep(10);
  }
}

// A plain top-level window of the crossword window's place and size.
HWND YardstickWindow(DWORD style) {
  constexpr wchar_t kClass[] = L"CheckBenchYardstick";
  static const bool registered = [&] {
    WNDCLASSW description{};
    description.lpfnWndProc = DefWindowProcW;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = kClass;
    return RegisterClassW(&description) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, kClass, L"yardstick", style, 136, 130, 485, 559, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Shows the window, makes it active with the focus on `focus`, and settles.
void Activate(HWND window, HWND focus) {
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(focus);
  Settle();
}

// A row of the diagnostic tables: median, minimum and maximum.
void PrintRow(const char* name, std::vector<double>& series) {
  std::sort(series.begin(), series.end());
  std::printf("%-28s %8.1f %8s %8.1f %8.1f %6zu\n", name, series[series.size() / 2], "",
              series.front(), series.back(), series.size());
}

// The yardstick: what the window system itself takes for the worst case's
// steps, on a plain Win32 window of 107 edit controls of its own (no layer):
// 123 SetWindowTextW calls that change the text, 123 SetFocus calls from
// control to control, and both interleaved with the selection of the
// focused text, as the advance rules do.
void Yardstick(int iterations) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND window = YardstickWindow(WS_OVERLAPPEDWINDOW);
  std::vector<HWND> edits;
  for (int i = 0; i < kCellCount; ++i)
    edits.push_back(CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_UPPERCASE,
        208 + 16 * (i % 14), 24 + 16 * (i / 14), 17, 16, window, nullptr, instance, nullptr));
  Activate(window, edits.front());
  std::vector<double> writes, moves, both;
  auto time = [](std::vector<double>& into, auto&& action) {
    const auto start = Clock::now();
    action();
    into.push_back(Microseconds(Clock::now() - start));
    ProcessMessages();
  };
  for (int i = 0; i < iterations; ++i) {
    const wchar_t* text = i % 2 ? L"\u0410" : L"";
    const wchar_t* other = i % 2 ? L"" : L"\u0410";
    time(writes, [&] {
      for (int k = 0; k < 123; ++k) SetWindowTextW(edits[k % kCellCount], text);
    });
    time(moves, [&] {
      for (int k = 0; k < 123; ++k) SetFocus(edits[(k + 1) % kCellCount]);
    });
    time(both, [&] {
      for (int k = 0; k < 123; ++k) {
        SetWindowTextW(edits[k % kCellCount], other);
        HWND next = edits[(k + 1) % kCellCount];
        SetFocus(next);
        SendMessageW(next, EM_SETSEL, 0, -1);
      }
    });
  }
  PrintRow("Win32/123 SetWindowTextW", writes);
  PrintRow("Win32/123 SetFocus", moves);
  PrintRow("Win32/123 write+focus+select", both);
  DestroyWindow(window);
}

// The worst check's own writes, natively: a plain Win32 window (no layer) of
// 107 edit controls, each holding what the worst grid holds before the check
// and written, where the check changes it, with what the check leaves: the
// yardstick's edits, or with `face` edits like the cells, with their places,
// styles, margins and font. What the check's writes cost the window system
// without the layer and the crossword window around them.
void CheckTextsYardstick(int iterations, bool face) {
  std::vector<std::wstring> before, after;
  Prepare(Grid::AcrossRightDownWrong);
  for (int n = 1; n <= kCellCount; ++n) before.push_back(forms::win32::Wide(Cell(n)->Text()));
  Form1->Button1->Click();
  ProcessMessages();
  for (int n = 1; n <= kCellCount; ++n) after.push_back(forms::win32::Wide(Cell(n)->Text()));

  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND form = Form1->Native().hwnd;
  HWND window =
      YardstickWindow(static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE)) & ~WS_VISIBLE);
  std::vector<HWND> edits;
  for (int n = 1; n <= kCellCount; ++n) {
    const int i = n - 1;
    RECT r{208 + 16 * (i % 14), 24 + 16 * (i / 14), 225 + 16 * (i % 14), 40 + 16 * (i / 14)};
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, exStyle = WS_EX_CLIENTEDGE;
    HWND cell = Cell(n)->Native().hwnd;
    if (face) {
      GetWindowRect(cell, &r);
      MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
      style = static_cast<DWORD>(GetWindowLongPtrW(cell, GWL_STYLE));
      exStyle = static_cast<DWORD>(GetWindowLongPtrW(cell, GWL_EXSTYLE));
    }
    HWND edit = CreateWindowExW(exStyle, L"EDIT", L"", style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, window, nullptr, instance, nullptr);
    if (face) {
      SendMessageW(edit, WM_SETFONT, SendMessageW(cell, WM_GETFONT, 0, 0), FALSE);
      SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    }
    edits.push_back(edit);
  }
  HWND button = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 80, 24,
                                window, nullptr, instance, nullptr);
  Activate(window, button);
  std::size_t changed = 0;
  std::vector<double> writes;
  for (int i = 0; i < iterations; ++i) {
    for (std::size_t k = 0; k < edits.size(); ++k) SetWindowTextW(edits[k], before[k].c_str());
    ProcessMessages();
    changed = 0;
    const auto start = Clock::now();
    for (std::size_t k = 0; k < edits.size(); ++k)
      if (after[k] != before[k]) {
        SetWindowTextW(edits[k], after[k].c_str());
        ++changed;
      }
    writes.push_back(Microseconds(Clock::now() - start));
    ProcessMessages();
  }
  const std::string name =
      "Win32/" + std::to_string(changed) + " check texts" + (face ? ", face" : "");
  PrintRow(name.c_str(), writes);
  DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
  int iterations = 200;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
      iterations = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fputs("usage: check_bench [--iterations N]\n", stderr);
      return 2;
    }
  }
  forms::TApplication application;
  forms::Application->Initialize("gryphonet-bench");
  const bench::CrosswordWindows windows;
  if (!Activate(*Form1)) {
    std::fputs("the crossword window did not become active\n", stderr);
    return 1;
  }

  std::printf("%-28s %8s %8s %8s %8s %6s\n", "microseconds per action", "median", "mean", "min",
              "max", "runs");
  bool ok = true;
  for (const bench::GridCase& c : bench::kGrids) ok = Run(c, iterations) && ok;
  // Edit3 goes plainly to Edit4; Edit2, a crossing with no marker, takes its
  // default way to Edit10.
  ok = Keystroke("Keystroke/PlainRule", 3, 4, L'\u0440', iterations) && ok;
  ok = Keystroke("Keystroke/ChoosingRule", 2, 10, L'\u0435', iterations) && ok;
  ok = Paste(iterations) && ok;
  Diagnose(iterations);
  Yardstick(iterations);
  CheckTextsYardstick(iterations, false);
  CheckTextsYardstick(iterations, true);
  return ok ? 0 : 1;
}
