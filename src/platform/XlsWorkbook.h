#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>
#include <vector>

namespace platform {

/// One worksheet of an XlsWorkbook. Rows and columns count from 0 (A1 is
/// row 0, column 0).
class XlsSheet
{
public:
    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    /// The most characters a cell shows in Excel; longer texts are cut there.
    static constexpr int MaxTextLength = 32767;

    explicit XlsSheet(const QString &name) : m_name(name) {}

    QString name() const { return m_name; }

    /// Cells outside the sheet's grid are ignored. An empty text clears the cell.
    void setText(int row, int column, const QString &text);
    /// An empty number format is General; any other is Excel's format text
    /// ("#,##0.00").
    void setNumber(int row, int column, double value, const QString &numberFormat = QString());
    /// Width in characters of the default font (Excel's column width units).
    void setColumnWidth(int column, double characters);
    /// Height in points.
    void setRowHeight(int row, double points);
    void selectCell(int row, int column);

    /// Places a picture at its own size with its top left corner in the
    /// cell. A JPEG is kept byte for byte, a PNG too; any other picture Qt
    /// reads is stored as PNG. False when the bytes are no picture.
    bool addPicture(int row, int column, const QByteArray &imageBytes);

    struct Cell {
        bool isNumber = false;
        double number = 0;
        QString text;
        QString format;  ///< a number's format; empty for General
    };
    struct Picture {
        int row = 0;
        int column = 0;
        bool jpeg = false;   ///< else PNG
        QByteArray bytes;
        int widthPixels = 0;
        int heightPixels = 0;
    };

    /// Cells keyed by row * MaxColumns + column, so they iterate in the
    /// order the file holds them.
    const QMap<qint64, Cell> &cells() const { return m_cells; }
    const QMap<int, int> &columnWidths() const { return m_columnWidths; }  ///< 1/256 characters
    const QMap<int, int> &rowHeights() const { return m_rowHeights; }      ///< twips
    int selectedRow() const { return m_selectedRow; }
    int selectedColumn() const { return m_selectedColumn; }
    const std::vector<Picture> &pictures() const { return m_pictures; }

private:
    QString m_name;
    QMap<qint64, Cell> m_cells;
    QMap<int, int> m_columnWidths;
    QMap<int, int> m_rowHeights;
    int m_selectedRow = 0;
    int m_selectedColumn = 0;
    std::vector<Picture> m_pictures;
};

/// A workbook in the Excel 97-2003 format (.xls): a compound file holding
/// one BIFF8 "Workbook" stream with shared strings, column widths, row
/// heights, a selected cell per sheet and pictures drawn at a cell. Written
/// by our own code because no library on the platform writes this format.
class XlsWorkbook
{
public:
    XlsWorkbook();
    ~XlsWorkbook();
    XlsWorkbook(const XlsWorkbook &) = delete;
    XlsWorkbook &operator=(const XlsWorkbook &) = delete;

    /// Adds a sheet; its name is cut to the 31 characters a sheet name holds.
    XlsSheet &addSheet(const QString &name);

    /// The BIFF8 "Workbook" stream alone.
    QByteArray workbookStream() const;
    /// The whole file: the stream in its compound file.
    QByteArray toBytes() const;
    /// Writes the file, replacing an existing one, all or nothing. False
    /// with the reason in `error`.
    bool save(const QString &fileName, QString *error = nullptr) const;

private:
    std::vector<std::unique_ptr<XlsSheet>> m_sheets;
};

/// Puts one stream named `streamName` into a compound file of 512-byte
/// sectors, with DIFAT sectors when the allocation table outgrows the header.
QByteArray compoundFile(const QString &streamName, const QByteArray &stream);

} // namespace platform
