#include "platform/Camera.h"

#include "platform/LateLibrary.h"

namespace platform {

namespace {

std::function<CameraShot(QWidget *)> &standIn()
{
    // A function-local static is ready before any caller uses it.
    static std::function<CameraShot(QWidget *)> f;
    return f;
}

} // namespace

QStringList cameraNames()
{
    using Names = void (*)(QStringList &);
    static const auto f = lateModuleFunction<Names>("camera", "ovrelCameraNames");
    QStringList names;
    // The module fills the list passed to it by reference.
    f(names);
    return names;
}

CameraShot takeCameraPicture(QWidget *parent)
{
    if (standIn())
        return standIn()(parent);
    using Take = void (*)(QWidget *, CameraShot &);
    static const auto f = lateModuleFunction<Take>("camera", "ovrelCameraTake");
    CameraShot shot;
    f(parent, shot);
    return shot;
}

void setCameraStandIn(std::function<CameraShot(QWidget *parent)> f)
{
    standIn() = std::move(f);
}

} // namespace platform
