// Entry of the fuel-cell console: one application, one main window and the
// console built on it. Resource/ is looked up in the working directory.

#include "console/startup.h"
#include "console/testwindow.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    const std::unique_ptr<TestWindow> console = start_console(&window);
    window.show();
    return app.exec();
}
