#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace testing {

/// Ends a modal dialog that a failed step left open, so a test fails
/// instead of hanging.
struct ModalGuard {
    QTimer timer;
    ModalGuard()
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        timer.start(5000);
    }
};

} // namespace testing
