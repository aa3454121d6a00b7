// The check on native Win32 controls: "Проверить" on grids of different kinds,
// above all the worst case, where every word of one direction is right in
// lower case and every word of the other wrong, so that each crossing cell is
// emptied and then rewritten: 123 changes, each raising its cell's change
// handler and its advance rule's focus move.
//
//   check_bench [--iterations N]
//
// Each grid is prepared, and the messages that preparing posted are handled,
// outside the timed region; the click is timed with a steady clock, and the
// grid is compared with what the check must leave after every click, so that
// a check that stopped doing its work ends the program with code 1. Prints the
// median, mean, minimum and maximum of each kind; then where the worst case's
// time goes (Diag/), and what the same steps take on plain Win32 edit
// controls with no layer (Win32/), the window system's own share.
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

// Messages only: wingdi.h's RGB macro would hide the layer's RGB().
#define NOGDI
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "UnitCros.h"
#include "UnitCross.h"

namespace {

using crossword::Form1;
using crossword::kCellCount;
using crossword::kFillerCell;
using crossword::Words;
using forms::AnsiString;
using Clock = std::chrono::steady_clock;

forms::TEdit* Cell(int number) { return Form1->Edit(number); }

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

enum class Grid {
  Empty,
  Solved,
  LowerCaseRight,
  WrongLetters,
  AcrossRightDownWrong,
  DownRightAcrossWrong
};

// A crossing cell gets the text of its later word.
void WriteGrid(const std::function<AnsiString(const crossword::Word&, std::size_t)>& letter) {
  for (const crossword::Word& word : Words())
    for (std::size_t k = 0; k < word.cells.size(); ++k)
      Cell(word.cells[k])->SetText(letter(word, k));
}

AnsiString Lower(const crossword::Word& word, std::size_t k) {
  return AnsiString(1, forms::cp1251::ToLower(word.answer[k]));
}

// Right letters in lower case, then a wrong letter in every cell that belongs
// to `wrong` words alone.
void WriteOneDirectionWrong(crossword::Direction wrong) {
  WriteGrid(Lower);
  for (int n = 1; n <= kCellCount; ++n) {
    const auto& places = crossword::PlacesOf(n);
    if (places.size() == 1 && Words()[places.front().word].direction == wrong)
      Cell(n)->SetText("ъ");  // no answer has a hard sign
  }
}

bool JudgedRight(Grid grid, const crossword::Word& word) {
  switch (grid) {
    case Grid::Solved:
    case Grid::LowerCaseRight:
      return true;
    case Grid::AcrossRightDownWrong:
      return word.direction == crossword::Direction::Across;
    case Grid::DownRightAcrossWrong:
      return word.direction == crossword::Direction::Down;
    case Grid::Empty:
    case Grid::WrongLetters:
      break;
  }
  return false;
}

// After the check every word cell holds its capital when one of its words is
// right, else nothing.
bool CheckedAsExpected(Grid grid) {
  for (int n = 1; n <= kCellCount; ++n) {
    if (n == kFillerCell) continue;
    AnsiString expected;
    for (const crossword::Place& place : crossword::PlacesOf(n)) {
      const crossword::Word& word = Words()[place.word];
      if (JudgedRight(grid, word)) expected = AnsiString(1, word.answer[place.letter]);
    }
    if (Cell(n)->Text() != expected) return false;
  }
  return true;
}

void Prepare(Grid grid) {
  switch (grid) {
    case Grid::Empty:
      WriteGrid([](const crossword::Word&, std::size_t) { return AnsiString(); });
      break;
    case Grid::Solved:
      WriteGrid(
          [](const crossword::Word& word, std::size_t k) { return AnsiString(1, word.answer[k]); });
      break;
    case Grid::LowerCaseRight:
      WriteGrid(Lower);
      break;
    case Grid::WrongLetters:
      WriteGrid([](const crossword::Word&, std::size_t) { return AnsiString("ъ"); });
      break;
    case Grid::AcrossRightDownWrong:
      WriteOneDirectionWrong(crossword::Direction::Down);
      break;
    case Grid::DownRightAcrossWrong:
      WriteOneDirectionWrong(crossword::Direction::Across);
      break;
  }
  for (int n = 1; n <= kCellCount; ++n) Cell(n)->Tag = 0;
  // The player pressed the button: it has the focus.
  Form1->Button1->SetFocus();
  ProcessMessages();
}

struct Case {
  const char* name;
  Grid grid;
};

constexpr Case kCases[] = {
    {"Empty", Grid::Empty},
    {"Solved", Grid::Solved},
    {"LowerCaseRight", Grid::LowerCaseRight},
    {"WrongLetters", Grid::WrongLetters},
    {"AcrossRightDownWrong", Grid::AcrossRightDownWrong},
    {"DownRightAcrossWrong", Grid::DownRightAcrossWrong},
};

// Times `iterations` clicks on the grid; false if a check left the grid
// otherwise than it must.
bool Run(const Case& c, int iterations) {
  std::vector<double> us;
  for (int i = 0; i < iterations; ++i) {
    Prepare(c.grid);
    const auto start = Clock::now();
    Form1->Button1->Click();
    const auto elapsed = Clock::now() - start;
    us.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    if (!CheckedAsExpected(c.grid)) {
      std::fprintf(stderr, "Check/%s: the check left the grid otherwise than expected\n", c.name);
      return false;
    }
  }
  std::sort(us.begin(), us.end());
  double sum = 0;
  for (double u : us) sum += u;
  const std::size_t n = us.size();
  const double median = n % 2 ? us[n / 2] : (us[n / 2 - 1] + us[n / 2]) / 2;
  std::printf("Check/%-22s %8.1f %8.1f %8.1f %8.1f %6d\n", c.name, median,
              sum / static_cast<double>(n), us.front(), us.back(), iterations);
  return true;
}

// Where a check's time goes: the worst case's writes with every change
// handler detached (the writes and their change notifications alone), and
// 123 focus moves from cell to cell (what the advance rules add).
void Diagnose(int iterations) {
  std::vector<double> writes, moves;
  std::vector<forms::TNotifyEvent> handlers(kCellCount + 1);
  for (int i = 0; i < iterations; ++i) {
    Prepare(Grid::AcrossRightDownWrong);
    for (int n = 1; n <= kCellCount; ++n) handlers[n] = std::move(Cell(n)->OnChange);
    auto start = Clock::now();
    Form1->Button1->Click();
    writes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    for (int n = 1; n <= kCellCount; ++n) Cell(n)->OnChange = std::move(handlers[n]);
    ProcessMessages();
    start = Clock::now();
    for (int k = 0; k < 123; ++k) Cell(1 + k % kCellCount)->SetFocus();
    moves.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    ProcessMessages();
  }
  for (auto* series : {&writes, &moves}) std::sort(series->begin(), series->end());
  std::printf("%-28s %8.1f %8s %8.1f %8.1f %6d\n", "Diag/Worst, no handlers",
              writes[writes.size() / 2], "", writes.front(), writes.back(), iterations);
  std::printf("%-28s %8.1f %8s %8.1f %8.1f %6d\n", "Diag/123 focus moves", moves[moves.size() / 2],
              "", moves.front(), moves.back(), iterations);
}

// The yardstick: what the window system itself takes for the worst case's
// steps, on a plain Win32 window of 107 edit controls of its own (no layer):
// 123 SetWindowTextW calls that change the text, 123 SetFocus calls from
// control to control, and both interleaved with the selection of the
// focused text, as the advance rules do.
void Yardstick(int iterations) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"CheckBenchYardstick";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"yardstick", WS_OVERLAPPEDWINDOW,
                                136, 130, 485, 559, nullptr, nullptr, instance, nullptr);
  std::vector<HWND> edits;
  for (int i = 0; i < kCellCount; ++i)
    edits.push_back(CreateWindowExW(
        WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_UPPERCASE,
        208 + 16 * (i % 14), 24 + 16 * (i / 14), 17, 16, window, nullptr, instance, nullptr));
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(edits.front());
  for (int i = 0; i < 20; ++i) {
    ProcessMessages();
    Sleep(10);
  }
  std::vector<double> writes, moves, both;
  auto time = [](std::vector<double>& into, auto&& action) {
    const auto start = Clock::now();
    action();
    into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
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
  const std::pair<const char*, std::vector<double>*> rows[] = {
      {"Win32/123 SetWindowTextW", &writes},
      {"Win32/123 SetFocus", &moves},
      {"Win32/123 write+focus+select", &both}};
  for (const auto& [name, series] : rows) {
    std::sort(series->begin(), series->end());
    std::printf("%-28s %8.1f %8s %8.1f %8.1f %6d\n", name, (*series)[series->size() / 2], "",
                series->front(), series->back(), iterations);
  }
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
  auto form1 = std::make_unique<crossword::TForm1>(crossword::kFullEdition);
  auto form4 = std::make_unique<crossword::TForm4>(crossword::kFullEdition);
  crossword::Form1 = form1.get();
  crossword::Form4 = form4.get();
  if (!Activate(*form1)) {
    std::fputs("the crossword window did not become active\n", stderr);
    return 1;
  }

  std::printf("%-28s %8s %8s %8s %8s %6s\n", "microseconds per check", "median", "mean", "min",
              "max", "runs");
  bool ok = true;
  for (const Case& c : kCases) ok = Run(c, iterations) && ok;
  Diagnose(iterations);
  Yardstick(iterations);

  form4.reset();
  form1.reset();
  crossword::Form1 = nullptr;
  crossword::Form4 = nullptr;
  return ok ? 0 : 1;
}
