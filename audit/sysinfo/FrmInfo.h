#pragma once

#include "audit/sysinfo/FrmInfoTexts.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace quernal {

// "File Information": the icon, name, folder, short path and fixed version record of a file.
class FrmInfo : public QDialog {
    Q_OBJECT
public:
    FrmInfo(FileInformationTexts texts, QWidget* parent = nullptr);

    // The short path, lower-cased, as the dialog shows it.
    const QString& DOSPath() const { return m_dosPath; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    FileInformationTexts m_texts;
    QString m_dosPath;
};

// The dialog for the file at the real path, ready to be shown; or, for a file without a
// version resource, the message "No File Information available!" and no dialog.
std::unique_ptr<FrmInfo> PrepareFileInfo(const std::string& realPath, QWidget* parent = nullptr);

// Shows the file's dialog modally, or the message when the file has no version resource.
void ShowFileInfo(const std::string& realPath, QWidget* parent = nullptr);

} // namespace quernal
