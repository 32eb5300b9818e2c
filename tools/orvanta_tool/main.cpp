/*
 * Passes the arguments after the program name to runTool, under a QCoreApplication.
 */
#include "tool.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    const QCoreApplication application(argc, argv);
    return orvanta::tool::runTool(QCoreApplication::arguments().mid(1), std::cout, std::cerr);
}
