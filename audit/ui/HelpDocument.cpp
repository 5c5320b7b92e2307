/*
 * Walks the character formats of a loaded help document, block by block and fragment by fragment,
 * to list its anchor names and its link targets, and maps a help keyword onto that anchor list.
 * HelpAnchors and HelpLinks both read through ForEachFormat.
 */
#include "audit/ui/HelpDocument.h"

#include <QTextBlock>
#include <QTextDocument>

namespace quernal {

namespace {

// Every character format of the document, fragment by fragment, in document order.
template <class Visit>
void ForEachFormat(const QTextDocument& document, Visit visit)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            visit(it.fragment().charFormat());
    }
}

} // namespace

QStringList HelpAnchors(const QTextDocument& document)
{
    QStringList anchors;
    ForEachFormat(document, [&anchors](const QTextCharFormat& format) {
        for (const QString& name : format.anchorNames()) {
            // A name carried by several fragments is listed once, at its first place.
            if (!anchors.contains(name))
                anchors << name;
        }
    });
    return anchors;
}

QStringList HelpLinks(const QTextDocument& document)
{
    QStringList links;
    ForEachFormat(document, [&links](const QTextCharFormat& format) {
        const QString href = format.anchorHref();
        // Only a repeat of the link just before is dropped. For example, fragments "#a", "#a",
        // "#b", "#a" give "#a", "#b", "#a".
        if (!href.isEmpty() && (links.isEmpty() || links.back() != href))
            links << href;
    });
    return links;
}

QString AnchorForKeyword(const QStringList& anchors, const QString& keyword)
{
    const QString wanted = keyword.trimmed();
    for (const QString& anchor : anchors) {
        if (anchor.compare(wanted, Qt::CaseInsensitive) == 0)
            return anchor;
    }
    // No match gives the contents anchor, whether or not the document has one.
    return QString::fromLatin1(kHelpContentsAnchor);
}

} // namespace quernal
