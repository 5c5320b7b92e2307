/*
 * Finds icons for processes in the Qt icon theme and sets up a theme when the platform names none.
 * ExeIcons looks up the executable's file name in the theme, then its lowercase form, and falls
 * back to a generic icon chosen at construction. Each result, fallback included, is cached by
 * name, so a later theme change does not reach names already looked up; UseDesktopIconTheme
 * therefore has to run before the first lookup.
 */
#include "viewer/ui/ExeIcons.h"

#include <QApplication>
#include <QDir>
#include <QStyle>

namespace tasklens {

ExeIcons::ExeIcons()
    : m_generic(QIcon::fromTheme("application-x-executable"))
{
    // Without a themed executable icon, the style's plain file icon is the fallback.
    if (m_generic.isNull())
        m_generic = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

QIcon ExeIcons::IconFor(const QString& executable)
{
    // Only the part after the last slash names the icon: "/usr/bin/Firefox" gives "Firefox".
    const QString name = executable.section('/', -1);
    const auto cached = m_byName.constFind(name);
    if (cached != m_byName.constEnd())
        return *cached;
    QIcon icon = name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
    // The lowercase form is tried only when it differs, saving a second lookup.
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
    // A theme named by the platform is kept; only an empty name or bare hicolor leads to the
    // search below.
    if (!theme.isEmpty() && theme != "hicolor")
        return;
    // The desktop's own platform theme knows the icon folders; without it, the XDG data
    // folders name them.
    QStringList searchPaths = QIcon::themeSearchPaths();
    // An unset XDG_DATA_DIRS falls back to the usual two shared folders.
    QStringList dataFolders = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS")).split(':', Qt::SkipEmptyParts);
    if (dataFolders.isEmpty())
        dataFolders = {"/usr/local/share", "/usr/share"};
    const QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // The user's data folder goes first, so its icons come before the shared ones.
    dataFolders.prepend(dataHome.isEmpty() ? QDir::homePath() + "/.local/share" : dataHome);
    for (const QString& folder : dataFolders) {
        const QString icons = folder + "/icons";
        if (!searchPaths.contains(icons) && QDir(icons).exists())
            searchPaths.append(icons);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    for (const QString& folder : searchPaths) {
        // Adwaita is chosen when any search path holds it; otherwise the theme name stays as it
        // was.
        if (QDir(folder + "/Adwaita").exists()) {
            QIcon::setThemeName("Adwaita");
            break;
        }
    }
    // Icons missing from the chosen theme are then looked up in hicolor.
    QIcon::setFallbackThemeName("hicolor");
}

} // namespace tasklens
