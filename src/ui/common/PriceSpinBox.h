#pragma once

#include <QDoubleSpinBox>

namespace ui {

/// A price editor: takes the currency's four decimals and shows two, or
/// three or four where the value holds them ("€ 0.73", "€ 0.7325").
class PriceSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit PriceSpinBox(QWidget *parent = nullptr);

    QString textFromValue(double value) const override;
};

} // namespace ui
