/*
 * Runs the linked GoogleTest tests under one QApplication, offscreen unless the environment
 * already names a platform.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "support/TestProcessFolder.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Locals are destroyed in reverse order, so this folder is removed only after the application
  // has gone.
  const glyphmint::test::TestProcessFolder own(argv[0]);
  if (!own.isValid()) {
    std::fprintf(stderr, "cannot make the test process's own folder in %s\n", qPrintable(QDir::tempPath()));
    return 1;
  }
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
