#include "app/application.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "book/bookwindow.h"
#include "book/editwindow.h"
#include "browser/enginesandbox.h"
#include "browser/enginestart.h"
#include "extras/aboutwindow.h"
#include "platform/hive.h"
#include "platform/onecopy.h"
#include "proxy/optionwindow.h"
#include "widgets/dialogconventions.h"

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    // Answered before anything else, without a window or a display; other arguments are ignored.
    if (const std::optional<int> answered = answerInformationRequest(argc, argv))
        return *answered;

    // The browser engine shares its drawing contexts with the widgets; it must be said first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    QGuiApplication::setApplicationDisplayName(u"Zovrik"_s);
    if (engineRefusesToStart()) {
        tellEngineRefusal();
        return EngineRefusedExit;
    }

    // Created once, in this order, and kept for the whole run. The main window's creation
    // installs the error handler, so an error from here on restarts the program like one from
    // any event handler. The dialogs belong to the main window and go with it.
    std::unique_ptr<TfmMain> fmMain;

    // A second start on the same settings file brings this copy's window to the front (its open
    // dialog, if any) and ends before it touches the settings.
    const bool firstCopy = OneCopy::claim(Hive::defaultPath(), [&fmMain] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window)
            window = fmMain.get();
        if (window) {
            window->showNormal();
            bringToFront(window);
        }
    });
    if (!firstCopy)
        return EXIT_SUCCESS;
    if (!openSettingsHive(Hive::defaultPath()))
        return EXIT_FAILURE;
    const QString definitionsFault = useGatewayDefinitions(Hive::defaultPath());
    startBrowserEngine();

    try {
        fmMain = std::make_unique<TfmMain>();
        fmMain->setAboutWindow(new TfmAbout(fmMain.get()));
        auto* fmBook = new TfmBook(fmMain.get());
        // The entry editor belongs to the book window, which opens it and over which it stands.
        fmBook->setEditor(new TfmEdit(fmBook));
        fmMain->setBookWindow(fmBook);
        fmMain->setOptionWindow(new TfmOption(fmMain.get()));
    } catch (...) {
        Application::handleCurrentException(nullptr);
    }

    fmMain->show();
    tellDefinitionsFault(fmMain.get(), definitionsFault);
    return app.exec();
}
