// The offscreen platform cannot raise windows and says so at every raise; the
// programs that drive real widgets on it drop that one message.
#pragma once

#include <QString>
#include <QtGlobal>

namespace testing_support {

inline QtMessageHandler& StandardMessageHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

inline void QuietOffscreenHandler(QtMsgType type, const QMessageLogContext& context,
                                  const QString& message) {
  if (message.contains(QLatin1String("does not support raise()"))) return;
  if (StandardMessageHandler()) StandardMessageHandler()(type, context, message);
}

inline void InstallQuietOffscreenHandler() {
  StandardMessageHandler() = qInstallMessageHandler(QuietOffscreenHandler);
}

}  // namespace testing_support
