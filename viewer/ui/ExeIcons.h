#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

namespace tasklens {

// Icons of processes: the icon theme's entry named after the executable, else the generic
// executable icon. Looked up once per executable name.
class ExeIcons {
public:
    ExeIcons();
    QIcon IconFor(const QString& executable);

private:
    QHash<QString, QIcon> m_byName;
    QIcon m_generic;
};

// Without a desktop the platform names no icon theme and no icon folders; the XDG data
// folders and the common desktop theme then serve, so that executables still find their icons.
void UseDesktopIconTheme();

} // namespace tasklens
