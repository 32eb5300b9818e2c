#include "ui/tessilo_app.h"

#include <QLabel>

namespace orvanta {

TessiloApp::TessiloApp(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("orvanta"));
    auto* placeholder = new QLabel(QStringLiteral("Kein Track geladen"), this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
    resize(1280, 800);
}

}  // namespace orvanta
