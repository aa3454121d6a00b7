/*
 * Supplies each edition's table that decides where the focus goes when a cell's text changes.
 * Three small builders make the rows, one table is written out in full, and the other is assembled
 * from copies of its rows. The form looks a handler name up with FindRule and keeps a pointer to
 * the rule, so both tables live for the whole run and must not change once built.
 */
#include "AdvanceRules.h"

#include <charconv>

namespace crossword {
namespace {

// Leaves the target's Tag alone, so cells that have a Choose row are entered through Mark rows
// instead.
AdvanceRule Go(std::string_view handler, int target) { return {handler, RuleKind::Plain, target}; }

AdvanceRule Mark(std::string_view handler, int target, int marker, Order order = Order::MarkFirst) {
  // The 0 fills `otherwise`, which marking rules do not use, so that `order` lands in the last
  // field.
  return {handler, RuleKind::Marking, target, marker, 0, order};
}

AdvanceRule Choose(std::string_view handler, int tested, int ifEqual, int otherwise) {
  // The fields are filled by position, and the equal way comes before the tested value.
  // Choose("Edit14Change", 2, 20, 13) stores target 20, value 2 and otherwise 13: after Edit19
  // marks cell 14 with 2 the focus goes on to 20, after Edit15 marks it with 1 it goes to 13.
  return {handler, RuleKind::Choosing, ifEqual, tested, otherwise};
}

constexpr Order kFocusFirst = Order::FocusFirst;

}  // namespace

// Parsing stops at the first character that is not a digit, so "Edit14Change" gives 14. A name
// without the prefix, or without digits after it, gives 0.
int CellOfHandler(std::string_view handler) {
  constexpr std::string_view prefix = "Edit";
  int cell = 0;
  if (handler.substr(0, prefix.size()) == prefix)
    std::from_chars(handler.data() + prefix.size(), handler.data() + handler.size(), cell);
  return cell;
}

// A cell without a row, such as Edit7, gets no change handler, and the focus stays there.
const RuleTable& FullEditionRules() {
  // clang-format off
  static const RuleTable rules = {
    // Down 1
    Mark("Edit1Change", 2, 1), Go("Edit3Change", 4), Go("Edit4Change", 5), Go("Edit5Change", 6),
    Go("Edit6Change", 7),
    // Across 1
    Go("Edit8Change", 9), Mark("Edit9Change", 2, 2),
    // Across 3
    Go("Edit16Change", 15), Mark("Edit15Change", 14, 1), Go("Edit13Change", 12),
    Go("Edit12Change", 11), Go("Edit11Change", 7),
    // Across 2
    Go("Edit21Change", 22), Go("Edit22Change", 23), Go("Edit23Change", 24),
    Mark("Edit24Change", 17, 1), Go("Edit25Change", 26),
    // Down 2
    Go("Edit18Change", 19), Mark("Edit19Change", 14, 2), Go("Edit20Change", 27),
    Mark("Edit27Change", 28, 2),
    // Across 4
    Mark("Edit31Change", 32, 2), Go("Edit33Change", 34), Go("Edit34Change", 35),
    Mark("Edit35Change", 28, 1), Go("Edit36Change", 37), Mark("Edit37Change", 38, 2, kFocusFirst),
    // Down 3
    Mark("Edit40Change", 38, 1, kFocusFirst),
    // Down 4
    Go("Edit42Change", 43), Go("Edit43Change", 44), Mark("Edit44Change", 30, 1, kFocusFirst),
    Go("Edit45Change", 46),
    // Down 5
    Go("Edit47Change", 48), Mark("Edit48Change", 32, 1), Go("Edit49Change", 50),
    Mark("Edit50Change", 51, 1), Go("Edit52Change", 53),
    // Across 5
    Mark("Edit54Change", 55, 1), Go("Edit56Change", 57), Go("Edit57Change", 58),
    Go("Edit58Change", 59), Go("Edit59Change", 60), Go("Edit60Change", 61),
    Go("Edit61Change", 62),
    // Down 6
    Mark("Edit63Change", 55, 2), Go("Edit64Change", 65), Go("Edit65Change", 66),
    Mark("Edit66Change", 67, 2), Mark("Edit68Change", 69, 2),
    // Down 9; Edit62 also ends Across 5
    Go("Edit62Change", 71), Go("Edit71Change", 72), Go("Edit72Change", 73),
    Go("Edit73Change", 74),
    // Across 6
    Mark("Edit75Change", 67, 1), Go("Edit76Change", 77), Mark("Edit77Change", 78, 1),
    // Down 7
    Go("Edit81Change", 82), Mark("Edit82Change", 78, 2), Go("Edit83Change", 84),
    Go("Edit84Change", 85),
    // Across 7
    Mark("Edit86Change", 87, 1), Mark("Edit88Change", 69, 1),
    // Down 8
    Mark("Edit90Change", 87, 2), Go("Edit91Change", 92), Go("Edit92Change", 93),
    Mark("Edit93Change", 94, 2), Mark("Edit95Change", 96, 2), Go("Edit97Change", 98),
    // Across 8
    Go("Edit99Change", 100), Mark("Edit100Change", 94, 1),
    // Across 9
    Go("Edit102Change", 103), Go("Edit103Change", 104), Go("Edit104Change", 105),
    Mark("Edit105Change", 96, 1), Go("Edit106Change", 107),

    // Crossing cells: tested marker, way if equal, default way.
    Choose("Edit2Change",  1, 3,   10),
    Choose("Edit14Change", 2, 20,  13),
    Choose("Edit17Change", 1, 25,  18),
    Choose("Edit28Change", 1, 36,  29),
    Choose("Edit30Change", 1, 45,  31),
    Choose("Edit32Change", 2, 33,  49),
    Choose("Edit38Change", 2, 39,  41),
    Choose("Edit51Change", 1, 52,  54),
    Choose("Edit55Change", 1, 56,  64),
    Choose("Edit67Change", 1, 76,  68),
    Choose("Edit69Change", 1, 89,  70),
    Choose("Edit78Change", 1, 79,  83),
    Choose("Edit87Change", 1, 88,  91),
    Choose("Edit94Change", 1, 101, 95),
    Choose("Edit96Change", 1, 106, 97),
  };
  // clang-format on
  return rules;
}

// Edit28 is not copied because its default differs: with a marker of 0 this edition goes to 36,
// the full one to 29.
const RuleTable& FirstEditionRules() {
  static const RuleTable rules = [] {
    RuleTable table;
    // Each name listed here must have a row in the full table, since the result of FindRule is
    // dereferenced unchecked.
    for (std::string_view handler :
         {"Edit1Change",  "Edit2Change",  "Edit3Change",  "Edit4Change",  "Edit5Change",
          "Edit6Change",  "Edit8Change",  "Edit9Change",  "Edit11Change", "Edit12Change",
          "Edit13Change", "Edit14Change", "Edit15Change", "Edit16Change", "Edit17Change",
          "Edit18Change", "Edit19Change", "Edit20Change", "Edit21Change", "Edit22Change",
          "Edit23Change", "Edit24Change", "Edit25Change", "Edit27Change"})
      table.push_back(*FindRule(FullEditionRules(), handler));
    // Arriving along Down 2 goes on down; any other arrival goes across.
    table.push_back(Choose("Edit28Change", 2, 29, 36));
    return table;
  }();
  return rules;
}

// Linear search in which the first match wins. The result points into the table, so adding rows
// afterwards could leave it dangling.
const AdvanceRule* FindRule(const RuleTable& rules, std::string_view handler) {
  for (const AdvanceRule& rule : rules)
    if (rule.handler == handler) return &rule;
  return nullptr;
}

}  // namespace crossword
