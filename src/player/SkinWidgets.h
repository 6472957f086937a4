// Plain widgets that hand their mouse events to the main window's handlers as (button, X, Y) in
// their own pixels, the way the handlers are written.
#pragma once

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

using MouseHandler = std::function<void(Qt::MouseButton button, int x, int y)>;
using MoveHandler = std::function<void(int x, int y)>;

// Hands a widget's mouse events to handlers as (button, X, Y) in the widget's own pixels. Moves
// arrive with or without a button held: a press captures the pointer, so moves outside still
// come here until the release.
template <class Base>
class MouseHandlers : public Base {
  public:
    using Base::Base;
    MouseHandler onMouseDown;
    MoveHandler onMouseMove;
    MouseHandler onMouseUp;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (onMouseDown) onMouseDown(e->button(), eventX(e), eventY(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (onMouseMove) onMouseMove(eventX(e), eventY(e));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (onMouseUp) onMouseUp(e->button(), eventX(e), eventY(e));
    }

  private:
    static int eventX(QMouseEvent* e) { return static_cast<int>(e->position().x()); }
    static int eventY(QMouseEvent* e) { return static_cast<int>(e->position().y()); }
};

// A skin picture: every button acts alike.
class SkinImage : public MouseHandlers<QLabel> {
    Q_OBJECT
  public:
    explicit SkinImage(QWidget* parent);

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A label with click and move handlers (the minimise label and the status box).
class ClickLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ClickLabel(QWidget* parent);
    std::function<void()> onClick;
    std::function<void()> onMouseMove;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    bool pressed_ = false;
};

// The volume bar: a thin vertical bar filled from the bottom, range 0..Max.
class VolumeBar : public MouseHandlers<QWidget> {
    Q_OBJECT
  public:
    explicit VolumeBar(QWidget* parent);
    int Position() const { return position_; }
    void SetPosition(int value);
    int Max() const { return max_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int position_ = 50;
    int max_ = 255;
};

// The entries a list box shows, held as they are: a list of a hundred thousand entries is shown
// at once, since only the rows in sight are ever decoded.
class EntryModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const std::string& entry(int row) const { return entries_[static_cast<size_t>(row)]; }
    void setEntries(std::vector<std::string> entries);
    void append(const std::string& entry);
    void remove(int row);

  private:
    std::vector<std::string> entries_;
};

// The list box: entries are byte strings (file names need not be valid UTF-8); the text shown
// is only their decoding. onClick fires when the user changes the selection, never when the
// program selects an entry.
class TListBox : public QListView {
    Q_OBJECT
  public:
    explicit TListBox(QWidget* parent);
    std::function<void()> onClick;

    int Count() const { return model_.rowCount(); }
    std::string Entry(int index) const;
    void Clear();
    void Add(const std::string& entry);
    void SetEntries(std::vector<std::string> entries);  // the whole list at once
    void Delete(int index);
    int ItemIndex() const;
    void SetItemIndex(int index);  // past the end (or -1): nothing selected

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    EntryModel model_;
};
