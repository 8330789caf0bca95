#pragma once
// Base of the tool widgets beside the result picture. When the user switches between content
// modes, the tool that comes into view takes over the settings of the one it replaces.

#include <QWidget>

namespace render_output {

class Tool : public QWidget {
    Q_OBJECT
public:
    explicit Tool(QWidget* parent = nullptr);
    ~Tool() override;

    // Copies the settings of `other` when it is a tool of the same kind; emits this tool's change
    // signal only with `notify` and a real change. Returns false, changing nothing, otherwise.
    virtual bool syncFrom(const Tool* other, bool notify) = 0;
};

}  // namespace render_output
