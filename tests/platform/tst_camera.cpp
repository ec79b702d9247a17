#include "platform/Camera.h"

#include <QtTest>

/// The camera module as the program opens it: it loads on first use and,
/// on a computer without a camera, answers at once without a dialog.
class TestCamera : public QObject
{
    Q_OBJECT

private slots:
    void noCameraGivesNoDialog()
    {
        const QStringList cameras = platform::cameraNames();
        if (!cameras.isEmpty())
            QSKIP("This computer has a camera.");
        QWidget owner;
        const platform::CameraShot shot = platform::takeCameraPicture(&owner);
        QCOMPARE(int(shot.result), int(platform::CameraShot::NoCamera));
        QVERIFY(shot.image.isNull());
        QVERIFY(QApplication::topLevelWidgets().size() == 1);
    }
};

QTEST_MAIN(TestCamera)
#include "tst_camera.moc"
