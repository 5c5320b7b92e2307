#pragma once

#include <QChartView>

namespace quernal {

// One graph control of the summary page: a chart with its title and, once the graphs are
// computed, one data set.
class Graph : public QChartView {
    Q_OBJECT
public:
    Graph(const char* name, const QString& title, QWidget* parent = nullptr);
    QString title() const;
};

} // namespace quernal
