/*
 * Frames a title above one exchangeable content widget, and makes the buttons that go into such
 * content. The constructor builds the fixed part, title and content frame, once; set_content then
 * replaces just what is inside the content frame. A button gets its text and its checkable
 * behaviour from its type number alone, so a new type has to be considered both in text_of and in
 * the constructor's list of plain types.
 */
#include "toolbox_widget.h"

#include <QLabel>
#include <QVBoxLayout>

toolbox_widget::toolbox_widget() : QFrame(nullptr) {
    setObjectName(QStringLiteral("ToolBoxWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("ToolBoxTitle"));
    layout->addWidget(m_title);
    m_content_frame = new QFrame(this);
    m_content_frame->setObjectName(QStringLiteral("ToolBoxContent"));
    // The stretch of 1 gives the spare height to the content, while the title keeps its own.
    layout->addWidget(m_content_frame, 1);
}

void toolbox_widget::set_title(const QString& title) {
    m_title->setText(title);
}

QString toolbox_widget::title() const {
    return m_title->text();
}

// The old content is destroyed at once, before the new one is placed. So `content` has to be a
// different widget from the current one, and the call must not come from a handler still running
// inside the old content.
void toolbox_widget::set_content(QWidget* content) {
    delete m_content;  // QPointer: null when its owner already deleted it
    // A layout can only be replaced after the old one is gone.
    delete m_content_frame->layout();
    auto* layout = new QVBoxLayout(m_content_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    m_content = content;
    // addWidget makes the content a child of the content frame, which then owns it. A null content
    // leaves the frame empty.
    if (content) layout->addWidget(content);
    update();
}

// Static, so the constructor can use it for the base class before the button itself exists. It
// takes an int because the values of Type and RenderType share one range of numbers: Perspective
// is 18 and StillImage 19, so another Type value after Perspective would clash with StillImage in
// this switch.
QString ToolBoxButton::text_of(int type) {
    switch (type) {
        case OuterWalls:
            return tr("Outer Walls");
        case InnerWalls:
            return tr("Inner Walls");
        case CustomObjects:
            return tr("Custom Objects");
        case FlatRoof:
            return tr("Flat");
        case OneSlopeRoof:
            return tr("One Slope");
        case TwoSlopeRoof:
            return tr("Two Slope");
        // Adding a product and choosing its surface share one text, so a button has to be told
        // apart by type(), not by its text.
        case AddRoofProduct:
        case RoofProductSurface:
            return tr("Roof Product");
        case AddFacadeProduct:
        case FacadeProductSurface:
            return tr("Facade Product");
        case InnerWallOpening:
            return tr("Inner Wall Opening");
        case FloorSurface:
            return tr("Floor");
        case CeilingSurface:
            return tr("Ceiling");
        case WallSurface:
            return tr("Wall");
        case CustomObjectSurface:
            return tr("Custom Object");
        case FurnitureSurface:
            return tr("Furniture");
        case PlanView:
            return tr("Plan View");
        case CrossSection:
            return tr("Cross Section");
        case Perspective:
            return tr("Perspective");
        case StillImage:
            return tr("Still Image");
        case AnnualSimulation:
            return tr("Annual Simulation");
        case Animation:
            return tr("Animation");
        case Render:
            return tr("Render");
        case Simulate:
            return tr("Simulate");
        default:
            // Numbers without a text, such as 20, give a button with an empty label.
            return QString();
    }
}

ToolBoxButton::ToolBoxButton(int type, QWidget* parent) : QPushButton(text_of(type), parent), m_type(type) {
    // Plain buttons stay out of the exclusive group, so clicking Render leaves the checked mode as
    // it is. For the others, checking one unchecks its checked sibling under the same parent.
    const bool plain = type == AddRoofProduct || type == AddFacadeProduct || type == InnerWallOpening ||
                       type == Render || type == Simulate;
    setCheckable(!plain);
    setAutoExclusive(!plain);
}
