#pragma once

#include "browser/enginestart.h"

#include <QApplication>
#include <QTest>

#include <unistd.h>

// The main() of a test that runs the browser engine: headless unless told otherwise, runnable as
// root, where Chromium refuses to start with its sandbox on, and the engine started as the
// program starts it.
#define ZOVRIK_BROWSER_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))          \
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");                                           \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                \
        QApplication app(argc, argv);                                                              \
        startBrowserEngine();                                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
