#include "nparametergroup.h"

#include <NSettings.h>

#include <QAction>
#include <QMenu>
#include <QVBoxLayout>

#include "nframe.h"

NParameterGroup::NParameterGroup(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QWidget(this);
    m_headerLayout = new QVBoxLayout(m_header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    m_label = new NFlipLabel(title, false);
    m_headerLayout->addWidget(m_label);
    m_details = new QWidget(this);
    m_detailsLayout = new QVBoxLayout(m_details);
    m_details->hide();
    layout->addWidget(m_header);
    layout->addWidget(m_details);
    connect(m_label, &NFlipLabel::clicked, this, &NParameterGroup::widgetFlip);
}

NParameterGroup::~NParameterGroup() = default;

void NParameterGroup::setGroupWidget(QWidget* widget, int stretch, Qt::Alignment alignment) {
    m_headerLayout->addWidget(widget, stretch, alignment);
}

void NParameterGroup::addDetailWidget(QWidget* widget, int stretch, Qt::Alignment alignment) {
    m_detailsLayout->addWidget(widget, stretch, alignment);
}

QWidget* NParameterGroup::groupLabel() const {
    return m_label;
}

void NParameterGroup::setOpen(bool open) {
    m_details->setVisible(open);
    m_label->setOpen(open);
}

void NParameterGroup::widgetFlip() {
    m_details->setVisible(!m_details->isVisible());
    m_label->setOpen(m_details->isVisible());
}

// ---------------------------------------------------------------------------------------------

NPersistentHeaderView::NPersistentHeaderView(const QString& name, Qt::Orientation orientation,
                                             std::function<bool(int)> hiddenColumns, QWidget* parent)
    : QHeaderView(orientation, parent), m_name(name), m_hiddenColumns(std::move(hiddenColumns)) {
    setSectionsMovable(true);
    setSectionsClickable(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &NPersistentHeaderView::onHeaderMenu);
}

NPersistentHeaderView::~NPersistentHeaderView() {
    NSettings(QStringLiteral("ui"))[m_name] = QVariant(saveState());
}

std::function<bool(int)> NPersistentHeaderView::hideColumns(const QList<int>& columns) {
    return [columns](int column) { return columns.contains(column); };
}

std::function<bool(int)> NPersistentHeaderView::showColumns(const QList<int>& columns) {
    return [columns](int column) { return !columns.contains(column); };
}

void NPersistentHeaderView::setHiddenColumns(const QList<int>& columns) {
    m_hiddenColumns = hideColumns(columns);
}

void NPersistentHeaderView::setModel(QAbstractItemModel* model) {
    QHeaderView::setModel(model);
    // Without a model there is nothing to restore or hide.
    if (!model) return;
    NSettings settings(QStringLiteral("ui"));
    if (settings.hasKey(m_name)) {
        if (!restoreState(settings.value(m_name).toByteArray())) emit settingsNotRestored();
    } else {
        if (m_hiddenColumns) {
            const int count = orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
            for (int i = 0; i < count; ++i) setSectionHidden(i, m_hiddenColumns(i));
        }
        emit settingsNotRestored();
    }
    setSectionsClickable(true);
}

QMenu* NPersistentHeaderView::makeColumnMenu() {
    auto* menu = new QMenu;
    QAbstractItemModel* source = model();
    const int count =
        !source ? 0 : (orientation() == Qt::Horizontal ? source->columnCount() : source->rowCount());
    for (int column = 0; column < count; ++column) {
        QAction* action =
            menu->addAction(source->headerData(column, orientation(), Qt::DisplayRole).toString());
        action->setCheckable(true);
        action->setChecked(!isSectionHidden(column));
        connect(action, &QAction::triggered, this,
                [this, column](bool checked) { setSectionHidden(column, !checked); });
    }
    return menu;
}

void NPersistentHeaderView::onHeaderMenu(QPoint point) {
    QMenu* menu = makeColumnMenu();
    menu->exec(mapToGlobal(point));
    delete menu;
}
