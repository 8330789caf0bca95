/*
 * Keeps one process-wide list of named colours, shows it in icon views and stores it in the
 * settings. The first list view makes the model, later views attach to the same one, and the
 * destructor of the last living view writes the swatches back. Until that first view exists the
 * shared pointer is null, so code that can run earlier has to check it. Edits go through the
 * model's append, replace and remove methods, which send the row signals that keep all open views
 * in step. The old/new colour pair at the end works apart from the model and just passes colours
 * and clicks between two colour widgets and their owner.
 */
#include "ncolorswatches.h"

#include <NColorBridge.h>
#include <NColorStream.h>
#include <NMimeTypes.h>
#include <NSettings.h>

#include <QContextMenuEvent>
#include <QDataStream>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QtDebug>

#include "ncolordrag.h"
#include "ncolorwidget.h"
#include "nstyleicon.h"

namespace {

const QString kSettingsGroup = QStringLiteral("colordialog");
const QString kSwatchesKey = QStringLiteral("swatches");
const QString kLegacyHandledKey = QStringLiteral("legacy_color_handled");

// The item model every swatch list shares: made with the first list, deleted when the library
// is unloaded.
struct SharedSwatchModel {
    // Held as the base type; the list view's constructor is the one place that fills it, and
    // always with a ColorSwatchModel. The downcast in shared() relies on that.
    QAbstractItemModel* model = nullptr;
    ~SharedSwatchModel() { delete model; }
};
SharedSwatchModel sharedSwatchModel;

// Swatch lists alive now; the swatches are written when the last one goes.
int livingSwatchLists = 0;

}  // namespace

ColorSwatchModel::ColorSwatchModel() {
    load();
}

ColorSwatchModel::~ColorSwatchModel() = default;

ColorSwatchModel* ColorSwatchModel::shared() {
    return static_cast<ColorSwatchModel*>(sharedSwatchModel.model);
}

QList<NColor> ColorSwatchModel::defaultSwatches() {
    // The 24 patches of the colour-checker chart, row by row.
    static const char* const table[24][2] = {
        {"Dark skin", "#735244"}, {"Light skin", "#c29682"},    {"Blue sky", "#627a9d"},
        {"Foliage", "#576c43"},   {"Blue flower", "#8580b1"},   {"Bluish green", "#67bdaa"},
        {"Orange", "#d67e2c"},    {"Purplish blue", "#505ba6"}, {"Moderate red", "#c15a63"},
        {"Purple", "#5e3c6c"},    {"Yellow green", "#9dbc40"},  {"Orange Yellow", "#e0a32e"},
        {"Blue", "#383d96"},      {"Green", "#469449"},         {"Red", "#af363c"},
        {"Yellow", "#e7c71f"},    {"Magenta", "#bb5695"},       {"Cyan", "#0885a1"},
        {"White", "#f3f3f2"},     {"Neutral 8", "#c8c8c8"},     {"Neutral 6.5", "#a0a0a0"},
        {"Neutral 5", "#7a7a79"}, {"Neutral 3.5", "#555555"},   {"Black", "#343434"},
    };
    QList<NColor> swatches;
    swatches.reserve(24);
    // The first column becomes the swatch's name, the second its colour.
    for (const auto& entry : table)
        swatches.append(colorFromQColor(QColor(QLatin1String(entry[1])), QString::fromLatin1(entry[0])));
    return swatches;
}

// Fills the list without row signals. That is correct because it runs from the constructor alone,
// before a view can be attached.
void ColorSwatchModel::load() {
    NSettings settings(kSettingsGroup);
    const QByteArray bytes = settings.value(kSwatchesKey).toByteArray();
    // Nothing stored, or an empty value, gives the default patches. A list the user has emptied is
    // still stored with its leading int, so it comes back empty and not as the defaults.
    if (bytes.isEmpty()) {
        m_swatches = defaultSwatches();
        return;
    }
    const bool legacyHandled = settings.value(kLegacyHandledKey, false).toBool();
    QDataStream stream(bytes);
    qint32 lead = 0;
    stream >> lead;
    // The lead's value is not checked, but it must be present: fewer than four bytes count as
    // damage and leave the list empty.
    bool damaged = stream.status() != QDataStream::Ok;
    while (!damaged && !stream.atEnd()) {
        NColor color;
        // Records have no count or separator in front of them, so after one bad record the start
        // of the next is unknown and reading has to stop.
        if (!readColorRecord(stream, color)) {
            damaged = true;
            break;
        }
        // Older versions stored white placeholders: dropped once, on the first load.
        if (!legacyHandled && !color.isDifferentColor(NColor())) continue;
        m_swatches.append(color);
    }
    if (damaged)
        qWarning().noquote() << QStringLiteral(
                                    "The colour swatches stored under \"%1.%2\" are damaged; keeping the %3 "
                                    "read before the damage")
                                    .arg(kSettingsGroup, kSwatchesKey)
                                    .arg(m_swatches.size());
    settings.setValue(kLegacyHandledKey, true, QString());
}

QByteArray ColorSwatchModel::storedSwatches() const {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // load() reads one int before the first record. Without this lead it would take the start of
    // the first colour for it.
    stream << qint32(50);
    for (const NColor& color : m_swatches) stream << color;
    return bytes;
}

int ColorSwatchModel::rowCount(const QModelIndex&) const {
    return int(m_swatches.size());
}

NColor ColorSwatchModel::swatch(int row) const {
    // Covers the row -1 of an invalid index as well as rows past the end.
    if (row < 0 || row >= m_swatches.size()) return NColor();
    return m_swatches[row];
}

QVariant ColorSwatchModel::data(const QModelIndex& index, int role) const {
    // Only the icon is supplied, so the views show no text and the swatch names do not appear in
    // them.
    if (role != Qt::DecorationRole || !index.isValid() || index.row() >= m_swatches.size()) return {};
    QPixmap pixmap(100, 100);
    // Gamma correction is applied to the icon alone; the stored swatch keeps its own values.
    pixmap.fill(toGammaCorrectedQColor(m_swatches[index.row()]));
    return QIcon(pixmap);
}

bool ColorSwatchModel::setData(const QModelIndex& index, const QVariant&, int) {
    emit dataChanged(index, index);
    return true;
}

QStringList ColorSwatchModel::mimeTypes() const {
    // The stock view compares a drag with these formats before it lets a drop through. dropEvent()
    // reads the same two, so a new format has to be added in both places.
    return {NMimeTypes::COLOR, QStringLiteral("application/x-color")};
}

Qt::ItemFlags ColorSwatchModel::flags(const QModelIndex&) const {
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void ColorSwatchModel::appendSwatch(const NColor& color) {
    const int row = int(m_swatches.size());
    // The new row's number is the old size, taken before the append. With 24 swatches the signal
    // announces row 24, and the list must not change before this call.
    beginInsertRows(QModelIndex(), row, row);
    m_swatches.append(color);
    endInsertRows();
}

void ColorSwatchModel::replaceSwatch(int row, const NColor& color) {
    if (row < 0 || row >= m_swatches.size()) return;
    m_swatches[row] = color;
    emit dataChanged(index(row), index(row));
}

void ColorSwatchModel::removeSwatch(int row) {
    // A context menu opened beside the swatches passes row -1, which ends here without a change.
    if (row < 0 || row >= m_swatches.size()) return;
    beginRemoveRows(QModelIndex(), row, row);
    m_swatches.removeAt(row);
    endRemoveRows();
}

NColorSwatchListView::NColorSwatchListView() {
    // Counted here and in the destructor, so the swatches are written when the last view goes and
    // not on each close.
    ++livingSwatchLists;
    if (!sharedSwatchModel.model) sharedSwatchModel.model = new ColorSwatchModel;
    // setModel() does not take ownership, so the model outlives this view and serves the next one
    // without reading the settings again.
    setModel(sharedSwatchModel.model);
    setViewMode(QListView::IconMode);
    setWrapping(true);
    setUniformItemSizes(true);
    setResizeMode(QListView::Adjust);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        emit colorChanged(ColorSwatchModel::shared()->swatch(index.row()));
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        emit doubleClick(ColorSwatchModel::shared()->swatch(index.row()));
    });
}

NColorSwatchListView::~NColorSwatchListView() {
    // With two lists open, closing the first takes the count from 2 to 1 and writes nothing;
    // closing the second takes it to 0 and saves. The model stays alive, so a list opened later
    // still shows the same swatches.
    if (--livingSwatchLists <= 0 && ColorSwatchModel::shared())
        NSettings(kSettingsGroup)
            .setValue(kSwatchesKey, ColorSwatchModel::shared()->storedSwatches(), QString());
}

void NColorSwatchListView::contextMenuEvent(QContextMenuEvent* event) {
    const int row = indexAt(event->pos()).row();
    QMenu menu(this);
    QAction* remove = menu.addAction(NStyleIcon(QStringLiteral(":ui/icons/delete")), tr("Delete"));
    // exec() returns null when the menu is dismissed, which differs from the action, so nothing is
    // removed.
    if (menu.exec(event->globalPos()) == remove) ColorSwatchModel::shared()->removeSwatch(row);
}

void NColorSwatchListView::dropEvent(QDropEvent* event) {
    // The row is -1 when the drop lands beside the swatches; that later selects appending over
    // replacing.
    const int row = indexAt(event->position().toPoint()).row();
    const QMimeData* data = event->mimeData();
    nsg::Color dropped;
    // The application's own record is tried first, and Qt's plain colour data serves as the
    // fallback for drags that lack it.
    if (data->hasFormat(NMimeTypes::COLOR)) {
        dropped = colorFromColorRecord(data->data(NMimeTypes::COLOR));
    } else if (data->hasColor()) {
        dropped = colorFromQtColorData(*data);
    } else {
        QListView::dropEvent(event);
        return;
    }
    ColorSwatchModel* swatches = ColorSwatchModel::shared();
    if (row >= 0 && row < swatches->rowCount()) {
        // Only the active colour of what was dropped is kept.
        swatches->replaceSwatch(row, dropped.getActive());
    } else {
        swatches->appendSwatch(dropped.getActive());
        scrollToBottom();
    }
    if (!selectedIndexes().isEmpty())
        QListView::dropEvent(event);
    else
        event->acceptProposedAction();
}

void addSwatch(QAbstractItemView* view, const NColor& color) {
    ColorSwatchModel* swatches = ColorSwatchModel::shared();
    // Before the first list view has made the model there is nowhere to add to, and the colour is
    // dropped silently.
    if (!swatches) return;
    swatches->appendSwatch(color);
    if (view) view->scrollToBottom();
}

NColorViewer::NColorViewer(const NColor& color, QWidget* parent) : QWidget(parent) {
    auto* outer = new QHBoxLayout(this);
    auto* oldRow = new QHBoxLayout;
    auto* newRow = new QHBoxLayout;
    outer->addLayout(oldRow);
    outer->addLayout(newRow);

    auto* oldLabel = new QLabel(tr("Old"), this);
    oldLabel->setAlignment(Qt::Alignment(0x86));
    m_old = new NColorWidget(nsg::Color(color), QSize(64, 24), false, this);
    // The old swatch takes no drops, so it keeps showing the colour to compare with.
    m_old->setAcceptDrops(false);
    oldRow->addWidget(oldLabel);
    oldRow->addWidget(m_old);

    m_new = new NColorWidget(nsg::Color(color), QSize(64, 24), false, this);
    newRow->addWidget(m_new);
    newRow->addWidget(new QLabel(tr("New"), this));

    // Both swatches feed the same two signals, so a receiver is not told which of them was
    // clicked.
    for (NColorWidget* swatch : {m_old, m_new}) {
        connect(swatch, &NColorWidget::clicked, this, &NColorViewer::colorSelected);
        connect(swatch, &NColorWidget::doubleClicked, this, &NColorViewer::doubleClick);
    }
    // A colour changed within the new swatch itself is reported in the same way as a click.
    connect(m_new, &NColorWidget::colorUpdated, this,
            [this](const nsg::Color& c) { emit colorSelected(c.getActive()); });
    m_new->setActiveColor(color);
}

NColorViewer::~NColorViewer() = default;

void NColorViewer::setColor(NColor color) {
    m_new->setActiveColor(std::move(color));
}

// Starts a new comparison, with both swatches equal; setColor() afterwards moves the new one
// alone.
void NColorViewer::setOldAndNewColor(const NColor& color) {
    m_old->setActiveColor(color);
    m_new->setActiveColor(color);
}
