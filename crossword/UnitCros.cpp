#include "UnitCros.h"

#include <string>

#include "UnitCross.h"

namespace crossword {

using forms::AnsiString;
using forms::TButton;
using forms::TEdit;
using forms::TFont;
using forms::TImage;
using forms::TLabel;
using forms::TObject;

TForm1* Form1 = nullptr;

namespace {

// The checker's state: set by every check before it is read, and kept for
// the whole run.
int matchedCells = 0;
int solvedWords = 0;
std::array<bool, 18> wordFlags{};
AnsiString gradeWord;

AnsiString CellName(int number) { return "Edit" + std::to_string(number); }

// The cells' tab order: Edit1 to Edit7, Button1, Edit9 to Edit16, Button2,
// Edit8, Edit17 to Edit107.
std::vector<std::string> TabOrderNames() {
  std::vector<std::string> names;
  for (int n = 1; n <= 7; ++n) names.push_back(CellName(n));
  names.push_back("Button1");
  for (int n = 9; n <= 16; ++n) names.push_back(CellName(n));
  names.push_back("Button2");
  names.push_back(CellName(8));
  for (int n = 17; n <= kCellCount; ++n) names.push_back(CellName(n));
  return names;
}

bool IsTallCell(int number) { return number == 1 || number == 27; }

// What a screen reader says of a cell: its words and its letter place in each,
// across first.
AnsiString CellDescription(int number) {
  const auto& places = PlacesOf(number);
  if (places.empty()) return "Пустая клетка, не входит ни в одно слово";
  AnsiString description;
  for (Direction direction : {Direction::Across, Direction::Down}) {
    for (const Place& place : places) {
      const Word& word = Words()[place.word];
      if (word.direction != direction) continue;
      if (!description.empty()) description += "; ";
      description += direction == Direction::Across ? "по горизонтали " : "по вертикали ";
      description += std::to_string(word.number) + ", буква " + std::to_string(place.letter + 1) +
                     " из " + std::to_string(word.cells.size());
    }
  }
  description[0] = forms::cp1251::ToUpper(description[0]);
  return description;
}

}  // namespace

std::string_view GradeWord(int solved) {
  if (solved == 18) return "отлично";
  if (solved >= 14) return "хорошо";
  if (solved >= 10) return "неплохо";
  return "плохо";
}

TForm1::TForm1(const Edition& edition) : TForm("Form1"), edition_(edition) {
  SetCaption("Кроссворд по теме: Герб Грифоновых");
  SetPosition(edition.crosswordLeft, edition.crosswordTop);
  SetClientSize(kCrosswordClientWidth, kCrosswordClientHeight);
  SetColor(kWindowColour);
  SetFont(TFont{});
  if (edition.griffinIcon) SetIcon("griffin-icon.bmp");

  // Drawn on the window's surface in this order, each over the earlier ones.
  const auto& words = Words();
  auto placeLabel = [&](int labelNumber) {
    for (const Word& word : words) {
      if (word.label != labelNumber) continue;
      auto* label = new TLabel(this, "Label" + std::to_string(labelNumber));
      label->SetCaption(std::to_string(word.number));
      label->SetPosition(PixelLeft(word.first) + word.labelOffset.dx,
                         PixelTop(word.first) + word.labelOffset.dy);
      labels_[labelNumber] = label;
    }
  };
  for (int n = 1; n <= 5; ++n) placeLabel(n);
  auto placeImage = [&](const char* name, int top) {
    auto* image = new TImage(this, name);
    image->LoadPicture("griffin.bmp");
    image->SetPosition(-8, top);
    image->SetAccessibleName("Грифон");
    return image;
  };
  Image1 = placeImage("Image1", 352);
  Image2 = placeImage("Image2", 176);
  Image3 = placeImage("Image3", 0);
  for (int n = 6; n <= 18; ++n) placeLabel(n);
  if (edition.resultLine) {
    LabMark = new TLabel(this, "LabMark");
    LabMark->SetFont(TFont{"MS Sans Serif", -13});
    LabMark->SetPosition(128, 480);
  }

  // Cells and buttons lie above the drawn controls, created in tab order.
  for (const std::string& name : TabOrderNames()) {
    if (name == "Button1" || name == "Button2") {
      auto* button = new TButton(this, name);
      if (name == "Button1") {
        Button1 = button;
        button->SetCaption("Проверить");
        button->SetBounds(136, 8, 113, 25);
      } else {
        Button2 = button;
        button->SetCaption("Задания");
        button->SetBounds(256, 8, 105, 25);
      }
      button->OnClick = MethodAddress(name + "Click");
      continue;
    }
    const int number = std::stoi(name.substr(4));
    auto* cell = new TEdit(this, name);
    const Square square = SquareOf(number);
    cell->SetBounds(PixelLeft(square), PixelTop(square), 17, IsTallCell(number) ? 17 : 16);
    cell->SetCharCase(forms::TEditCharCase::ecUpperCase);
    cell->SetAutoSelect(true);
    if (number == kFillerCell) cell->SetColor(kWindowColour);
    cell->SetAccessibleName(CellDescription(number));
    cell->OnChange = MethodAddress(name + "Change");
    cells_[number] = cell;
  }
}

forms::TNotifyEvent TForm1::MethodAddress(std::string_view name) {
  if (name == "Button1Click") return [this](TObject* sender) { Button1Click(sender); };
  if (name == "Button2Click") return [this](TObject* sender) { Button2Click(sender); };
  if (const AdvanceRule* rule = FindRule(edition_.rules(), name))
    return [this, rule](TObject*) { RunRule(*rule); };
  return {};
}

// A rule never reads or writes text, so it never sets off another rule.
void TForm1::RunRule(const AdvanceRule& rule) {
  switch (rule.kind) {
    case RuleKind::Plain:
      Edit(rule.target)->SetFocus();
      break;
    case RuleKind::Marking:
      if (rule.order == Order::FocusFirst) {
        Edit(rule.target)->SetFocus();
        Edit(rule.target)->Tag = rule.value;
      } else {
        Edit(rule.target)->Tag = rule.value;
        Edit(rule.target)->SetFocus();
      }
      break;
    case RuleKind::Choosing: {
      TEdit* self = Edit(CellOfHandler(rule.handler));
      Edit(self->Tag == rule.value ? rule.target : rule.otherwise)->SetFocus();
      self->Tag = 0;
      break;
    }
  }
}

// The checker judges every word from the texts the player left before it
// writes anything, and empties all wrong words before it refills the right
// ones, so a cell shared by a right and a wrong word ends with its letter.
void TForm1::Button1Click(TObject*) {
  const auto& words = Words();
  const int judged = edition_.judgedWords;
  solvedWords = 0;
  matchedCells = 0;

  for (int w = 0; w < judged; ++w) {
    const Word& word = words[w];
    matchedCells = 0;
    for (std::size_t k = 0; k < word.cells.size(); ++k) {
      const AnsiString text = Edit(word.cells[k])->Text();
      const char upper = word.answer[k];
      if (text == AnsiString(1, forms::cp1251::ToLower(upper)) || text == AnsiString(1, upper))
        ++matchedCells;
    }
    wordFlags[w] = matchedCells == static_cast<int>(word.cells.size());
  }

  for (int w = 0; w < judged; ++w)
    if (!wordFlags[w])
      for (int cell : words[w].cells) Edit(cell)->SetText("");

  for (int w = 0; w < judged; ++w) {
    if (!wordFlags[w]) continue;
    if (edition_.resultLine) ++solvedWords;
    const Word& word = words[w];
    for (std::size_t k = 0; k < word.cells.size(); ++k)
      Edit(word.cells[k])->SetText(AnsiString(1, word.answer[k]));
  }

  if (!edition_.resultLine) return;
  gradeWord = AnsiString(GradeWord(solvedWords));
  LabMark->SetCaption("Вы правильно ввели " + std::to_string(solvedWords) +
                      " слов. Ваша оценка - " + gradeWord);
}

void TForm1::Button2Click(TObject*) {
  Form4->Show();
  Form4->SetFocus();
}

}  // namespace crossword
