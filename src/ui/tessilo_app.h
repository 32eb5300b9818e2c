#pragma once

#include <QMainWindow>

namespace orvanta {

// The application shell: the one window, titled "orvanta".
class TessiloApp : public QMainWindow {
    Q_OBJECT

public:
    explicit TessiloApp(QWidget* parent = nullptr);
};

}  // namespace orvanta
