#pragma once

#include <QWidget>

#include <vector>

namespace kv {

// A line plot of two rates over the last few minutes, one sample a second:
// the team's total and the selected radio's.
class RateChart : public QWidget
{
    Q_OBJECT

public:
    static constexpr int SAMPLES = 300;

    explicit RateChart(QWidget *parent = nullptr);

    // Appends one second's rates in bytes per second; the selected radio's
    // is left out while no radio is selected.
    void addSample(double total, double selected);
    // Starts the selected radio's line again, under a new name (empty: none).
    void setSelectedName(const QString &name);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A fixed ring of samples; NaN marks a second without one.
    class Series
    {
    public:
        Series();
        void add(double value);
        void clear();
        double at(int age) const; // age 0 is the newest sample
        double max() const;

    private:
        std::vector<double> _values;
        int _newest = 0;
    };

    Series _total;
    Series _selected;
    QString _selectedName;
};

} // namespace kv
