#pragma once

#include <QImage>
#include <QStringList>

#include <functional>

class QWidget;

namespace platform {

/// A still taken with one of the computer's cameras.
struct CameraShot {
    enum Result { Taken, Cancelled, NoCamera };
    Result result = NoCamera;
    QImage image;  ///< Taken: the still as the camera gave it
};

/// The cameras of the computer by their descriptions, in the system's order.
/// The multimedia library lives in a module of its own (ovrelshop-camera),
/// opened on first use, so the program starts without it.
QStringList cameraNames();

/// Shows a small dialog with the cameras and the live view of the chosen one
/// and returns the still taken with it; NoCamera, without a dialog, when the
/// computer has none. A camera that gives no picture says so in the dialog;
/// closing it then is Cancelled.
CameraShot takeCameraPicture(QWidget *parent);

/// Replaces the camera dialog (tests); an empty function puts it back.
void setCameraStandIn(std::function<CameraShot(QWidget *parent)> standIn);

} // namespace platform
