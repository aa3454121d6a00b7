// The advance rules: what each change of a cell's text does to the focus and
// to the arrival markers. Each rule stands under the name of the change
// handler that runs it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace crossword {

enum class RuleKind {
  Plain,     // move the focus to the target
  Marking,   // write the marker into the target's Tag and move the focus there
  Choosing,  // follow the own marker: equal to the value leads to the target,
             // anything else to `otherwise`; then reset the own marker to 0
};

enum class Order { MarkFirst, FocusFirst };

struct AdvanceRule {
  std::string_view handler;  // "Edit14Change"
  RuleKind kind;
  int target;         // plain, marking: the next cell; choosing: the equal way
  int value = 0;      // marking: the marker written; choosing: the tested value
  int otherwise = 0;  // choosing: the default way
  Order order = Order::MarkFirst;
};

using RuleTable = std::vector<AdvanceRule>;

// The cell a handler belongs to: "Edit14Change" gives 14.
int CellOfHandler(std::string_view handler);

// The rules of the full edition, by word in check order; the choosing rules
// of the crossing cells follow.
const RuleTable& FullEditionRules();
// The first edition: 24 of the full edition's rules and its own rule of
// Edit28.
const RuleTable& FirstEditionRules();

const AdvanceRule* FindRule(const RuleTable& rules, std::string_view handler);

}  // namespace crossword
