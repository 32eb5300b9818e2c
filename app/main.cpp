#include "ui/tessilo_app.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    orvanta::TessiloApp window;
    window.show();
    return application.exec();
}
