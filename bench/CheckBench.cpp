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
#include <memory>
#include <string>

#include "CheckGrids.h"
#include "Driver.h"

namespace {

using bench::Cell;
using bench::CheckedAsExpected;
using bench::Grid;
using crossword::Form1;
using crossword::Words;
using Clock = std::chrono::steady_clock;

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

void Prepare(Grid grid) {
  bench::PrepareGrid(grid);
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
  for (const bench::GridCase& g : bench::kGrids) {
    benchmark::RegisterBenchmark((std::string("Check/") + g.name).c_str(), BM_Check, g.grid, false)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  for (const bench::GridCase& g : bench::kGrids) {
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
  const bench::CrosswordWindows windows;
  if (!driver::Activate(*Form1)) {
    std::fputs("the crossword window did not become active\n", stderr);
    return 1;
  }

  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return failed ? 1 : 0;
}
