#pragma once
// Containers of tools under the result picture, and two simple tools.

#include <QList>
#include <QMap>
#include <QStringList>
#include <vector>

#include "tool.h"

class QLabel;
class QPushButton;
class QStackedLayout;
class QHBoxLayout;
class PHorizontalSpinBox;
struct ZoneInfo;

namespace utils::qt {
class VisibilityObserver;
}

namespace render_output {

// A row of tools separated by vertical lines; separators appear only between visible tools.
class ToolboxWidget : public Tool {
    Q_OBJECT
public:
    explicit ToolboxWidget(QWidget* parent = nullptr);
    ~ToolboxWidget() override;
    QSize sizeHint() const override;

    // Takes ownership of the tool.
    void addTool(Tool* tool);
    const QList<Tool*>& tools() const { return tools_; }
    bool syncFrom(const Tool* other, bool notify) override;

    // Shows each separator exactly when tools stand visibly on both sides of it.
    void updateSeparators();
    QList<QWidget*> separators() const { return separators_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QList<Tool*> tools_;
    QList<QWidget*> separators_;
    QHBoxLayout* layout_ = nullptr;
    utils::qt::VisibilityObserver* observer_ = nullptr;
};

// Pages of tools chosen by key.
class StackedToolWidget : public Tool {
    Q_OBJECT
public:
    explicit StackedToolWidget(QWidget* parent = nullptr);
    ~StackedToolWidget() override;

    // False, leaving the tool with the caller, when the key is taken.
    bool addTool(Tool* tool, int key);
    Tool* tool(int key) const;
    void showTool(int key);
    void syncInternalState();
    QList<Tool*> tools() const;
    int currentIndex() const;
    bool syncFrom(const Tool* other, bool notify) override;

private:
    QStackedLayout* stack_ = nullptr;
    QMap<int, int> pages_;
};

class SingleButtonWidget : public Tool {
    Q_OBJECT
public:
    SingleButtonWidget(const QString& title, const QString& buttonText, QWidget* parent = nullptr);
    bool syncFrom(const Tool*, bool) override { return false; }
    QPushButton* button() const { return button_; }

signals:
    void clicked();

private:
    QPushButton* button_ = nullptr;
};

class ZoneSelectionWidget : public Tool {
    Q_OBJECT
public:
    explicit ZoneSelectionWidget(QWidget* parent = nullptr);
    ~ZoneSelectionWidget() override;

    void setupZoneSelection(const std::vector<ZoneInfo>& zones);
    bool selectZone(int index, bool notify);
    int currentZone() const { return current_; }
    const QStringList& zoneNames() const { return names_; }
    bool syncFrom(const Tool* other, bool notify) override;

    PHorizontalSpinBox* spinBox() const { return spin_; }
    QLabel* nameLabel() const { return name_; }

signals:
    void zoneSelected(int index);

private:
    void onValueChanged(int v);
    void setRangeFor(int n);

    int current_ = -1;
    QStringList names_;
    PHorizontalSpinBox* spin_ = nullptr;
    QLabel* name_ = nullptr;
};

}  // namespace render_output
