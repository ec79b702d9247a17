/*
 * Builds a four-tab frame for editing special tables held by the main data module: SKU
 * conversions, order types with their e-mail button colour and logo, external supplier SKUs, and
 * composite products with their parts. Every grid comes from grid(), which wraps the dataset's
 * shared model in CaptionedFields for captions and readable values, gives it a FieldDelegate for
 * editing, and keeps the focused row and the dataset's current row in step. Initialize has to run
 * before use: it opens the datasets, hides what a shop lacks and fills the SKU boxes. Dataset work
 * in the handlers runs through guarded, whose bool result says whether it went through, and
 * TabSheetClosing posts pending edits before the tab may close.
 */
#include "reports/SpecialTablesFrame.h"

#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "reports/SpecialTablesLogic.h"
#include "ui/common/LimitedEditors.h"

#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace reports {

namespace {

// Field names that get special display and editing: two letter-code fields shown and chosen by
// caption, and a flag shown as (Logo).
const QString exportField = QStringLiteral("export");
const QString frequencyField = QStringLiteral("frequentie");
const QString pictureField = QStringLiteral("has_confirmationimage");

// Matched without regard to case; null for any other field, which tells callers to fall back to
// the normal display and editor.
const QList<LetterCaption> *lettersOf(const QString &field)
{
    if (field.compare(exportField, Qt::CaseInsensitive) == 0)
        return &exportTypes();
    if (field.compare(frequencyField, Qt::CaseInsensitive) == 0)
        return &frequencies();
    return nullptr;
}

/// Cell editors of the special tables: letter fields choose by caption,
/// text fields take no more characters than their column holds.
class FieldDelegate : public QStyledItemDelegate
{
public:
    // The dataset supplies field names and widths, and the proxy maps view indexes back to dataset
    // columns, because the view's model is the proxy.
    FieldDelegate(data::Dataset *dataset, CaptionedFields *fields, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_dataset(dataset)
        , m_fields(fields)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The view index is mapped to the source column to learn which field the cell holds.
        const QString field = m_dataset->fieldName(m_fields->mapToSource(index).column());
        if (const QList<LetterCaption> *letters = lettersOf(field)) {
            auto *box = new QComboBox(parent);
            // The first entry, empty and with empty data, stands for no letter, so a null value
            // can be shown and chosen.
            box->addItem(QString(), QString());
            for (const LetterCaption &entry : *letters)
                box->addItem(entry.caption, entry.letter);
            return box;
        }
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            // columnWidth gives the field's size in characters; a width of 0 or less leaves the
            // line editor unlimited.
            const int width = m_dataset->columnWidth(field);
            if (width > 0)
                ui::limitCharacters(line, width);
        }
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // findData gives -1 for a letter not in the list, and max turns that into the blank
            // entry 0.
            box->setCurrentIndex(std::max(0, box->findData(index.data(Qt::EditRole).toString())));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            const QString letter = box->currentData().toString();
            // The blank entry stores a null string rather than an empty one, so the field reads as
            // null, which CaptionedFields then shows as empty.
            model->setData(index, letter.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(letter));
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    data::Dataset *m_dataset;
    CaptionedFields *m_fields;
};

/// Writes the row a grid is editing, if any.
void postPending(data::Dataset *dataset)
{
    // Posts only in Edit or Insert, so calling it on a browsing dataset does nothing.
    if (dataset->state() == data::Dataset::State::Edit || dataset->state() == data::Dataset::State::Insert)
        dataset->post();
}

// The fixed explanation shown read-only beside the composite product grids.
QString memoText()
{
    return QStringLiteral(
        "Voor Samengestelde producten geld het volgende :\n\n"
        "- Samengesteld SKU nummer en zijn onderdelen moeten al bestaan voor ze hier worden toegekend aan elkaar.\n\n"
        "- Bij leveringen word eerst de eventuele voorraad van het samengestelde productaangesproken alvorens het "
        "uit de stuklijst word opgebouwd.\n\n"
        "- Alleen de SKUs en aantallen worden hier bepaald, de rest in het producten scherm.\n\n"
        "- Een samengesteld product word verwijderd door alle onderdelen ervan te verwijderen. Dit gooit geen "
        "producten weg enkel de samenstelling !");
}

// A 16 by 12 pixel sample filled with the colour and outlined in black so that light colours stay
// visible; 15 and 11 keep the outline inside the pixmap.
QPixmap swatch(const QColor &colour)
{
    QPixmap p(16, 12);
    p.fill(colour);
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 15, 11);
    return p;
}

} // namespace

CaptionedFields::CaptionedFields(data::Dataset *dataset, QList<Field> fields, QObject *parent)
    : QIdentityProxyModel(parent)
    , m_dataset(dataset)
    , m_fields(std::move(fields))
{
}

// One entry per listed field, in list order; a field the dataset lacks gives a negative index,
// which arrange skips.
QList<int> CaptionedFields::sourceColumns() const
{
    QList<int> columns;
    for (const Field &f : m_fields)
        columns << m_dataset->fieldIndex(f.name);
    return columns;
}

// Asks the dataset directly, since the identity proxy keeps the source's column numbers.
int CaptionedFields::columnOf(const QString &field) const
{
    return m_dataset->fieldIndex(field);
}

QVariant CaptionedFields::data(const QModelIndex &index, int role) const
{
    // Only the display role is changed; the edit role still yields the stored letter or flag,
    // which the delegate reads.
    if (role == Qt::DisplayRole && index.isValid()) {
        const QString field = m_dataset->fieldName(index.column());
        const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
        if (const QList<LetterCaption> *letters = lettersOf(field))
            return value.isNull() ? QVariant() : QVariant(captionOf(*letters, value.toString()));
        // Compared with exact case, unlike the letter fields found by lettersOf.
        if (field == pictureField)
            return value.toBool() ? QStringLiteral("(Logo)") : QString();
    }
    return QIdentityProxyModel::data(index, role);
}

QVariant CaptionedFields::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A listed field's caption replaces the horizontal header, matched without regard to case; all
    // other headers come from the source.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const QString field = m_dataset->fieldName(section);
        for (const Field &f : m_fields)
            if (f.name.compare(field, Qt::CaseInsensitive) == 0)
                return f.caption;
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

// Delegates to the main constructor with the application's main data instance.
TfrmSKUConversion::TfrmSKUConversion(QWidget *parent)
    : TfrmSKUConversion(*data::TMainData::instance(), parent)
{
}

TfrmSKUConversion::TfrmSKUConversion(data::TMainData &md, QWidget *parent)
    : TfrmQelFrame(parent)
    , m_md(md)
{
    setObjectName(QStringLiteral("frmSKUConversion"));
    // The dialogs sit in replaceable function members; when one is empty, colourChosen treats it
    // as a cancel and the Load button does nothing.
    chooseColour = [this](const QColor &current) {
        return QColorDialog::getColor(current, this, QStringLiteral("Kleur Knop in email"));
    };
    chooseLogoFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Logo"), QString(),
                                            QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"));
    };

    // All four pages are built before any tab is added, and each page's grid is made during its
    // build.
    PageControlConversion = new QTabWidget(this);
    PageControlConversion->setObjectName(QStringLiteral("PageControlConversion"));
    TabSKUConversie = buildConversionPage();
    TabOrdertype = buildOrdertypePage();
    TabExternal = buildExternalPage();
    TabSamengesteld = buildCompositePage();
    PageControlConversion->addTab(TabSKUConversie, QStringLiteral("SKU Conversie"));
    PageControlConversion->addTab(TabOrdertype, QStringLiteral("Ordertype"));
    PageControlConversion->addTab(TabExternal, QStringLiteral("External Supplier"));
    PageControlConversion->addTab(TabSamengesteld, QStringLiteral("Samengestelde producten"));
    // Connected after the tabs are added, so adding the first tab does not start
    // compositePageEntered.
    connect(PageControlConversion, &QTabWidget::currentChanged, this, [this](int page) {
        // Entering the composite page reopens or requeries both composite datasets, so the grids
        // show the tables as they are now.
        if (PageControlConversion->widget(page) == TabSamengesteld)
            compositePageEntered();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControlConversion, 1);
    layout->addSpacing(40);  // the Back button's corner
}

TfrmSKUConversion::~TfrmSKUConversion() = default;

QTableView *TfrmSKUConversion::grid(const QString &name, data::Dataset *dataset,
                                    const QList<CaptionedFields::Field> &fields)
{
    // The model comes from the main data by the dataset's name, and guardModel is applied to it
    // before the proxy wraps it.
    data::DatasetModel *source = m_md.source(dataset->name());
    guardModel(source);
    // The proxy belongs to the frame and the delegate to the view, so both live as long as their
    // grid.
    auto *captions = new CaptionedFields(dataset, fields, this);
    captions->setSourceModel(source);
    auto *view = new QTableView(this);
    view->setObjectName(name);
    view->setModel(captions);
    view->setItemDelegate(new FieldDelegate(dataset, captions, view));
    // Single row selection matches the dataset's one current row.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->hide();
    // Each row is one text line plus 8 pixels, matching the word wrap turned off below.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->setWordWrap(false);
    view->horizontalHeader()->setStretchLastSection(true);
    // AnyKeyPressed lets typing start editing the focused cell at once.
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);

    // Only the listed fields, in their order; the columns are known once the
    // dataset is open, so this runs again at every reset.
    auto arrange = [view, captions] {
        const QList<int> wanted = captions->sourceColumns();
        QHeaderView *header = view->horizontalHeader();
        for (int c = 0; c < captions->columnCount(); ++c)
            view->setColumnHidden(c, !wanted.contains(c));
        for (int i = 0; i < wanted.size(); ++i)
            if (wanted[i] >= 0)
                header->moveSection(header->visualIndex(wanted[i]), i);
        // Small tables: every column as wide as its widest text, within reason.
        view->resizeColumnsToContents();
        // Only listed columns are capped at 260 pixels after fitting to their contents.
        for (int c : wanted)
            if (c >= 0 && view->columnWidth(c) > 260)
                view->setColumnWidth(c, 260);
    };
    connect(captions, &QAbstractItemModel::modelReset, view, arrange);
    connect(captions, &QAbstractItemModel::layoutChanged, view, arrange);
    // The first call covers a dataset that is already open when the grid is built.
    arrange();

    // The grid's focused row is the dataset's current row, both ways; moving
    // to another row posts the one edited.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [dataset, source](const QModelIndex &current) {
                // Comparing with recNo keeps a row change the dataset caused itself from being
                // sent back to it.
                if (current.isValid() && current.row() != dataset->recNo())
                    source->setCurrentRow(current.row());
            });
    connect(source, &data::DatasetModel::currentRowChanged, view, [view, captions](int row) {
        // A negative row, no current record, leaves the selection alone, and an equal row is
        // skipped so the two handlers do not feed each other.
        if (row >= 0 && view->currentIndex().row() != row) {
            // Keeps the column the user was on, or column 0 when no cell is current.
            const QModelIndex at = captions->index(row, std::max(0, view->currentIndex().column()));
            view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect
                                                            | QItemSelectionModel::Rows);
        }
    });
    return view;
}

QWidget *TfrmSKUConversion::buildConversionPage()
{
    auto *page = new QWidget(this);
    GridSKUConversie = grid(QStringLiteral("GridSKUConversie"), m_md.dbSKUConversie,
                            {{QStringLiteral("OrigSKU"), QStringLiteral("Oginele sku c.q. DisActie")},
                             {QStringLiteral("NewSKU"), QStringLiteral("SKU te gebruiken")},
                             {QStringLiteral("Shipper"), QStringLiteral("Shipper")}});
    btnConversieAdd = new QPushButton(QStringLiteral("Toevoegen"), page);
    btnConversieAdd->setObjectName(QStringLiteral("btnConversieAdd"));
    btnConversieSave = new QPushButton(QStringLiteral("Opslaan (voor de zekerheid als je niet van regel wisselt)"), page);
    btnConversieSave->setObjectName(QStringLiteral("btnConversieSave"));
    btnConversieDelete = new QPushButton(QStringLiteral("Verwijder"), page);
    btnConversieDelete->setObjectName(QStringLiteral("btnConversieDelete"));
    connect(btnConversieAdd, &QPushButton::clicked, this, [this] {
        // The append runs inside guarded, so a failure ends there; focus moves to the grid either
        // way, ready for typing in the new row.
        guarded([this] { m_md.dbSKUConversie->append(); });
        GridSKUConversie->setFocus();
    });
    // Save posts the edited row and moves on, as leaving the row would.
    connect(btnConversieSave, &QPushButton::clicked, this, [this] { moveToNext(m_md.dbSKUConversie); });
    connect(btnConversieDelete, &QPushButton::clicked, this, [this] {
        guarded([this] { m_md.dbSKUConversie->deleteRecord(); });
    });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnConversieAdd);
    buttons->addWidget(btnConversieSave);
    buttons->addWidget(btnConversieDelete);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(GridSKUConversie, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget *TfrmSKUConversion::buildOrdertypePage()
{
    auto *page = new QWidget(this);
    data::Dataset *wardex = m_md.dbWardexSKU;
    GridWardex = grid(QStringLiteral("GridWardex"), wardex,
                      {{QStringLiteral("product_sku"), QStringLiteral("SKU customer / Title")},
                       {QStringLiteral("wardex_sku"), QStringLiteral("SKU in Wardex / Ordertype")},
                       {pictureField, QStringLiteral("confirmationimage")},
                       {QStringLiteral("shopurl"), QStringLiteral("shopurl")},
                       {QStringLiteral("reply"), QStringLiteral("Reply Email Address")}});
    btnWardexAdd = new QPushButton(QStringLiteral("Add"), page);
    btnWardexAdd->setObjectName(QStringLiteral("btnWardexAdd"));
    btnWardexSave = new QPushButton(QStringLiteral("Save  (only needed if you don't change to a different line)"), page);
    btnWardexSave->setObjectName(QStringLiteral("btnWardexSave"));
    btnWardexDelete = new QPushButton(QStringLiteral("Remove"), page);
    btnWardexDelete->setObjectName(QStringLiteral("btnWardexDelete"));
    connect(btnWardexAdd, &QPushButton::clicked, this, [this] {
        guarded([this] { m_md.dbWardexSKU->append(); });
        GridWardex->setFocus();
    });
    connect(btnWardexSave, &QPushButton::clicked, this, [this] { moveToNext(m_md.dbWardexSKU); });
    connect(btnWardexDelete, &QPushButton::clicked, this, [this] {
        guarded([this] { m_md.dbWardexSKU->deleteRecord(); });
    });

    ColourEdit = new QComboBox(page);
    ColourEdit->setObjectName(QStringLiteral("ColourEdit"));
    ColourEdit->setMaxVisibleItems(15);
    ColourEdit->setAccessibleName(QStringLiteral("Kleur Knop in email"));
    ColourEdit->setMinimumContentsLength(12);
    // Entry 0 stays blank here; showWardexRow uses it for no colour or for a stored colour with no
    // HTML name.
    ColourEdit->addItem(QString());
    for (const NamedColour &c : htmlColours())
        ColourEdit->addItem(QIcon(swatch(c.colour)), c.name, windowsColour(c.colour));
    // Custom... has no data, which is how colourChosen tells it from a named colour.
    ColourEdit->addItem(QStringLiteral("Custom..."));
    ColourValue = new QLabel(page);
    ColourValue->setObjectName(QStringLiteral("ColourValue"));
    // activated fires only when the user picks an entry, not when showWardexRow sets the current
    // index.
    connect(ColourEdit, &QComboBox::activated, this, &TfrmSKUConversion::colourChosen);

    LogoImage = new QLabel(page);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setAccessibleName(QStringLiteral("Logo"));
    LogoImage->setFixedSize(200, 120);
    LogoImage->setFrameShape(QFrame::Box);
    LogoImage->setAlignment(Qt::AlignCenter);
    // Click focus lets the label receive the Delete key, which eventFilter turns into clearing the
    // logo.
    LogoImage->setFocusPolicy(Qt::ClickFocus);
    LogoImage->installEventFilter(this);
    LogoImage->setToolTip(QStringLiteral("Delete empties the logo"));
    btnLoadLogo = new QPushButton(QStringLiteral("Load..."), page);
    btnLoadLogo->setObjectName(QStringLiteral("btnLoadLogo"));
    connect(btnLoadLogo, &QPushButton::clicked, this, [this] {
        const QString file = chooseLogoFile ? chooseLogoFile() : QString();
        if (!file.isEmpty())
            loadLogo(file);
    });

    // The colour and logo panel follows the dataset's current row and is redrawn after every
    // reset.
    connect(m_md.source(wardex->name()), &data::DatasetModel::currentRowChanged, this, [this] { showWardexRow(); });
    connect(m_md.source(wardex->name()), &QAbstractItemModel::modelReset, this, [this] { showWardexRow(); });

    auto *side = new QGridLayout;
    side->addWidget(new QLabel(QStringLiteral("Kleur Knop in email"), page), 0, 0);
    side->addWidget(ColourEdit, 1, 0);
    side->addWidget(ColourValue, 1, 1);
    side->addWidget(new QLabel(QStringLiteral("Logo"), page), 2, 0);
    side->addWidget(LogoImage, 3, 0, 1, 2);
    side->addWidget(btnLoadLogo, 4, 0);
    side->setRowStretch(5, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnWardexAdd);
    buttons->addWidget(btnWardexSave);
    buttons->addWidget(btnWardexDelete);
    buttons->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(GridWardex, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget *TfrmSKUConversion::buildExternalPage()
{
    auto *page = new QWidget(this);
    GridExternal = grid(QStringLiteral("GridExternal"), m_md.dbSKUExternal,
                        {{QStringLiteral("product_sku"), QStringLiteral("SKU")},
                         {QStringLiteral("external_sku"), QStringLiteral("SKU 3rd party")},
                         {QStringLiteral("product_name"), QStringLiteral("Product name")},
                         {QStringLiteral("email"), QStringLiteral("email")},
                         {QStringLiteral("emailcc"), QStringLiteral("email CC")},
                         {exportField, QStringLiteral("Type")},
                         {QStringLiteral("sftp"), QStringLiteral("sFTP Account")},
                         {frequencyField, QStringLiteral("Frequency")},
                         {QStringLiteral("vrijveld1"), QStringLiteral("Vrijveld")}});
    btnAddExternal = new QPushButton(QStringLiteral("Add External SKU"), page);
    btnAddExternal->setObjectName(QStringLiteral("btnAddExternal"));
    btnRemoveExternal = new QPushButton(QStringLiteral("Remove External SKU"), page);
    btnRemoveExternal->setObjectName(QStringLiteral("btnRemoveExternal"));
    btnSaveExternal = new QPushButton(QStringLiteral("Save changes (only needed if you don't change to a different line)"),
                                      page);
    btnSaveExternal->setObjectName(QStringLiteral("btnSaveExternal"));
    FilterEdit = new QLineEdit(page);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setAccessibleName(QStringLiteral("Filter :"));
    // The filter text is cut at 64 characters.
    ui::limitCharacters(FilterEdit, 64);
    FilterTimer = new QTimer(this);
    FilterTimer->setObjectName(QStringLiteral("FilterTimer"));
    // The single-shot 300 ms timer restarts on every keystroke, so applyFilter runs once typing
    // pauses.
    FilterTimer->setSingleShot(true);
    FilterTimer->setInterval(300);
    connect(FilterEdit, &QLineEdit::textChanged, FilterTimer, qOverload<>(&QTimer::start));
    connect(FilterTimer, &QTimer::timeout, this, &TfrmSKUConversion::applyFilter);
    connect(btnAddExternal, &QPushButton::clicked, this, &TfrmSKUConversion::btnAddExternalClick);
    connect(btnRemoveExternal, &QPushButton::clicked, this, &TfrmSKUConversion::btnRemoveExternalClick);
    connect(btnSaveExternal, &QPushButton::clicked, this, &TfrmSKUConversion::btnSaveExternalClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAddExternal);
    buttons->addWidget(btnRemoveExternal);
    buttons->addWidget(btnSaveExternal);
    buttons->addStretch(1);
    auto *filterLabel = new QLabel(QStringLiteral("Filter :"), page);
    filterLabel->setBuddy(FilterEdit);
    buttons->addWidget(filterLabel);
    buttons->addWidget(FilterEdit);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(GridExternal, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget *TfrmSKUConversion::buildCompositePage()
{
    auto *page = new QWidget(this);
    GridBom = grid(QStringLiteral("GridBom"), m_md.QryBom,
                   {{QStringLiteral("BOMSKU"), QStringLiteral("Samengestelde SKU")},
                    {QStringLiteral("Product_name"), QStringLiteral("Beschrijving")}});
    // Composite rows are not edited in this grid; they come from part rows added with the buttons
    // below.
    GridBom->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridBomParts = grid(QStringLiteral("GridBomParts"), m_md.QryBomParts,
                        {{QStringLiteral("BOMSKU"), QStringLiteral("BOMSKU")},
                         {QStringLiteral("SKU"), QStringLiteral("SKU")},
                         {QStringLiteral("COUNT"), QStringLiteral("Aantal")}});

    auto skuBox = [page](const QString &name) {
        auto *box = new QComboBox(page);
        box->setObjectName(name);
        box->setEditable(true);
        // NoInsert keeps typed text out of the list; chosenSku resolves the text to a SKU instead.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumContentsLength(28);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // 20,000 SKUs: the list filters as the user types.
        box->completer()->setFilterMode(Qt::MatchContains);
        box->completer()->setCompletionMode(QCompleter::PopupCompletion);
        return box;
    };
    SamengesteldEdit = skuBox(QStringLiteral("SamengesteldEdit"));
    SamengesteldEdit->setAccessibleName(QStringLiteral("Samengesteld artikel"));
    OnderDeelEdit = skuBox(QStringLiteral("OnderDeelEdit"));
    OnderDeelEdit->setAccessibleName(QStringLiteral("Onderdeel"));
    AantalEdit = new QSpinBox(page);
    AantalEdit->setObjectName(QStringLiteral("AantalEdit"));
    // The count starts at 1, so a part always gets a positive quantity.
    AantalEdit->setRange(1, 999999);
    AantalEdit->setValue(1);
    btnAddComposite = new QPushButton(QStringLiteral("Voeg Samengesteld Artikel toe"), page);
    btnAddComposite->setObjectName(QStringLiteral("btnAddComposite"));
    btnAddPart = new QPushButton(QStringLiteral("Voeg onderdeel aan samengesteld artikel toe"), page);
    btnAddPart->setObjectName(QStringLiteral("btnAddPart"));
    btnRemovePart = new QPushButton(QStringLiteral("Verwijder onderdeel uit samengesteld artikel"), page);
    btnRemovePart->setObjectName(QStringLiteral("btnRemovePart"));
    BomMemo = new QPlainTextEdit(page);
    BomMemo->setObjectName(QStringLiteral("BomMemo"));
    BomMemo->setReadOnly(true);
    BomMemo->setPlainText(memoText());
    BomMemo->setMaximumWidth(320);
    connect(btnAddComposite, &QPushButton::clicked, this, &TfrmSKUConversion::btnAddCompositeClick);
    connect(btnAddPart, &QPushButton::clicked, this, &TfrmSKUConversion::btnAddPartClick);
    connect(btnRemovePart, &QPushButton::clicked, this, &TfrmSKUConversion::btnRemovePartClick);

    auto *boxes = new QGridLayout;
    boxes->addWidget(new QLabel(QStringLiteral("Samengesteld artikel"), page), 0, 0);
    boxes->addWidget(SamengesteldEdit, 1, 0);
    boxes->addWidget(new QLabel(QStringLiteral("Onderdeel"), page), 0, 1);
    boxes->addWidget(OnderDeelEdit, 1, 1);
    auto *countLabel = new QLabel(QStringLiteral("Aantal"), page);
    countLabel->setBuddy(AantalEdit);
    boxes->addWidget(countLabel, 0, 2);
    boxes->addWidget(AantalEdit, 1, 2);
    boxes->addWidget(btnAddComposite, 2, 0);
    boxes->addWidget(btnAddPart, 2, 1);
    boxes->addWidget(btnRemovePart, 3, 1);
    boxes->addWidget(new QLabel(QStringLiteral("(Eerst rechts alvast toe te voegen onderdeel kiezen)"), page), 3, 0);

    auto *grids = new QHBoxLayout;
    grids->addWidget(GridBom, 1);
    grids->addWidget(GridBomParts, 1);
    grids->addWidget(BomMemo);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grids, 1);
    layout->addLayout(boxes);
    return page;
}

void TfrmSKUConversion::Initialize()
{
    // A table a shop does not have hides its grid or page, without a message.
    auto opens = [](data::Dataset *dataset) {
        // Only a DataError counts as a missing table; any other exception leaves the lambda and
        // reaches guarded.
        try {
            dataset->open();
            return true;
        } catch (const data::DataError &) {
            return false;
        }
    };
    guarded([&] {
        // dbWardexSKU is opened without the opens wrapper, so its failure ends the rest of
        // Initialize through guarded instead of hiding a page.
        m_md.dbWardexSKU->open();
        const bool conversion = opens(m_md.dbSKUConversie);
        // The conversion page is also the first tab, so its grid and buttons are hidden rather
        // than the tab itself.
        for (QWidget *w : {static_cast<QWidget *>(GridSKUConversie), static_cast<QWidget *>(btnConversieAdd),
                           static_cast<QWidget *>(btnConversieSave), static_cast<QWidget *>(btnConversieDelete)})
            w->setVisible(conversion);
        PageControlConversion->setTabVisible(PageControlConversion->indexOf(TabExternal),
                                             opens(m_md.dbSKUExternal));
        // QryBomParts is opened only once QryBom has opened, and the page shows only when both
        // did.
        const bool composites = opens(m_md.QryBom) && opens(m_md.QryBomParts);
        PageControlConversion->setTabVisible(PageControlConversion->indexOf(TabSamengesteld), composites);
        // Every SKU, whatever the products tab's search left on its own list.
        data::Dataset *skus = m_md.lkpMiniProduct;
        // An open list is requeried rather than reopened.
        skus->isOpen() ? skus->requery() : skus->open();
        // The SKU boxes and the side panel are filled last, because both read the datasets opened
        // above.
        refillSkuBoxes();
        showWardexRow();
    });
}

void TfrmSKUConversion::TabSheetClosing(QObject *, bool &AllowChange)
{
    // Every open editable dataset gets its pending row posted; a failure leaves AllowChange false
    // and keeps the tab open.
    AllowChange = guarded([this] {
        for (data::Dataset *d : {m_md.dbSKUConversie, m_md.dbWardexSKU, m_md.dbSKUExternal, m_md.QryBomParts})
            if (d->isOpen())
                postPending(d);
    });
    // The supplier filter is cleared only when closing is allowed, so the supplier dataset is left
    // unfiltered.
    if (AllowChange)
        guarded([this] { clearFilter(); });
}

void TfrmSKUConversion::moveToNext(data::Dataset *dataset)
{
    // The edit is posted explicitly first, so it is written whether or not next changes the row.
    guarded([dataset] {
        postPending(dataset);
        dataset->next();
    });
}

void TfrmSKUConversion::showWardexRow()
{
    data::Dataset *wardex = m_md.dbWardexSKU;
    // A recNo below 0 means no current record; the panel is then disabled and cleared.
    const bool row = wardex->isOpen() && wardex->recNo() >= 0;
    // m_showingRow makes colourChosen ignore the entry changes made while the panel is filled.
    m_showingRow = true;
    ColourEdit->setEnabled(row);
    btnLoadLogo->setEnabled(row);
    // m_logo holds the bytes read for this row; loadLogo and clearLogo pass them to storeLogo
    // together with the new ones.
    m_logo.clear();
    if (!row) {
        ColourEdit->setCurrentIndex(0);
        ColourValue->clear();
        LogoImage->clear();
        m_showingRow = false;
        return;
    }
    // Entry 0 is blank, or shows a stored colour that has no HTML name.
    const QVariant stored = wardex->value(QStringLiteral("emailknopkleur"));
    // named is -1 for no colour or for a value without an HTML name; the > 0 tests below keep
    // entry 0 out. Example: a value matching entry 3 selects 3 and blanks entry 0, while a value
    // matching none selects entry 0, which then shows that value's text and swatch.
    const int named = stored.isNull() ? -1 : ColourEdit->findData(stored.toInt());
    ColourEdit->setItemText(0, stored.isNull() || named > 0 ? QString() : colourValueText(stored.toInt()));
    ColourEdit->setItemIcon(0, stored.isNull() || named > 0 ? QIcon() : QIcon(swatch(fromWindowsColour(stored.toInt()))));
    ColourEdit->setCurrentIndex(named > 0 ? named : 0);
    ColourValue->setText(stored.isNull() ? QString() : colourValueText(stored.toInt()));
    const QString sku = wardex->value(QStringLiteral("product_sku")).toString();
    // Only rows flagged as having a picture and with a SKU read the logo; a failed read leaves
    // m_logo empty, and the label is then cleared.
    if (wardex->value(pictureField).toBool() && !sku.isEmpty())
        guarded([&] { m_logo = readLogo(*m_md.MyConnection, sku); });
    QPixmap picture;
    // Bytes that do not decode also clear the label.
    if (!m_logo.isEmpty() && picture.loadFromData(m_logo))
        LogoImage->setPixmap(picture.scaled(LogoImage->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        LogoImage->clear();
    m_showingRow = false;
}

void TfrmSKUConversion::colourChosen(int entry)
{
    data::Dataset *wardex = m_md.dbWardexSKU;
    // Ignored while the panel is being filled, for the blank entry 0, and with no current row.
    if (m_showingRow || entry <= 0 || entry >= ColourEdit->count() || wardex->recNo() < 0)
        return;
    QVariant value = ColourEdit->itemData(entry);
    // Only Custom... has no data.
    if (!value.isValid()) {
        // "Custom...": the full colour dialog, starting from the stored colour.
        const QVariant stored = wardex->value(QStringLiteral("emailknopkleur"));
        // With no stored colour the dialog starts at white; with no chooser set the result is
        // invalid and ends like a cancel.
        const QColor chosen = chooseColour ? chooseColour(stored.isNull() ? QColor(Qt::white)
                                                                          : fromWindowsColour(stored.toInt()))
                                           : QColor();
        if (!chosen.isValid()) {
            // A cancelled dialog would leave Custom... selected, so the row is redrawn to select
            // the stored colour again.
            showWardexRow();
            return;
        }
        value = windowsColour(chosen);
    }
    // The value as read is passed to storeButtonColour together with the new one.
    const QVariant read = wardex->value(QStringLiteral("emailknopkleur"));
    writeOrderType([&](const QString &sku) { storeButtonColour(*m_md.MyConnection, sku, read, value.toInt()); });
}

void TfrmSKUConversion::writeOrderType(const std::function<void(const QString &sku)> &write)
{
    data::Dataset *wardex = m_md.dbWardexSKU;
    guarded([&] {
        // A pending edit is posted first, so write receives the SKU as saved.
        postPending(wardex);
        try {
            write(wardex->value(QStringLiteral("product_sku")).toString());
        } catch (const data::DataError &) {
            // Changed by another user meanwhile: show the row as it is now.
            wardex->refreshRecord();
            // Rethrown after the refresh, so guarded still sees the failure.
            throw;
        }
        // write goes straight to the connection, not through the dataset, so the row is refreshed
        // to pick up the new value.
        wardex->refreshRecord();
    });
    // Redrawn whether the write succeeded or failed.
    showWardexRow();
}

void TfrmSKUConversion::loadLogo(const QString &fileName)
{
    data::Dataset *wardex = m_md.dbWardexSKU;
    // With no current row nothing is read or written.
    if (wardex->recNo() < 0)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        showError(QStringLiteral("%1 could not be read: %2").arg(fileName, file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    // The file is decoded first, so bytes that are not a picture never reach the table.
    QPixmap check;
    if (!check.loadFromData(bytes)) {
        showError(QStringLiteral("%1 is not a picture.").arg(fileName));
        return;
    }
    // The bytes shown so far go in with the new bytes, as the colour write passes the value read.
    writeOrderType([&](const QString &sku) { storeLogo(*m_md.MyConnection, sku, m_logo, bytes); });
}

void TfrmSKUConversion::clearLogo()
{
    if (m_md.dbWardexSKU->recNo() < 0)
        return;
    // An empty byte array is written as the new logo.
    writeOrderType([&](const QString &sku) { storeLogo(*m_md.MyConnection, sku, m_logo, QByteArray()); });
}

bool TfrmSKUConversion::eventFilter(QObject *watched, QEvent *event)
{
    // Delete pressed on the focused logo label clears the logo, and the event is consumed there.
    if (watched == LogoImage && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        clearLogo();
        return true;
    }
    return TfrmQelFrame::eventFilter(watched, event);
}

void TfrmSKUConversion::clearFilter()
{
    // clear emits textChanged, which restarts the timer; stopping it afterwards keeps applyFilter
    // from running again.
    FilterEdit->clear();
    FilterTimer->stop();
    if (m_md.dbSKUExternal->isFiltered())
        m_md.dbSKUExternal->clearFilter();
}

void TfrmSKUConversion::applyFilter()
{
    // Stopped here too, so a direct call does not leave a pending run behind.
    FilterTimer->stop();
    guarded([this] {
        data::Dataset *suppliers = m_md.dbSKUExternal;
        if (FilterEdit->text().isEmpty()) {
            if (suppliers->isFiltered())
                suppliers->clearFilter();
            return;
        }
        // supplierFilter gives a condition with a named parameter; the typed text goes in only as
        // the pattern value.
        const SupplierFilter filter = supplierFilter(FilterEdit->text());
        suppliers->setFilter(filter.condition, {{QStringLiteral("pattern"), filter.pattern}});
    });
}

void TfrmSKUConversion::btnAddExternalClick()
{
    // The filter is cleared first so the whole supplier list is loaded; a failure skips the
    // dialog.
    if (!guarded([this] { clearFilter(); }))
        return;
    ExecuteNewExternalSKU(this, *m_md.dbSKUExternal);
}

void TfrmSKUConversion::btnRemoveExternalClick()
{
    guarded([this] {
        // Deleting is skipped with no current row, and the filter is cleared either way.
        if (m_md.dbSKUExternal->recNo() >= 0)
            m_md.dbSKUExternal->deleteRecord();
        clearFilter();
    });
}

void TfrmSKUConversion::btnSaveExternalClick()
{
    guarded([this] {
        data::Dataset *suppliers = m_md.dbSKUExternal;
        postPending(suppliers);
        clearFilter();
    });
}

void TfrmSKUConversion::refillSkuBoxes()
{
    data::Dataset *mini = m_md.lkpMiniProduct;
    QStringList skus, names;
    // A missing name column leaves every name empty, and the entries then show only the SKU.
    const int skuColumn = mini->fieldIndex(QStringLiteral("product_sku"));
    const int nameColumn = mini->fieldIndex(QStringLiteral("product_name"));
    for (int row = 0; row < mini->rowCount(); ++row) {
        skus << mini->value(row, skuColumn).toString();
        names << (nameColumn >= 0 ? mini->value(row, nameColumn).toString() : QString());
    }
    for (QComboBox *box : {SamengesteldEdit, OnderDeelEdit}) {
        // Signals are blocked while the boxes are cleared and refilled.
        const QSignalBlocker block(box);
        box->clear();
        for (int i = 0; i < skus.size(); ++i)
            box->addItem(names[i].isEmpty() ? skus[i] : skus[i] + QStringLiteral("  ") + names[i], skus[i]);
        // No entry is selected and the text is empty, so nothing counts as chosen until the user
        // picks.
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

QString TfrmSKUConversion::chosenSku(QComboBox *box) const
{
    // Text identical to an entry, SKU plus name, resolves through that entry.
    const int at = box->findText(box->currentText());
    if (at >= 0)
        return box->itemData(at).toString();
    // A SKU typed whole, without its name.
    const int bySku = box->findData(box->currentText().trimmed());
    return bySku >= 0 ? box->itemData(bySku).toString() : QString();
}

void TfrmSKUConversion::compositePageEntered()
{
    guarded([this] {
        // Opened on the first visit, requeried on later ones.
        m_md.QryBom->isOpen() ? m_md.QryBom->requery() : m_md.QryBom->open();
        m_md.QryBomParts->isOpen() ? m_md.QryBomParts->requery() : m_md.QryBomParts->open();
    });
}

void TfrmSKUConversion::btnAddCompositeClick()
{
    const QString composite = chosenSku(SamengesteldEdit);
    const QString part = chosenSku(OnderDeelEdit);
    // Both SKUs must resolve before any dataset work starts.
    if (composite.isEmpty()) {
        platform::plainMessage(emptyCompositeText());
        return;
    }
    if (part.isEmpty()) {
        platform::plainMessage(emptyPartText());
        return;
    }
    guarded([&] {
        data::Dataset *composites = m_md.QryBom;
        data::Dataset *parts = m_md.QryBomParts;
        // Both are requeried so the duplicate check runs on the tables as they are now.
        composites->requery();
        parts->requery();
        const int column = composites->fieldIndex(QStringLiteral("BOMSKU"));
        // An existing composite, matched without regard to case, is refused; further parts go in
        // through btnAddPartClick.
        for (int row = 0; row < composites->rowCount(); ++row) {
            if (composites->value(row, column).toString().compare(composite, Qt::CaseInsensitive) == 0) {
                platform::plainMessage(compositeExistsText());
                return;
            }
        }
        // A composite comes into being through its first part row; QryBom is requeried afterwards
        // to list it.
        parts->append();
        parts->setValue(QStringLiteral("BOMSKU"), composite);
        parts->setValue(QStringLiteral("SKU"), part);
        parts->setValue(QStringLiteral("COUNT"), AantalEdit->value());
        parts->post();
        composites->requery();
    });
}

void TfrmSKUConversion::btnAddPartClick()
{
    const QString part = chosenSku(OnderDeelEdit);
    data::Dataset *parts = m_md.QryBomParts;
    if (part.isEmpty()) {
        platform::plainMessage(emptyPartText());
        return;
    }
    // The composite comes from the current part row, so a part row of that composite must be
    // current; no current row gives an empty composite.
    const QString composite = parts->recNo() >= 0 ? parts->value(QStringLiteral("BOMSKU")).toString() : QString();
    if (composite.isEmpty()) {
        platform::plainMessage(emptyCompositeText());
        return;
    }
    guarded([&] {
        // The duplicate check covers every row QryBomParts holds, without regard to case.
        const int column = parts->fieldIndex(QStringLiteral("SKU"));
        for (int row = 0; row < parts->rowCount(); ++row) {
            if (parts->value(row, column).toString().compare(part, Qt::CaseInsensitive) == 0) {
                platform::plainMessage(partExistsText());
                return;
            }
        }
        parts->append();
        parts->setValue(QStringLiteral("BOMSKU"), composite);
        parts->setValue(QStringLiteral("SKU"), part);
        parts->setValue(QStringLiteral("COUNT"), AantalEdit->value());
        parts->post();
        // QryBom is requeried to match the new part row.
        m_md.QryBom->requery();
    });
}

void TfrmSKUConversion::btnRemovePartClick()
{
    guarded([this] {
        // Skipped with no current part row.
        if (m_md.QryBomParts->recNo() >= 0)
            m_md.QryBomParts->deleteRecord();
    });
}

TdlgNewExternalSKU::TdlgNewExternalSKU(data::Dataset &suppliers, QWidget *owner)
    : QDialog(owner)
    , m_suppliers(suppliers)
{
    setObjectName(QStringLiteral("dlgNewExternalSKU"));
    setWindowTitle(QStringLiteral("New External SKU"));
    SKUEdit = new QLineEdit(this);
    SKUEdit->setObjectName(QStringLiteral("SKUEdit"));
    SKUEdit->setAccessibleName(QStringLiteral("External SKU :"));
    // The SKU editor is held to the column's width, or to 64 characters when the dataset reports
    // none.
    const int width = suppliers.columnWidth(QStringLiteral("product_sku"));
    ui::limitCharacters(SKUEdit, width > 0 ? width : 64);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, &TdlgNewExternalSKU::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *label = new QLabel(QStringLiteral("External SKU :"), this);
    label->setBuddy(SKUEdit);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(SKUEdit, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void TdlgNewExternalSKU::btnOKClick()
{
    // A leading or trailing blank would never match an order line.
    const QString sku = SKUEdit->text().trimmed();
    if (sku.isEmpty()) {
        platform::plainMessage(QStringLiteral("SKU can not be empty"));
        return;
    }
    try {
        // A SKU already present is not added again, and the dialog still closes as accepted.
        if (m_suppliers.locate(QStringLiteral("product_sku"), sku, data::LocateOptions{true, false})) {
            platform::plainMessage(QStringLiteral("That SKU already exists, you can now edit it."));
            accept();
            return;
        }
        m_suppliers.append();
        m_suppliers.setValue(QStringLiteral("product_sku"), sku);
        m_suppliers.post();
    } catch (const data::DataError &e) {
        platform::plainMessage(e.message());
        return;
    }
    accept();
}

void ExecuteNewExternalSKU(QWidget *owner, data::Dataset &suppliers)
{
    // Modal on the stack; the exec result is not used, because the dialog writes the dataset
    // itself.
    TdlgNewExternalSKU dialog(suppliers, owner);
    dialog.exec();
}

} // namespace reports
