#pragma once

#include <QFrame>
#include <QPointer>
#include <QPushButton>

class QLabel;
class QVBoxLayout;

// The frame that holds the current edit mode's tool box: a title and one content widget,
// replaced each time a mode is activated.
class toolbox_widget : public QFrame {
    Q_OBJECT

public:
    toolbox_widget();

    void set_title(const QString& title);
    QString title() const;
    // Deletes the previous content and shows `content` (taken over) in a fresh layout.
    void set_content(QWidget* content);
    QWidget* content() const { return m_content; }

private:
    QLabel* m_title;
    QFrame* m_content_frame;
    QPointer<QWidget> m_content;
};

// A push button of the tool boxes; its text follows its type. Types 0 to 5 and 9 to 18 are
// checkable and exclusive among their siblings; 6, 7 and 8 are plain (as are 23 and 24).
class ToolBoxButton : public QPushButton {
    Q_OBJECT

public:
    enum Type {
        OuterWalls = 0,
        InnerWalls,
        CustomObjects,
        FlatRoof,
        OneSlopeRoof,
        TwoSlopeRoof,
        AddRoofProduct,
        AddFacadeProduct,
        InnerWallOpening,
        FloorSurface,
        CeilingSurface,
        WallSurface,
        RoofProductSurface,
        FacadeProductSurface,
        CustomObjectSurface,
        FurnitureSurface,
        PlanView,
        CrossSection,
        Perspective,
        TypeCount
    };
    // The render tool box's buttons: modes are checkable and exclusive, commands plain.
    enum RenderType { StillImage = 19, AnnualSimulation = 21, Animation = 22, Render = 23, Simulate = 24 };

    ToolBoxButton(int type, QWidget* parent = nullptr);

    int type() const { return m_type; }
    static QString text_of(int type);

private:
    int m_type;
};
