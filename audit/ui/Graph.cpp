#include "audit/ui/Graph.h"

#include <QChart>

namespace quernal {

Graph::Graph(const char* name, const QString& title, QWidget* parent)
    : QChartView(new QChart, parent)
{
    setObjectName(name);
    chart()->setTitle(title);
    chart()->legend()->setVisible(false);
    setRenderHint(QPainter::Antialiasing);
}

QString Graph::title() const
{
    return chart()->title();
}

} // namespace quernal
