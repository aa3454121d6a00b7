// Runs the tests on real controls under one application object.
#include <gtest/gtest.h>

#include "Driver.h"
#include "forms/Forms.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  driver::Initialize();
  forms::TApplication application;
  forms::Application->Initialize("gryphonet-tests");
  return RUN_ALL_TESTS();
}
