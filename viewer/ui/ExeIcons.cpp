#include "viewer/ui/ExeIcons.h"

#include <QApplication>
#include <QDir>
#include <QStyle>

namespace tasklens {

ExeIcons::ExeIcons()
    : m_generic(QIcon::fromTheme("application-x-executable"))
{
    if (m_generic.isNull())
        m_generic = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QIcon ExeIcons::IconFor(const QString& executable)
{
    const QString name = executable.section('/', -1);
    const auto cached = m_byName.constFind(name);
    if (cached != m_byName.constEnd())
        return *cached;
    QIcon icon = name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
    if (icon.isNull() && name != name.toLower())
        icon = QIcon::fromTheme(name.toLower());
    if (icon.isNull())
        icon = m_generic;
    m_byName.insert(name, icon);
    return icon;
}

void UseDesktopIconTheme()
{
    const QString theme = QIcon::themeName();
    if ((theme.isEmpty() || theme == "hicolor") && QDir("/usr/share/icons/Adwaita").exists())
        QIcon::setThemeName("Adwaita");
}

} // namespace tasklens
