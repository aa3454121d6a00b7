// Start-up order and shutdown of the application with both windows.
#include <gtest/gtest.h>

#include <memory>

#include "Driver.h"
#include "UnitCros.h"
#include "UnitCross.h"

using namespace crossword;

TEST(Program, ClosingTheCrosswordWindowEndsTheRunWhileTheCluesAreShown) {
  forms::Application->CreateForm(Form1, kFullEdition);
  forms::Application->CreateForm(Form4, kFullEdition);
  ASSERT_EQ(forms::Application->MainForm(), Form1) << "the first form created is the main form";
  EXPECT_FALSE(Form4->Visible());

  bool cluesShownAtClose = false;
  bool cluesClosedKeptRunning = false;
  driver::Later(0, [&] {
    EXPECT_TRUE(Form1->Visible());
    EXPECT_FALSE(Form4->Visible()) << "only the crossword window at start";
    EXPECT_EQ(Form1->ActiveControl(), Form1->Edit(1));
    Form1->Button2->Click();
    Form4->Close();  // hides the clues and ends nothing
    cluesClosedKeptRunning = Form1->Visible() && !Form4->Visible();
    Form1->Button2->Click();
    cluesShownAtClose = Form4->Visible();
    Form1->Close();
  });
  // A stuck loop fails the test instead of hanging it.
  auto stuck = std::make_shared<bool>(false);
  driver::Later(5000, [stuck] {
    *stuck = true;
    forms::Application->Terminate();
  });
  EXPECT_EQ(forms::Application->Run(), 0);
  EXPECT_FALSE(*stuck);
  EXPECT_TRUE(cluesClosedKeptRunning);
  EXPECT_TRUE(cluesShownAtClose);
}
