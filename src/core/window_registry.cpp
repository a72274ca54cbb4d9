#include "core/window_registry.h"

namespace core {

WindowRegistry &WindowRegistry::instance()
{
    // Built on first use, so that registrations made while static objects are being
    // constructed find it whatever the order of the translation units.
    static WindowRegistry *registry = new WindowRegistry;
    return *registry;
}

void WindowRegistry::add(const QString &name, WindowOpener opener)
{
    if (name.isEmpty() || !opener)
        return;
    m_openers.insert(name, std::move(opener));
    Q_EMIT registered(name);
}

void WindowRegistry::remove(const QString &name)
{
    if (m_openers.remove(name) > 0)
        Q_EMIT removed(name);
}

bool WindowRegistry::isRegistered(const QString &name) const
{
    return m_openers.contains(name);
}

bool WindowRegistry::open(const QString &name) const
{
    const auto it = m_openers.constFind(name);
    if (it == m_openers.constEnd())
        return false;
    // A copy: the window may register or remove windows while it is open.
    const WindowOpener opener = it.value();
    opener();
    return true;
}

QStringList WindowRegistry::names() const
{
    QStringList out = m_openers.keys();
    out.sort();
    return out;
}

WindowRegistration::WindowRegistration(const char *name, WindowOpener opener)
{
    WindowRegistry::instance().add(QString::fromUtf8(name), std::move(opener));
}

} // namespace core
