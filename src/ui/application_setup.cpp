/*
 * Prepares the QApplication for the program and its window tests: the default locale becomes
 * Chinese (China), Qt's qtbase translation is loaded once per process, and the keyboard flow is
 * installed. Application sends every event delivery through deliverShowingErrors, which shows a
 * std::exception through core::ShowError and reports the event as unhandled instead of letting the
 * exception leave the event loop.
 */
#include "ui/application_setup.h"

#include "ui/keyboard_flow.h"

#include "core/message_boxes.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <exception>

namespace ui {

namespace {

// Set only after a translator was loaded and installed; it keeps later calls from installing a
// second one and is what qtChineseLoaded answers.
bool g_loaded = false;

} // namespace

void setUpApplication(QApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // The default locale is set on every call, but a load is attempted only until one succeeds.
    if (!g_loaded) {
        // Parented to the application, so it is deleted together with it.
        auto *translator = new QTranslator(&app);
        // qtbase holds the texts of the standard buttons, dialogs and the print preview.
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
            g_loaded = true;
        } else {
            // A failed load leaves g_loaded false, so the next call tries again.
            delete translator;
        }
    }
    installKeyboardFlow(app);
}

bool qtChineseLoaded()
{
    return g_loaded;
}

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

bool Application::notify(QObject *receiver, QEvent *event)
{
    return deliverShowingErrors([&] { return QApplication::notify(receiver, event); });
}

bool Application::deliverShowingErrors(const std::function<bool()> &deliver)
{
    // Only std::exception is caught; anything else thrown keeps propagating.
    try {
        return deliver();
    } catch (const std::exception &e) {
        core::ShowError(e);
    }
    return false;
}

} // namespace ui
