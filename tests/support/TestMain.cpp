// Runs the tests on real widgets under one application object.
#include <gtest/gtest.h>

#include <QString>
#include <cstdlib>
#include <cstring>

#include "forms/Forms.h"

namespace {

// The offscreen platform cannot raise windows and says so at every raise.
QtMessageHandler standardHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support raise()"))) return;
  if (standardHandler) standardHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  standardHandler = qInstallMessageHandler(QuietHandler);
  ::testing::InitGoogleTest(&argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  forms::TApplication application;
  forms::Application->Initialize("gryphonet-tests");
  return RUN_ALL_TESTS();
}
