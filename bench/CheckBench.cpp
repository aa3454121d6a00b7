// In-process benchmarks of the crossword window on real widgets (offscreen
// platform): the check button on grids of different kinds, a keystroke through
// its advance rule to the focus move, a 1 MiB paste and the check after it.
//
// Every benchmark prepares the grid outside the timed region and times one
// action with a steady clock (manual time). The counter max_us is the slowest
// single action seen.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "Driver.h"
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

// Set when a benchmark finds the window not doing what it times; main then
// fails, so that the smoke test catches a benchmark that no longer measures
// what it says.
bool failed = false;

void Fail(benchmark::State& state, const char* what) {
  failed = true;
  state.SkipWithError(what);
}

// Lets the window handle what the last action posted (repaints, focus
// events), so that no backlog carries into the next timed action.
void Settle() { driver::ProcessEvents(); }

void ResetMarkers() {
  for (int n = 1; n <= kCellCount; ++n) Cell(n)->Tag = 0;
}

// Writes one text into every word cell: `letter(word, k)` gives the text of
// the k-th cell of the word. A crossing cell gets the text of its later word.
void WriteGrid(const std::function<AnsiString(const crossword::Word&, std::size_t)>& letter) {
  for (const crossword::Word& word : Words())
    for (std::size_t k = 0; k < word.cells.size(); ++k)
      Cell(word.cells[k])->SetText(letter(word, k));
}

AnsiString Answer(const crossword::Word& word, std::size_t k) {
  return AnsiString(1, word.answer[k]);
}

// The grids a check is timed on.
enum class Grid {
  Empty,           // nothing to read as right, nothing to write
  Solved,          // every word right in capitals: nothing to write
  LowerCaseRight,  // every word right in lower case: every cell rewritten
  WrongLetters,    // a wrong letter in every cell: every word emptied
  // Every word of one direction right in lower case, every word of the other
  // wrong: each crossing cell is emptied and then rewritten, 123 changes in
  // all against 106 above.
  AcrossRightDownWrong,
  DownRightAcrossWrong,
};

// Lower-case right letters, then a wrong letter in every cell that belongs to
// `wrong` words alone.
void WriteOneDirectionWrong(crossword::Direction wrong) {
  WriteGrid([](const crossword::Word& word, std::size_t k) {
    return AnsiString(1, forms::cp1251::ToLower(word.answer[k]));
  });
  for (int n = 1; n <= kCellCount; ++n) {
    const auto& places = crossword::PlacesOf(n);
    if (places.size() == 1 && Words()[places.front().word].direction == wrong)
      Cell(n)->SetText("ъ");
  }
}

// Whether the check judges the word right on that grid.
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
      WriteGrid(Answer);
      break;
    case Grid::LowerCaseRight:
      WriteGrid([](const crossword::Word& word, std::size_t k) {
        return AnsiString(1, forms::cp1251::ToLower(word.answer[k]));
      });
      break;
    case Grid::WrongLetters:
      // No answer has a hard sign.
      WriteGrid([](const crossword::Word&, std::size_t) { return AnsiString("ъ"); });
      break;
    case Grid::AcrossRightDownWrong:
      WriteOneDirectionWrong(crossword::Direction::Down);
      break;
    case Grid::DownRightAcrossWrong:
      WriteOneDirectionWrong(crossword::Direction::Across);
      break;
  }
  ResetMarkers();
  // The player pressed the button: it has the focus.
  Form1->Button1->SetFocus();
  Settle();
}

void RecordIteration(benchmark::State& state, Clock::duration elapsed, double& slowest) {
  const double seconds = std::chrono::duration<double>(elapsed).count();
  state.SetIterationTime(seconds);
  slowest = std::max(slowest, seconds);
}

void Finish(benchmark::State& state, double slowest) { state.counters["max_us"] = slowest * 1e6; }

// Button1Click through the button, on a grid prepared before each click.
// With `repaint`, the time includes handling the events the check posted, so
// the window has drawn the result.
void BM_Check(benchmark::State& state, Grid grid, bool repaint) {
  double slowest = 0;
  for (auto _ : state) {
    Prepare(grid);
    const auto start = Clock::now();
    Form1->Button1->Click();
    if (repaint) Settle();
    RecordIteration(state, Clock::now() - start, slowest);
    if (!CheckedAsExpected(grid)) {
      Fail(state, "the check left the grid otherwise than expected");
      break;
    }
  }
  Finish(state, slowest);
}

// One typed letter into an empty cell: the key press runs the cell's change
// handler, whose rule moves the focus; the key release goes to the next cell.
// Timed from the key press until the release has been handled.
void BM_Keystroke(benchmark::State& state, int cell, int next, const char16_t* letter) {
  double slowest = 0;
  for (auto _ : state) {
    Prepare(Grid::Empty);
    Cell(cell)->SetFocus();
    Settle();
    const auto start = Clock::now();
    driver::Type(letter);
    RecordIteration(state, Clock::now() - start, slowest);
    if (!Cell(next)->Focused()) {
      Fail(state, "the focus did not move to the next cell");
      break;
    }
  }
  Finish(state, slowest);
}

constexpr std::size_t kPasteLength = 1 << 20;  // characters, one line

// A text of 1 MiB characters on the clipboard, Ctrl+V into the first cell of
// Down 1 on an empty grid. With `timeCheck` the check after the paste is
// timed, else the paste itself.
void BM_AfterPaste(benchmark::State& state, bool timeCheck) {
  std::u16string text;
  text.reserve(kPasteLength);
  while (text.size() < kPasteLength) text += u"грифон ";
  text.resize(kPasteLength);
  driver::SetClipboard(text);
  const int cell = Words().front().cells.front();
  double slowest = 0;
  for (auto _ : state) {
    Prepare(Grid::Empty);
    Cell(cell)->SetFocus();
    Settle();
    auto start = Clock::now();
    driver::Press(driver::Key::V, driver::Control);
    if (timeCheck) {
      if (Cell(cell)->Text().empty()) {
        Fail(state, "the paste left the cell empty");
        break;
      }
      Settle();
      start = Clock::now();
      Form1->Button1->Click();
    }
    RecordIteration(state, Clock::now() - start, slowest);
    if (timeCheck && !Cell(cell)->Text().empty()) {
      Fail(state, "the check kept the pasted text");
      break;
    }
  }
  if (!timeCheck) state.counters["kept_chars"] = static_cast<double>(Cell(cell)->Text().size());
  Finish(state, slowest);
}

void Register() {
  struct GridCase {
    const char* name;
    Grid grid;
  };
  const GridCase grids[] = {
      {"Empty", Grid::Empty},
      {"Solved", Grid::Solved},
      {"LowerCaseRight", Grid::LowerCaseRight},
      {"WrongLetters", Grid::WrongLetters},
      {"AcrossRightDownWrong", Grid::AcrossRightDownWrong},
      {"DownRightAcrossWrong", Grid::DownRightAcrossWrong},
  };
  for (const GridCase& g : grids) {
    benchmark::RegisterBenchmark((std::string("Check/") + g.name).c_str(), BM_Check, g.grid, false)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  for (const GridCase& g : grids) {
    benchmark::RegisterBenchmark((std::string("CheckAndRepaint/") + g.name).c_str(), BM_Check,
                                 g.grid, true)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  // Edit3 goes plainly to Edit4; Edit2, a crossing with no marker, takes its
  // default way to Edit10.
  benchmark::RegisterBenchmark("Keystroke/PlainRule", BM_Keystroke, 3, 4, u"р")
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Keystroke/ChoosingRule", BM_Keystroke, 2, 10, u"е")
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  // Each paste takes a tenth of a second or more: a fixed count keeps the run
  // short.
  benchmark::RegisterBenchmark("Paste1MiB", BM_AfterPaste, false)
      ->Iterations(10)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CheckAfterPaste1MiB", BM_AfterPaste, true)
      ->Iterations(30)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  driver::Initialize();

  forms::TApplication application;
  forms::Application->Initialize("gryphonet-bench");
  auto form1 = std::make_unique<crossword::TForm1>(crossword::kFullEdition);
  auto form4 = std::make_unique<crossword::TForm4>(crossword::kFullEdition);
  crossword::Form1 = form1.get();
  crossword::Form4 = form4.get();
  if (!driver::Activate(*form1)) {
    std::fputs("the crossword window did not become active\n", stderr);
    return 1;
  }

  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  form4.reset();
  form1.reset();
  crossword::Form1 = nullptr;
  crossword::Form4 = nullptr;
  return failed ? 1 : 0;
}
