/*
 * Fills a window with the two clue lists and leads the player back to the grid. The constructor
 * does all the setup: place and icon come from the edition, the colour from the grid window's
 * header and the memo texts from the static clue lists. After that the button's handler goes
 * through the global Form1, so that form must exist before the button is pressed.
 */
#include "UnitCross.h"

#include "UnitCros.h"

namespace crossword {

using forms::AnsiString;
using forms::TButton;
using forms::TMemo;
using forms::TObject;

TForm4* Form4 = nullptr;

// clang-format off
const std::vector<AnsiString>& AcrossClues() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. With the heading at index 0, each clue stands at the index of its number: lines[5] is
  // clue 5.
  static const std::vector<AnsiString> lines = {
      "По горизонтали:",
      "1.Птица символизирующая власть, великодушие",
      "2.Цвет, который служит символом богатства, справедливости, великодушия",
      "3.Личный знак отличия, который рисуют не на щите, а под щитом или за ним",
      "4.Самая распространенная форма герба в мире",
      "5.Книга, в которой стараются обосновать высокое положение русского царя среди европейских монархов",
      "6.Предмет венчавший либо шлем, либо непосредственно герб",
      "7.Геральдический мех",
      "8. Условное изображение, являющееся символом и отличительным знаком государства, города, рода или отдельного лица",
      "9.Цвет, который является символом храбрости, мужества, неустрашимости",
  };
  return lines;
}

const std::vector<AnsiString>& DownClues() {
  static const std::vector<AnsiString> lines = {
      "По вертикали:",
      "1.Вестник глашатай при дворах феодальных правителей, а также распорядитель на рыцарских турнирах",
      "2.Верование в тотемы",
      "3.Основной элемент герба произошедший от экипировки рыцаря",
      "4.Мифологическое существо с туловищем льва, орлиными крыльями и головой орла или льва",
      "5.От этого произошло слово геральдика",
      "6.Передача геральдических цветов и мехов в чёрно-белом изображении",
      "7.Символ палатки",
      "8Цвет, который является символом чистоты, невинности",
      "9.Животные, символ независимости",
  };
  return lines;
}
// clang-format on

TForm4::TForm4(const Edition& edition) : TForm("Form4") {
  SetCaption("Задания коссворда");
  SetPosition(edition.cluesLeft, edition.cluesTop);
  SetClientSize(kCluesClientWidth, kCluesClientHeight);
  SetColor(kWindowColour);
  SetFont(forms::TFont{});
  if (edition.griffinIcon) SetIcon("griffin-icon.bmp");

  Button1 = new TButton(this, "Button1");
  Button1->SetCaption("Кроссворд");
  Button1->SetBounds(8, 8, 129, 25);
  // The lambda may hold `this` because the form owns the button and destroys it with itself.
  Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };

  Memo1 = new TMemo(this, "Memo1");
  Memo1->SetBounds(8, 48, 657, 153);
  Memo1->SetLines(AcrossClues());
  Memo1->SetAccessibleName("По горизонтали");

  Memo2 = new TMemo(this, "Memo2");
  Memo2->SetBounds(8, 232, 657, 153);
  Memo2->SetLines(DownClues());
  Memo2->SetAccessibleName("По вертикали");
}

// This window stays open; the call does nothing while the grid window is hidden.
void TForm4::Button1Click(TObject*) { Form1->SetFocus(); }

}  // namespace crossword
