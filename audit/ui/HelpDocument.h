#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

namespace quernal {

// The anchor of the help file's contents, where help opens unless a keyword names another.
inline constexpr const char* kHelpContentsAnchor = "contents";

// The anchors a loaded help document can be opened at, in document order.
QStringList HelpAnchors(const QTextDocument& document);

// The link targets of a loaded help document, as written in it ("#start", "file.html", ...).
QStringList HelpLinks(const QTextDocument& document);

// The anchor a help keyword opens: the anchor of that name whatever its case, else "contents".
QString AnchorForKeyword(const QStringList& anchors, const QString& keyword);

} // namespace quernal
