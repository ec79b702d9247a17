#pragma once

#include <QStringList>

/// A shared library opened on its first use instead of at the program's
/// start. What only later screens need (the database client library and the
/// TLS libraries behind it, the workbook writer, the barcode encoder, the PDF
/// and network libraries) stays out of the start, which has only the login
/// form to show.
class LateLibrary
{
public:
    /// soname: the name the dynamic loader knows the library by.
    explicit constexpr LateLibrary(const char *soname) : m_soname(soname) {}

    /// The address of a function of the library, opening it on the first
    /// call. A library or function that cannot be found ends the program,
    /// as the dynamic loader would have at the start.
    void *symbol(const char *name);

private:
    const char *m_soname;
    void *m_handle = nullptr;
};

/// Starts loading the database driver and the client library behind it on a
/// side thread, so that the connection made after the login form is drawn
/// finds them loaded. Nothing happens when the driver is not where Qt keeps
/// its plugins; the connection then loads it as before.
void loadDatabaseClientAhead();

/// Starts reading the font configuration (its files and caches, about 10 ms)
/// on a side thread; called before the application is made, which it
/// overlaps. The first text laid out would otherwise read it on the window's
/// thread. Nothing happens without fontconfig.
void loadFontsAhead();
/// Once the application is made: Qt's list of the fonts is filled on a side
/// thread as soon as the configuration is read.
void listFontsAhead();
/// Waits until the font configuration is read; called before the first text
/// is laid out, so that the window's thread does not read it a second time.
void waitForFontsAhead();

/// The address of a function of one of the program's own modules
/// (libovrelshop-NAME.so beside the program), opening the module on the first
/// call; ends the program, as LateLibrary does, when it cannot be found.
void *lateModuleSymbol(const char *module, const char *name);

/// The file names of the program's own modules, as they lie beside it.
QStringList programModuleFiles();

/// Opens every module of the program that is not open yet. An update calls
/// it before it replaces them: the running program goes on with the modules
/// of its own release.
void openProgramModules();

/// lateModuleSymbol() as a function pointer of type F.
template <typename F>
F lateModuleFunction(const char *module, const char *name)
{
    return reinterpret_cast<F>(lateModuleSymbol(module, name));
}
