/*
 * Implements the skin's widgets. SkinImage and VolumeBar pass raw mouse events to callbacks
 * through MouseHandlers, and ClickLabel turns a press and a release into one click. TListBox shows
 * an EntryModel of byte-string entries in a single-selection list and forwards each edit to the
 * model, which wraps it in reset, insert or remove notifications so the view follows. onClick is
 * called only from the list's own mouse and key handlers.
 */
#include "player/SkinWidgets.h"

#include <QFile>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

SkinImage::SkinImage(QWidget* parent) : MouseHandlers<QLabel>(parent) {
    // Mouse tracking makes move callbacks arrive with no button held as well.
    setMouseTracking(true);
    setContextMenuPolicy(Qt::NoContextMenu);  // the window opens its own menu after the press
}

// A double click is a second press to the handlers, as on the skin's native platform.
void SkinImage::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

ClickLabel::ClickLabel(QWidget* parent) : QLabel(parent) { setMouseTracking(true); }

void ClickLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* e) {
    // A click needs a left press followed by a left release inside the label; pressing, dragging
    // out and releasing outside cancels it, and any release clears the pressed flag.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->pos());
    pressed_ = false;
    if (click && onClick) onClick();
}

void ClickLabel::mouseMoveEvent(QMouseEvent*) {
    if (onMouseMove) onMouseMove();
}

VolumeBar::VolumeBar(QWidget* parent) : MouseHandlers<QWidget>(parent) { setMouseTracking(true); }

void VolumeBar::SetPosition(int value) {
    // Out-of-range values are clamped, so 300 becomes 255 and -5 becomes 0; an unchanged position
    // skips the repaint.
    value = std::clamp(value, 0, max_);
    if (value == position_) return;
    position_ = value;
    update();
}

void VolumeBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 28, 40));
    // Integer arithmetic truncates the fill: a bar 60 pixels high at position 50 fills 3000 / 255
    // = 11 pixels from the bottom.
    const int filled = height() * position_ / max_;
    QRect bar(0, height() - filled, width(), filled);
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, QColor(90, 200, 255));
    g.setColorAt(1, QColor(30, 120, 210));
    p.fillRect(bar, g);
}

int EntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant EntryModel::data(const QModelIndex& index, int role) const {
    // A row at or past the end gives an empty value instead of indexing past the vector.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // Rows of 12 pixels, as the list was drawn when every entry was an item of its own.
    if (role == Qt::SizeHintRole) return QSize(0, 12);
    if (role != Qt::DisplayRole) return {};
    const std::string& bytes = entry(index.row());
    // The bytes stay untouched in the model; only this copy is decoded, with the local 8-bit
    // file-name encoding.
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void EntryModel::setEntries(std::vector<std::string> entries) {
    // A reset lets the view drop all old rows at once instead of being told row by row.
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

void EntryModel::append(const std::string& entry) {
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    entries_.push_back(entry);
    endInsertRows();
}

void EntryModel::remove(int row) {
    // An out-of-range row is ignored, with no notification sent.
    if (row < 0 || row >= rowCount()) return;
    beginRemoveRows(QModelIndex(), row, row);
    entries_.erase(entries_.begin() + row);
    endRemoveRows();
}

TListBox::TListBox(QWidget* parent) : QListView(parent), model_(this) {
    setModel(&model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    setUniformItemSizes(true);
}

std::string TListBox::Entry(int index) const {
    if (index < 0 || index >= Count()) return {};
    return model_.entry(index);
}

void TListBox::Clear() { model_.setEntries({}); }

void TListBox::Add(const std::string& entry) { model_.append(entry); }

void TListBox::SetEntries(std::vector<std::string> entries) {
    model_.setEntries(std::move(entries));
}

void TListBox::Delete(int index) { model_.remove(index); }

int TListBox::ItemIndex() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TListBox::SetItemIndex(int index) {
    // Signals are blocked while the selection changes; onClick is not reached either way, since
    // only the mouse and key handlers below call it.
    QSignalBlocker quiet(this);
    if (index >= 0 && index < Count()) {
        setCurrentIndex(model_.index(index));
        selectionModel()->select(model_.index(index), QItemSelectionModel::ClearAndSelect);
    } else {
        clearSelection();
        setCurrentIndex(QModelIndex());
    }
}

void TListBox::mouseReleaseEvent(QMouseEvent* e) {
    QListView::mouseReleaseEvent(e);
    // The base handler runs first so the selection is already updated; a release over any row
    // fires, even over the row that was already selected.
    if (e->button() == Qt::LeftButton && indexAt(e->pos()).isValid() && ItemIndex() >= 0 && onClick)
        onClick();
}

void TListBox::keyPressEvent(QKeyEvent* e) {
    const int before = ItemIndex();
    QListView::keyPressEvent(e);
    const int after = ItemIndex();
    // Only a key that moves the selection fires: Down from row 3 to 4 does, while Down on the last
    // row leaves the index unchanged and does not.
    if (after >= 0 && after != before && onClick) onClick();
}
