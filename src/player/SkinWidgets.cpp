#include "player/SkinWidgets.h"

#include <QFile>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

SkinImage::SkinImage(QWidget* parent) : MouseHandlers<QLabel>(parent) {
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
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->pos());
    pressed_ = false;
    if (click && onClick) onClick();
}

void ClickLabel::mouseMoveEvent(QMouseEvent*) {
    if (onMouseMove) onMouseMove();
}

VolumeBar::VolumeBar(QWidget* parent) : MouseHandlers<QWidget>(parent) { setMouseTracking(true); }

void VolumeBar::SetPosition(int value) {
    value = std::clamp(value, 0, max_);
    if (value == position_) return;
    position_ = value;
    update();
}

void VolumeBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(24, 28, 40));
    const int filled = height() * position_ / max_;
    QRect bar(0, height() - filled, width(), filled);
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, QColor(90, 200, 255));
    g.setColorAt(1, QColor(30, 120, 210));
    p.fillRect(bar, g);
}

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    setUniformItemSizes(true);
}

std::string TListBox::Entry(int index) const {
    const QListWidgetItem* it = item(index);
    if (!it) return {};
    const QByteArray bytes = it->data(Qt::UserRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TListBox::Clear() { clear(); }

void TListBox::Add(const std::string& entry) {
    const QByteArray bytes(entry.data(), static_cast<qsizetype>(entry.size()));
    auto* it = new QListWidgetItem(QFile::decodeName(bytes));
    it->setData(Qt::UserRole, bytes);
    it->setSizeHint(QSize(0, 12));
    addItem(it);
}

void TListBox::Delete(int index) { delete takeItem(index); }

int TListBox::ItemIndex() const {
    const auto selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TListBox::SetItemIndex(int index) {
    QSignalBlocker quiet(this);
    if (index >= 0 && index < count()) {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        clearSelection();
        setCurrentRow(-1);
    }
}

void TListBox::mouseReleaseEvent(QMouseEvent* e) {
    QListWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && itemAt(e->pos()) && ItemIndex() >= 0 && onClick) onClick();
}

void TListBox::keyPressEvent(QKeyEvent* e) {
    const int before = ItemIndex();
    QListWidget::keyPressEvent(e);
    const int after = ItemIndex();
    if (after >= 0 && after != before && onClick) onClick();
}
