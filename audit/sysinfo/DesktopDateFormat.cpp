/*
 * Finds the date locale name in the environment, falling back to "C" when none is set, and asks
 * QLocale for that locale's long date format.
 */
#include "audit/sysinfo/DesktopDateFormat.h"

#include <QLocale>

#include <cstdlib>

namespace quernal {

namespace {

std::string DateLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "C";
}

} // namespace

std::string DesktopLongDateFormat()
{
    return QLocale(QString::fromStdString(DateLocaleName())).dateFormat(QLocale::LongFormat).toStdString();
}

} // namespace quernal
