#include "audit/widgets/FormPicture.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPixmap>
#include <QWidget>

namespace quernal {

bool SaveFormPicture(QWidget& form, const QString& pngPath)
{
    // A form that was never shown has not laid out its children yet.
    form.ensurePolished();
    if (form.layout())
        form.layout()->activate();
    QCoreApplication::processEvents();
    return form.grab().save(pngPath, "PNG");
}

} // namespace quernal
