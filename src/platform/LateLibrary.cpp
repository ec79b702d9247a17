#include "platform/LateLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QSqlDatabase>
#include <QThreadPool>

#include <dlfcn.h>

#include <future>
#include <mutex>
#include <thread>

namespace {

std::mutex &opening()
{
    static std::mutex m;
    return m;
}

void *open(const QString &file)
{
    // Local: its functions never stand in for the program's own.
    return dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
}

void *symbolOf(void *handle, const char *library, const char *name)
{
    void *f = dlsym(handle, name);
    if (!f)
        qFatal("%s has no function %s", library, name);
    return f;
}

} // namespace

void *LateLibrary::symbol(const char *name)
{
    {
        const std::lock_guard<std::mutex> lock(opening());
        if (!m_handle) {
            m_handle = open(QString::fromLatin1(m_soname));
            if (!m_handle)
                qFatal("Cannot load %s: %s", m_soname, dlerror());
        }
    }
    return symbolOf(m_handle, m_soname, name);
}

void loadDatabaseClientAhead()
{
    // Loading and relocating the client library and the TLS libraries behind
    // it takes several milliseconds; done here beside the window's thread,
    // which builds and draws the login form meanwhile. The handle is kept:
    // the driver stays loaded for the program's life, as Qt keeps it.
    QThreadPool::globalInstance()->start([] {
        const QString driver =
            QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath)).filePath(QStringLiteral("sqldrivers/libqsqlmysql.so"));
        if (QFileInfo::exists(driver))
            dlopen(QFile::encodeName(driver).constData(), RTLD_LAZY | RTLD_LOCAL);
        // Qt's look through its driver folder and the drivers' descriptions,
        // which the first connection would otherwise do on the window's thread.
        QSqlDatabase::drivers();
        // The client library's own set-up (its TLS library, the service
        // port look-up) runs once per process, whoever calls it first.
        if (void *client = dlopen(OVREL_MARIADB_SONAME, RTLD_LAZY | RTLD_LOCAL)) {
            using Init = int (*)(int, char **, char **);
            if (const auto init = reinterpret_cast<Init>(dlsym(client, "mysql_server_init")))
                init(0, nullptr, nullptr);
        }
    });
}

namespace {

std::shared_future<void> &fontConfiguration()
{
    static std::shared_future<void> read;
    return read;
}

} // namespace

void loadFontsAhead()
{
    // Qt's GUI library is linked to fontconfig: it is loaded already, or Qt
    // reads its fonts some other way.
    void *fontconfig = dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!fontconfig)
        return;
    using Init = int (*)();
    const auto init = reinterpret_cast<Init>(dlsym(fontconfig, "FcInit"));
    if (!init)
        return;
    // Read once per process: a later FcInit (Qt's own) finds it done.
    std::packaged_task<void()> read([init] { init(); });
    fontConfiguration() = read.get_future().share();
    std::thread(std::move(read)).detach();
}

void listFontsAhead()
{
    if (!fontConfiguration().valid())
        return;
    QThreadPool::globalInstance()->start([] {
        waitForFontsAhead();
        // Under Qt's font database lock: a text laid out meanwhile waits for
        // the list instead of making it a second time.
        QFontDatabase::families();
    });
}

void waitForFontsAhead()
{
    if (fontConfiguration().valid())
        fontConfiguration().wait();
}

namespace {

/// The modules the build puts beside the program.
constexpr const char *ProgramModules[] = {"pdf", "net", "camera"};

QString moduleFile(const char *module)
{
    return QStringLiteral("libovrelshop-%1.so").arg(QLatin1String(module));
}

void *openModule(const char *module)
{
    const std::lock_guard<std::mutex> lock(opening());
    static QHash<QByteArray, void *> opened;
    void *handle = opened.value(module);
    if (!handle) {
        const QString file = moduleFile(module);
        // Beside the program; the tests find it where the build put it.
        QString error;
        for (const QString &dir : {QCoreApplication::applicationDirPath(), QStringLiteral(OVREL_MODULE_DIR)}) {
            handle = open(QDir(dir).filePath(file));
            if (handle)
                break;
            error = QString::fromLocal8Bit(dlerror());
        }
        if (!handle)
            qFatal("Cannot load %s: %s", qPrintable(file), qPrintable(error));
        opened.insert(module, handle);
    }
    return handle;
}

} // namespace

void *lateModuleSymbol(const char *module, const char *name)
{
    return symbolOf(openModule(module), module, name);
}

QStringList programModuleFiles()
{
    QStringList files;
    for (const char *module : ProgramModules)
        files << moduleFile(module);
    return files;
}

void openProgramModules()
{
    for (const char *module : ProgramModules)
        openModule(module);
}
