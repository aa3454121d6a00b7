// Runs the tests on real widgets under one application object.
#include <gtest/gtest.h>

#include <cstdlib>

#include "QuietOffscreen.h"
#include "forms/Forms.h"

namespace {}  // namespace

int main(int argc, char** argv) {
  testing_support::InstallQuietOffscreenHandler();
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  forms::TApplication application;
  forms::Application->Initialize("gryphonet-tests");
  return RUN_ALL_TESTS();
}
