#include "ui/mainwindow.h"
#include "ui/resources.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    sonvelInitResources();

    QTranslator translator;
    loadSonvelCatalogue(translator, QLocale::system().name());
    QApplication::installTranslator(&translator);
    // Qt's own texts (OK, Cancel, the file dialogs) in the same language, where installed.
    QTranslator toolkitTranslator;
    loadToolkitCatalogue(toolkitTranslator, QLocale::system().name());
    QApplication::installTranslator(&toolkitTranslator);

    Sonvel window;
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    return QApplication::exec();
}
