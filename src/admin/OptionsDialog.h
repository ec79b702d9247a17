#pragma once

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QPushButton;

namespace data {
class TMainData;
}

namespace admin {

/// What the options dialog changes in the main window at once.
struct OptionEffects {
    std::function<void(bool hidden)> menuBarHidden;  ///< "Hide Menu Bar" clicked
    std::function<void(bool hidden)> tabsHidden;     ///< "Hide Tabs " clicked
};

/// The session user's option flags, each stored when clicked, and the
/// forgetting of the remembered login.
class TdlgOptions : public QDialog
{
    Q_OBJECT

public:
    TdlgOptions(data::TMainData &md, const QString &editionCode, OptionEffects effects,
                QWidget *owner = nullptr);

    QPushButton *btnClearLogin = nullptr;
    QPushButton *btnOK = nullptr;
    /// The check box of a flag position; nullptr for positions without one.
    QCheckBox *box(int position) const { return m_boxes.value(position); }

public slots:
    void btnClearLoginClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void boxClicked(int position, bool checked);

    data::TMainData &m_md;
    QString m_editionCode;
    OptionEffects m_effects;
    QHash<int, QCheckBox *> m_boxes;
};

/// Shows the options dialog of the logged-in user (the data module's qryUsers).
void ShowOptionsDialog(QWidget *AOwner, const QString &editionCode, const OptionEffects &effects);

} // namespace admin
