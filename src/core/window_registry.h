#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace core {

// Creates the window (or runs the routine) it stands for and shows it modally; returns
// when the window has closed.
using WindowOpener = std::function<void()>;

// Which windows exist in this build: a window class name ("Txsd", "Tspbm") or the name of
// a routine that shows one ("ShowDBUpgrade") mapped to its opener. Windows register
// themselves when their library is linked into the program (JXC_REGISTER_WINDOW); a
// command whose window has not registered stays disabled and enables itself when the
// window registers. Names compare exactly.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    static WindowRegistry &instance();

    // Registers `opener` for `name`, replacing an earlier one, and announces it.
    void add(const QString &name, WindowOpener opener);
    // Forgets `name` (tests); announces it when it was registered.
    void remove(const QString &name);

    bool isRegistered(const QString &name) const;
    // The opener registered for `name`; empty when none.
    WindowOpener opener(const QString &name) const { return m_openers.value(name); }
    // Runs the opener of `name`; false (nothing shown) when none is registered.
    bool open(const QString &name) const;
    QStringList names() const;

Q_SIGNALS:
    void registered(const QString &name);
    void removed(const QString &name);

private:
    WindowRegistry() = default;
    QHash<QString, WindowOpener> m_openers;
};

inline WindowRegistry &windows()
{
    return WindowRegistry::instance();
}

// Registers a window while the program's static objects are built; see JXC_REGISTER_WINDOW.
struct WindowRegistration
{
    WindowRegistration(const char *name, WindowOpener opener);
};

} // namespace core

// Registers the window class `Name` with its opener, at namespace scope in the window's
// source file, e.g.
//     JXC_REGISTER_WINDOW(Txsd, [] { SalesWindow w; w.exec(); })
#define JXC_REGISTER_WINDOW(Name, ...)                                                   \
    static const core::WindowRegistration jxcWindowRegistration_##Name(#Name, __VA_ARGS__);
