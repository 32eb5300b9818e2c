/*
 * Builds the Qt application, then returns runOrvanta's result as the exit code.
 */
#include "ui/start_up.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    return orvanta::runOrvanta(application);
}
