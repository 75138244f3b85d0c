// Entry of the fuel-cell console: one application, one main window and the
// console built on it. Resource/ is looked up in the working directory.

#include "startup.h"
#include "testwindow.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    TestWindow console(&window);
    prepare_main_window(&window);
    window.show();
    return app.exec();
}
