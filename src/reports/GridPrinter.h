#pragma once

#include "platform/ReportPainter.h"

#include <QImage>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemModel;

namespace reports {

/// The pictures of rows first .. first + count - 1, one per row in order (a
/// null picture for a row without one). Printing asks for them a batch at a
/// time, so a long list is never held with all its pictures.
using PictureBatch = std::function<QList<QImage>(int first, int count)>;

/// One printed column of a grid. On paper a text column is as wide as its
/// widest text; the rest column takes what the others leave of the page's
/// width, and gives way first where they do not fit.
struct PrintColumn {
    int source = 0;       ///< the model's column
    QString caption;
    double width = 100;   ///< the grid's pixels: a picture column's printed width
    Qt::Alignment align = Qt::AlignLeft;
    bool picture = false; ///< drawn from the picture batches, not as text
    bool rest = false;    ///< without one, the text column that needs the most room
};

/// What a grid prints: its columns as shown, the text of each cell, the
/// footer line and the rows' pictures.
struct PrintGrid {
    const QAbstractItemModel *model = nullptr;
    QList<PrintColumn> columns;
    std::function<QString(const QModelIndex &)> text;  ///< a cell as the grid shows it
    QStringList footer;  ///< one text per printed column; none printed when all are empty
    double rowHeightMm = 6;
    PictureBatch pictures;
    static constexpr int PictureBatchSize = 64;
};

/// The page geometry of every grid report: A4, margins 12.7 mm, page
/// header and footer 6.35 mm.
constexpr double GridMarginMm = 12.7;
constexpr double GridHeaderMm = 6.35;

/// The grid laid out as a document: the title and the column captions on
/// every page, one band per row, the footer line after the last row.
/// Shading greys the captions and the footer line. `documentTitle` names
/// the document (a PDF's title); the printed title when empty.
platform::Report gridReport(const PrintGrid &grid, const QString &title, QPageLayout::Orientation orientation,
                            bool shaded, const QString &documentTitle = QString());

} // namespace reports
