// The module that holds the multimedia library for the product editor's web
// camera; the program opens it on first use (platform/Camera.cpp).

#include "platform/Camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <memory>

// C linkage with default visibility exports each function under its plain, unmangled name, so the
// program can look it up after opening the module.
#define OVREL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

/// The live view of one camera at a time, with the button that takes the still.
class CameraDialog : public QDialog
{
public:
    // Fills the combo box before connecting currentIndexChanged, so filling it starts no camera.
    // If the default is not index 0, setCurrentIndex fires the signal and starts that camera, and
    // the explicit startCamera(first) call then returns early because that index is already
    // running. If the default is index 0, no signal fires and the explicit call starts it.
    CameraDialog(const QList<QCameraDevice> &cameras, QWidget *parent)
        : QDialog(parent), m_cameras(cameras)
    {
        setObjectName(QStringLiteral("dlgWebCamera"));
        setWindowTitle(QStringLiteral("Web camera"));
        auto *layout = new QVBoxLayout(this);
        auto *chooser = new QHBoxLayout;
        auto *label = new QLabel(QStringLiteral("Camera"), this);
        m_choice = new QComboBox(this);
        m_choice->setObjectName(QStringLiteral("cboCamera"));
        m_choice->setAccessibleName(QStringLiteral("Camera"));
        label->setBuddy(m_choice);
        for (const QCameraDevice &camera : cameras)
            m_choice->addItem(camera.description());
        chooser->addWidget(label);
        chooser->addWidget(m_choice, 1);
        layout->addLayout(chooser);

        m_view = new QVideoWidget(this);
        m_view->setObjectName(QStringLiteral("CameraView"));
        m_view->setMinimumSize(320, 240);
        layout->addWidget(m_view, 1);
        m_state = new QLabel(this);
        m_state->setObjectName(QStringLiteral("lblCameraState"));
        m_state->setWordWrap(true);
        layout->addWidget(m_state);

        auto *buttons = new QHBoxLayout;
        m_take = new QPushButton(QStringLiteral("Take picture"), this);
        m_take->setObjectName(QStringLiteral("btnTakePicture"));
        m_take->setDefault(true);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        buttons->addStretch(1);
        buttons->addWidget(m_take);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);

        m_session.setImageCapture(&m_capture);
        m_session.setVideoOutput(m_view);
        // Take picture follows the capture's readiness, so it stays disabled until the running
        // camera can deliver a still.
        connect(&m_capture, &QImageCapture::readyForCaptureChanged, m_take, &QPushButton::setEnabled);
        // A delivered still closes the dialog as accepted; the caller reads the picture through
        // image().
        connect(&m_capture, &QImageCapture::imageCaptured, this, [this](int, const QImage &image) {
            m_image = image;
            accept();
        });
        connect(&m_capture, &QImageCapture::errorOccurred, this,
                [this](int, QImageCapture::Error, const QString &why) { failed(why); });
        // The button is disabled before capturing so a second click cannot ask for another still.
        // It comes back through readyForCaptureChanged, or through failed() only while the capture
        // still reports ready.
        connect(m_take, &QPushButton::clicked, this, [this] {
            m_take->setEnabled(false);
            m_capture.capture();
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(m_choice, &QComboBox::currentIndexChanged, this, &CameraDialog::startCamera);
        // The system's default camera first, when it says which that is.
        int first = 0;
        // The last device marked as default wins; if none is marked, index 0 is used.
        for (int i = 0; i < cameras.size(); ++i)
            if (cameras.at(i).isDefault())
                first = i;
        m_choice->setCurrentIndex(first);
        startCamera(first);
    }

    // Members are destroyed in reverse order, so m_camera and m_capture go before m_session.
    // Detaching them here first means the session never refers to destroyed objects.
    ~CameraDialog() override
    {
        m_session.setCamera(nullptr);
        m_session.setImageCapture(nullptr);
        m_session.setVideoOutput(nullptr);
    }

    QImage image() const { return m_image; }

private:
    // Switching cameras: the session lets go of the old camera before the unique_ptr deletes it,
    // and the old camera's error connection ends with that object. QList::value never reads out of
    // bounds, even for an index of -1.
    void startCamera(int index)
    {
        if (m_camera && m_cameraIndex == index)
            return;
        m_session.setCamera(nullptr);
        m_camera = std::make_unique<QCamera>(m_cameras.value(index));
        m_cameraIndex = index;
        // Clears an earlier camera's failure text and keeps the button off until the new camera
        // reports that it is ready.
        m_state->clear();
        m_take->setEnabled(false);
        connect(m_camera.get(), &QCamera::errorOccurred, this,
                [this](QCamera::Error, const QString &why) { failed(why); });
        m_session.setCamera(m_camera.get());
        m_camera->start();
    }

    /// The reason stays in the dialog; the user may choose another camera.
    void failed(const QString &why)
    {
        m_state->setText(QStringLiteral("The camera gives no picture: %1").arg(why));
        // Take picture stays usable only while the capture still reports ready for capture.
        m_take->setEnabled(m_capture.isReadyForCapture());
    }

    QList<QCameraDevice> m_cameras;
    QComboBox *m_choice = nullptr;
    QVideoWidget *m_view = nullptr;
    QLabel *m_state = nullptr;
    QPushButton *m_take = nullptr;
    QMediaCaptureSession m_session;
    QImageCapture m_capture;
    std::unique_ptr<QCamera> m_camera;
    int m_cameraIndex = -1;
    QImage m_image;
};

} // namespace

// Appends the description of each video input the system lists; anything already in names is kept.
OVREL_MODULE_EXPORT void ovrelCameraNames(QStringList &names)
{
    for (const QCameraDevice &camera : QMediaDevices::videoInputs())
        names << camera.description();
}

// Reports NoCamera without showing a dialog when no video input exists; otherwise it runs the
// dialog modally. Taken needs both acceptance and a non-null image. Any other outcome gives
// Cancelled, and shot.image is then left as it was.
OVREL_MODULE_EXPORT void ovrelCameraTake(QWidget *parent, platform::CameraShot &shot)
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        shot.result = platform::CameraShot::NoCamera;
        return;
    }
    CameraDialog dialog(cameras, parent);
    if (dialog.exec() == QDialog::Accepted && !dialog.image().isNull()) {
        shot.result = platform::CameraShot::Taken;
        shot.image = dialog.image();
    } else {
        shot.result = platform::CameraShot::Cancelled;
    }
}
